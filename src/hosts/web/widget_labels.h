#pragma once

// What the element knows of each widget beyond the form model, kept here so that the element's
// JavaScript holds no component name: the accessible names of the main form's widgets (the form
// shows Korean captions only; the name adds what the widget does in English, and the arrows of the
// edit panel, captioned only "up" and "down", are named with the label of their row), the part a
// widget plays in the element (the toolbar, the play button, the dialog's cancel button, ...), the
// keys that press it, and the label that names a control of the print dialog.

#include "control/form_model.h"
#include "hosts/web/form_json.h"

#include <string>
#include <string_view>

namespace nv::web {

// "<row label> <caption> (<what it does>)", trimmed; empty for a widget that has no description.
std::string AccessibleName(control::TFormModel const& form, control::TWidget const& widget);

// The traits of a main form widget; editMode says whether the edit panel is open.
WidgetTraits MainWidgetTraits(control::TFormModel const& form, control::TWidget const& widget, bool editMode);

// The traits of a print dialog widget (the dialog has no edit mode).
WidgetTraits PrintWidgetTraits(control::TFormModel const& form, control::TWidget const& widget, bool editMode);

// The pages of the main form's notebook, each with its part in the element ("download", "view"),
// in the order the element shows them.
struct NotebookPage {
    std::string_view name;
    std::string_view role;
};
extern NotebookPage const MainPages[2];

} // namespace nv::web
