#include "document/note_data.h"
#include "document/payload.h"
#include "layout/page_layout.h"
#include "layout/track_queries.h"

namespace nv {

namespace {

constexpr std::int16_t SplitRestWidth = 50;

// The event at which the measure count from the start of the track first equals measure.
std::int32_t event_opening(TNoteTrack const& track, std::int32_t measure)
{
    std::int64_t count = 0;
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        auto const& event = *track.Event(i);
        if (IsBarlineKind(event.Kind))
            count += 1;
        else if (event.Kind == kinds::MultiMeasureRest)
            count += static_cast<std::int64_t>(MultiRestCount(event)) - 1;
        if (count == measure)
            return i;
    }
    return -1;
}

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
    for (auto const& line : lines) {
        std::int32_t const found = event_opening(track, line.firstMeasure);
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
            if (event.Kind != kinds::MultiMeasureRest) {
                ++i;
                continue;
            }
            std::int64_t const before = measure;
            measure += MultiRestCount(event);
            if (measure > end) {
                // Keep on this line what fits, close it with a barline, and carry the rest over.
                TNoteEvent remainder = event;
                payload_set_i32(track.Event(i)->Data, 13, static_cast<std::int32_t>(end - before));
                payload_set_i32(remainder.Data, 13, static_cast<std::int32_t>(measure - end));
                remainder.Width = SplitRestWidth;
                remainder.Kan = -1;
                std::int32_t const barline = InsertBarline(track, i + 1, kinds::SingleBarline);
                remainder.EventId = track.NextId();
                track.InsertEvent(barline + 1, std::move(remainder));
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
