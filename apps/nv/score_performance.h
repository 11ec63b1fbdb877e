#pragma once

// The performance of a score as the viewer builds it before playing, for the commands that print,
// export, render or play it.

#include "playback/midi_event_list.h"

#include <string>

namespace nv::cli {

// Opens the score, prepares it as the viewer does after a load (MarkTieIns and the analysis
// passes), switches on the tracks whose PlayEnabled is set, clears the jump states and lists,
// and builds the event list. With transpose, the score is first transposed by that many semitones
// as the viewer's buttons do. The build's endless-loop error reaches the caller.
playback::TMidiEventList BuildScorePerformance(
    std::string const& source, std::int32_t* track_count = nullptr, std::int32_t transpose = 0);

} // namespace nv::cli
