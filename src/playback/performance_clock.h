#pragma once

// The rules that turn the entries of a performance into sound and time, shared by everything that
// plays a performance: the player with its output port, the MIDI file and the built-in synthesizer
// when it renders to audio.

#include "playback/midi_event_list.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace nv::playback {

// The tempo of a score that names none, in quarter notes per minute, and its quarter note.
inline constexpr std::int32_t DefaultTempo = 100;
inline constexpr std::int32_t DefaultMsPerQuarter = 600;
inline constexpr std::int32_t MsPerMinute = 60'000;
inline constexpr std::int32_t MicrosecondsPerMinute = 60'000'000;

// Note entries keep the key one octave below the key they sound: every player of a performance
// adds twelve. The sum stays a byte, so a key near the top wraps round rather than growing.
inline std::uint8_t PlayedKey(std::uint8_t stored_key)
{
    return static_cast<std::uint8_t>(stored_key + 12);
}

// A tempo entry carries its tempo as decimal text. Text that is not a whole number reads as the
// default tempo; a tempo of zero or below leaves the tempo that was playing.
inline std::int32_t TempoOfText(std::string_view text)
{
    std::int32_t value = 0;
    char const* const end = text.data() + text.size();
    auto const result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc {} || result.ptr != end || text.empty())
        return DefaultTempo;
    return value;
}

// The clock of a performance counts whole milliseconds per quarter note. A tempo above 60000
// quarters per minute gives no whole millisecond, and the default quarter stands in for it.
inline std::int32_t MsPerQuarter(std::int32_t tempo)
{
    std::int32_t const ms = MsPerMinute / tempo;
    return ms > 0 ? ms : DefaultMsPerQuarter;
}

// A MIDI file keeps the tempo in whole microseconds per quarter note, in three bytes, which is
// finer than the player's clock: the file keeps the tempo exactly where the clock rounds it.
inline std::uint32_t FileMicrosecondsPerQuarter(std::int32_t tempo)
{
    return static_cast<std::uint32_t>(std::min(MicrosecondsPerMinute / tempo, 0xFFFFFF));
}

// A tick lasts a quarter note's milliseconds divided by the ticks of a quarter. The player counts
// whole microseconds, rounded towards minus infinity so that times before an anchor are not
// pulled towards it; the audio renderer counts seconds in floating point.
inline std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t const quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

inline std::int64_t TicksToMicroseconds(std::int64_t ticks, std::int32_t ms_per_quarter, std::int32_t ppqn = Ppqn)
{
    return ppqn > 0 ? FloorDiv(ticks * ms_per_quarter * 1000, ppqn) : 0;
}

inline std::int64_t MicrosecondsToTicks(
    std::int64_t microseconds, std::int32_t ms_per_quarter, std::int32_t ppqn = Ppqn)
{
    return FloorDiv(microseconds * ppqn, static_cast<std::int64_t>(ms_per_quarter) * 1000);
}

inline double TicksToSeconds(std::int64_t ticks, std::int32_t ms_per_quarter)
{
    return static_cast<double>(ticks) * ms_per_quarter / Ppqn / 1000.0;
}

} // namespace nv::playback
