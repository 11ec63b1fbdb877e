#pragma once

// Fonts are stored in scores as short texts "face:size:colour:charset:style". TFontDesc is the
// engine's font record: what a canvas needs to create a real font, with no platform handle.

#include <cstdint>
#include <string>

namespace nv {

enum class FontStyle : std::uint8_t {
    Bold = 1,
    Italic = 2,
    Underline = 4,
    StrikeOut = 8,
};

struct TFontDesc {
    std::string face; // CP949 bytes
    std::int32_t size { 10 }; // points
    std::int32_t color { 0 }; // Windows colour value, red in the low byte
    std::uint8_t charset { 1 };
    std::uint8_t style { 0 }; // FontStyle bits

    bool has(FontStyle s) const { return (style & static_cast<std::uint8_t>(s)) != 0; }
    bool operator==(TFontDesc const&) const = default;
};

// Fonts are given in points; a size becomes a pixel height at a fixed 96 logical pixels per inch
// whatever the target, so that a page measures the same on every target (the renderer scales
// sizes itself). Height is negative: minus the character height, which marks a font given in
// points.
constexpr std::int32_t FontHeightForSize(std::int32_t points)
{
    // MulDiv(points, 96, 72) rounds halves away from zero.
    std::int64_t const scaled = static_cast<std::int64_t>(points) * 96;
    std::int64_t const rounded = scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72;
    return static_cast<std::int32_t>(-rounded);
}

TFontDesc make_font(std::string face, std::int32_t size);

std::string FontToText(TFontDesc const& font);
// Sets the attributes of font from text; an absent or empty field leaves its attribute as it
// was. Raises EConvertError when the colour or character set is not an integer.
void TextToFont(std::string const& text, TFontDesc& font);

// Splits text at the first occurrence of delimiter: returns the part before it and keeps the
// part after it in text; without the delimiter returns the whole text and leaves text empty.
std::string PopToken(std::string& text, std::string const& delimiter);

// Reads a whole decimal integer as the system does: optional blanks around it, an optional sign
// and digits; "$" introduces a hexadecimal value. Returns false when the text is not one.
bool TryParseInt(std::string const& text, std::int32_t& value);

} // namespace nv
