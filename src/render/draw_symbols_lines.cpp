// Symbols that span from their event to a later one: hairpins, volta brackets, two-note tremolo
// beams and octave lines.

#include "document/event_payloads.h"
#include "document/payload.h"
#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <array>
#include <string>

namespace nv {

// The vertical offset gives the top edge of the opening, and the closed point lies halfway down
// it. The far end comes from the event that lies Span events away, moved by its own offset.
void TNoteCvs::DrawHairpin(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    TNoteEvent const& event = *t.Event(index);
    HairpinPayload const hairpin { event.payload() };
    std::int32_t const xs = x + PtToPx(hairpin.StartOffset());
    std::int32_t const yt = t.StaffTop + PtToPx(hairpin.VerticalOffset());
    std::int32_t const span = hairpin.Span();
    std::int32_t const e = PtToPx(hairpin.Opening());
    std::int32_t const ym = yt + e / 2;
    // The sum is formed in 64 bits so that a large span cannot overflow, then limited to the
    // track: index 7 with span 5 among 10 events gives 9. The inner max keeps the upper bound from
    // falling below zero.
    std::int32_t const end = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(index) + span, 0, std::max(0, t.EventCount() - 1)));
    std::int32_t const xe = EventKanX(track, end) + PtToPx(hairpin.EndOffset());
    // One stroke runs from an open end through the point and back. A crescendo has its point at
    // the start, the other kind at the end.
    if (event.Kind == EventKind::CrescendoHairpin) {
        canvas->MoveTo(xe, yt);
        canvas->LineTo(xs, ym);
        canvas->LineTo(xe, yt + e);
    } else {
        canvas->MoveTo(xs, yt);
        canvas->LineTo(xe, ym);
        canvas->LineTo(xs, yt + e);
    }
}

void TNoteCvs::DrawVolta(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    EndingPayload const ending { t.Event(index)->payload() };
    // A hidden ending draws neither its bracket nor its pass label.
    if (ending.Hidden())
        return;
    std::int32_t const xs = x + PtToPx(ending.StartOffset());
    std::int32_t const yt = t.StaffTop + PtToPx(ending.VerticalOffset());
    std::int32_t const end = NearestBarline(t, index, ending.BarlineCount());
    // EventKanX limits the index it is given, so the bracket end stays on an event of the track
    // whatever the barline search returns.
    std::int32_t const xe = EventKanX(track, end) + PtToPx(ending.EndOffset());
    std::int32_t const yb = yt + PtToPx(ending.HookHeight());
    // Form 0 has a hook on the left and is open on the right, form 1 has hooks on both sides, and
    // form 2 has one on the right. Other values draw the label without a bracket.
    switch (ending.Form()) {
    case 0:
        canvas->MoveTo(xs, yb);
        canvas->LineTo(xs, yt);
        canvas->LineTo(xe, yt);
        break;
    case 1:
        canvas->MoveTo(xs, yb);
        canvas->LineTo(xs, yt);
        canvas->LineTo(xe, yt);
        canvas->LineTo(xe, yb);
        break;
    case 2:
        canvas->MoveTo(xs, yt);
        canvas->LineTo(xe, yt);
        canvas->LineTo(xe, yb);
        break;
    default:
        break;
    }
    // The label lists the passes that take this ending: "1.2." for the first and second time.
    std::string label = " ";
    // Passes are tested from 1 to 8 and appended in rising order after the leading space: passes 1
    // and 3 give " 1.3.".
    for (std::int32_t k = 1; k <= 8; ++k) {
        if (ending.TakenOnPass(k))
            label += std::to_string(k) + ".";
    }
    UseSymbolFont();
    canvas->TextOut(xs, yt, label);
    UseMusicFont();
}

