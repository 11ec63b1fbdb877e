// Symbol events, ornaments, slurs and performance marks.

#include "render/note_cvs.h"

namespace nv {

void TNoteCvs::DrawSlurs(std::int32_t, std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawSymbolEvent(std::int32_t, std::int32_t, std::int32_t)
{
}

// Breath marks, fermatas and dynamics objects attached to any event.
void TNoteCvs::DrawEventAttachments(std::int32_t, std::int32_t, std::int32_t)
{
}

// Note marks, turns, mordents, trills, tremolo texts and classic numbers of a chord.
void TNoteCvs::DrawChordMarks(std::int32_t, std::int32_t, std::int32_t)
{
}

} // namespace nv
