// Chords and graces: rests, accidentals, heads, dots, ledger lines, ties, tremolo marks, stems,
// flags, beams and tuplet brackets.

#include "render/note_cvs.h"

namespace nv {

void TNoteCvs::DrawChord(std::int32_t, std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawGrace(std::int32_t, std::int32_t, std::int32_t)
{
}

} // namespace nv
