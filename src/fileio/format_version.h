#pragma once

// The format version a score's header names ("1.00" to "1.12"). Versions are texts compared byte
// by byte, so that a later version compares greater; the readers ask whether the version being
// read is older than, at most or at least the version that changed a layout.

#include <string>
#include <string_view>

namespace nv {

class FormatVersion {
public:
    explicit FormatVersion(std::string_view text)
        : m_text(text)
    {
    }

    std::string const& text() const { return m_text; }

    // This version came before other.
    bool IsOlderThan(std::string_view other) const { return std::string_view(m_text) < other; }
    // This version is other or came before it.
    bool IsAtMost(std::string_view other) const { return std::string_view(m_text) <= other; }
    // This version is other or came after it.
    bool IsAtLeast(std::string_view other) const { return !IsOlderThan(other); }

private:
    std::string m_text;
};

} // namespace nv
