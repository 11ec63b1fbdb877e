#pragma once

// The General MIDI sounds a score's performance can ask of a synthesizer, known before it plays:
// the browser's synthesizer fetches only these parts of its soundfont.

#include "document/note_data.h"

#include <bitset>
#include <cstdint>

namespace nv::playback {

inline constexpr std::int32_t GeneralMidiPrograms = 128;
// The channel whose notes a General MIDI synthesizer plays with its drum kits (channel 10 to the
// reader, 9 on the wire).
inline constexpr std::int32_t DrumChannel = 9;

struct TUsedSounds {
    // The melodic programs, by General MIDI program number (0 to 127).
    std::bitset<GeneralMidiPrograms> programs;
    // Whether notes sound on the drum channel (every drum kit is one part).
    bool drums { false };
};

// Every program that may be in effect on a channel where notes sound: the track's own program
// and its program changes, for every track on such a channel (tracks sharing a channel change
// each other's program). A program byte is a MIDI data byte: its low 7 bits count. Tracks whose
// channel is outside 0 to 15 are silent and ask for nothing. Switched-off tracks count, so that
// turning one on during playback finds its sound.
TUsedSounds UsedSounds(TNoteData const& document);

} // namespace nv::playback
