/*
 * Turns a font record into one line of colon-separated text and back. TextToFont cuts a copy of
 * the text with PopToken, field by field, and reads the numbers through TryParseInt. How a bad
 * number is treated depends on the field: size and style fall back to a fixed value, while colour
 * and character set raise EConvertError.
 */
#include "document/font_text.h"

#include "document/errors.h"
#include "document/value_limits.h"

#include <algorithm>
#include <charconv>

namespace nv {

TFontDesc make_font(std::string face, std::int32_t size)
{
    TFontDesc font;
    font.face = std::move(face);
    font.size = size;
    return font;
}

std::string PopToken(std::string& text, std::string const& delimiter)
{
    auto const at = text.find(delimiter);
    if (at == std::string::npos) {
        std::string all = std::move(text);
        // A moved-from string has unspecified contents, so it is emptied explicitly; later calls
        // then return empty fields.
        text.clear();
        return all;
    }
    std::string head = text.substr(0, at);
    text.erase(0, at + delimiter.size());
    return head;
}

bool TryParseInt(std::string const& text, std::int32_t& value)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    if (begin == end)
        return false;
    bool negative = false;
    if (text[begin] == '+' || text[begin] == '-') {
        negative = text[begin] == '-';
        ++begin;
    }
    int base = 10;
    if (begin < end && text[begin] == '$') {
        base = 16;
        ++begin;
    }
    if (begin == end)
        return false;
    std::int64_t magnitude = 0;
    auto const [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, magnitude, base);
    // from_chars takes a minus of its own, so "--5" arrives as -5 and is refused here; the pointer
    // test refuses trailing characters, as in "12x".
    if (ec != std::errc() || ptr != text.data() + end || magnitude < 0)
        return false;
    std::int64_t const signed_value = negative ? -magnitude : magnitude;
    // Hexadecimal may fill all 32 bits and wraps to a signed value: "$FFFFFFFF" gives -1, while
    // decimal 4294967295 is refused below.
    if (base == 16 && signed_value >= 0 && signed_value <= 0xffffffffll) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(signed_value));
        return true;
    }
    if (signed_value < INT32_MIN || signed_value > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(signed_value);
    return true;
}

std::string FontToText(TFontDesc const& font)
{
    return font.face + ":" + std::to_string(font.size) + ":" + std::to_string(font.color) + ":"
        + std::to_string(font.charset) + ":" + std::to_string(font.style);
}

static std::int32_t convert_or_throw(std::string const& field)
{
    std::int32_t value = 0;
    if (!TryParseInt(field, value))
        throw EConvertError("'" + field + "' is not a valid integer value");
    return value;
}

void TextToFont(std::string const& text, TFontDesc& font)
{
    // The fields must be popped in the order FontToText writes them, since each call shortens
    // rest.
    std::string rest = text;
    std::string const face = PopToken(rest, ":");
    std::string const size = PopToken(rest, ":");
    std::string const color = PopToken(rest, ":");
    std::string const charset = PopToken(rest, ":");
    std::string const style = rest; // the last field takes the rest of the text

    if (!face.empty())
        font.face = face;
    if (!size.empty()) {
        // Bounded, keeping the sign, so that no font text asks for a font of kilometres.
        std::int32_t value = 0;
        // A size that is no number becomes 10, not the size the font had before.
        font.size = TryParseInt(size, value) ? std::clamp(value, -limits::MaxFontPoints, limits::MaxFontPoints) : 10;
    }
    if (!color.empty())
        font.color = convert_or_throw(color);
    if (!charset.empty())
        font.charset = static_cast<std::uint8_t>(convert_or_throw(charset));
    if (!style.empty()) {
        std::int32_t value = 0;
        if (!TryParseInt(style, value))
            value = 0;
        // Only the four FontStyle bits are kept: 19 becomes 3, bold and italic.
        font.style = static_cast<std::uint8_t>(value & 0x0f);
    }
}

} // namespace nv
