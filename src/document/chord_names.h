#pragma once

// Chord symbols under transposition. A chord symbol is a root name, the rest of the chord and an
// optional bass name after "/"; a sharp or flat of a name is written "{#}" or "{b}" after its
// letter ("C{#}", "B{b}").

#include <cstdint>
#include <string>

namespace nv {

// The name a chord letter name gets when the chord moves by semitones (up for positive, down for
// negative, one table step per semitone). A name the table does not know stays as it is.
std::string TransposeChordName(std::int32_t semitones, std::string const& name);

// A whole chord symbol moved by semitones: its root name and its bass name are replaced where they
// stand, after any leading blanks, and the rest of the text is kept.
std::string TransposeChordText(std::int32_t semitones, std::string const& text);

} // namespace nv
