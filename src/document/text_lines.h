#pragma once

// Texts of several lines, as the score stores them: lines end with CR LF, a lone CR or a lone LF.

#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The lines of text, without their breaks. A break at the very end closes the last line and adds
// no empty one after it; two breaks in a row give an empty line between them.
inline std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char const c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace nv
