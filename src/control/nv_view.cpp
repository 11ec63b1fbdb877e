// The view commands: paging, zoom, paper and orientation, the paint, the scroll box, and the
// direct manipulation of margins, lines and page texts while the edit panel is open.

#include "control/control_texts.h"
#include "control/nv_active_form.h"
#include "control/paper_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace nv::control {

namespace {

// Zooming in doubles the resolution. Past this the page of a large paper no longer fits in the
// memory of a canvas (and the doubling would soon overflow), so "+" stops there.
constexpr std::int32_t MaxViewResolution = 1200;
// Halving is allowed above this value, not down to it: 10 still goes to 5, while 9 stays at 9.
constexpr std::int32_t MinZoomOutResolution = 9;
// The distance within which the mouse takes a handle.
constexpr std::int32_t HandleReach = 5;
constexpr std::int32_t WheelStep = 30;
// A press and a release this close together on the page are a click, not a drag.
constexpr std::int32_t ClickReach = 3;

// The reach is inclusive, 5 px to either side. The subtraction is done in 64 bits so that far
// apart coordinates cannot overflow.
bool near(std::int32_t a, std::int32_t b)
{
    return std::abs(std::int64_t { a } - b) <= HandleReach;
}

} // namespace

CursorKind CursorFor(HitCode code)
{
    switch (code) {
    case HitCode::Nothing:
        return CursorKind::Default;
    case HitCode::LineBody:
        return CursorKind::Hand;
    default:
        return CursorKind::Cross;
    }
}

// CurNoteData is dereferenced unchecked, so callers test it first. The result refers to the
// document's own pages: writing through it changes the document.
TPG_pageOBJ_List& TNV_ActiveFormX::Layout()
{
    return CurNoteData->Pages;
}

void TNV_ActiveFormX::Redraw()
{
    m_host.InvalidatePaintBox();
}

// A page outside 1 to the page count leaves CurPage alone, but the caption is still rewritten,
// which also brings a changed page count into view.
void TNV_ActiveFormX::SetCurrentPage(std::int32_t page)
{
    if (!CurNoteData)
        return;
    std::int32_t const count = Layout().PageCount();
    if (page > 0 && page <= count)
        CurPage = page;
    char text[32];
    std::snprintf(text, sizeof text, "%d / %d", CurPage, count);
    m_form["st_page"].caption = text;
    m_host.FormChanged();
}

void TNV_ActiveFormX::ApplyPaper()
{
    if (!CurNoteData)
        return;
    std::int32_t const item = m_form["cb_PrintPaper"].itemIndex;
    auto& pages = Layout();
    // Nothing selected keeps the paper the document has.
    std::string const paper
        = item >= 0 && item < PaperItemCount ? PaperItems[static_cast<std::size_t>(item)].stored : pages.paperName;
    // This comes before ApplyFit because the fit reads the paper's size. When the fit changes the
    // resolution, the paper is applied a second time so that the pixel sizes copied below match
    // it.
    m_session.ApplyPaper(paper);
    // A fit in force chooses the resolution for the paper just applied.
    if (ApplyFit())
        m_session.ApplyPaper(paper);
    auto& paint_box = m_form["PaintBox_PrintPaper"];
    paint_box.width = pages.paperWidthPx;
    paint_box.height = pages.paperHeightPx;
    if (pages.PageCount() < CurPage)
        CurPage = pages.PageCount();
    // A layout with fewer pages has just pulled CurPage back to the last one. This call refreshes
    // the caption, and the scroll position is bounded last because it depends on the new paint box
    // size.
    SetCurrentPage(CurPage);
    ClampScroll();
}

void TNV_ActiveFormX::GoToPage(std::int32_t page)
{
    if (!CurNoteData)
        return;
    // Unlike the paging buttons, a page out of range goes to the nearest end: 99 of 12 pages shows
    // page 12. The inner max keeps the bounds in order for a document without pages.
    SetCurrentPage(std::clamp(page, 1, std::max(1, Layout().PageCount())));
    Redraw();
}

void TNV_ActiveFormX::BitBtn6Click()
{
    // On page 1 this asks for page 0, which SetCurrentPage refuses, so no test is needed here. The
    // next button relies on the same check at the last page.
    SetCurrentPage(CurPage - 1);
    Redraw();
}

void TNV_ActiveFormX::BitBtn7Click()
{
    SetCurrentPage(CurPage + 1);
    Redraw();
}

