#pragma once

// The readable summary that `nv info` prints: what a user wants to know about a score at a
// glance, without the full JSON dump.

#include "document/note_data.h"

#include <cstdint>
#include <string>

namespace nv {

// A multi-line UTF-8 text ending in a line break.
std::string DescribeScore(TNoteData const& document);

// The number of measures of a track: every barline closes one, a multi-measure rest stands for
// its count of measures, and the opening barline closes none.
std::int32_t MeasureCount(TNoteTrack const& track);

} // namespace nv
