// Symbols that span from their event to a later one: hairpins, volta brackets, two-note tremolo
// beams and octave lines.

#include "document/payload.h"
#include "document/track_queries.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <array>
#include <string>

namespace nv {

void TNoteCvs::DrawHairpin(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc.Track(track);
    TNoteEvent const& event = *t.Event(index);
    auto const payload = event.payload();
    std::int32_t const xs = x + PtToPx(payload_i32(payload, 5));
    std::int32_t const yt = t.StaffTop + PtToPx(payload_i32(payload, 13));
    std::int32_t const span = payload_i32(payload, 17);
    std::int32_t const e = PtToPx(payload_i32(payload, 21));
    std::int32_t const ym = yt + e / 2;
    std::int32_t const end = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(index) + span, 0, std::max(0, t.EventCount() - 1)));
    std::int32_t const xe = EventKanX(track, end) + PtToPx(payload_i32(payload, 9));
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
    TNoteTrack const& t = *LineDoc.Track(track);
    auto const payload = t.Event(index)->payload();
    if (payload_u8(payload, 28) != 0)
        return;
    std::int32_t const xs = x + PtToPx(payload_i32(payload, 4));
    std::int32_t const yt = t.StaffTop + PtToPx(payload_i32(payload, 12));
    std::int32_t const end = NearestBarline(t, index, payload_u8(payload, 27));
    std::int32_t const xe = EventKanX(track, end) + PtToPx(payload_i32(payload, 8));
    std::int32_t const yb = yt + PtToPx(payload_i16(payload, 25));
    switch (payload_u8(payload, 16)) {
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
    for (std::size_t k = 1; k <= 8; ++k) {
        if (payload_u8(payload, 16 + k) != 0)
            label += std::to_string(k) + ".";
    }
    UseSymbolFont();
    canvas->TextOut(xs, yt, label);
    UseMusicFont();
}

void TNoteCvs::DrawTwoNoteTremolo(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc.Track(track);
    auto const payload = t.Event(index)->payload();
    std::int32_t y1 = t.StaffTop + StepPx(48 - static_cast<std::int8_t>(payload_u8(payload, 7)));
    std::int32_t y2 = t.StaffTop + StepPx(48 - static_cast<std::int8_t>(payload_u8(payload, 6)));
    MarkDiamond({ x, y1 });
    std::int32_t const chord = PreviousSoundingChord(t, index, Graces::Excluded);
    if (chord < 0)
        return;
    std::int32_t const kan = t.Event(chord)->Kan;
    std::int32_t x2 = KanX(kan) + HeadWidth + PtToPx(20);
    if (kan >= 0 && kan < static_cast<std::int32_t>(LineDoc.Kans.size())
        && LineDoc.Kans[static_cast<std::size_t>(kan)].HasSeconds)
        x2 += HeadWidth;
    std::int32_t const bar = PtToPx(LineDoc.GionBarH);
    std::int32_t const advance = PtToPx(LineDoc.GionBarH + LineDoc.GionBarHSpace);
    Brush const brush = canvas->GetBrush();
    canvas->SetBrush({ canvas->GetPen().color, BrushStyle::Solid });
    std::int32_t const beams = payload_u8(payload, 5);
    for (std::int32_t n = 0; n < beams; ++n) {
        std::array<Point, 4> const quad { { { x2, y2 }, { x2, y2 + bar }, { x, y1 + bar }, { x, y1 } } };
        canvas->Polygon(quad);
        y1 += advance;
        y2 += advance;
    }
    canvas->SetBrush({ brush.color, BrushStyle::Clear });
}

void TNoteCvs::DrawOctaveLine(std::int32_t track, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& t = *LineDoc.Track(track);
    auto const payload = t.Event(index)->payload();
    std::uint8_t const style = payload_u8(payload, 16);
    if (style > 3)
        return;
    std::int32_t const xs = x + PtToPx(payload_i32(payload, 4));
    std::int32_t const y0 = t.StaffTop + PtToPx(payload_i32(payload, 12));
    std::int32_t const y1 = y0 + PtToPx(payload_i32(payload, 17));
    std::int32_t const end = NthNextSoundingChord(t, index, payload_i32(payload, 21));
    std::int32_t const xe = EventKanX(track, end) + PtToPx(payload_i32(payload, 8));

    // The payload's font text names the font; an empty text keeps the symbol font.
    std::size_t const length = static_cast<std::size_t>(std::clamp(payload_i32(payload, 25), 0, 100));
    std::string font_text;
    for (std::size_t n = 0; n < length && 29 + n < payload.size() && payload[29 + n] != 0; ++n)
        font_text += static_cast<char>(payload[29 + n]);
    TFontDesc font = SymbolFont;
    font.color = InkColour;
    if (!font_text.empty())
        TextToFont(font_text, font);
    canvas->SetFont(Scaled(font));

    std::string const text = style < 2 ? "8va" : "coll` 8va";
    std::int32_t const h = canvas->TextHeight("8");
    std::int32_t const w = canvas->TextWidth(text);
    std::int32_t const u = PtToPx(100);
    bool const above = style == 0 || style == 2;
    std::int32_t const dash_y = above ? y0 + h / 2 : y1 - h / 2;
    DashedLine({ xs + w, dash_y }, { xe, dash_y }, u / 10, u / 20);
    DashedLine({ xe, above ? y1 : y0 }, { xe, dash_y }, u / 10, u / 20);
    canvas->TextOut(xs, above ? y0 : y1 - h, text);
    UseMusicFont();
}

} // namespace nv
