#pragma once

// Questions about the events of one track that layout, drawing and playback ask: measure
// lengths, durations, neighbouring chords and barlines, keys and clefs in force, endings. And the
// operations that create events with fresh identifiers.

#include "document/note_track.h"
#include "document/note_work.h"

#include <cstdint>
#include <optional>

namespace nv {

enum class Graces : std::uint8_t {
    Excluded,
    Included,
};

// Any voice, or one voice slot 0 to 3.
inline constexpr int AnyVoice = -1;

inline constexpr std::int32_t WholeNote = 3840;

// A chord (or grace, when allowed) with a present voice that is not a rest; with a voice slot,
// that voice must be such a voice.
bool IsSoundingChord(TNoteEvent const& event, Graces graces, int voice = AnyVoice);

std::int32_t MeasureLengthAt(TNoteTrack const& track, std::int32_t index);
// The measure length after event, given the length in force before it.
std::int32_t MeasureLengthAfter(TNoteEvent const& event, std::int32_t length_before);
// Ticks the event takes in the kan alignment: chords, measure-repeat signs, multi-measure rests.
std::int32_t EventDuration(TNoteTrack const& track, std::int32_t index);
std::int32_t EventDuration(TNoteTrack const& track, std::int32_t index, std::int32_t measure_length);
// Per-voice durations for the voice balances: a chord's four voices, or the whole duration in
// voice 0 for measure-repeat signs and multi-measure rests.
std::array<std::int32_t, VoiceCount> EventVoiceDurations(
    TNoteTrack const& track, std::int32_t index, std::int32_t measure_length);
std::int32_t MultiRestCount(TNoteEvent const& event);
// With each voice keeping its own remaining time: books the event's voice durations into the
// balances, lowers d to the smallest positive balance and takes d off every voice. Returns d.
std::int32_t ApplyVoiceBalance(std::array<std::int32_t, VoiceCount>& balance,
    std::array<std::int32_t, VoiceCount> const& voice_durations, std::int32_t d);

// Barlines plus the extra measures of multi-measure rests, minus one, never below 0.
std::int32_t TrackMeasureCount(TNoteTrack const& track);

std::int32_t NextSoundingChord(TNoteTrack const& track, std::int32_t index, Graces graces, int voice = AnyVoice);
std::int32_t NthNextSoundingChord(TNoteTrack const& track, std::int32_t index, std::int32_t n);
std::int32_t PreviousSoundingChord(TNoteTrack const& track, std::int32_t index, Graces graces, int voice = AnyVoice);

struct NoteLocation {
    std::int32_t event { -1 };
    int voice { -1 };
    int note { -1 };
    std::uint8_t tie { 0 };
    bool found() const { return event >= 0; }
};

// The next chord or grace after index holding staff step, with where the note is.
NoteLocation NextChordWithStep(TNoteTrack const& track, std::int32_t index, std::uint8_t step, int voice = AnyVoice);
// The nearest chord or grace in [first, end - 1], searching backwards, holding staff step.
NoteLocation PreviousChordWithStep(TNoteTrack const& track, std::int32_t first, std::int32_t end, std::uint8_t step);

enum class VoiceField : std::uint8_t {
    StemDirection,
    BeamState,
    Duration,
    TupletPosition,
    TupletKind,
    TupletBase,
    TupletSide,
};
// A field of voice slot v of a chord or grace; -1 (0 for BeamState) when the voice is absent or a rest.
std::int32_t VoiceValue(TNoteTrack const& track, std::int32_t index, int voice, VoiceField field);
std::int32_t NextTupletEnd(TNoteTrack const& track, std::int32_t index, int voice);
bool HasStepsApart(TNoteTrack const& track, std::int32_t index, int voice = AnyVoice);

std::int32_t IndexOfEventId(TNoteTrack const& track, std::int32_t id);
std::int32_t KeyBefore(TNoteTrack const& track, std::int32_t index);
// The clef in force at index; treble when none comes before it.
EventKind ClefAt(TNoteTrack const& track, std::int32_t index);
// n > 0: the n-th barline after index; n < 0: the |n|-th at or before it; n = 0: index itself.
// Past the end gives the last index, before the start 0, and a negative index -1.
std::int32_t NearestBarline(TNoteTrack const& track, std::int32_t index, std::int32_t n);
std::int32_t SummedChordDurations(TNoteTrack const& track, std::int32_t first, std::int32_t last);
std::int32_t GraceGroupDuration(TNoteTrack const& track, std::int32_t index);
bool ChordHasTiedStep(TNoteTrack const& track, std::int32_t index, std::uint8_t step);
std::int32_t NextRepeatEnd(TNoteTrack const& track, std::int32_t index);
std::int32_t PreviousBarline(TNoteTrack const& track, std::int32_t index);
// Whether an ending event is taken on pass (1 to 8).
bool EndingHasPass(TNoteEvent const& ending, std::int32_t pass);
// The first set pass flag (0 to 7) of the ending in force at index; -1 when none is, or when a
// repeat end comes first going back.
std::int32_t EndingFlagAt(TNoteTrack const& track, std::int32_t index);
std::int32_t NearestEndingWithPass(TNoteTrack const& track, std::int32_t index, std::int32_t pass);

// Event creation: the new event gets the largest identifier of the track + 1 and Kan -1, and is
// inserted at index (appended when index is out of range). Each returns the new event's index.
std::int32_t InsertPlainEvent(TNoteTrack& track, std::int32_t index, EventKind kind);
// A barline numbered with the track's next identifier, or with id when the caller counts them.
std::int32_t InsertBarline(TNoteTrack& track, std::int32_t index, EventKind kind, std::optional<std::int32_t> id = {});
std::int32_t InsertSevenByteEvent(TNoteTrack& track, std::int32_t index, EventKind kind);
std::int32_t InsertKeySignature(TNoteTrack& track, std::int32_t index, std::int32_t key);
std::int32_t InsertTimeSignature(
    TNoteTrack& track, std::int32_t index, EventKind kind, std::int32_t numerator, std::int32_t denominator);
std::int32_t InsertMultiMeasureRest(TNoteTrack& track, std::int32_t index, std::int32_t count);

} // namespace nv
