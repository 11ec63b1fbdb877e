#pragma once

// The display options of the edit panel: the size of the notation and the vertical position of
// the lyric lines, the chord symbols, the other marks and the pedal marks. They change the view
// document only; nothing is saved. (The font buttons are the control's, in nv_edit_panel.cpp:
// their dialog answers later.)

#include "document/note_data.h"

#include <cstdint>

namespace nv::control {

// ---- Notation size: "▲" and "▼" after "폰트" ----

inline constexpr std::int32_t NotationSizeStep = 10;
// "▼" makes the notation smaller only while the zoom is above this; from the usual 50 the
// smallest size reached is 20.
inline constexpr std::int32_t NotationSizeFloor = 20;

void NotationSizeUp(TPG_pageOBJ_List& layout);
void NotationSizeDown(TPG_pageOBJ_List& layout);

// ---- Positions ----
// Each click moves by its group's step over every track: negative steps move up (vertical
// coordinates grow downwards), except for the pedal marks, whose stored step counts upwards.

inline constexpr std::int32_t LyricPositionStep = 3; // "가사위치"
inline constexpr std::int32_t ChordPositionStep = 3; // "코드위치"
inline constexpr std::int32_t MarkPositionStep = 2; // "기타위치"
inline constexpr std::int32_t PedalPositionStep = 1; // "페달위치"

// The line of the first lyric verse; the other verses keep theirs.
void MoveLyrics(TNoteData& document, std::int32_t distance);
void MoveChordSymbols(TNoteData& document, std::int32_t distance);
// Slurs, note marks, turns, mordents, trills, breath marks, fermatas and dynamics, and the endings,
// navigation marks and hairpins, which keep their vertical offset in their event.
void MoveOtherMarks(TNoteData& document, std::int32_t distance);
// Pedal marks: their step goes down by distance (within its byte, so 0 moved by 1 gives 255).
void MovePedalMarks(TNoteData& document, std::int32_t distance);

// The buttons of the notation size and position groups, ▲ then ▼ of each.
enum class DisplayButton : std::uint8_t {
    NotationLarger,
    NotationSmaller,
    LyricsUp,
    LyricsDown,
    ChordsUp,
    ChordsDown,
    MarksUp,
    MarksDown,
    PedalUp,
    PedalDown,
};

// One click on the button. The caller redraws.
void ClickDisplayButton(TNoteData& document, DisplayButton button);

} // namespace nv::control
