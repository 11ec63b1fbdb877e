#include "document/track_queries.h"
#include "layout/analysis.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace nv {

namespace {

constexpr std::uint8_t GraceCategory = 1;
constexpr std::uint8_t ChordCategory = 2;
constexpr std::uint8_t BarlineCategory = 3;
constexpr std::uint8_t TremoloPairCategory = 18;

enum class IdleTime : std::uint8_t {
    TickByTick,
    JumpToNextStart,
};

struct TrackState {
    TNoteTrack* track { nullptr };
    // The measure length in force before the event at the cursor.
    std::int32_t measure_length { WholeNote };
    std::array<std::int32_t, VoiceCount> balance {};

    bool at_end() const { return track->Cursor >= track->EventCount(); }
    TNoteEvent& current() const { return *track->Event(track->Cursor); }

    void advance()
    {
        measure_length = MeasureLengthAfter(current(), measure_length);
        ++track->Cursor;
    }
};

void align(TNoteData& document, IdleTime idle)
{
    std::vector<TrackState> states;
    states.reserve(static_cast<std::size_t>(document.TrackCount()));
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        auto& track = *document.Track(t);
        track.Cursor = 0;
        track.AlignPosition = 0;
        track.AlignCategory = 0;
        states.push_back({ &track, track.DefaultMeasureLength, {} });
    }
    bool const voice_timing = document.VoiceTiming != 0;
    std::int32_t K = 0;
    // Positions are sums of durations read from the file; 64 bits keep them from overflowing.
    std::int64_t T = 0;
    std::vector<std::int64_t> position(states.size(), 0);

    while (!document.AllTracksAtEnd()) {
        std::uint8_t C = 0;
        for (std::size_t t = 0; t < states.size(); ++t) {
            auto& state = states[t];
            if (state.at_end() || position[t] > T)
                continue;
            state.track->AlignCategory = KindCategory(state.current().Kind);
            C = std::max(C, state.track->AlignCategory);
        }

        if (C == 0) {
            std::int64_t next = std::numeric_limits<std::int64_t>::max();
            for (std::size_t t = 0; t < states.size(); ++t) {
                if (!states[t].at_end() && position[t] > T)
                    next = std::min(next, position[t]);
            }
            if (next != std::numeric_limits<std::int64_t>::max()) {
                T = idle == IdleTime::TickByTick ? T + 1 : next;
                continue;
            }
            // Only events of category 0 are left at or before T and no track is still playing
            // towards a later time: waiting would never end. They share one kan instead, and
            // their tracks catch up with the current time.
            for (std::size_t t = 0; t < states.size(); ++t) {
                auto& state = states[t];
                if (state.at_end() || position[t] > T)
                    continue;
                state.current().Kan = static_cast<std::int16_t>(K);
                state.advance();
                position[t] = T;
            }
            ++K;
            continue;
        }

        if (C == ChordCategory) {
            bool advanced = false;
            for (std::size_t t = 0; t < states.size(); ++t) {
                auto& state = states[t];
                if (state.at_end() || position[t] != T)
                    continue;
                auto& event = state.current();
                event.Kan = static_cast<std::int16_t>(K);
                std::int32_t const measure_length = MeasureLengthAfter(event, state.measure_length);
                std::int32_t d = EventDuration(*state.track, state.track->Cursor, measure_length);
                if (d > 0) {
                    if (voice_timing) {
                        d = ApplyVoiceBalance(
                            state.balance, EventVoiceDurations(*state.track, state.track->Cursor, measure_length), d);
                    }
                    position[t] += d;
                } else {
                    // Read as the walk is defined: later tracks of this round compare their
                    // position with the lowered time.
                    T -= 1;
                }
                advanced = true;
                state.advance();
            }
            if (!advanced) {
                // A chord whose track fell behind the current time (after events that take no
                // time) would never be reached again as time only grows: its track catches up.
                for (std::size_t t = 0; t < states.size(); ++t) {
                    if (!states[t].at_end() && position[t] < T)
                        position[t] = T;
                }
                continue;
            }
            T += 1;
            ++K;
        } else if (C == TremoloPairCategory) {
            for (auto& state : states) {
                if (state.at_end() || state.track->AlignCategory != TremoloPairCategory)
                    continue;
                state.current().Kan = static_cast<std::int16_t>(K);
                state.advance();
                if (!state.at_end()) {
                    state.current().Kan = static_cast<std::int16_t>(K + 1);
                    state.advance();
                }
            }
            K += 2;
        } else {
            for (auto& state : states) {
                if (state.at_end() || state.track->AlignCategory != C)
                    continue;
                state.current().Kan = static_cast<std::int16_t>(K);
                state.advance();
            }
            if (C == BarlineCategory) {
                for (auto& state : states)
                    state.balance = {};
            }
            ++K;
        }
    }

    for (std::size_t t = 0; t < states.size(); ++t)
        states[t].track->AlignPosition
            = static_cast<std::int32_t>(std::clamp<std::int64_t>(position[t], INT32_MIN, INT32_MAX));
    document.KanCount = K;
}

} // namespace

void AlignKans(TNoteData& document)
{
    align(document, IdleTime::JumpToNextStart);
}

void detail::AlignKansTickByTick(TNoteData& document)
{
    align(document, IdleTime::TickByTick);
}

} // namespace nv
