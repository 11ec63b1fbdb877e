/*
 * Converts whole strings between CP949 and UTF-8, both directions through one helper that yields
 * either the complete result or nullopt, never a part.
 */
#include "platform/native/text_codec_iconv.h"

#include <cerrno>
#include <iconv.h>

namespace nv::platform {

namespace {

std::optional<std::string> convert(char const* to, char const* from, std::string_view input)
{
    if (input.empty())
        return std::string {};
    iconv_t const cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Room for the growth: a two-byte Korean character becomes three bytes of UTF-8, while the
    // buffer for it has 2 * 4 + 16 = 24.
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    std::size_t const result = iconv(cd, &in, &in_left, &out, &out_left);
    // An invalid or cut-off character makes iconv return -1.
    bool ok = result != static_cast<std::size_t>(-1) && in_left == 0;
    if (ok) {
        // Flush any shift state; CP949 and UTF-8 have none, but iconv asks for it.
        ok = iconv(cd, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // out_left counts the unused bytes: 24 - 21 leaves the three written.
    output.resize(output.size() - out_left);
    return output;
}

} // namespace

std::optional<std::string> IconvTextCodec::Cp949ToUtf8(std::string_view cp949) const
{
    return convert("UTF-8", "CP949", cp949);
}

std::optional<std::string> IconvTextCodec::Utf8ToCp949(std::string_view utf8) const
{
    return convert("CP949", "UTF-8", utf8);
}

} // namespace nv::platform
