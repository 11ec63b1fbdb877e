#pragma once

// Small helpers shared by the canvas tests.

#include "platform/interfaces/canvas.h"
#include "platform/native/font_faces.h"
#include "platform/native/font_registry_native.h"

#include <string>

namespace nv::canvas_test {

inline TFontDesc Font(std::string face, std::int32_t size, std::uint8_t charset = 0, std::uint8_t style = 0)
{
    TFontDesc font;
    font.face = std::move(face);
    font.size = size;
    font.charset = charset;
    font.style = style;
    return font;
}

inline constexpr char MusicFace[] = "ZuderurUzidA";
inline constexpr std::uint8_t SymbolCharset = 2;
inline constexpr std::uint8_t HangeulCharset = 129;

// The font registry over the fonts the canvases draw with.
inline platform::FontRegistry& Fonts()
{
    static platform::FontconfigFontRegistry registry { platform::FontLibrary::Instance() };
    return registry;
}

inline bool HaveMusicFont()
{
    return Fonts().IsFontInstalled(MusicFace);
}

} // namespace nv::canvas_test
