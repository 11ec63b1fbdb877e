#pragma once

// The passes that turn what a score file stores into what drawing and playback need: the kans
// (time columns shared by all tracks), start times, sounding keys and the lyric syllables of
// every chord. The viewer runs them after every load and transposition. The page layout's own
// steps (pagination and the splitting of rests at line ends) come with this header, as every
// caller of the passes lays out pages next.

#include "document/note_data.h"
#include "layout/page_layout.h"

namespace nv {

void AlignKans(TNoteData& document);
void ComputeStartTimes(TNoteData& document);
void ComputeStartTimes(TNoteData const& document, TNoteTrack& track);
void ComputeSoundingKeys(TNoteData& document);
void ComputeSoundingKeys(TNoteTrack& track);
void DistributeLyrics(TNoteData& document);
void DistributeLyrics(TNoteTrack& track);

// What the viewer runs after a load: MarkTieIns (layout/tie_ins.h) on every track, then the four
// passes.
void AnalyseDocument(TNoteData& document);

namespace detail {

// The kan alignment stepping one tick at a time through times at which nothing starts, as the
// walk is defined; AlignKans jumps over such times instead. Kept as the reference for tests.
void AlignKansTickByTick(TNoteData& document);

} // namespace detail

} // namespace nv
