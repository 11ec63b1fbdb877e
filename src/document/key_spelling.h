#pragma once

// Keys and the spelling of notes from their pitches. A key is the number of sharps (positive) or
// flats (negative) of a key signature, -7 to 7. A pitch is a note's SoundingKey, twelve to the
// octave with every C at a multiple of 12; a diatonic step is octave × 7 + letter (C 0 to B 6),
// and a note's StaffStep is its diatonic step plus the offset of the clef in force.
//
// Transposition moves pitches and keys; these operations then write every note again as a staff
// step and an accidental that read back as the new pitch under the key, the clef and the signs
// already written in the measure.

#include "document/event_kind.h"
#include "document/note_track.h"

#include <array>
#include <cstdint>
#include <functional>

namespace nv {

// The Accidental byte of a note.
enum class AccidentalSign : std::uint8_t {
    None = 0,
    Natural = 1,
    Flat = 2,
    DoubleFlat = 3,
    Sharp = 4,
    DoubleSharp = 5,
};

constexpr std::uint8_t SignByte(AccidentalSign sign)
{
    return static_cast<std::uint8_t>(sign);
}

// Diatonic steps 0 to 70: ten octaves and a C, the range of the keys a score plays.
inline constexpr std::size_t DiatonicStepCount = 71;
// For each diatonic step, the sign the key signature gives it: None, Flat or Sharp.
using KeyAccidentalTable = std::array<std::uint8_t, DiatonicStepCount>;

// The key a key signature gets when the music moves by semitones: each semitone up or down goes
// to the key of the note a semitone away around the circle of fifths (7 up gives 2, -7 down gives
// 5). A key outside -7 to 7 names no key signature and stays as it is.
std::int32_t ShiftKey(std::int32_t key, std::int32_t semitones);

// The signs a key gives to every diatonic step; all None for a key outside -7 to 7.
KeyAccidentalTable KeyAccidentals(std::int32_t key);

// The staff-step offset of a clef kind: the staff step of a note is its diatonic step plus this.
// 0 for any kind that is not a clef.
std::int32_t ClefStepOffset(EventKind clef);

// The sign in force on staffStep just after event index before of track: the latest sign written
// on that step in the measure, looking back from before to the last barline (within one event the
// first sounding note on the step that carries a sign decides); keyAccidental when the measure has
// none, or when before is below 0.
std::uint8_t AccidentalInEffect(
    TNoteTrack const& track, std::int32_t before, std::uint8_t staffStep, std::uint8_t keyAccidental);

// Called once per event as RespellTrack walks the track, to show its progress.
using ProgressGauge = std::function<void()>;

// Writes the StaffStep and Accidental of every sounding note of the events first to last (of all
// events when last is below 0) from its SoundingKey: sharp names in keys with sharps and in C,
// flat names in keys with flats, a sign only where the key and the earlier signs of the measure do
// not already give the pitch. The walk goes over the whole track to follow clefs, keys and
// barlines. A percussion track is left alone: its staff steps name instruments, not pitches.
void RespellTrack(TNoteTrack& track, std::int32_t first, std::int32_t last, ProgressGauge const& gauge = {});

} // namespace nv
