// The positioned text events of a track (text blocks at a staff step and texts placed by offsets)
// and the text helpers that the other drawers of words share.

#include "document/annotations.h"
#include "document/event_payloads.h"
#include "document/text_lines.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <array>

namespace nv {

std::vector<std::string> TNoteCvs::TextLines(std::string const& text)
{
    return SplitTextLines(text);
}

TFontDesc TNoteCvs::DefaultTextFont()
{
    // The Korean system font at the usual text size: a font text that names no face or size
    // still gives a readable text in a face that has the Korean characters.
    return make_font(faces::Gulim, 10);
}

std::int32_t TNoteCvs::Wrap(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

void TNoteCvs::DrawEventText(Point at, std::string const& font_text, std::string const& text)
{
    TFontDesc font = DefaultTextFont();
    TextToFont(font_text, font);
    canvas->SetFont(Scaled(font));
    std::int32_t y = at.y;
    for (auto const& line : TextLines(text)) {
        if (!line.empty())
            canvas->TextOut(at.x, y, line);
        // An empty line still takes the height of a line of the font.
        y = Wrap(std::int64_t { y } + canvas->TextHeight(line.empty() ? std::string(" ") : line));
    }
    UseMusicFont();
}

void TNoteCvs::DrawTextBlock(std::int32_t track_index, std::int32_t index, std::int32_t x, std::int32_t staff_top)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    auto const payload = track.Event(index)->payload();
    std::int32_t const step = TextPayload { payload }.Step();
    std::int32_t const y0 = Wrap(std::int64_t { staff_top } + StepPx(38 - step));
    if (ShowMarks) {
        std::array<Point, 4> const diamond { { { x - StepSize, y0 }, { x, y0 - StepSize }, { x + StepSize, y0 },
            { x, y0 + StepSize } } };
        canvas->SetBrush({ MarkFill, BrushStyle::Solid });
        canvas->Polygon(diamond);
        canvas->SetBrush({ MarkFill, BrushStyle::Clear });
    }
    TextFields::Layout const layout = TextFields::LayoutOf(EventKind::TextBlock);
    DrawEventText({ x, y0 }, layout.fontText.Read(payload), layout.text.Read(payload));
}

void TNoteCvs::DrawPlacedText(std::int32_t track_index, std::int32_t index, std::int32_t x)
{
    TNoteTrack const& track = *LineDoc().Track(track_index);
    TNoteEvent const& event = *track.Event(index);
    // The staff walk hands all positioned texts here; the text block at a staff step has its own
    // placement.
    if (event.Kind == EventKind::TextBlock) {
        DrawTextBlock(track_index, index, x, track.StaffTop);
        return;
    }
    auto const payload = event.payload();
    TextFields::Layout const layout = TextFields::LayoutOf(event.Kind);
    TextPayload const text { payload };
    Point const at { Wrap(std::int64_t { x } + PtToPx(text.HorizontalOffset())),
        Wrap(std::int64_t { track.StaffTop } + PtToPx(text.VerticalOffset())) };
    DrawEventText(at, layout.fontText.Read(payload), layout.text.Read(payload));
}

} // namespace nv