void TNV_ActiveFormX::SpeedButton7Click()
{
    if (!CurNoteData)
        return;
    auto& pages = Layout();
    // The steps start from the resolution shown; a fit no longer holds.
    FitView(ViewFit::None);
    // 600 still doubles to 1200, and 601 stays as it is. Only the number changes here; the repaint
    // runs ApplyPaper, which lays the pages out at the new resolution.
    if (pages.resolution <= MaxViewResolution / 2)
        pages.resolution *= 2;
    Redraw();
}

void TNV_ActiveFormX::SpeedButton8Click()
{
    if (!CurNoteData)
        return;
    auto& pages = Layout();
    FitView(ViewFit::None);
    // The division drops the remainder, so zooming out and in again may not return to the start:
    // 75 goes to 37 and then to 74.
    if (pages.resolution > MinZoomOutResolution)
        pages.resolution /= 2;
    Redraw();
}

void TNV_ActiveFormX::cb_PrintPaperChange()
{
    ApplyPaper();
    Redraw();
}

void TNV_ActiveFormX::rg_OrientationClick()
{
    if (!CurNoteData)
        return;
    // Setting the field is enough, since the paint that Redraw asks for applies the paper again.
    Layout().orientation = m_form["rg_Orientation"].itemIndex;
    Redraw();
    m_host.FocusScrollBox();
    ScrollBox1Enter();
}

void TNV_ActiveFormX::sbtn_editClick()
{
    if (!CurNoteData)
        return;
    auto& button = m_form["sbtn_edit"];
    // The button's caption is the record of whether the panel is open. It must hold exactly one of
    // these two texts, or the toggle goes the wrong way.
    bool const open = button.caption == texts::EditClosed;
    m_form["Pnl_edit"].visible = open;
    button.caption = open ? texts::EditOpen : texts::EditClosed;
    m_form["Panel1"].height = m_form["Panel2"].height + (open ? m_form["Pnl_edit"].height : 0);
    EditMode = open;
    m_host.FormChanged();
    Redraw();
}

void TNV_ActiveFormX::PaintBox_PrintPaperPaint(Canvas& canvas)
{
    if (!CurNoteData)
        return;
    // Each paint applies the paper first, which is why handlers can change a layout field and just
    // call Redraw. It must precede the scale and the drawn size below, because a fit can change
    // both the stretch and the paint box.
    ApplyPaper();
    double const scale = ViewScale();
    m_session.SetDrawScale(scale);
    PixelSize const drawn = DrawnPaperSize();
    PagePaint paint;
    paint.canvas = &canvas;
    paint.page = CurPage;
    paint.penWidth = ViewPenWidth;
    paint.marks = EditMode ? MarkDisplay::Shown : MarkDisplay::Hidden;
    paint.background = Background::Paint;
    paint.musicFont = ViewFont;
    paint.pageWidth = drawn.width;
    paint.pageHeight = drawn.height;
    paint.visibleBottom = drawn.height;
    // Where the kans were drawn, for the mark of the play position and for click to play, in
    // pixels of the page.
    m_columns.clear();
    paint.kanColumns = &m_columns;
    m_session.PaintPage(paint);
    // The boxes come back in drawn pixels, while the mouse handlers and guides work in page
    // pixels. At a scale of 1.5 an edge drawn at 300 is stored as 200.
    if (scale != 1.0) {
        auto page_px = [scale](std::int32_t value) { return static_cast<std::int32_t>(std::lround(value / scale)); };
        for (auto& column : m_columns)
            column.box = { page_px(column.box.left), page_px(column.box.top), page_px(column.box.right),
                page_px(column.box.bottom) };
    }
    m_columns_page = CurPage;
    // The page is new: no column is drawn on it yet.
    m_mark_drawn.reset();
    // The column kept from the previous paint is dropped and looked up among those just drawn. A
    // mark on another page stays without a column until its page is painted.
    if (m_mark) {
        m_mark->column.reset();
        if (m_mark->page == CurPage)
            m_mark->column = ColumnOf(m_mark->track, m_mark->index, m_mark->line);
        ShowMark(m_mark->column, &canvas);
    }
}

