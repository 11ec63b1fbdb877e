#pragma once

// Where a performance is in the score: the measures in the order they are played, each with the
// tick at which that pass through it starts. The walk of the first played track records them
// while it builds the performance (performance.h), so repeats, endings and jumps are already
// resolved: a measure played twice appears twice. The player asks it where to start, where a
// loop ends and which measure the music is in; the viewer asks it which line to show.

#include "document/note_track.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nv::playback {

// The measure number of every event of a track: barline n opens measure n, as the lines of the
// page layout count them, and a multi-measure rest counts all the measures it stands for. Events
// before the first barline belong to measure 1.
std::vector<std::int32_t> EventMeasures(TNoteTrack const& track);

struct TMeasurePass {
    std::int32_t measure { 1 };
    // The performance tick at which this pass through the measure starts.
    std::int32_t time { 0 };
};

// A range of ticks of a performance, end not included.
struct TickRange {
    std::int32_t first { 0 };
    std::int32_t end { 0 };
};

class TPlayMap {
public:
    // Adds the pass that starts at time, unless the measure goes on from the last one. A pass
    // that begins where the previous one began replaces it: a repeat end that sends the walk
    // back opens no measure of its own.
    void Enter(std::int32_t measure, std::int32_t time);
    void Clear() { m_passes.clear(); }
    std::vector<TMeasurePass> const& Passes() const { return m_passes; }

    // The measure sounding at tick; the first one before the first pass, 0 for an empty map.
    std::int32_t MeasureAt(std::int32_t tick) const;
    // The tick of the first pass through measure, if the performance reaches it.
    std::optional<std::int32_t> FirstStart(std::int32_t measure) const;
    // Measures first to last in play order: from the first pass through first to the end of the
    // first pass through last that follows it. Nothing when the performance never plays last
    // after first.
    std::optional<TickRange> Loop(std::int32_t first, std::int32_t last, std::int32_t performance_end) const;

private:
    std::vector<TMeasurePass> m_passes;
};

} // namespace nv::playback
