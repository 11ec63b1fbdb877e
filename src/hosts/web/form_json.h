#pragma once

// The form model as the element reads it: one JSON shape for the main form and the dialogs, each
// widget under its component name with its kind, caption, state, place and items. Texts leave as
// UTF-8; a byte that is not part of valid UTF-8 becomes U+FFFD on the way out, so the page never
// receives text it cannot decode.

#include "control/form_model.h"
#include "playback/used_sounds.h"

#include <nlohmann/json.hpp>

#include <string>

namespace nv::web {

using Json = nlohmann::ordered_json;

// The name the element knows a widget kind by ("speedbutton", "radiogroup", ...).
char const* WidgetKindName(control::WidgetKind kind);

// Every widget of the form, in the form's order (parents before their children).
Json WidgetsJson(control::TFormModel const& form);

// The General MIDI programs a score plays and whether it plays drums: {"programs":[...],"drums":b}.
Json SoundsJson(playback::TUsedSounds const& used);

// The text of a value, with invalid UTF-8 replaced rather than passed through.
std::string DumpJson(Json const& value);

} // namespace nv::web