// The order of the tests settles overlaps: margin handles, then page texts, then lines. Both lists
// are walked from the end, so of two items in the same place the later one is taken.
HitResult TNV_ActiveFormX::HitTest(std::int32_t x, std::int32_t y) const
{
    HitResult hit;
    if (!CurNoteData)
        return hit;
    auto const& pages = CurNoteData->Pages;
    std::int32_t const c = pages.HorzToPx(pages.marginLeft);
    std::int32_t const d = pages.VertToPx(pages.marginTop);
    // The right and bottom margins are distances from the far edges, hence w - e and h - g in the
    // tests below.
    std::int32_t const e = pages.HorzToPx(pages.marginRight);
    std::int32_t const g = pages.VertToPx(pages.marginBottom);
    std::int32_t const w = pages.paperWidthPx;
    std::int32_t const h = pages.paperHeightPx;
    auto code = [&](HitCode found) {
        hit.code = found;
        return hit;
    };
    // Margin handles lie only in a 10 px strip along the paper's left and top edges. With the top
    // margin at 80 px, this one takes x 0 to 9 and y 75 to 85.
    if (x >= 0 && x < 10 && y >= d - 5 && y <= d + 5)
        return code(HitCode::TopMargin);
    if (x >= 0 && x < 10 && y >= (h - g) - 5 && y <= (h - g) + 5)
        return code(HitCode::BottomMargin);
    if (x >= c - 5 && x < c + 5 && y >= 0 && y <= 10)
        return code(HitCode::LeftMargin);
    if (x >= (w - e) - 5 && x < (w - e) + 5 && y >= 0 && y <= 10)
        return code(HitCode::RightMargin);
    for (std::int32_t i = pages.pageTexts.Count() - 1; i >= 0; --i) {
        auto const& text = pages.pageTexts.Item(i);
        // Page texts number their pages from 1, as CurPage does; lines number theirs from 0, so
        // the loop below compares with CurPage - 1.
        if (text.Page != CurPage)
            continue;
        if (near(x, pages.HorzToPx(text.X)) && near(y, pages.VertToPx(text.Y))) {
            hit.text = i;
            return code(HitCode::PageText);
        }
    }
    for (std::int32_t i = pages.lines.Count() - 1; i >= 0; --i) {
        auto const& line = pages.lines.Item(i);
        if (line.page != CurPage - 1)
            continue;
        hit.line = i;
        // The two top corners are tried before the body, which contains part of their reach.
        // Otherwise a press 3 px inside a corner would move the line instead of changing its
        // indent.
        if (near(x, line.left) && near(y, line.top))
            return code(HitCode::LineLeft);
        if (near(x, line.right) && near(y, line.top))
            return code(HitCode::LineRight);
        if (x >= line.left && x <= line.right && y >= line.top && y <= line.bottom)
            return code(HitCode::LineBody);
    }
    // The loop sets hit.line before testing each line, so a miss must clear it again.
    hit.line = -1;
    return hit;
}

void TNV_ActiveFormX::HorizontalGuide(Canvas& canvas, std::int32_t y)
{
    canvas.MoveTo(0, y);
    canvas.LineTo(Layout().paperWidthPx, y);
}

void TNV_ActiveFormX::VerticalGuide(Canvas& canvas, std::int32_t x)
{
    canvas.MoveTo(x, 0);
    canvas.LineTo(x, Layout().paperHeightPx);
}

// Needs the exclusive-or pen that the mouse press sets, and LastX and LastY at -1 when the drag
// starts. Without that reset the first call would draw stray guides at the end point of an earlier
// drag.
void TNV_ActiveFormX::CrossHair(std::int32_t x, std::int32_t y)
{
    Canvas& canvas = m_host.PaintBoxOverlay();
    // Drawing a guide again with the exclusive-or pen takes it away; -1 means none is drawn yet.
    if (LastX != -1)
        VerticalGuide(canvas, LastX);
    if (LastY != -1)
        HorizontalGuide(canvas, LastY);
    VerticalGuide(canvas, x);
    HorizontalGuide(canvas, y);
    LastX = x;
    LastY = y;
}

void TNV_ActiveFormX::PaintBox_PrintPaperMouseDown(std::int32_t x, std::int32_t y)
{
    // With the edit panel closed a click on the page plays from the measure clicked.
    if (!EditMode && CurNoteData)
        m_view_press = Point { x, y };
    if (!EditMode || !CurNoteData)
        return;
    HitResult const hit = HitTest(x, y);
    // The kind of handle is fixed at the press and steers all moves until the release, even when
    // the pointer leaves the handle.
    DragKind = hit.code;
    if (DragKind != HitCode::Nothing) {
        Canvas& overlay = m_host.PaintBoxOverlay();
        overlay.SetPen({ White, 1, PenStyle::Dot, PenMode::Xor });
        LastX = -1;
        LastY = -1;
    }
    DownX = x;
    DownY = y;
    // Indexes from an earlier drag are cleared first, so only the kind of handle now pressed has
    // one.
    DragLine = -1;
    DragText = -1;
    if (DragKind == HitCode::LineBody || DragKind == HitCode::LineLeft || DragKind == HitCode::LineRight)
        DragLine = hit.line;
    if (DragKind == HitCode::PageText)
        DragText = hit.text;
}

