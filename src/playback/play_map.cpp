/*
 * Numbers the events of a track by measure and keeps the played measures as a list of passes in
 * play order. The walk feeds Enter the measure and performance tick of each event it reaches, and
 * the queries read the list that results. MeasureAt searches by halves, so it relies on the pass
 * times never decreasing.
 */
#include "playback/play_map.h"

#include "document/event_kind.h"
#include "document/track_queries.h"

#include <algorithm>

namespace nv::playback {

std::vector<std::int32_t> EventMeasures(TNoteTrack const& track)
{
    std::vector<std::int32_t> measures(static_cast<std::size_t>(track.EventCount()), 1);
    std::int64_t count = 0;
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        auto const& event = *track.Event(i);
        // Counting comes before the number is stored, so a barline belongs to the measure it
        // opens. A four-measure rest in measure 3 then adds 3, and the next barline opens measure
        // 7.
        if (IsBarlineKind(event.Kind))
            ++count;
        std::int64_t const measure = std::clamp<std::int64_t>(count, 1, INT32_MAX);
        measures[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(measure);
        // The measures a long rest stands for follow it.
        if (event.Kind == EventKind::MultiMeasureRest)
            count += std::max(0, MultiRestCount(event) - 1);
    }
    return measures;
}

void TPlayMap::Enter(std::int32_t measure, std::int32_t time)
{
    if (!m_passes.empty()) {
        if (m_passes.back().measure == measure)
            return;
        // With passes 1 at 0, 2 at 960 and 3 at 1920, a walk sent back to measure 1 at 1920 turns
        // the last pass into measure 1.
        if (m_passes.back().time == time) {
            m_passes.back().measure = measure;
            // The replaced pass may have split a pass through this very measure in two.
            if (m_passes.size() >= 2 && m_passes[m_passes.size() - 2].measure == measure)
                m_passes.pop_back();
            return;
        }
    }
    m_passes.push_back({ measure, time });
}

std::int32_t TPlayMap::MeasureAt(std::int32_t tick) const
{
    if (m_passes.empty())
        return 0;
    // Finds the first pass that starts after tick; the one before it is sounding. A tick equal to
    // a start already belongs to that pass.
    auto const after = std::upper_bound(
        m_passes.begin(), m_passes.end(), tick, [](std::int32_t t, TMeasurePass const& pass) { return t < pass.time; });
    return after == m_passes.begin() ? m_passes.front().measure : std::prev(after)->measure;
}

std::optional<std::int32_t> TPlayMap::FirstStart(std::int32_t measure) const
{
    for (auto const& pass : m_passes) {
        if (pass.measure == measure)
            return pass.time;
    }
    return std::nullopt;
}

std::optional<TickRange> TPlayMap::Loop(std::int32_t first, std::int32_t last, std::int32_t performance_end) const
{
    auto const begin = std::find_if(
        m_passes.begin(), m_passes.end(), [first](TMeasurePass const& pass) { return pass.measure == first; });
    if (begin == m_passes.end())
        return std::nullopt;
    // The search starts at the first pass itself, so first and last may be the same measure.
    auto const closing
        = std::find_if(begin, m_passes.end(), [last](TMeasurePass const& pass) { return pass.measure == last; });
    if (closing == m_passes.end())
        return std::nullopt;
    auto const next = std::next(closing);
    std::int32_t const end = next == m_passes.end() ? performance_end : next->time;
    // A range without length cannot be looped.
    if (end <= begin->time)
        return std::nullopt;
    return TickRange { begin->time, end };
}

} // namespace nv::playback
