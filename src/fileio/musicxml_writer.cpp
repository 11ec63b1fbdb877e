/*
 * Builds XML as text appended to one growing string. Open writes a start tag and pushes its name;
 * Close pops that name and writes the matching end tag, so the depth of the stack sets the
 * indentation of the next line. Element writes a childless element on one line and leaves the
 * stack alone. Text content and attribute values go through AppendEscaped, while names and Raw
 * text are written as given.
 */
#include "fileio/musicxml_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace nv::musicxml {

XmlWriter::XmlWriter()
{
    m_out.reserve(1 << 16);
}

void XmlWriter::Indent()
{
    // Two blanks a level, copied from a line of blanks rather than filled one call at a time.
    static constexpr std::string_view Blanks = "                                                                ";
    // Nesting deeper than the line of blanks covers takes more than one round of the loop.
    std::size_t width = m_open.size() * 2;
    while (width > 0) {
        std::size_t const part = std::min(width, Blanks.size());
        m_out.append(Blanks.data(), part);
        width -= part;
    }
}

void XmlWriter::Attributes(XmlAttributes attributes)
{
    for (auto const& attribute : attributes) {
        m_out += ' ';
        m_out += attribute.name;
        m_out += "=\"";
        AppendEscaped(m_out, attribute.value);
        m_out += '"';
    }
}

void XmlWriter::Open(std::string_view name, XmlAttributes attributes)
{
    Indent();
    m_out += '<';
    m_out += name;
    Attributes(attributes);
    m_out += ">\n";
    m_open.push_back(name);
}

void XmlWriter::Close()
{
    // A Close with no element open writes nothing.
    if (m_open.empty())
        return;
    std::string_view const name = m_open.back();
    // Popping before indenting lines the end tag up with its start tag, which was indented before
    // its name was pushed.
    m_open.pop_back();
    Indent();
    m_out += "</";
    m_out += name;
    m_out += ">\n";
}

void XmlWriter::Element(std::string_view name, std::string_view text, XmlAttributes attributes)
{
    Indent();
    m_out += '<';
    m_out += name;
    Attributes(attributes);
    if (text.empty()) {
        m_out += "/>\n";
        return;
    }
    m_out += '>';
    AppendEscaped(m_out, text);
    m_out += "</";
    m_out += name;
    m_out += ">\n";
}

void XmlWriter::Element(std::string_view name, std::int64_t value)
{
    // A 64-bit value needs at most 20 characters with its sign, so the conversion always fits. It
    // adds no terminator, hence the length taken from the end pointer.
    char digits[24];
    auto const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Element(name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void XmlWriter::Raw(std::string_view text)
{
    // Neither indented nor escaped, so the caller must pass well-formed XML.
    m_out += text;
    m_out += '\n';
}

void AppendEscaped(std::string& out, std::string_view text)
{
    bool plain = true;
    for (char const c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not mistaken for control characters where
        // char is signed.
        auto const byte = static_cast<unsigned char>(c);
        plain = plain && byte >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    }
    if (plain) {
        out += text;
        return;
    }
    for (char const c : text) {
        auto const byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // XML 1.0 has no place for the other control characters, not even as references.
            if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break;
            out += c;
        }
    }
}

std::string DecimalText(double value)
{
    if (std::abs(value - std::round(value)) < 1e-9)
        return std::to_string(static_cast<long long>(std::llround(value)));
    char buffer[32];
    // Four decimals, then trailing zeros go: 92.5 becomes "92.5000", then "92.5". A value such as
    // 0.00001 ends as "0." and loses the point too.
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace nv::musicxml