// Margins, indents and page texts are written to the document during the drag, with only guides
// drawn on the overlay. The page itself is asked to repaint at the release. A line body is the
// exception: its move is stored at the release.
void TNV_ActiveFormX::PaintBox_PrintPaperMouseMove(std::int32_t x, std::int32_t y)
{
    if (!EditMode || !CurNoteData)
        return;
    auto& pages = Layout();
    // The index is checked again on every move, as the list belongs to the document and is not
    // held fixed during a drag.
    bool const line_valid = DragLine >= 0 && DragLine < pages.lines.Count();
    switch (DragKind) {
    case HitCode::Nothing: {
        CursorKind const cursor = CursorFor(HitTest(x, y).code);
        auto& paint_box = m_form["PaintBox_PrintPaper"];
        // The host is told only when the cursor differs, not on every mouse move.
        if (paint_box.cursor != cursor) {
            paint_box.cursor = cursor;
            m_host.FormChanged();
        }
        break;
    }
    case HitCode::TopMargin:
    case HitCode::BottomMargin: {
        bool const top = DragKind == HitCode::TopMargin;
        // A margin stays more than 10 px from the paper's edge and from the opposite guide. With
        // guideBottom at 1000 the top margin takes y from 11 to 989; moves outside are ignored and
        // the last accepted value stays.
        bool const inside
            = top ? (y > 10 && y < pages.guideBottom - 10) : (y > pages.guideTop + 10 && y < pages.paperHeightPx - 10);
        if (!inside)
            break;
        if (top)
            pages.marginTop = pages.PxToVert(y);
        else
            pages.marginBottom = pages.PxToVert(pages.paperHeightPx - y);
        Canvas& canvas = m_host.PaintBoxOverlay();
        if (LastY != -1)
            HorizontalGuide(canvas, LastY);
        HorizontalGuide(canvas, y);
        LastY = y;
        break;
    }
    case HitCode::LeftMargin:
    case HitCode::RightMargin: {
        bool const left = DragKind == HitCode::LeftMargin;
        bool const inside
            = left ? (x > 10 && x < pages.guideRight - 10) : (x > pages.guideLeft + 10 && x < pages.paperWidthPx - 10);
        if (!inside)
            break;
        if (left)
            pages.marginLeft = pages.PxToHorz(x);
        else
            pages.marginRight = pages.PxToHorz(pages.paperWidthPx - x);
        Canvas& canvas = m_host.PaintBoxOverlay();
        if (LastX != -1)
            VerticalGuide(canvas, LastX);
        VerticalGuide(canvas, x);
        LastX = x;
        break;
    }
    case HitCode::LineBody: {
        // A press without movement draws no outline.
        if (!line_valid || (x == DownX && y == DownY))
            break;
        auto const& line = pages.lines.Item(DragLine);
        Canvas& canvas = m_host.PaintBoxOverlay();
        canvas.SetBrush({ White, BrushStyle::Clear });
        // The outline keeps its offset from the press point: a line taken at x 100 and dragged to
        // 130 is shown 30 px to the right, wherever in the line it was taken.
        auto outline = [&](std::int32_t dx, std::int32_t dy) {
            canvas.Rectangle({ line.left + dx, line.top + dy, line.right + dx, line.bottom + dy });
        };
        // Drawing the previous outline again erases it, so this must come before LastX and LastY
        // take the new position.
        if (LastX != -1 && LastY != -1)
            outline(LastX - DownX, LastY - DownY);
        outline(x - DownX, y - DownY);
        LastX = x;
        LastY = y;
        break;
    }
    case HitCode::LineLeft:
        if (!line_valid)
            break;
        // Indents count inward from the margin guides: with guideLeft at 80, x 120 gives 40 px.
        // The right indent counts back from guideRight in the same way.
        pages.lines.Item(DragLine).indentLeft = pages.PxToHorz(x - pages.guideLeft);
        CrossHair(x, y);
        break;
    case HitCode::LineRight:
        if (!line_valid)
            break;
        pages.lines.Item(DragLine).indentRight = pages.PxToHorz(pages.guideRight - x);
        CrossHair(x, y);
        break;
    case HitCode::PageText:
        if (DragText < 0 || DragText >= pages.pageTexts.Count())
            break;
        // The text's position becomes the pointer's, without the offset at the press, so it may
        // jump by up to 5 px when the drag begins.
        pages.pageTexts.Item(DragText).X = pages.PxToHorz(x);
        pages.pageTexts.Item(DragText).Y = pages.PxToVert(y);
        CrossHair(x, y);
        break;
    }
}

