// Tempo marks: an optional tempo word, then the beat unit as a small note and the metronome
// number, "Allegro (♩ = 120)".

#include "document/event_payloads.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <string>

namespace nv {

namespace {

// The shape of a beat unit's small note. The flag holds a glyph code of the music font, which
// DrawBeatUnit passes straight to Glyph.
struct BeatUnit {
    enum class Head : std::uint8_t { Whole, Half, Filled };
    Head head;
    std::uint8_t flag; // 0 for none
    bool dotted;
};

// Units run from long to short, and an odd unit is the dotted form of the even one after it: 5 is
// a dotted eighth, 6 a plain one. The default case takes 8 and every other value, so the caller
// checks the range first.
BeatUnit BeatUnitOf(std::int32_t unit)
{
    using H = BeatUnit::Head;
    switch (unit) {
    case 0:
        return { H::Whole, 0, false };
    case 1:
        return { H::Half, 0, true };
    case 2:
        return { H::Half, 0, false };
    case 3:
        return { H::Filled, 0, true };
    case 4:
        return { H::Filled, 0, false };
    case 5:
        return { H::Filled, GlyphCode(MusicGlyph::Flag8Up), true };
    case 6:
        return { H::Filled, GlyphCode(MusicGlyph::Flag8Up), false };
    case 7:
        return { H::Filled, GlyphCode(MusicGlyph::Flag16Up), true };
    default:
        return { H::Filled, GlyphCode(MusicGlyph::Flag16Up), false };
    }
}

} // namespace

// Draws with the font already on the canvas and takes its widths from it, so the caller sets the
// small music font first. Returns the x at which the number starts.
std::int32_t TNoteCvs::DrawBeatUnit(std::int32_t x, std::int32_t y, std::int32_t unit)
{
    // A unit outside the nine known values draws no note; the number after it still stands.
    if (unit < 0 || unit > 8)
        return x;
    BeatUnit const note = BeatUnitOf(unit);
    y -= StepPx(2);
    if (note.head == BeatUnit::Head::Whole) {
        Glyph(x, y, MusicGlyph::NoteheadWhole);
        x += canvas->TextWidth(GlyphText(MusicGlyph::NoteheadWhole));
    } else {
        std::uint8_t const code
            = GlyphCode(note.head == BeatUnit::Head::Half ? MusicGlyph::NoteheadHalf : MusicGlyph::NoteheadBlack);
        Glyph(x, y, code);
        // One pixel less than the head's width puts x on the head's right edge, from which the
        // stem, flag, dot and returned position are all measured.
        x += canvas->TextWidth(std::string(1, static_cast<char>(code))) - 1;
        canvas->MoveTo(x, y);
        canvas->LineTo(x, y + StepPx(4));
    }
    if (note.flag != 0)
        Glyph(x, y - StepPx(4), note.flag);
    if (note.dotted)
        Glyph(x + PtToPx(4), y, MusicGlyph::AugmentationDot);
    // The gap before the number is one filled head wide for every unit; a dot does not widen it.
    return x + canvas->TextWidth(GlyphText(MusicGlyph::NoteheadBlack));
}

void TNoteCvs::DrawTempoMark(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    auto const payload = t.Event(index)->payload();
    TempoPayload const tempo { payload };
    std::int32_t const step = tempo.Step();
    Point const anchor = SymbolAnchor(track, x, step);
    MarkDiamond(anchor);
    // A higher step stands higher on the page: step 33 falls on StaffTop, step 31 two steps below
    // it.
    std::int32_t const y = t.StaffTop + StepPx(33 - step);

    bool const has_text = tempo.HasText();
    if (has_text) {
        std::string text = TempoFields::Text.Read(payload);
        text += " (";
        UseSymbolFont(2, 3);
        canvas->TextOut(x, y, text);
        // Measured while the text's font is still set, since the note's font replaces it next.
        x += canvas->TextWidth(text);
    }

    TFontDesc small = Scaled(MusicFont);
    small.size /= 2;
    small.color = InkColour;
    canvas->SetFont(small);
    x = DrawBeatUnit(x, y, tempo.Unit());

    std::string number = "= " + std::to_string(tempo.BeatsPerMinute());
    // Closes the bracket opened after the tempo word.
    if (has_text)
        number += ")";
    UseSymbolFont(2, 3);
    canvas->TextOut(x, y, number);
    UseMusicFont();
}

} // namespace nv
