#pragma once

// The font registry of the native build: the fonts of a canvas factory's font library
// (fontconfig with the project's configuration), which the factory's canvases draw with. A font
// file added here is drawn by those canvases.

#include "platform/interfaces/platform.h"

namespace nv::platform {

class NativeCanvasFactory;

class FontconfigFontRegistry final : public FontRegistry {
public:
    // The factory must outlive the registry.
    explicit FontconfigFontRegistry(NativeCanvasFactory& canvases)
        : m_canvases(canvases)
    {
    }

    bool IsFontInstalled(std::string const& face) override;
    bool AddFontFile(std::string const& path) override;

private:
    NativeCanvasFactory& m_canvases;
};

} // namespace nv::platform