void TNV_ActiveFormX::PaintBox_PrintPaperMouseUp(std::int32_t x, std::int32_t y)
{
    // The press is taken and cleared in one step, whatever the mode, so that one press can start
    // playback at most once.
    std::optional<Point> const press = std::exchange(m_view_press, std::nullopt);
    if (!EditMode && CurNoteData && press && std::abs(x - press->x) <= ClickReach
        && std::abs(y - press->y) <= ClickReach) {
        if (std::int32_t const measure = MeasureAt(x, y); measure > 0) {
            // The host may run the callback later. The weak pointer lets it do nothing if the
            // control has gone by then.
            std::weak_ptr<bool> alive = m_alive;
            m_host.PlayRequested([this, alive, measure] {
                if (alive.lock())
                    PlayFromMeasure(measure);
            });
        }
        return;
    }
    if (!EditMode || !CurNoteData)
        return;
    auto& pages = Layout();
    if (DragKind == HitCode::LineBody && DragLine >= 0 && DragLine < pages.lines.Count()) {
        auto& line = pages.lines.Item(DragLine);
        if (x != DownX) {
            // Adding to one indent what is taken from the other moves the line without changing
            // its width.
            std::int32_t const shift = pages.PxToHorz(x - DownX);
            line.indentLeft += shift;
            line.indentRight -= shift;
        }
        if (y != DownY)
            line.spaceAbove += pages.PxToVert(y - DownY);
    }
    if (DragKind != HitCode::Nothing) {
        Canvas& overlay = m_host.PaintBoxOverlay();
        // The overlay goes back to a plain pen, so later drawing on it does not invert what lies
        // beneath.
        overlay.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
        DragKind = HitCode::Nothing;
    } else {
        // Only a release without a handle clears DragLine. After a drag it keeps the index of the
        // line until the next press.
        DragLine = -1;
    }
    Redraw();
    m_host.FocusScrollBox();
    ScrollBox1Enter();
}

void TNV_ActiveFormX::SetViewportSize(std::int32_t width, std::int32_t height)
{
    // The comparison comes before the new size is stored, and the size before ApplyPaper, since
    // the fit reads it. A report of the same size lays nothing out again.
    bool const resized = width != m_viewport_width || height != m_viewport_height;
    m_viewport_width = width;
    m_viewport_height = height;
    if (resized && m_fit != ViewFit::None && CurNoteData) {
        // The fit follows the scroll box.
        ApplyPaper();
        m_host.FormChanged();
        Redraw();
    }
    ClampScroll();
}

void TNV_ActiveFormX::ClampScroll()
{
    // The paint box sits 8 px in from the scroll box's corner, with 10 px of room below it.
    auto const& paint_box = m_form["PaintBox_PrintPaper"];
    // With the paint box at top 8 and 1100 px high, the content is 1118 px; a scroll box 600 px
    // high then scrolls to 518 at most. Content that fits gives a limit of 0, never a negative
    // one.
    std::int32_t const content_height = paint_box.top + paint_box.height + 10;
    std::int32_t const content_width = paint_box.left + paint_box.width;
    ScrollTop = std::clamp(ScrollTop, 0, std::max(0, content_height - m_viewport_height));
    ScrollLeft = std::clamp(ScrollLeft, 0, std::max(0, content_width - m_viewport_width));
}

// Handlers that focus the scroll box also call this themselves. A second call sets the same values
// again, so it does no harm if the host reports the focus as well.
void TNV_ActiveFormX::ScrollBox1Enter()
{
    ScrollBoxFocused = true;
    ScrollBoxColor = FocusedScrollColor;
    m_host.FormChanged();
}

void TNV_ActiveFormX::ScrollBox1Exit()
{
    ScrollBoxFocused = false;
    ScrollBoxColor = ButtonFaceColor;
    m_host.FormChanged();
}

void TNV_ActiveFormX::ScrollBox1MouseUp()
{
    m_host.FocusScrollBox();
    ScrollBox1Enter();
}

// Only the sign of delta counts: each call moves 30 px however large the turn. The clamp then
// stops the view at either end.
void TNV_ActiveFormX::ScrollBox1MouseWheel(std::int32_t delta)
{
    // A notch toward the reader (a negative delta) scrolls down.
    ScrollTop += delta < 0 ? WheelStep : -WheelStep;
    ClampScroll();
    m_host.FormChanged();
}

} // namespace nv::control
