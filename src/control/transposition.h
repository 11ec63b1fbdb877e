#pragma once

// Transposition of the view document by the two buttons next to "조옮김": every pitch moves by a
// semitone, key signatures move around the circle of fifths, chord symbols get the new chord names,
// slurs move with the notes, and every note is spelled again from its new pitch
// (document/key_spelling.h, document/chord_names.h).

#include "document/note_data.h"
#include "platform/interfaces/canvas.h"

#include <cstdint>

namespace nv::control {

// Moves the pitches, key signatures, chord symbols and slurs of one track by semitones. The pitches
// are first computed again from the notation, so that they agree with what is written. Slurs move
// up by half of slurStep per semitone (and down for negative semitones); a slurStep of 0 or below
// leaves them. A percussion track is left alone: its staff steps name instruments.
void TransposeTrack(std::int32_t semitones, TNoteTrack& track, double slurStep);

// Moves the pitch of every sounding note of a chord event by semitones within the pitch's byte
// (255 up gives 0, as no pitch is clamped) and writes the payload back.
void TransposeChordPitches(TNoteEvent& event, std::int32_t semitones);

// The vertical distance that moves a slur with its notes by one semitone, from the document's
// layout; 0 when the layout has no size to measure by.
double SlurStepOf(TPG_pageOBJ_List const& layout);

// Measures every key signature event of the document again, in the layout's font on canvas, and
// stores the width with the room the signature keeps after it.
void KeySignatureWidths(TNoteData& document, Canvas& canvas);

// The clicks on "▲" and "▼" next to "조옮김": the whole score one semitone up or down, analysed
// again and with its key signatures measured again on canvas. The caller redraws.
void TransposeScoreUp(TNoteData& document, Canvas& canvas);
void TransposeScoreDown(TNoteData& document, Canvas& canvas);

} // namespace nv::control
