// The drawers of notes, rests, beams, graces, slurs and symbols. The staff walk already hands
// every event of these kinds here; their drawing is the next stage of the renderer, and until it
// lands these leave the staff empty where the notes and symbols will stand.

#include "render/note_cvs.h"

namespace nv {

void TNoteCvs::DrawChordNotes(std::int32_t, std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawGraceNotes(std::int32_t, std::int32_t, std::int32_t)
{
}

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
