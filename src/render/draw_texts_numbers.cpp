// Measure numbers: the number at a barline, centred over it, and the number of the measure that
// opens a line, at the line's start. Both may stand in a frame.

#include "render/note_cvs.h"

#include <string>

namespace nv {

namespace {

// Every barline but the invisible one.
bool IsNumberedBarline(EventKind kind)
{
    return IsBarlineKind(kind) && kind != EventKind::InvisibleBarline;
}

bool NumberShown(TMeasureNumberObject const& number)
{
    return number.int8 != 0 && number.int12 != 1;
}

// The vertical extent shared by all numbers of a track: the bottom edge lies the list's height
// below the staff's top line and the box is one text line plus the pad above and below it.
struct NumberBand {
    std::int32_t pad;
    std::int32_t top;
    std::int32_t bottom;
};

NumberBand BandOf(TNoteCvs& cvs, TNoteTrack const& track)
{
    std::int32_t const pad = cvs.PtToPx(3);
    std::int32_t const bottom
        = TNoteCvs::Wrap(std::int64_t { track.StaffTop } + cvs.PtToPx(track.MeasureNumbers.int20));
    std::int32_t const top = TNoteCvs::Wrap(std::int64_t { bottom } - cvs.canvas->TextHeight("1") - 2 * pad);
    return { pad, top, bottom };
}

std::string NumberText(TMeasureNumberObject const& number, std::int64_t automatic)
{
    return std::to_string(number.Number >= 0 ? number.Number : TNoteCvs::Wrap(automatic));
}

// The box of a number whose left edge (before the object's own offset) is left.
Rect BoxAt(TNoteCvs& cvs, NumberBand band, TMeasureNumberObject const& number, std::int32_t left, std::int32_t w)
{
    std::int32_t const dy = cvs.PtToPx(number.Y);
    std::int32_t const l = TNoteCvs::Wrap(std::int64_t { left } + cvs.PtToPx(number.X));
    return { l, TNoteCvs::Wrap(std::int64_t { band.top } + dy), TNoteCvs::Wrap(std::int64_t { l } + w + 2 * band.pad),
        TNoteCvs::Wrap(std::int64_t { band.bottom } + dy) };
}

} // namespace

void TNoteCvs::DrawNumberBox(TMeasureNumberList const& list, Rect box, std::string const& text)
{
    Pen pen = canvas->GetPen();
    pen.color = list.Font.color;
    pen.width = PenWidth;
    canvas->SetPen(pen);
    canvas->SetBrush({ canvas->GetBrush().color, BrushStyle::Clear });
    switch (list.int28) {
    case 1:
        canvas->Ellipse(box);
        break;
    case 2:
        canvas->Rectangle(box);
        break;
    case 3:
        canvas->RoundRect(box, PtToPx(8), PtToPx(8));
        break;
    default:
        break;
    }
    std::int32_t const pad = PtToPx(3);
    canvas->TextOut(box.left + pad, box.top + pad, text);
    pen.color = MusicFont.color;
    canvas->SetPen(pen);
}

void TNoteCvs::DrawMeasureNumber(std::int32_t track_index, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    TNoteEvent const& event = *track.Event(index);
    TMeasureNumberList const& list = track.MeasureNumbers;
    canvas->SetFont(Scaled(list.Font));
    NumberBand const band = BandOf(*this, track);
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        TMeasureNumberObject const& number = list.Item(i);
        if (number.EventId != event.EventId || !NumberShown(number))
            continue;
        std::string const text = NumberText(number, std::int64_t { i } + list.StartNumber);
        std::int32_t const w = canvas->TextWidth(text);
        // The number is centred over the whole barline, whose width depends on its kind.
        std::int32_t half = 0;
        switch (event.Kind) {
        case EventKind::DoubleBarline:
            half = PtToPx(6) / 2;
            break;
        case EventKind::HeavyLightBarline:
        case EventKind::FinalBarline:
        case EventKind::RepeatStart:
        case EventKind::RepeatEnd:
            half = PtToPx(12) / 2;
            break;
        case EventKind::RepeatStartSecondStyle:
        case EventKind::RepeatEndSecondStyle:
            half = PtToPx(16) / 2;
            break;
        default:
            break;
        }
        std::int32_t const centre = Wrap(std::int64_t { x } + half);
        DrawNumberBox(list, BoxAt(*this, band, number, centre - w / 2 - band.pad, w), text);
        break;
    }
    UseMusicFont();
}

void TNoteCvs::DrawLineStartNumber(std::int32_t track_index, std::int32_t x)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    std::int32_t content = -1;
    std::int32_t key = -1;
    std::int32_t barline = -1;
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        EventKind const kind = track.Event(i)->Kind;
        if (IsChordKind(kind)) {
            content = i;
        } else if (kind == EventKind::KeySignature && key < 0) {
            key = i;
        } else if (IsNumberedBarline(kind)) {
            barline = i;
            break;
        }
    }
    // A line whose first measure holds no notes (a multi-measure rest, say) shows no number.
    if (barline < 0 || content < 0)
        return;
    TMeasureNumberList const& list = track.MeasureNumbers;
    std::int32_t const k = list.IndexOfOwner(track.Event(barline)->EventId);
    if (k < 1)
        return;
    // The number of the barline that opened the line's first measure, which the line before
    // did not draw at its end.
    TMeasureNumberObject const& number = list.Item(k - 1);
    if (!NumberShown(number))
        return;
    canvas->SetFont(Scaled(list.Font));
    NumberBand const band = BandOf(*this, track);
    std::string const text = NumberText(number, std::int64_t { list.StartNumber } + k - 1);
    std::int32_t const w = canvas->TextWidth(text);
    std::int32_t const left
        = list.int36 == 1 && key >= 0 ? EventX(track_index, key + 1) : Wrap(std::int64_t { x } - w / 2 - band.pad);
    DrawNumberBox(list, BoxAt(*this, band, number, left, w), text);
    UseMusicFont();
}

} // namespace nv
