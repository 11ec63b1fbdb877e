#pragma once

// A small streaming XML writer for the MusicXML export: elements are opened and closed in order,
// attributes are written with their element, and every text is escaped on the way out. Texts
// reach it as UTF-8; the export converts the document's CP949 texts before they get here.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nv::musicxml {

// One attribute of an element: its name and its value, already as text. The value is viewed, not
// kept: it must live until the writer has taken it, to the end of the call that names it.
struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

using XmlAttributes = std::span<XmlAttribute const>;

class XmlWriter {
public:
    XmlWriter();

    // Opens <name attributes...> on a line of its own; Close ends the element opened last.
    void Open(std::string_view name, XmlAttributes attributes = {});
    void Open(std::string_view name, std::initializer_list<XmlAttribute> attributes)
    {
        Open(name, XmlAttributes(attributes.begin(), attributes.size()));
    }
    void Close();
    // <name attributes...>text</name>, or <name attributes.../> when text is empty.
    void Element(std::string_view name, std::string_view text = {}, XmlAttributes attributes = {});
    void Element(std::string_view name, std::string_view text, std::initializer_list<XmlAttribute> attributes)
    {
        Element(name, text, XmlAttributes(attributes.begin(), attributes.size()));
    }
    void Element(std::string_view name, std::int64_t value);
    // A raw line, for the document type declaration.
    void Raw(std::string_view text);

    // Room for the text to come, so that a large score is not copied as its text grows.
    void Reserve(std::size_t bytes) { m_out.reserve(bytes); }

    std::string const& Text() const { return m_out; }
    std::string Take() { return std::move(m_out); }

private:
    void Indent();
    void Attributes(XmlAttributes attributes);

    std::string m_out;
    std::vector<std::string_view> m_open;
};

// Text with the five XML special characters escaped and the characters XML forbids (the control
// characters but tab, line feed and carriage return) left out.
void AppendEscaped(std::string& out, std::string_view text);

// A decimal number as MusicXML writes it: an integer without a fraction, else up to four places.
std::string DecimalText(double value);

} // namespace nv::musicxml
