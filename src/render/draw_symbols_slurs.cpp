// Slurs: a closed outline of two cubic curves a pixel apart, from the start event to the end
// event. A slur that crosses a line break is drawn in pieces: to the end of its first line, and
// from the first chord of a later line.

#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace nv {

namespace {

struct SlurCurve {
    Point p0, p1, p2, p3;
};

// The first chord or grace of a line track, or -1.
std::int32_t FirstChordOrGrace(TNoteTrack const& track)
{
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        EventKind const kind = track.Event(i)->Kind;
        if (kind == EventKind::Chord || IsGraceKind(kind))
            return i;
    }
    return -1;
}

// Moves y toward the other point: from the higher of the two, a third of their distance down.
std::int32_t ThirdFromHigher(std::int32_t y, std::int32_t other)
{
    return std::min(y, other) + (std::max(y, other) - std::min(y, other)) / 3;
}

} // namespace

std::vector<TNoteCvs::LineSlur> const& TNoteCvs::SlursOfLine(std::int32_t track)
{
    if (m_slursOfLine.size() < static_cast<std::size_t>(LineDoc().TrackCount()))
        m_slursOfLine.resize(static_cast<std::size_t>(LineDoc().TrackCount()));
    SlurCache& cache = m_slursOfLine[static_cast<std::size_t>(track)];
    if (cache.serial == LineSerial)
        return cache.slurs;
    cache.serial = LineSerial;
    cache.slurs.clear();
    TNoteTrack const& t = *LineDoc().Track(track);
    if (t.Slurs.Count() == 0)
        return cache.slurs;

    TNoteTrack const* whole = Document ? Document->Track(track) : nullptr;
    auto& slurs = Index().slurs;
    if (slurs.size() < static_cast<std::size_t>(LineDoc().TrackCount()))
        slurs.resize(static_cast<std::size_t>(LineDoc().TrackCount()));
    auto& slot = slurs[static_cast<std::size_t>(track)];
    if (!slot) {
        // Where the ends of every slur of the track stand in the drawn document, found once for
        // the document: a score's slurs are asked for again on each of its lines, and looking through
        // all of them for every line made the pages of long scores slow.
        slot.emplace();
        DrawnDocumentIndex::TrackSlurs& built = *slot;
        auto at = [&](std::int32_t id) { return whole ? Index().Position(*whole, track, id) : -1; };
        std::int32_t n = 0;
        for (auto const& slur : t.Slurs) {
            DrawnDocumentIndex::SlurEnds const ends { at(slur.StartEventId), at(slur.EndEventId) };
            built.ends.push_back(ends);
            built.byId[slur.StartEventId].push_back(n);
            if (slur.EndEventId != slur.StartEventId)
                built.byId[slur.EndEventId].push_back(n);
            if (ends.start >= 0 && ends.end > ends.start + 1) {
                built.byStart.push_back(n);
                built.longest = std::max(built.longest, ends.end - ends.start);
            }
            ++n;
        }
        std::stable_sort(built.byStart.begin(), built.byStart.end(),
            [&](std::int32_t a, std::int32_t b) { return built.ends[a].start < built.ends[b].start; });
    }
    DrawnDocumentIndex::TrackSlurs const& index = *slot;
    if (static_cast<std::size_t>(t.Slurs.Count()) != index.ends.size())
        return cache.slurs;

    // A slur belongs to the line when one of its ends is an event of the line.
    std::vector<std::pair<std::int32_t, bool>> picked;
    for (auto const& event : t.events()) {
        auto const found = index.byId.find(event.EventId);
        if (found == index.byId.end())
            continue;
        for (std::int32_t n : found->second)
            picked.emplace_back(n, false);
    }
    // A slur with neither end here may pass over the whole line: its start lies before the line's
    // first chord in the score and its end after it. Only a slur that starts less than the longest
    // slur's length before that chord can reach past it.
    std::int32_t const first = FirstChordOrGrace(t);
    std::int32_t const here = first >= 0 && whole ? Index().Position(*whole, track, t.Event(first)->EventId) : -1;
    if (here >= 0) {
        auto from = std::lower_bound(index.byStart.begin(), index.byStart.end(), here - index.longest,
            [&](std::int32_t n, std::int32_t value) { return index.ends[n].start < value; });
        for (auto it = from; it != index.byStart.end() && index.ends[*it].start < here; ++it) {
            if (here < index.ends[*it].end)
                picked.emplace_back(*it, true);
        }
    }
    // In the order of the score's slur list, each once; an end on the line outranks passing over it.
    std::sort(picked.begin(), picked.end());
    for (std::size_t i = 0; i < picked.size(); ++i) {
        if (i > 0 && picked[i].first == picked[i - 1].first)
            continue;
        cache.slurs.push_back({ &t.Slurs.Item(picked[i].first), picked[i].second });
    }
    return cache.slurs;
}

