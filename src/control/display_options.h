#pragma once

// The display options of the edit panel: the three text fonts of the document, the size of the
// notation, and the vertical position of the lyric lines, the chord symbols, the other marks and
// the pedal marks. They change the view document only; nothing is saved.

#include "document/note_data.h"

#include <cstdint>
#include <functional>
#include <string>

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

// ---- Fonts: "코드폰트", "가사폰트", "기호폰트" ----

enum class DocumentFont : std::uint8_t {
    Chord,
    Lyric,
    Symbol,
};

std::string& FontTextOf(TNoteData& document, DocumentFont font);

// Shows the font dialog with the font it keeps between clicks and answers whether the reader
// confirmed, with the chosen font in it.
using FontDialog = std::function<bool(TFontDesc& font)>;

// A font button: the dialog's font takes what the font text gives (an empty text or field leaves it
// as it was), the dialog is shown, and a confirmed choice becomes the new font text. Answers
// whether the text was replaced (the caller then redraws). A colour or character set that is not
// an integer raises EConvertError before the dialog is shown; nothing changes then but the
// dialog's font fields taken before the bad one.
bool EditFontText(std::string& fontText, TFontDesc& dialogFont, FontDialog const& dialog);

} // namespace nv::control
