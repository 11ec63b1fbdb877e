#pragma once

#include "document/note_data.h"
#include "platform/interfaces/canvas.h"

namespace nv {

// The horizontal room an event needs, measured with the music font glyphs on canvas in the font
// the caller has set. Changes nothing.
std::int32_t EventWidth(TNoteData const& document, Canvas& canvas, std::int32_t track, std::int32_t event);

} // namespace nv