void TNoteCvs::DrawSlurs(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    std::int32_t const id = t.Event(index)->EventId;
    std::int32_t const last_x = EventKanX(track, t.EventCount() - 1);
    std::int32_t const first = FirstChordOrGrace(t);
    std::int32_t const first_x = first >= 0 ? EventKanX(track, first) : x;

    for (auto const& [slur_pointer, over_whole_line] : SlursOfLine(track)) {
        TSlurObject const& slur = *slur_pointer;
        bool const starts_here = slur.StartEventId == id;
        bool const ends_here = slur.EndEventId == id;
        if (!starts_here && !ends_here && index != first)
            continue;
        std::int32_t const start_dx = PtToPx(round_half_even(slur.StartDX.to_double()));
        std::int32_t const end_dx = PtToPx(round_half_even(slur.EndDX.to_double()));
        std::int32_t const c1 = round_half_even(slur.Ctrl1XPercent.to_double());
        std::int32_t const c2 = round_half_even(slur.Ctrl2XPercent.to_double());
        std::int32_t y0 = t.StaffTop + PtToPx(round_half_even(slur.StartDY.to_double()));
        std::int32_t y1 = t.StaffTop + PtToPx(round_half_even(slur.Ctrl1DY.to_double()));
        std::int32_t y2 = t.StaffTop + PtToPx(round_half_even(slur.Ctrl2DY.to_double()));
        std::int32_t y3 = t.StaffTop + PtToPx(round_half_even(slur.EndDY.to_double()));
        std::int32_t x0 = 0;
        std::int32_t x3 = 0;
        if (starts_here) {
            x0 = x + start_dx;
            std::int32_t const end = IndexOfEventId(t, slur.EndEventId);
            x3 = end >= 0 ? EventKanX(track, end) + end_dx : last_x;
            if (end < 0)
                y3 = ThirdFromHigher(y3, y2);
        } else if (ends_here) {
            if (IndexOfEventId(t, slur.StartEventId) >= 0)
                continue;
            x0 = first_x - HeadWidth + start_dx;
            x3 = x + HeadWidth;
            y0 = ThirdFromHigher(y0, y1);
        } else {
            // A slur over a whole line has neither end on it: it runs from the line's first
            // chord to the line's end, bending down at both ends as its pieces on the lines
            // before and after do.
            if (!over_whole_line)
                continue;
            x0 = first_x - HeadWidth + start_dx;
            x3 = last_x;
            y0 = ThirdFromHigher(y0, y1);
            y3 = ThirdFromHigher(y3, y2);
        }
        std::int32_t const x1 = static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(c1) * (x3 - x0) / 100);
        std::int32_t const x2 = static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(c2) * (x3 - x0) / 100);
        if (t.int3119 != 0) {
            std::int32_t const raise = RoundEven(StepPxExact(t.int3119) / 2);
            y0 -= raise;
            y1 -= raise;
            y2 -= raise;
            y3 -= raise;
        }
        std::array<Point, 7> const outline { { { x0, y0 }, { x1, y1 }, { x2, y2 }, { x3, y3 }, { x2, y2 + 1 },
            { x1, y1 + 1 }, { x0, y0 } } };
        canvas->PolyBezier(outline);
    }
}

} // namespace nv
