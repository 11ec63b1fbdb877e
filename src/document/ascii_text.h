#pragma once

// Case rules for the ASCII letters of stored texts. Stored texts are CP949, whose double-byte
// characters never use bytes below 0x80, so changing only 'a' to 'z' leaves them whole.

#include <string>

namespace nv {

inline std::string UpperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Whether two texts are equal when their ASCII letters are compared without case.
inline bool EqualIgnoringAsciiCase(std::string const& a, std::string const& b)
{
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

} // namespace nv
