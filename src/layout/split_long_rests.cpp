#include "document/event_payloads.h"
#include "document/note_data.h"
#include "document/track_queries.h"
#include "layout/page_layout.h"

#include <optional>

namespace nv {

namespace {

constexpr std::int16_t SplitRestWidth = 50;

std::int64_t measure_step(TNoteEvent const& event)
{
    if (IsBarlineKind(event.Kind))
        return 1;
    if (event.Kind == EventKind::MultiMeasureRest)
        return static_cast<std::int64_t>(MultiRestCount(event)) - 1;
    return 0;
}

// Finds the event at which the measure count from the start of the track first equals a measure.
// Lines ask for rising measures, so on a track whose count never falls (every multi-measure rest
// counts at least one measure) the search resumes where the previous one stopped instead of
// walking the track again for every line; a large score has hundreds of lines. Damaged files
// whose count can fall, or lines out of order, get the walk from the start.
class OpeningScanner {
public:
    explicit OpeningScanner(TNoteTrack const& track)
        : m_track(track)
    {
        for (std::int32_t i = 0; i < track.EventCount(); ++i) {
            if (measure_step(*track.Event(i)) < 0)
                m_resumable = false;
        }
    }

    std::int32_t Find(std::int64_t measure)
    {
        if (!m_resumable || measure < m_last_measure)
            return FindFromStart(measure);
        // Two lines may open on the same measure; the answer is the first match again.
        if (measure == m_last_measure && m_asked)
            return m_last_found;
        m_asked = true;
        m_last_measure = measure;
        m_last_found = Advance(measure);
        return m_last_found;
    }

    // Two events (a barline and the carried-over rest) were inserted after the event at index.
    // The pieces count as many measures as the rest they came from, so a count taken past them
    // stays right once the positions move with them.
    void InsertedAfter(std::int32_t index)
    {
        if (m_next > index)
            m_next += 2;
        if (m_last_found > index)
            m_last_found += 2;
    }

private:
    std::int32_t Advance(std::int64_t measure)
    {
        // Events before m_next are consumed: the count after them is at most the measure asked
        // last, so none of them can open a later line.
        while (m_next < m_track.EventCount()) {
            std::int64_t const after = m_count + measure_step(*m_track.Event(m_next));
            if (after > measure)
                return -1;
            m_count = after;
            ++m_next;
            if (after == measure)
                return m_next - 1;
        }
        return -1;
    }

    std::int32_t FindFromStart(std::int64_t measure) const
    {
        std::int64_t count = 0;
        for (std::int32_t i = 0; i < m_track.EventCount(); ++i) {
            count += measure_step(*m_track.Event(i));
            if (count == measure)
                return i;
        }
        return -1;
    }

    TNoteTrack const& m_track;
    bool m_resumable { true };
    bool m_asked { false };
    std::int64_t m_last_measure { 0 };
    std::int32_t m_last_found { -1 };
    std::int32_t m_next { 0 };
    std::int64_t m_count { 0 };
};

std::int32_t next_barline(TNoteTrack const& track, std::int32_t index)
{
    for (std::int32_t i = index + 1; i < track.EventCount(); ++i) {
        if (IsBarlineKind(track.Event(i)->Kind))
            return i;
    }
    return -1;
}

void split_track(TNoteTrack& track, TPG_lineOBJ_List const& lines)
{
    std::int32_t opening = -1;
    OpeningScanner scanner(track);
    // New events are numbered above every identifier of the track. Finding the largest one reads
    // every chord, so it is found once and counted on, rather than again for every split.
    std::optional<std::uint32_t> largest;
    auto next_id = [&] {
        if (!largest)
            largest = static_cast<std::uint32_t>(track.LargestId());
        return static_cast<std::int32_t>(++*largest);
    };
    for (auto const& line : lines) {
        std::int32_t const found = scanner.Find(line.firstMeasure);
        if (found >= 0)
            opening = found;
        if (opening < 0)
            continue;
        std::int64_t const end = static_cast<std::int64_t>(line.firstMeasure) + line.measureCount;
        std::int64_t measure = line.firstMeasure;
        std::int32_t i = opening + 1;
        while (i < track.EventCount()) {
            auto const& event = *track.Event(i);
            if (IsBarlineKind(event.Kind)) {
                if (++measure >= end)
                    break;
                ++i;
                continue;
            }
            if (event.Kind != EventKind::MultiMeasureRest) {
                ++i;
                continue;
            }
            std::int64_t const before = measure;
            measure += MultiRestCount(event);
            if (measure > end) {
                // Keep on this line what fits, close it with a barline, and carry the rest over.
                TNoteEvent remainder = event;
                MultiRestFields::MeasureCount.Write(track.Event(i)->Data, static_cast<std::int32_t>(end - before));
                MultiRestFields::MeasureCount.Write(remainder.Data, static_cast<std::int32_t>(measure - end));
                remainder.Width = SplitRestWidth;
                remainder.Kan = -1;
                std::int32_t const barline = InsertBarline(track, i + 1, EventKind::SingleBarline, next_id());
                remainder.EventId = next_id();
                track.InsertEvent(barline + 1, std::move(remainder));
                scanner.InsertedAfter(i);
                break;
            }
            // The barline after the rest closes the rest's last measure and is not counted again.
            std::int32_t const closing = next_barline(track, i);
            if (measure == end || closing < 0)
                break;
            i = closing + 1;
        }
    }
}

} // namespace

void SplitLongRests(TNoteData& document)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        split_track(*document.Track(t), document.Pages.lines);
}

} // namespace nv
