/*
 * Converts values between the JSON view of a score and the members of its records. The readers
 * take a Node, check the JSON type before touching the value and report a mismatch through
 * node.fail; the writers return plain JSON. Texts pass through the native code page 949 converter
 * in both directions and can fall back to a hex object, which BytesToHex writes and ReadHex takes
 * apart. The overloads are chosen by the member's type, so the field templates in the header can
 * call one name for differing fields.
 */
#include "json_values.h"

#include "native_services.h"

namespace nv {

namespace {

char const HexDigits[] = "0123456789abcdef";

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

namespace score_json {

Bytes ReadHex(Node const& node)
{
    if (!node.value().is_string())
        node.fail("expected a hex string");
    // The code from here on relies on node.fail not coming back: get_ref needs a string, and the
    // loop needs an even length to cover the whole text.
    auto const& text = node.value().get_ref<std::string const&>();
    if (text.size() % 2 != 0)
        node.fail("hex string of odd length");
    Bytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int const high = hex_value(text[2 * i]);
        int const low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            node.fail("not a hex digit at position " + std::to_string(high < 0 ? 2 * i : 2 * i + 1));
        // For "a7" the digits are 10 and 7, giving 10 * 16 + 7 = 167.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

void ReadValue(Node const& node, EventKind& out)
{
    std::uint8_t byte = 0;
    ReadValue(node, byte);
    out = static_cast<EventKind>(byte);
}

void ReadValue(Node const& node, Extended& out)
{
    if (!node.value().is_number())
        node.fail("expected a number");
    out = Extended::from_double(node.value().get<double>());
}

void ReadValue(Node const& node, std::string& out)
{
    auto const& v = node.value();
    if (v.is_string()) {
        auto converted = cli::Native().Text().Utf8ToCp949(v.get_ref<std::string const&>());
        if (!converted)
            node.fail("text holds a character that code page 949 lacks");
        out = std::move(*converted);
        return;
    }
    // An object with a second key beside hex is refused instead of having that key dropped.
    if (v.is_object() && v.size() == 1 && v.contains("hex")) {
        Bytes const bytes = ReadHex(node["hex"]);
        out.assign(bytes.begin(), bytes.end());
        return;
    }
    node.fail("expected a text (a string or {\"hex\": ...})");
}

void ReadValue(Node const& node, std::vector<std::string>& out)
{
    node.array();
    // Filled aside and moved over at the end, so a refused entry leaves out as it was.
    std::vector<std::string> texts(node.size());
    for (std::size_t i = 0; i < node.size(); ++i)
        ReadValue(node.item(i), texts[i]);
    out = std::move(texts);
}

Json WriteValue(EventKind kind)
{
    // Goes out as the number of its byte, the form the reader takes back.
    return WriteValue(KindByte(kind));
}

Json WriteValue(Extended const& value)
{
    return value.to_double();
}

Json WriteValue(std::string const& text)
{
    return TextToJson(text);
}

Json WriteValue(std::vector<std::string> const& texts)
{
    Json out = Json::array();
    for (auto const& text : texts)
        out.push_back(TextToJson(text));
    return out;
}

} // namespace score_json

std::string BytesToHex(std::span<std::uint8_t const> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(HexDigits[b >> 4]);
        out.push_back(HexDigits[b & 0x0f]);
    }
    return out;
}

nlohmann::ordered_json TextToJson(std::string const& cp949)
{
    // A text becomes a JSON string only when that string gives back exactly the same bytes;
    // anything else (zero bytes, bytes outside code page 949, sequences that do not survive the
    // trip) is carried as hex so that no byte of a score is lost.
    if (cp949.find('\0') == std::string::npos) {
        auto const utf8 = cli::Native().Text().Cp949ToUtf8(cp949);
        if (utf8) {
            auto const back = cli::Native().Text().Utf8ToCp949(*utf8);
            if (back && *back == cp949)
                return *utf8;
        }
    }
    auto const* data = reinterpret_cast<std::uint8_t const*>(cp949.data());
    return nlohmann::ordered_json { { "hex", BytesToHex({ data, cp949.size() }) } };
}

} // namespace nv
