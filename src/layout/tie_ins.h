#pragma once

// The tie marks of the analysis that follows every load: drawing shows a tie arriving at a note,
// and playback holds the note on instead of striking it again, both from the mark set here.

#include "document/note_track.h"

namespace nv {

// Marks on every note of every chord the direction of a tie that ends on it (TieIn), looking
// back across the barline and, after a repeat or into a later ending, from where the music
// continues.
void MarkTieIns(TNoteTrack& track);

} // namespace nv
