#pragma once

// The form model as the element reads it: one JSON shape for the main form and the dialogs, each
// widget under its component name with its kind, caption, state, place and items. Texts leave as
// UTF-8; a byte that is not part of valid UTF-8 becomes U+FFFD on the way out, so the page never
// receives text it cannot decode.
//
// The JSON is written by a small writer of our own rather than a general library: the browser's
// module carries every byte of it to every reader, and writing is all it needs.

#include "control/form_model.h"
#include "playback/used_sounds.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv::web {

// A JSON text written front to back. Keys and values go in the order written; the writer puts
// the commas. Strings are checked as UTF-8 (each maximal invalid part becomes U+FFFD, as a
// browser's decoder does) and escaped; a number that is not finite is written as null.
class JsonWriter {
public:
    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view bytes);
    JsonWriter& Bool(bool value);
    JsonWriter& Int(std::int64_t value);
    JsonWriter& Number(double value);

    JsonWriter& Field(std::string_view key, std::string_view value) { return Key(key).String(value); }
    JsonWriter& Field(std::string_view key, char const* value) { return Key(key).String(value); }
    JsonWriter& Field(std::string_view key, std::string const& value) { return Key(key).String(value); }
    JsonWriter& Field(std::string_view key, bool value) { return Key(key).Bool(value); }
    JsonWriter& Field(std::string_view key, std::int32_t value) { return Key(key).Int(value); }
    JsonWriter& Field(std::string_view key, double value) { return Key(key).Number(value); }

    std::string const& Text() const { return m_text; }

private:
    JsonWriter& Open(char bracket);
    JsonWriter& Close(char bracket);
    void BeforeValue();

    std::string m_text;
    // Per open object or array: whether it holds a value yet.
    std::vector<bool> m_filled;
    bool m_after_key { false };
};

// The name the element knows a widget kind by ("speedbutton", "radiogroup", ...).
char const* WidgetKindName(control::WidgetKind kind);

// What the element must know of a widget beyond what the form model holds: how a reader hears it
// and what the element does with it besides showing it. Each field is written only when it is set.
struct WidgetTraits {
    // "label": the accessible name.
    std::string label;
    // "role": the widget's part in the element ("toolbar", "play", "cancel", ...).
    std::string_view role;
    // "keys": the keys (as KeyboardEvent.key names them) that press the widget; an empty one is
    // none.
    std::array<std::string_view, 2> keys;
    // "labelledBy": the label widget whose caption names this one.
    std::string_view labelledBy;
    // "pressed": a widget that toggles, and whether it is pressed now.
    std::optional<bool> pressed;
};
// The traits of a widget of the form; editMode says whether the edit panel is open. A plain
// function, not a std::function: the browser's module carries every byte of the code.
using WidgetTraitsOf = WidgetTraits (*)(control::TFormModel const& form, control::TWidget const& widget, bool editMode);

// Every widget of the form, in the form's order (parents before their children), as an array,
// each with its traits when traits is given.
void WriteWidgets(
    JsonWriter& out, control::TFormModel const& form, WidgetTraitsOf traits = nullptr, bool editMode = false);
std::string WidgetsJson(control::TFormModel const& form, WidgetTraitsOf traits = nullptr, bool editMode = false);

// The General MIDI programs a score plays and whether it plays drums: {"programs":[...],"drums":b}.
std::string SoundsJson(playback::TUsedSounds const& used);

} // namespace nv::web
