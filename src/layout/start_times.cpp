/*
 * Walks a track once, storing the running time t as each event's StartTime and then advancing t by
 * what the event lasts. Grace chords bend this: a group opened by style 1 to 3 delays the next
 * chord and records the time taken in debt, which that chord gives back, while one opened by style
 * 4 to 6 first moves t back and so starts earlier. Events must be visited in order, since debt,
 * previous_style, skip, the voice balance and the measure length carry over between them.
 */
#include "document/payload.h"
#include "document/track_queries.h"
#include "layout/analysis.h"

#include <algorithm>
#include <limits>

namespace nv {

namespace {

// The style of a grace chord: that of the last voice slot whose style is set.
std::uint8_t grace_style(TNoteWork const& work)
{
    std::uint8_t style = 0;
    for (int v = 0; v < VoiceCount; ++v) {
        if (work.Voice(v).GraceStyle != 0)
            style = work.Voice(v).GraceStyle;
    }
    return style;
}

} // namespace

void ComputeStartTimes(TNoteData const& document, TNoteTrack& track)
{
    // Times are kept in 64 bits while summing and stored as 32-bit values.
    std::int64_t t = 0;
    std::int64_t debt = 0;
    std::uint8_t previous_style = 0;
    bool skip = false;
    std::array<std::int32_t, VoiceCount> balance {};
    std::int32_t measure_length = track.DefaultMeasureLength;
    auto store = [](std::int64_t value) { return static_cast<std::int32_t>(value); };
    TNoteWork work;

    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        auto& event = *track.Event(i);
        // The length is updated first, so the durations below use the value that holds after this
        // event.
        measure_length = MeasureLengthAfter(event, measure_length);
        event.StartTime = store(t);

        if (event.Kind == EventKind::Chord) {
            if (skip) {
                // The second chord of a two-chord tremolo sounds within the first one's time.
                skip = false;
                continue;
            }
            work.Decode(event.payload(), NoteEntries::Skip);
            std::int32_t d = work.ChordDuration(measure_length);
            if (document.VoiceTiming != 0 && d > 0)
                d = ApplyVoiceBalance(balance, work.VoiceDurations(measure_length), d);
            t += d;
            // With a style 1 grace chord of 120 at time 0, debt is 30: the grace starts at 0, a
            // chord of 480 at 30, and the next event at 30 + 480 - 30 = 480, as without the grace.
            if (previous_style >= 1 && previous_style <= 3) {
                t -= debt;
                debt = 0;
            }
            previous_style = 0;
        } else if (IsGraceKind(event.Kind)) {
            work.Decode(event.payload(), NoteEntries::Skip);
            std::uint8_t const style = grace_style(work);
            std::int64_t const b = work.ChordDuration(measure_length);
            std::int64_t const c = b / 4;
            bool const short_style = style == 1 || style == 3;
            if (previous_style == 0) {
                if (short_style) {
                    debt = c;
                    t += c;
                } else if (style == 2) {
                    debt = b;
                    t += b;
                } else if (style == 4 || style == 6) {
                    // The first grace chord takes the whole group's share off t, and each member
                    // then adds its own. StartTime was stored before this step back, so it is
                    // written again.
                    t -= GraceGroupDuration(track, i) / 4;
                    event.StartTime = store(t);
                    t += c;
                } else if (style == 5) {
                    t -= GraceGroupDuration(track, i);
                    event.StartTime = store(t);
                    t += b;
                }
                previous_style = style;
            } else if (previous_style <= 3) {
                // A chord of style 4 to 6 inside such a group matches neither branch and adds no
                // time.
                if (short_style) {
                    debt += c;
                    t += c;
                    previous_style = style;
                } else if (style == 2) {
                    debt += b;
                    t += b;
                    previous_style = style;
                }
            } else if (previous_style <= 6) {
                if (short_style) {
                    debt = c;
                    t += c;
                    // A value from 1 to 3 is what makes the next chord repay the debt.
                    previous_style = 1;
                } else if (style == 2) {
                    debt = b;
                    t += b;
                    previous_style = 1;
                } else if (style == 4 || style == 6) {
                    t += c;
                } else if (style == 5) {
                    t += b;
                }
            }
        } else if (event.Kind == EventKind::TwoChordTremolo) {
            skip = true;
        } else if (event.Kind == EventKind::MeasureRepeat) {
            t += EventDuration(track, i, measure_length);
        } else if (event.Kind == EventKind::MultiMeasureRest) {
            // Widened before multiplying, so a long rest cannot overflow 32 bits.
            t += static_cast<std::int64_t>(measure_length) * MultiRestCount(event);
        }
    }
}

void ComputeStartTimes(TNoteData& document)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        ComputeStartTimes(document, *document.Track(t));
}

} // namespace nv
