// Symbol events of a track: the dispatch by kind, the helpers every symbol drawer shares (the
// anchor, its edit-mode diamond, text placement between neighbouring events), and the simple
// symbols: expression and tempo words, jump marks, breath marks, fermatas, pedal marks and
// arpeggios.

#include "document/event_payloads.h"
#include "document/payload.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <array>
#include <string>

namespace nv {

namespace {

// Dynamic words, expression words and texts, and tempo-change words: written out as words.
bool IsTextTermKind(EventKind kind)
{
    return IsDynamicWordKind(kind) || IsExpressionWordKind(kind) || IsExpressionTextKind(kind) || IsTempoWordKind(kind);
}

// Turns a kind into its printed word by using the distance from the first kind of its range as a
// table index. The tables must therefore list their words in the order of the kinds' byte values.
char const* TextTermOf(EventKind kind)
{
    // Indexed from DynamicFff. The "--" entries hold the places of kinds without a word here, so
    // that the later words keep their index: offset 8 gives "--", offset 9 gives "Cresc.".
    static constexpr std::array<char const*, 16> dynamics { "fff", "ff", "f", "mf", "mp", "p", "pp", "ppp", "--",
        "Cresc.", "Decresc.", "--", "--", "Dim.", "rfz.", "sfz." };
    static constexpr std::array<char const*, 23> expressions { "AdLibitum", "Animato", "Cantabile", "ConBrio", "Dolce",
        "Espressivo", "Grazioso", "Legato", "Maestoso", "Marcato", "MenoMosso", "PocoApoco", "PiuMosso", "Semplice",
        "Simile", "Solo", "Sostenuto", "SottoVoce", "Staccato", "Subito", "Tenuto", "Tutti", "VoltaSubito" };
    static constexpr std::array<char const*, 7> tempos { "accel.", "allarg.", "rall.", "ritard.", "rit.", "rubato",
        "string." };
    std::uint8_t const byte = KindByte(kind);
    // The bounds tested here and the length of the table belong together: a range widened past
    // sixteen kinds would index beyond the array.
    if (KindInRange(kind, EventKind::DynamicFff, EventKind::SfzWord))
        return dynamics[byte - KindByte(EventKind::DynamicFff)];
    if (IsExpressionTextKind(kind))
        return expressions[byte - KindByte(EventKind::FirstExpressionText)];
    if (IsTempoWordKind(kind))
        return tempos[byte - KindByte(EventKind::FirstTempoWord)];
    // A kind outside the three ranges still gets a visible placeholder, so the caller can measure
    // and draw the result without a null check.
    return "--";
}

} // namespace

void TNoteCvs::DrawSymbolEvent(std::int32_t track, std::int32_t index, std::int32_t x)
{
    // An unknown track or event ends the call quietly. The drawers below look up the same track
    // and event again and dereference them without a test, so they need a pair that has passed
    // this check.
    auto const* event = LineDoc().Track(track) ? LineDoc().Track(track)->Event(index) : nullptr;
    if (!event)
        return;
    EventKind const kind = event->Kind;
    // Every symbol starts from the music font, whatever the drawer before it left behind.
    UseMusicFont();
    // The first matching test wins and exactly one drawer runs. A kind that matches none draws
    // nothing, so a new kind needs its own branch here.
    if (IsTextTermKind(kind))
        DrawTextTerm(track, index, x);
    else if (IsHairpinKind(kind))
        DrawHairpin(track, index, x);
    else if (IsNavigationKind(kind))
        DrawJumpMark(track, index, x);
    else if (kind == EventKind::Ending)
        DrawVolta(track, index, x);
    else if (kind == EventKind::RolledChord)
        DrawArpeggio(track, index, x);
    else if (kind == EventKind::TwoChordTremolo)
        DrawTwoNoteTremolo(track, index, x);
    else if (kind == EventKind::TempoMark)
        DrawTempoMark(track, index, x);
    else if (kind == EventKind::BreathMark || kind == EventKind::Fermata || IsPedalKind(kind))
        DrawPlacedGlyph(track, index, x);
    else if (kind == EventKind::OctaveLine)
        DrawOctaveLine(track, index, x);
}

// Steps count upwards while pixels count downwards, hence the subtraction: step 38 gives StepPx(0)
// from the staff top, step 30 gives StepPx(8) and step 40 gives StepPx(-2). The horizontal
// position passes through unchanged.
Point TNoteCvs::SymbolAnchor(std::int32_t track, std::int32_t x, std::int32_t step) const
{
    return { x, LineDoc().Track(track)->StaffTop + StepPx(38 - step) };
}

void TNoteCvs::MarkDiamond(Point anchor)
{
    // With marks switched off the call returns before it touches the brush, so drawing state stays
    // as the caller had it.
    if (!ShowMarks)
        return;
    std::int32_t const s = StepSize;
    // The corners run left, top, right, bottom, each one StepSize from the anchor; the polygon
    // needs them in order around the shape.
    std::array<Point, 4> const corners { { { anchor.x - s, anchor.y }, { anchor.x, anchor.y - s },
        { anchor.x + s, anchor.y }, { anchor.x, anchor.y + s } } };
    canvas->SetBrush({ MarkFill, BrushStyle::Solid });
    canvas->Polygon(corners);
    // The brush goes back to clear so that shapes drawn afterwards are outlined and not filled
    // with the mark colour.
    canvas->SetBrush({ MarkFill, BrushStyle::Clear });
}

// Returns the left edge for something w pixels wide. Codes 0 and 1 refer to the previous event, 2
// to 4 to the anchor, 5 and 6 to the next event. With the anchor at 200 and a width of 40, code 2
// gives 200, code 3 gives 180 and code 4 gives 160.
std::int32_t TNoteCvs::Placement(
    std::int32_t track, std::int32_t index, std::int32_t p, std::int32_t anchor_x, std::int32_t w) const
{
    TNoteTrack const& t = *LineDoc().Track(track);
    // Either neighbour may be null, and the codes that refer to it then fall back to the anchor
    // itself, without centring or right alignment.
    TNoteEvent const* previous = t.Event(index - 1);
    TNoteEvent const* next = t.Event(index + 1);
    switch (p) {
    case 0:
        // Centres the text on the neighbour's column: a column at 100 that is 30 wide and a text
        // 40 wide give 100 + 15 - 20 = 95.
        return previous ? KanX(previous->Kan) + KanWidth(previous->Kan) / 2 - w / 2 : anchor_x;
    case 1:
        return previous ? KanX(previous->Kan) : anchor_x;
    case 2:
        return anchor_x;
    case 3:
        return anchor_x - w / 2;
    case 4:
        return anchor_x - w;
    case 5:
        return next ? KanX(next->Kan) : anchor_x;
    case 6:
        return next ? KanX(next->Kan) + KanWidth(next->Kan) / 2 - w / 2 : anchor_x;
    // An unknown code behaves like code 2, with the text starting at the anchor.
    default:
        return anchor_x;
    }
}

std::int32_t TNoteCvs::EventKanX(std::int32_t track, std::int32_t index) const
{
    TNoteTrack const& t = *LineDoc().Track(track);
    // This test must come before the clamp, whose upper bound would be -1 for an empty track, and
    // std::clamp requires the lower bound not to exceed the upper.
    if (t.EventCount() == 0)
        return KanX(0);
    // Out-of-range indices settle on the first or last event: with 12 events, 15 becomes 11 and -1
    // becomes 0. The spanning symbols rely on this when their end lies past the track.
    return KanX(t.Event(std::clamp(index, 0, t.EventCount() - 1))->Kan);
}

void TNoteCvs::UseSymbolFont(std::int32_t numerator, std::int32_t denominator)
{
    // The size and colour are changed on a copy, so the shared SymbolFont keeps its unscaled size
    // for the next call.
    TFontDesc font = SymbolFont;
    font.size = PtToPx(SymbolFont.size / denominator * numerator);
    font.color = InkColour;
    canvas->SetFont(font);
}

// Draws along one axis, and the two end points may come in either order. Points with different x
// are treated as horizontal at from.y, so a slanted line is outside what this helper can draw.
void TNoteCvs::DashedLine(Point from, Point to, std::int32_t dash, std::int32_t gap)
{
    // A zoom too small for a visible dash still draws the line, one pixel at a time.
    dash = std::max(dash, 1);
    // With the dash at least 1 and the gap at least 0, each pass moves forward by a pixel or more,
    // which guarantees that the loop ends.
    gap = std::max(gap, 0);
    bool const vertical = from.x == to.x;
    std::int32_t const a = vertical ? std::min(from.y, to.y) : std::min(from.x, to.x);
    std::int32_t const b = vertical ? std::max(from.y, to.y) : std::max(from.x, to.x);
    // From 0 to 20 with a dash of 10 and a gap of 5, the dashes cover 0 to 10 and 15 to 20; the
    // second is cut so that it does not overshoot the end. Equal end points draw nothing.
    for (std::int32_t p = a; p < b; p += dash + gap) {
        std::int32_t const e = std::min(p + dash, b);
        if (vertical) {
            canvas->MoveTo(from.x, p);
            canvas->LineTo(from.x, e);
        } else {
            canvas->MoveTo(p, from.y);
            canvas->LineTo(e, from.y);
        }
    }
}

void TNoteCvs::DrawTextTerm(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteEvent const& event = *LineDoc().Track(track)->Event(index);
    TextTermPayload const term { event.payload() };
    std::int32_t const placement = term.Placement();
    // The payload is told whether the event is a tempo word, because the step it returns depends
    // on that flag.
    std::int32_t const step = term.Step(IsTempoWordKind(event.Kind));
    Point const anchor = SymbolAnchor(track, x, step);
    MarkDiamond(anchor);

    std::string const text = TextTermOf(event.Kind);
    // The font has to be selected before the width is measured, since Placement centres and
    // right-aligns by that width.
    UseSymbolFont();
    std::int32_t const w = canvas->TextWidth(text);
    std::int32_t const left = Placement(track, index, placement, anchor.x, w);

    // The dotted leader ties a text placed at a neighbour back to the event that owns it.
    Pen const pen = canvas->GetPen();
    // Colour and style change while width and mode are carried over. The saved pen is put back
    // right after the leader, or later strokes would come out dotted. With placement code 2 the
    // leader has no length.
    canvas->SetPen({ MarkFill, pen.width, PenStyle::Dot, pen.mode });
    canvas->MoveTo(anchor.x, anchor.y);
    canvas->LineTo(left, anchor.y);
    canvas->SetPen(pen);

    // The text uses 33 where the anchor uses 38, which puts it five steps higher: at step 30 the
    // anchor is StepPx(8) from the staff top and the text StepPx(3).
    canvas->TextOut(left, LineDoc().Track(track)->StaffTop + StepPx(33 - step), text);
    UseMusicFont();
}

void TNoteCvs::DrawJumpMark(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteEvent const& event = *LineDoc().Track(track)->Event(index);
    NavigationPayload const mark { event.payload() };
    // Jump marks are placed by free offsets from the event and the staff top, not by a staff step,
    // so they use neither SymbolAnchor nor Placement and show no diamond.
    std::int32_t const px = x + PtToPx(mark.HorizontalOffset());
    std::int32_t const py = LineDoc().Track(track)->StaffTop + PtToPx(mark.VerticalOffset());
    // The two signs are glyphs and depend on the music font that DrawSymbolEvent selected. They
    // return here, before the switch to the symbol font that the worded marks need.
    switch (event.Kind) {
    case EventKind::Coda:
        Glyph(px, py, MusicGlyph::Coda);
        return;
    case EventKind::Segno:
        Glyph(px, py, MusicGlyph::Segno);
        return;
    default:
        break;
    }
    char const* text = nullptr;
    switch (event.Kind) {
    case EventKind::DaCapo:
        text = "D.C.";
        break;
    case EventKind::DalSegno:
        text = "D.S.";
        break;
    case EventKind::Fine:
        text = "FINE";
        break;
    case EventKind::DaCapoAlCoda:
        text = "D.C. al Coda";
        break;
    case EventKind::DaCapoAlFine:
        text = "D.C. al Fine";
        break;
    case EventKind::DalSegnoAlCoda:
        text = "D.S. al Coda";
        break;
    case EventKind::DalSegnoAlFine:
        text = "D.S. al Fine";
        break;
    default:
        // A kind without a word leaves before the font changes, so text is not null when it
        // reaches TextOut.
        return;
    }
    UseSymbolFont();
    canvas->TextOut(px, py, text);
    UseMusicFont();
}

// Breath marks, fermatas and pedal marks: one music-font glyph hanging from the anchor.
void TNoteCvs::DrawPlacedGlyph(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteEvent const& event = *LineDoc().Track(track)->Event(index);
    auto const payload = event.payload();
    std::int32_t step = 0;
    // A negative placement means that the glyph starts at the anchor. Breath marks keep this value
    // and so need no width.
    std::int32_t placement = -1;
    std::uint8_t code = 0;
    std::int32_t w = 0;
    switch (event.Kind) {
    case EventKind::BreathMark:
        step = BreathFermataPayload { payload }.Step();
        code = GlyphCode(MusicGlyph::BreathMark);
        break;
    case EventKind::Fermata: {
        BreathFermataPayload const fermata { payload };
        step = fermata.Step();
        placement = fermata.Placement();
        code = GlyphCode(fermata.Above() ? MusicGlyph::FermataAbove : MusicGlyph::FermataBelow);
        // Both fermata forms are measured by the glyph for above, so turning one over does not
        // shift its left edge.
        w = canvas->TextWidth(GlyphText(MusicGlyph::FermataAbove));
        break;
    }
    // Takes the pedal kinds, the remaining ones that the dispatch sends here. Each pedal kind
    // other than PedalDown gets the release sign.
    default:
        PedalPayload const pedal { payload };
        step = pedal.Step();
        placement = pedal.Placement();
        code = GlyphCode(event.Kind == EventKind::PedalDown ? MusicGlyph::Pedal : MusicGlyph::PedalUp);
        w = canvas->TextWidth(std::string(1, static_cast<char>(code)));
        break;
    }
    Point const anchor = SymbolAnchor(track, x, step);
    MarkDiamond(anchor);
    std::int32_t const left = placement < 0 ? anchor.x : Placement(track, index, placement, anchor.x, w);
    // The glyph's origin is raised nine steps from the anchor; DrawArpeggio applies the same lift
    // to its segments.
    Glyph(left, anchor.y + StepPx(-9), code);
}

void TNoteCvs::DrawArpeggio(std::int32_t track, std::int32_t index, std::int32_t x)
{
    RolledChordPayload const roll { LineDoc().Track(track)->Event(index)->payload() };
    Point const anchor = SymbolAnchor(track, x, roll.Step());
    MarkDiamond(anchor);
    std::int32_t y = anchor.y + StepPx(-9);
    std::int32_t const segments = roll.SegmentCount();
    // Segments are stacked downwards one StepSize apart, and y ends one step below the last
    // origin. A count of zero or less draws none.
    for (std::int32_t n = 0; n < segments; ++n) {
        Glyph(x, y, MusicGlyph::WavyLineSegment);
        y += StepSize;
    }
    if (roll.Arrow() == 1) {
        // Undoes the nine-step lift of the glyph origins, so the arrow tip sits about as many
        // steps below the anchor as there are segments: four segments, four steps. Both strokes
        // rise from that tip.
        y += StepPx(9);
        canvas->MoveTo(x + HeadWidth / 4, y);
        canvas->LineTo(x - HeadWidth / 2, y - StepSize);
        canvas->MoveTo(x + HeadWidth / 4, y);
        canvas->LineTo(x + HeadWidth - HeadWidth / 4, y - StepSize);
    }
}

} // namespace nv
