#pragma once

// Turns the score events that the play-order walk reaches into timed MIDI entries. The walk
// (performance.cpp) decides which event comes next and with which time offset; this class knows
// what each event sounds like and keeps the working values of one build: the tempo, the grace
// debt and the octave line in force.

#include "document/note_data.h"
#include "document/note_work.h"
#include "playback/midi_event_list.h"
#include "playback/play_lists.h"

#include <array>
#include <cstdint>
#include <vector>

namespace nv::playback {

enum class Fermata : std::uint8_t {
    Off,
    // The previous event carried a fermata and was played at half speed.
    Pending,
};

class TMidiGenerator {
public:
    TMidiGenerator(TNoteData const& document, TPlayState& state, TMidiEventList& list);

    // Volume, program and the tempo at time 0 for every track.
    void InitialEvents();
    // Reverb and chorus at time 0 on the track's channel, and the per-track lookups.
    void BeginTrack(std::int32_t track_index);

    void ApplyFermataRule(std::int32_t index, std::int32_t offset, Fermata& fermata);

    // Kinds 1, 2 and 116; returns the index the walk continues at.
    std::int32_t Chord(std::int32_t index, std::int32_t offset);
    // Kind 63; returns the index the walk continues at.
    std::int32_t RolledChord(std::int32_t index, std::int32_t offset);
    void MeasureRepeat(std::int32_t index, std::int32_t offset);
    void TempoMark(std::int32_t index, std::int32_t offset);
    void Pedal(std::int32_t index, std::int32_t offset, std::uint8_t value);
    void ProgramChange(std::int32_t index, std::int32_t offset);
    void OctaveLine(std::int32_t index);

    std::int32_t Tempo() const { return m_tempo; }

private:
    struct Source {
        std::int32_t index { -1 };
        std::int32_t kan { -1 };
    };

    std::uint8_t Status(std::uint8_t base) const;
    void AddTempo(std::int64_t time);
    void AddNote(Source source, std::int64_t on, std::int64_t off, std::uint8_t key, std::uint8_t velocity,
        Report report = Report::Listener);
    void TwoChordTremolo(std::int32_t a, std::int32_t sign, std::int32_t b, int slot, std::int32_t offset);
    // Replaces a tied note's length by the span of its tie chain, recording the continuations.
    // With a slot, each continuation's length is that of the voice in the same slot; otherwise
    // that of the voice in which the continuation was found.
    std::int64_t TieSpan(std::int32_t index, std::uint8_t step, int slot, std::int64_t length);
    bool ContinuesTie(std::int32_t index, int slot, std::uint8_t step) const;

    // One note of a chord event as it is played: where it comes from, when it starts and the key
    // it sounds (the track's play transposition added).
    struct ChordNote {
        Source source;
        TNoteEvent const& event;
        TVoice const& voice;
        TNote const& note;
        int slot;
        std::int64_t start;
        std::int32_t transpose;
        std::uint8_t key;
    };
    // The chord a two-chord tremolo pairs with this one: a tremolo sign after the chord, before
    // any other chord or barline, and a chord after the sign; -1 when there is none.
    std::int32_t TwoChordTremoloPartner(std::int32_t index, std::int32_t& sign) const;
    // The repeated notes of a tremolo (a tremolo annotation or the voice's strokes); false when
    // the note has none.
    bool PlayTremolo(ChordNote const& note);
    // A trill, mordent or turn on the note; false when the note still sounds as written (it has
    // none, or only a turn).
    bool PlayOrnaments(ChordNote const& note);
    void PlayTurn(ChordNote const& note, std::int32_t turn);
    // The note for its written length, shortened by graces and note marks, lengthened by ties.
    void PlayWritten(ChordNote const& note, std::uint8_t grace_style, std::int64_t debt);
    void AddGraceDebt(std::int32_t index, TNoteWork const& work);

    TNoteData const& m_document;
    TPlayState& m_state;
    TMidiEventList& m_list;

    std::int32_t m_tempo { 100 };
    std::int64_t m_grace_debt { 0 };
    std::int32_t m_octave_last { -1 };
    std::uint8_t m_octave_style { 0 };

    std::int32_t m_track_index { -1 };
    TNoteTrack const* m_track { nullptr };
    // For each voice slot and event, the previous chord (graces not counted) in which that slot
    // sounds, or -1; computed once per track instead of searching back for every note.
    std::array<std::vector<std::int32_t>, 4> m_previous_sounding;
};

// The tempo in quarter notes per minute of a value in a note-value unit.
std::int32_t QuarterTempo(std::uint8_t unit, std::int32_t value);

} // namespace nv::playback
