#pragma once

// Small helpers shared by the canvas tests.

#include "platform/interfaces/canvas.h"
#include "platform/native/canvas_factory.h"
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

// The canvas factory of the tests: one for all of them, as a program keeps one for all its
// drawing, so that the fonts are configured once.
inline platform::NativeCanvasFactory& Factory()
{
    static platform::NativeCanvasFactory factory;
    return factory;
}

// The font registry over the fonts the factory's canvases draw with.
inline platform::FontRegistry& Fonts()
{
    static platform::FontconfigFontRegistry registry { Factory() };
    return registry;
}

inline bool HaveMusicFont()
{
    return Fonts().IsFontInstalled(MusicFace);
}

} // namespace nv::canvas_test
