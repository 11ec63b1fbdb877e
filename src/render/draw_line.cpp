// One line (system) of a page: the track areas stacked from the line's top, each staff drawn in
// its area, then the braces and brackets that group staves and the system's left line.

#include "render/note_cvs.h"

#include <algorithm>
#include <array>

namespace nv {

namespace {

// With both spaces at this limit an area is 1000 + 1000 + 8 = 2008 steps high.
constexpr std::int32_t MaxStaffSpace = 1000;

// A null track counts as hidden, so a Track() result can be passed without a check.
bool ShownTrack(TNoteTrack const* track)
{
    return track && track->Visible != 0 && track->Shown != 0;
}

} // namespace

bool TNoteCvs::TrackShown(std::int32_t track) const
{
    return ShownTrack(LineDoc().Track(track));
}

// Fills laid.staves and laid.areaHeights and also writes into the tracks: the clamped spaces stay
// there, and StaffTop and StaffBottom are what the drawers read. It therefore has to run before
// the line is drawn, and again after a change of tracks or spaces.
void TNoteCvs::PlaceStaves(LaidOutLine& laid)
{
    TNoteData& doc = *laid.doc;
    std::int32_t const count = doc.TrackCount();
    laid.areaHeights.assign(static_cast<std::size_t>(count), 0);
    laid.staves.assign(static_cast<std::size_t>(count), {});
    // A staff a thousand steps away from its neighbours is off any page already; holding the
    // spaces of a damaged file there keeps every position on the line far from the integer limits.
    for (std::int32_t i = 0; i < count; ++i) {
        TNoteTrack& track = *doc.Track(i);
        track.SpaceAbove = std::clamp(track.SpaceAbove, -MaxStaffSpace, MaxStaffSpace);
        track.SpaceBelow = std::clamp(track.SpaceBelow, -MaxStaffSpace, MaxStaffSpace);
    }
    // The track areas are stacked from the line's top; a track on the staff above shares the
    // area of the nearest shown track above that has a staff of its own.
    std::int32_t top = laid.box.top;
    // With the line's top at 100 and two areas of 50, the first runs from 100 to 149 and the
    // second from 149 to 199: an area starts on the last row of the one before.
    std::int32_t bottom = top - 1;
    for (std::int32_t i = 0; i < count; ++i) {
        TNoteTrack& track = *doc.Track(i);
        if (!ShownTrack(&track))
            continue;
        std::int32_t area = i;
        auto& height = laid.areaHeights[static_cast<std::size_t>(i)];
        // If no shown track above has its own staff, area stays i and the height copied is its own
        // zero, so the line does not grow.
        if (track.OnPreviousStaff) {
            for (std::int32_t j = i - 1; j >= 0; --j) {
                if (ShownTrack(doc.Track(j)) && !doc.Track(j)->OnPreviousStaff) {
                    area = j;
                    break;
                }
            }
            height = laid.areaHeights[static_cast<std::size_t>(area)];
        } else {
            height = StepPx(track.SpaceAbove + track.SpaceBelow + 8);
            bottom += height;
        }
        laid.staves[static_cast<std::size_t>(i)] = { true, area, top, bottom };
        // Taken from the area's owner, so that both tracks get the same StaffTop and StaffBottom.
        std::int32_t const space = doc.Track(area)->SpaceAbove;
        track.StaffTop = top + StepPx(space);
        track.StaffBottom = top + StepPx(space + 8);
        std::int32_t next = i + 1;
        while (next < count && !ShownTrack(doc.Track(next)))
            ++next;
        // The top moves on only when the next shown track opens an area. Hidden tracks in between
        // must not decide this, or a sharing track would lose its owner's top.
        if (next >= count || !doc.Track(next)->OnPreviousStaff)
            top = bottom;
    }
}

void TNoteCvs::DrawLine()
{
    if (!canvas)
        return;
    // The head width below is measured in the music font, so this call has to come first.
    UseMusicFont();
    StepSize = StepPx(1);
    HeadWidth = canvas->TextWidth("C") - 1;
    LedgerOverhang = HeadWidth < 4 ? 1 : HeadWidth / 4;
    Beams = { LineDoc().GionBarH, LineDoc().GionBarHSpace, LineDoc().GiOnShortBarW };

    canvas->SetPen({ InkColour, PenWidth, PenStyle::Solid });
    canvas->SetBrush({ 0xEEFFFF, BrushStyle::Solid });
    if (ShowLineFrames) {
        canvas->SetPen({ InkColour, 1, PenStyle::Dot });
        canvas->SetBrush({ 0xEEFFFF, BrushStyle::Clear });
        canvas->Rectangle(LineBox);
        canvas->SetPen({ InkColour, 1, PenStyle::Solid });
        canvas->SetBrush({ 0xEEFFFF, BrushStyle::Solid });
    }
    std::int32_t const count = LineDoc().TrackCount();
    if (count == 0)
        return;
    LineLeft = LineBox.left;

    for (std::int32_t i = 0; i < count; ++i) {
        StaffPlace const& place = Line->staves[static_cast<std::size_t>(i)];
        if (!place.shown)
            continue;
        // Reset for each staff, because the drawers of the one before may leave another pen, brush
        // or font colour.
        canvas->SetBrush({ 0xEEFFFF, BrushStyle::Clear });
        canvas->SetPen({ InkColour, PenWidth, PenStyle::Solid });
        MusicFont.color = InkColour;
        SymbolFont.color = InkColour;
        // DrawStaff takes the bottom before the top.
        DrawStaff(i, place.bottom, place.top);
    }

    // Braces and brackets, to the left of the line.
    std::int32_t const left = LineBox.left;
    // Groups are looked for among shown tracks only, so a hidden track between two members does
    // not split them.
    std::vector<std::int32_t> shown;
    for (std::int32_t i = 0; i < count; ++i) {
        if (TrackShown(i))
            shown.push_back(i);
    }
    for (std::size_t s = 0; s < shown.size(); ++s) {
        TNoteTrack const& track = *LineDoc().Track(shown[s]);
        if (track.GroupKind == 1 && s + 1 < shown.size() && LineDoc().Track(shown[s + 1])->GroupKind == 2) {
            TNoteTrack const& end = *LineDoc().Track(shown[s + 1]);
            DrawBrace(left - PtToPx(3) - PtToPx(10), left - PtToPx(3), track.StaffTop, end.StaffBottom, InkColour);
            ++s;
        } else if (track.GroupKind == 3) {
            std::size_t e = s;
            // The bracket runs over neighbours with the same group number; a track alone in its
            // group still gets one.
            while (e + 1 < shown.size() && LineDoc().Track(shown[e + 1])->GroupKind == 3
                && LineDoc().Track(shown[e + 1])->GroupNumber == track.GroupNumber)
                ++e;
            TNoteTrack const& end = *LineDoc().Track(shown[e]);
            DrawBracket(left - PtToPx(3) - PtToPx(5), left - PtToPx(3), track.StaffTop - StepPx(1),
                end.StaffBottom + StepPx(1));
            s = e;
        }
    }

    if (Document && Document->Pages.pageOption == 1 && !shown.empty()) {
        canvas->SetPen({ InkColour, PenWidth, PenStyle::Solid });
        canvas->MoveTo(left, LineDoc().Track(shown.front())->StaffTop);
        canvas->LineTo(left, LineDoc().Track(shown.back())->StaffBottom);
    }
}

// Draws two halves that meet in the tip at x1, m. Seven points make two cubic curves: out from the
// end to the tip, and back by other control points, which leaves a thin shape to fill.
void TNoteCvs::DrawBrace(std::int32_t x1, std::int32_t x2, std::int32_t top, std::int32_t bottom, Color colour)
{
    std::int32_t const w = (x2 - x1) / 3;
    // Heights 100 to 220 give d = 20 and m = 160. The division drops up to five pixels, so the
    // brace can end that much above bottom.
    std::int32_t const d = ((bottom - top) / 2) / 3;
    std::int32_t const m = top + 3 * d;
    // The outline takes the pen width of the page, as the staff does: printed with a wider pen,
    // a thin outline would leave the brace lighter than the lines it joins.
    canvas->SetPen({ colour, PenWidth, PenStyle::Solid });
    canvas->SetBrush({ colour, BrushStyle::Solid });
    std::array<Point, 7> const upper { { { x2, top }, { x1 - 3 * w, top + d }, { x2 + 2 * w, top + 2 * d }, { x1, m },
        { x2 + 3 * w, top + 2 * d }, { x1 - w, top + d }, { x2, top } } };
    canvas->PolyBezier(upper);
    if (x1 + w < x2) {
        canvas->FloodFill(x1 + w + (w / 2), top + d, colour);
        canvas->FloodFill(x1 + 2 * w, top + 2 * d, colour);
    }
    std::array<Point, 7> const lower { { { x1, m }, { x2 + 2 * w, m + d }, { x1 - 3 * w, m + 2 * d }, { x2, m + 3 * d },
        { x1 - w, m + 2 * d }, { x2 + 3 * w, m + d }, { x1, m } } };
    canvas->PolyBezier(lower);
    if (w > 1) {
        // For w = 3 the seeds are x1 + 6 at m + d and x1 + 4 at m + 2 * d, the mirror of the two
        // in the upper half.
        std::int32_t const r = ((w / 3) + (w / 2)) / 2;
        std::int32_t const s = (4 * w / 5 + w / 4) / 2;
        canvas->FloodFill(x1 + 2 * w + r - w / 3, m + d, colour);
        canvas->FloodFill(x1 + w + s - w / 4, m + 2 * d, colour);
    }
    canvas->SetBrush({ colour, BrushStyle::Clear });
}

void TNoteCvs::DrawBracket(std::int32_t x1, std::int32_t x2, std::int32_t top, std::int32_t bottom)
{
    std::int32_t const w = x2 - x1;
    std::int32_t const h = w / 2;
    std::int32_t const q = w / 4;
    canvas->SetPen({ Black, PenWidth, PenStyle::Solid });
    canvas->SetBrush({ Black, BrushStyle::Solid });
    canvas->Rectangle({ x1, top, x2, bottom });
    std::array<Point, 7> const hook { { { x1, top - h }, { x2, top - h }, { x2 + w, top - w },
        { x2 + 2 * w, top - w - h }, { x2 + w, top - q }, { x2, top }, { x1, top + w } } };
    canvas->PolyBezier(hook);
    // The curve starts at top - h and ends at top + w on the left edge. This line closes the gap,
    // since an open outline would let the fill run out over the page.
    canvas->MoveTo(x1, top);
    canvas->LineTo(x1, top - h);
    canvas->FloodFill(x1 + h, top - q, Black);
    std::array<Point, 7> const foot { { { x1, bottom + h }, { x2, bottom + h }, { x2 + w, bottom + w },
        { x2 + 2 * w, bottom + w + h }, { x2 + w, bottom + q }, { x2, bottom }, { x1, bottom - w } } };
    canvas->PolyBezier(foot);
    canvas->MoveTo(x1, bottom);
    canvas->LineTo(x1, bottom + h);
    canvas->FloodFill(x1 + h, bottom + q, Black);
    canvas->SetBrush({ Black, BrushStyle::Clear });
}

} // namespace nv
