/*
 * Turns the form's widgets and the sounds in use into JSON text, and implements the JsonWriter
 * that builds it. Callers chain calls on the writer, which appends to one string and places the
 * commas itself from a stack with one flag per open array or object. Keys and string values go
 * through the same routine, which escapes them and replaces invalid UTF-8, so arbitrary bytes
 * still give well-formed strings. The writer does not check nesting: each Begin needs its End, and
 * each key its value.
 */
#include "hosts/web/form_json.h"

#include <cmath>
#include <cstdio>

namespace nv::web {

namespace {

char const* CursorName(control::CursorKind cursor)
{
    switch (cursor) {
    case control::CursorKind::Cross:
        return "crosshair";
    case control::CursorKind::Hand:
        return "pointer";
    default:
        return "default";
    }
}

void WriteTraits(JsonWriter& out, WidgetTraits const& traits)
{
    // Empty traits are left out, so a reader of the JSON must treat a missing field as not set.
    if (!traits.label.empty())
        out.Field("label", traits.label);
    if (!traits.role.empty())
        out.Field("role", traits.role);
    // The first key decides whether the array is written at all, so a list of keys has to be
    // filled from the front.
    if (!traits.keys[0].empty()) {
        out.Key("keys").BeginArray();
        for (auto const key : traits.keys) {
            if (!key.empty())
                out.String(key);
        }
        out.EndArray();
    }
    if (!traits.labelledBy.empty())
        out.Field("labelledBy", traits.labelledBy);
    // Tests whether a state exists, not what it is: a button that is not pressed still gets
    // "pressed":false, while a widget without such a state gets no field.
    if (traits.pressed)
        out.Field("pressed", *traits.pressed);
}

} // namespace

char const* WidgetKindName(control::WidgetKind kind)
{
    using K = control::WidgetKind;
    switch (kind) {
    case K::Panel:
        return "panel";
    case K::Notebook:
        return "notebook";
    case K::SpeedButton:
        return "speedbutton";
    case K::BitButton:
        return "bitbutton";
    case K::StaticText:
        return "statictext";
    case K::Label:
        return "label";
    case K::ComboBox:
        return "combobox";
    case K::RadioGroup:
        return "radiogroup";
    case K::ScrollBox:
        return "scrollbox";
    case K::PaintBox:
        return "paintbox";
    case K::SpinEdit:
        return "spinedit";
    case K::Edit:
        return "edit";
    case K::Memo:
        return "memo";
    case K::ProgressBar:
        return "progressbar";
    }
    // Reached just for a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new kind lacks a name.
    return "panel";
}

void WriteWidgets(JsonWriter& out, control::TFormModel const& form, WidgetTraitsOf traits, bool editMode)
{
    out.BeginArray();
    // Widgets come out as a flat array in the form's order; nesting is expressed by the parent
    // field alone.
    for (auto const& w : form.Widgets()) {
        out.BeginObject()
            .Field("name", w.name)
            .Field("kind", WidgetKindName(w.kind))
            .Field("parent", w.parent)
            .Field("caption", w.caption)
            .Field("visible", w.visible)
            .Field("enabled", w.enabled)
            .Field("color", w.fontColor)
            .Field("cursor", CursorName(w.cursor))
            .Field("left", w.left)
            .Field("top", w.top)
            .Field("width", w.width)
            .Field("height", w.height)
            .Field("value", w.value)
            .Field("minValue", w.minValue)
            .Field("maxValue", w.maxValue)
            .Field("background", w.color)
            .Field("hint", w.hint)
            .Field("itemIndex", w.itemIndex)
            .Key("items")
            .BeginArray();
        for (auto const& item : w.items)
            out.String(item);
        out.EndArray();
        // Traits are optional: with a null function the objects end after their items.
        if (traits)
            WriteTraits(out, traits(form, w, editMode));
        out.EndObject();
    }
    out.EndArray();
}

std::string WidgetsJson(control::TFormModel const& form, WidgetTraitsOf traits, bool editMode)
{
    JsonWriter out;
    WriteWidgets(out, form, traits, editMode);
    return out.Text();
}

std::string SoundsJson(playback::TUsedSounds const& used)
{
    JsonWriter out;
    out.BeginObject().Key("programs").BeginArray();
    // The index of each set bit is written, so bits 0 and 40 give "programs":[0,40], and no set
    // bit gives an empty array.
    for (std::size_t program = 0; program < used.programs.size(); ++program) {
        if (used.programs.test(program))
            out.Int(static_cast<std::int64_t>(program));
    }
    out.EndArray().Field("drums", used.drums).EndObject();
    return out.Text();
}

// JsonWriter

void JsonWriter::BeforeValue()
{
    // A value right after a key belongs to that key and takes no comma. Otherwise the top flag
    // tells whether the innermost container already holds something: in [1,2] the 1 finds false
    // and sets it, and the 2 finds true and gets the comma. At the top level the stack is empty
    // and nothing is added.
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (!m_filled.empty()) {
        if (m_filled.back())
            m_text += ',';
        m_filled.back() = true;
    }
}

JsonWriter& JsonWriter::Open(char bracket)
{
    // Must come before the push, since the comma belongs to the enclosing container, whose flag it
    // also sets.
    BeforeValue();
    m_text += bracket;
    m_filled.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::Close(char bracket)
{
    m_text += bracket;
    // Needs an open container, as popping an empty stack is undefined. The enclosing flag was
    // already set when this one was opened.
    m_filled.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
    // Writing the key as a string puts the comma between members; the flag set below then keeps
    // its value from getting another.
    String(key);
    m_text += ':';
    m_after_key = true;
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_text += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value)
{
    BeforeValue();
    m_text += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    BeforeValue();
    // JSON has no notation for infinity or NaN. The null still fills the place of the value, so
    // the commas stay right.
    if (!std::isfinite(value)) {
        m_text += "null";
        return *this;
    }
    // Seventeen significant digits give the double back exactly.
    char digits[32];
    // 0.1 is written as 0.10000000000000001. The longest result, such as -1.7976931348623157e+308,
    // has 24 characters and fits the buffer.
    std::snprintf(digits, sizeof digits, "%.17g", value);
    m_text += digits;
    return *this;
}

namespace {

// The length of the valid UTF-8 sequence at the start of bytes, or 0 when it starts with an
// invalid one; then invalid_length says how many bytes make its maximal invalid part (at least 1).
std::size_t ValidSequence(std::string_view bytes, std::size_t& invalid_length)
{
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Reads the first byte without a test, so bytes must not be empty.
    unsigned char const lead = byte(0);
    invalid_length = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // These bounds apply to the second byte, where some lead bytes allow a narrower range; the
    // loop widens them again for the bytes after it.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        // A stray continuation byte, C0 or C1 (which could start just overlong forms) or a lead
        // from F5 up is invalid by itself, with a length of 1.
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size() || byte(i) < low || byte(i) > high) {
            // The i bytes before this one were good so far and form the invalid part; this byte is
            // examined again as a new start. E2 82 41 gives 2, so the 41 survives as "A". ED A0 80
            // fails at its second byte and gives 1.
            invalid_length = i;
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

JsonWriter& JsonWriter::String(std::string_view bytes)
{
    BeforeValue();
    m_text += '"';
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t invalid = 0;
        // Each turn advances by at least one byte, whether the sequence is valid or not, so the
        // loop ends. ED A0 80 yields three replacement characters, one per turn.
        std::size_t const length = ValidSequence(bytes.substr(at), invalid);
        if (length == 0) {
            m_text += "\xEF\xBF\xBD"; // U+FFFD
            at += invalid;
            continue;
        }
        if (length > 1) {
            // Valid characters beyond ASCII are copied as they are, since JSON text may hold them
            // unescaped.
            m_text.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        char const c = bytes[at++];
        switch (c) {
        case '"':
            m_text += "\\\"";
            break;
        case '\\':
            m_text += "\\\\";
            break;
        case '\n':
            m_text += "\\n";
            break;
        case '\r':
            m_text += "\\r";
            break;
        case '\t':
            m_text += "\\t";
            break;
        case '\b':
            m_text += "\\b";
            break;
        case '\f':
            m_text += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                m_text += escaped;
            } else {
                m_text += c;
            }
        }
    }
    m_text += '"';
    return *this;
}

} // namespace nv::web