void TNoteCvs::DrawTwoNoteTremolo(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    TwoChordTremoloPayload const tremolo { t.Event(index)->payload() };
    // y1 belongs to the end at this event and y2 to the end at the chord before it. Both count
    // from step 48, not from the 38 that SymbolAnchor uses.
    std::int32_t y1 = t.StaffTop + StepPx(48 - tremolo.SignEndStep());
    std::int32_t y2 = t.StaffTop + StepPx(48 - tremolo.ChordEndStep());
    // Drawn before the search for the chord, so the event keeps its edit mark even when there is
    // no chord to tie the beams to.
    MarkDiamond({ x, y1 });
    // Grace chords are skipped, so the beams reach back to a main chord. A negative result means
    // there is none, and no beam is drawn.
    std::int32_t const chord = PreviousSoundingChord(t, index, Graces::Excluded);
    if (chord < 0)
        return;
    std::int32_t const kan = t.Event(chord)->Kan;
    std::int32_t x2 = KanX(kan) + HeadWidth + PtToPx(20);
    // A column with seconds has the beams start one more head width to the right. The range test
    // comes first because kan is used directly as an index.
    if (kan >= 0 && kan < static_cast<std::int32_t>(LineDoc().Kans.size())
        && LineDoc().Kans[static_cast<std::size_t>(kan)].HasSeconds)
        x2 += HeadWidth;
    std::int32_t const bar = PtToPx(Beams.height);
    std::int32_t const advance = PtToPx(Beams.height + Beams.space);
    Brush const brush = canvas->GetBrush();
    // Beams are filled polygons and not strokes, so the brush has to take the pen's colour.
    canvas->SetBrush({ canvas->GetPen().color, BrushStyle::Solid });
    std::int32_t const beams = tremolo.Strokes();
    for (std::int32_t n = 0; n < beams; ++n) {
        // Each beam is a slanted four-sided bar with vertical ends. Moving both ends by the same
        // advance afterwards keeps the beams parallel.
        std::array<Point, 4> const quad { { { x2, y2 }, { x2, y2 + bar }, { x, y1 + bar }, { x, y1 } } };
        canvas->Polygon(quad);
        y1 += advance;
        y2 += advance;
    }
    // The earlier colour returns with a clear style, so shapes drawn later are not filled.
    canvas->SetBrush({ brush.color, BrushStyle::Clear });
}

void TNoteCvs::DrawOctaveLine(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc().Track(track);
    auto const payload = t.Event(index)->payload();
    OctaveLinePayload const line { payload };
    std::uint8_t const style = line.Style();
    // Styles 0 and 1 print "8va", 2 and 3 print the "coll" form; even styles lie above and odd
    // ones below. Larger values draw nothing.
    if (style > 3)
        return;
    std::int32_t const xs = x + PtToPx(line.StartOffset());
    std::int32_t const y0 = t.StaffTop + PtToPx(line.VerticalOffset());
    std::int32_t const y1 = y0 + PtToPx(line.HookLength());
    std::int32_t const end = NthNextSoundingChord(t, index, line.ChordCount());
    // The line ends at the column of the chord reached by counting, and EventKanX keeps that index
    // inside the track.
    std::int32_t const xe = EventKanX(track, end) + PtToPx(line.EndOffset());

    // The payload's font text names the font; an empty text keeps the symbol font.
    std::size_t const length = static_cast<std::size_t>(
        std::clamp<std::int32_t>(line.FontTextLength(), 0, OctaveLineFields::FontText.capacity));
    std::string font_text;
    std::size_t const at = OctaveLineFields::FontText.at;
    // Reading stops at the declared length, the end of the payload or a zero byte, whichever comes
    // first. The clamp before it keeps a negative length from turning into a huge unsigned one.
    for (std::size_t n = 0; n < length && at + n < payload.size() && payload[at + n] != 0; ++n)
        font_text += static_cast<char>(payload[at + n]);
    TFontDesc font = SymbolFont;
    font.color = InkColour;
    if (!font_text.empty())
        TextToFont(font_text, font);
    // Must precede the measurements below, since the width and height of the label decide where
    // the dashes go.
    canvas->SetFont(Scaled(font));

    std::string const text = style < 2 ? "8va" : "coll` 8va";
    std::int32_t const h = canvas->TextHeight("8");
    std::int32_t const w = canvas->TextWidth(text);
    std::int32_t const u = PtToPx(100);
    bool const above = style == 0 || style == 2;
    // The dashes run through the middle of the label. Above, the label hangs from y0; below, its
    // bottom rests on y1, so half its height is taken off.
    std::int32_t const dash_y = above ? y0 + h / 2 : y1 - h / 2;
    // Dash and gap derive from a scaled length and so grow with the zoom, the gap being about half
    // a dash. The line starts where the label ends.
    DashedLine({ xs + w, dash_y }, { xe, dash_y }, u / 10, u / 20);
    // The hook turns towards the staff side: down to y1 for a line above, up to y0 for one below.
    // DashedLine sorts the ends itself.
    DashedLine({ xe, above ? y1 : y0 }, { xe, dash_y }, u / 10, u / 20);
    canvas->TextOut(xs, above ? y0 : y1 - h, text);
    UseMusicFont();
}

} // namespace nv
