#pragma once

// The font registry of the native build: the fonts of one font library (fontconfig with the
// project's configuration), which the native canvases draw with.

#include "platform/interfaces/platform.h"

namespace nv::platform {

class FontLibrary;

class FontconfigFontRegistry final : public FontRegistry {
public:
    // The library must outlive the registry.
    explicit FontconfigFontRegistry(FontLibrary& library)
        : m_library(library)
    {
    }

    bool IsFontInstalled(std::string const& face) override;
    bool AddFontFile(std::string const& path) override;

private:
    FontLibrary& m_library;
};

} // namespace nv::platform
