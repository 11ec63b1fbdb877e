#pragma once

// The accessible names of the main form's widgets: what a screen reader says for each. The form
// itself shows Korean captions only; the name adds what the widget does in English, and the
// arrows of the edit panel, captioned only "up" and "down", are named with the label of their row.

#include "control/form_model.h"

#include <string>

namespace nv::web {

// "<row label> <caption> (<what it does>)", trimmed; empty for a widget that has no description.
std::string AccessibleName(control::TFormModel const& form, control::TWidget const& widget);

} // namespace nv::web
