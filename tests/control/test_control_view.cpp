// The view commands of the viewer: paging, zoom, paper and orientation, the scroll box,
// the hit test and the direct manipulation of lines while the edit panel is open.

#include "control/paper_list.h"
#include "control_fixture.h"

namespace nv::control::testing {
namespace {

// Every test opens its own control on its own score, so a test may write straight into the page
// settings without disturbing the next one.
class ViewTest : public ControlTest {
protected:
    // Serves the example under its own name, starts a control on that address and paints once
    // before handing it over. Tests rely on that first paint when they read line boxes or
    // host.lastPaint without painting themselves.
    std::unique_ptr<TNV_ActiveFormX> Open(std::string const& example)
    {
        server.Put("/" + example + ".nvd", ExampleScore(example));
        auto control = Start(server.Url("/" + example + ".nvd"));
        // A fatal ASSERT needs a function returning void, so a load that raised a message is only
        // recorded here and the test carries on.
        EXPECT_TRUE(host.messages.empty()) << (host.messages.empty() ? "" : host.messages[0]);
        Paint(*control);
        return control;
    }
    static std::string Counter(TNV_ActiveFormX const& control) { return control.Form()["st_page"].caption; }
};

TEST_F(ViewTest, PageCounterStopsAtBothEnds)
{
    auto control = Open("large_benchmark");
    std::int32_t const count = control->NoteData1().Pages.PageCount();
    // With more than two pages there are pages in the middle to turn through, not just the two
    // ends.
    ASSERT_GT(count, 2);
    std::string const of = " / " + std::to_string(count);
    EXPECT_EQ(Counter(*control), "1" + of);
    // Already on page 1, so the step back must change neither CurPage nor the caption, yet a paint
    // is still expected to be pending.
    control->Click("BitBtn6");
    EXPECT_EQ(control->CurPage, 1);
    EXPECT_EQ(Counter(*control), "1" + of);
    EXPECT_TRUE(host.paintPending);
    // One click fewer than there are pages leads from the first to the last: with 5 pages, i runs
    // from 1 to 4.
    for (std::int32_t i = 1; i < count; ++i)
        control->Click("BitBtn7");
    EXPECT_EQ(Counter(*control), std::to_string(count) + of);
    control->Click("BitBtn7");
    EXPECT_EQ(control->CurPage, count);
    EXPECT_EQ(Counter(*control), std::to_string(count) + of);
    // The page turned to is the one painted: its lines lie on the last page.
    Paint(*control);
    EXPECT_GT(host.lastPaint->Calls().size(), 10u);
}

TEST_F(ViewTest, AScoreWithoutPagesCountsNoughtOfNought)
{
    server.Put("/empty.nvd", EmptyScore());
    auto control = Start(server.Url("/empty.nvd"));
    // The score without pages still has to reach the viewer page; otherwise the captions below
    // would say nothing about paging.
    ASSERT_EQ(control->Form().notebookPage, "NView");
    Paint(*control);
    EXPECT_EQ(Counter(*control), "0 / 0");
    // Neither direction may move the counter when there is nothing to turn to, so the caption must
    // never read 1 / 0 or -1 / 0.
    control->Click("BitBtn7");
    EXPECT_EQ(Counter(*control), "0 / 0");
    control->Click("BitBtn6");
    EXPECT_EQ(Counter(*control), "0 / 0");
}

TEST_F(ViewTest, APaperWithFewerPagesMovesToItsLastPage)
{
    auto control = Open("large_benchmark");
    control->SelectPaper(0); // A6: the most pages
    std::int32_t const many = control->NoteData1().Pages.PageCount();
    for (std::int32_t i = 1; i < many; ++i)
        control->Click("BitBtn7");
    // Standing on the last of the many pages is what makes the change of paper matter: that page
    // number no longer exists on the larger sheet.
    ASSERT_EQ(control->CurPage, many);
    control->SelectPaper(7); // A0
    std::int32_t const few = control->NoteData1().Pages.PageCount();
    // If both papers gave the same number of pages, CurPage would have no reason to move and the
    // checks below would pass without proving anything.
    ASSERT_LT(few, many);
    EXPECT_EQ(control->CurPage, few);
    EXPECT_EQ(Counter(*control), std::to_string(few) + " / " + std::to_string(few));
    // There is no Paint after SelectPaper, so the box must already have the new paper's width when
    // the selection returns.
    EXPECT_EQ(control->Form()["PaintBox_PrintPaper"].width, control->NoteData1().Pages.paperWidthPx);
}

struct ZoomCase {
    std::int32_t start;
    char const* button;
    int clicks;
    // The resolution expected after each click, one entry per click, so its length must equal
    // clicks.
    std::vector<std::int32_t> steps;
};

// Halving drops the fraction, as in 25 to 12, and stops by looking at the value before the step.
// So 18 still goes to 9 and 12 to 6, but 9 and 6 stay where they are; a start of 100 therefore
// ends below nine.
TEST_F(ViewTest, ZoomStepsDoubleAndHalveDownToNine)
{
    ZoomCase const cases[] = {
        { 72, "SpeedButton8", 5, { 36, 18, 9, 9, 9 } },
        { 100, "SpeedButton8", 6, { 50, 25, 12, 6, 6, 6 } },
        { 72, "SpeedButton7", 3, { 144, 288, 576 } },
        { 9, "SpeedButton7", 2, { 18, 36 } },
    };
    auto control = Open("piano_brace");
    for (auto const& c : cases) {
        // Written directly, so each case starts from its own value and not from where the clicks
        // of the case before ended.
        control->NoteData1().Pages.resolution = c.start;
        std::vector<std::int32_t> seen;
        for (int i = 0; i < c.clicks; ++i) {
            // Lowered before every click, so the check after it shows that this very click asked
            // for a paint, even where the resolution has stopped changing.
            host.paintPending = false;
            control->Click(c.button);
            EXPECT_TRUE(host.paintPending);
            seen.push_back(control->NoteData1().Pages.resolution);
        }
        EXPECT_EQ(seen, c.steps) << c.start << " " << c.button;
    }
    // The paint box takes the page's size at the new resolution.
    control->NoteData1().Pages.resolution = 144;
    // Assigning the resolution is not a click, so the paint is requested by hand.
    host.paintPending = true;
    Paint(*control);
    // 210 / 25.4 * 144 is 1190.55, which rounds up to 1191.
    EXPECT_EQ(control->Form()["PaintBox_PrintPaper"].width, 1191); // 210 mm at 144 dpi
}

struct LandscapeCase {
    // An index into PaperItems; width and height are the millimetres expected for it in landscape.
    std::int32_t item;
    std::int32_t width;
    std::int32_t height;
};

// Landscape is not a plain guarantee of a wide sheet. Item 2 gives 297 by 210, but items 8, 26 and
// 30 stay narrower than they are high, for example 127 by 297. These sizes are pinned, so a
// general swap of the two numbers has to be checked against each row.
TEST_F(ViewTest, LandscapeReadsThePaperTextTheOtherWayRound)
{
    LandscapeCase const cases[]
        = { { 8, 127, 297 }, { 26, 257, 297 }, { 30, 279, 297 }, { 34, 432, 297 }, { 2, 297, 210 } };
    auto control = Open("piano_brace");
    // Chosen once before the loop: each later SelectPaper has to keep the orientation.
    control->SelectOrientation(1);
    for (auto const& c : cases) {
        control->SelectPaper(c.item);
        auto const& pages = control->NoteData1().Pages;
        EXPECT_EQ(pages.paperWidthMM, c.width) << c.item;
        EXPECT_EQ(pages.paperHeightMM, c.height) << c.item;
        EXPECT_EQ(pages.paperName, PaperItems[static_cast<std::size_t>(c.item)].stored);
    }
}

TEST_F(ViewTest, HitCodesAndCursorsOnlyWhileTheEditPanelIsOpen)
{
    auto control = Open("piano_brace");
    auto const& pages = control->NoteData1().Pages;
    auto const& line = pages.lines.Item(0);
    // The points are derived from the margins and from the first line's box in pixels, so the
    // table holds at whatever resolution the score opens with. Bottom and right are measured back
    // from the far edges of the paper.
    std::int32_t const top = pages.VertToPx(pages.marginTop);
    std::int32_t const bottom = pages.paperHeightPx - pages.VertToPx(pages.marginBottom);
    std::int32_t const left = pages.HorzToPx(pages.marginLeft);
    std::int32_t const right = pages.paperWidthPx - pages.HorzToPx(pages.marginRight);
    struct HitCase {
        std::int32_t x;
        std::int32_t y;
        HitCode code;
        CursorKind cursor;
    };
    // The reach differs by side: left - 5 still hits the left margin, while right + 5 already
    // misses the right one. A line's ends are caught close to its top corners, here five pixels
    // above or below the top edge; at half height the same right edge counts as the body.
    HitCase const cases[] = {
        { 5, top, HitCode::TopMargin, CursorKind::Cross },
        { 0, bottom + 5, HitCode::BottomMargin, CursorKind::Cross },
        { left - 5, 10, HitCode::LeftMargin, CursorKind::Cross },
        { right + 4, 0, HitCode::RightMargin, CursorKind::Cross },
        { right + 5, 0, HitCode::Nothing, CursorKind::Default },
        { line.left + 3, line.top - 5, HitCode::LineLeft, CursorKind::Cross },
        { line.right - 5, line.top + 5, HitCode::LineRight, CursorKind::Cross },
        { (line.left + line.right) / 2, (line.top + line.bottom) / 2, HitCode::LineBody, CursorKind::Hand },
        // The box's edges belong to it.
        { line.right, (line.top + line.bottom) / 2, HitCode::LineBody, CursorKind::Hand },
        { line.right + 6, (line.top + line.bottom) / 2, HitCode::Nothing, CursorKind::Default },
    };
    // Closed: the mouse does nothing.
    for (auto const& c : cases) {
        control->PaintBox_PrintPaperMouseMove(c.x, c.y);
        EXPECT_EQ(control->Form()["PaintBox_PrintPaper"].cursor, CursorKind::Default);
    }
    // This point starts a top margin drag when the panel is open, so DragKind staying at Nothing
    // shows that the closed panel blocks the press too.
    control->PaintBox_PrintPaperMouseDown(5, top);
    EXPECT_EQ(control->DragKind, HitCode::Nothing);

    // From here the same table runs a second time, now against its own codes and cursors.
    control->Click("sbtn_edit");
    ASSERT_TRUE(control->EditMode);
    EXPECT_EQ(control->Form()["sbtn_edit"].caption, "편집하기▲");
    EXPECT_TRUE(control->Form()["Pnl_edit"].visible);
    for (auto const& c : cases) {
        EXPECT_EQ(control->HitTest(c.x, c.y).code, c.code) << c.x << "," << c.y;
        control->PaintBox_PrintPaperMouseMove(c.x, c.y);
        EXPECT_EQ(control->Form()["PaintBox_PrintPaper"].cursor, c.cursor) << c.x << "," << c.y;
    }
    // The guides and frames are painted while the panel is open.
    host.paintPending = true;
    Paint(*control);
    bool dotted = false;
    // One dotted call anywhere in the paint is enough; which guide or frame it belongs to is not
    // checked.
    for (auto const& call : host.lastPaint->Calls())
        dotted = dotted || call.pen.style == PenStyle::Dot;
    EXPECT_TRUE(dotted);
}

TEST_F(ViewTest, DraggingALineBoxMovesItAndKeepsItsWidth)
{
    auto control = Open("piano_brace");
    control->Click("sbtn_edit");
    auto& pages = control->NoteData1().Pages;
    // A copy, because the drag changes the item itself; a reference would compare the new values
    // with themselves.
    auto const before = pages.lines.Item(0);
    // The middle of the box is far from its ends, so the press is taken as LineBody and moves the
    // whole line.
    std::int32_t const x = (before.left + before.right) / 2;
    std::int32_t const y = (before.top + before.bottom) / 2;

    // Released where it started: nothing changes.
    control->PaintBox_PrintPaperMouseDown(x, y);
    control->PaintBox_PrintPaperMouseUp(x, y);
    EXPECT_EQ(pages.lines.Item(0).indentLeft, before.indentLeft);
    EXPECT_EQ(pages.lines.Item(0).spaceAbove, before.spaceAbove);

    // Emptied after the press and release above, so the count below covers this drag alone.
    host.overlay.Clear();
    control->PaintBox_PrintPaperMouseDown(x, y);
    control->PaintBox_PrintPaperMouseMove(x + 10, y);
    control->PaintBox_PrintPaperMouseMove(x + 20, y);
    // The outline drawn at +10 is drawn again to take it away, then the one at +20.
    auto const& calls = host.overlay.Calls();
    // The first move draws one outline and the second draws two, old and new. With an XOR pen the
    // same points drawn twice restore what was underneath, so the erasing call must repeat the
    // earlier points exactly.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].pen.mode, PenMode::Xor);
    EXPECT_EQ(calls[0].points, calls[1].points);
    // The offset counts from the press and not from the previous move: 20, not 10.
    EXPECT_EQ(calls[2].points[0].x, before.left + 20);
    host.paintPending = false;
    control->PaintBox_PrintPaperMouseUp(x + 20, y);
    EXPECT_TRUE(host.paintPending);
    // A reference this time, so the pixel edges read after the paint below are the current ones.
    auto const& after = pages.lines.Item(0);
    // The pixel distance is converted once and then added on one side and taken off the other.
    // Converting each edge by itself could round differently and change the width.
    std::int32_t const shift = pages.PxToHorz(20);
    EXPECT_EQ(after.indentLeft, before.indentLeft + shift);
    EXPECT_EQ(after.indentRight, before.indentRight - shift);
    EXPECT_EQ(after.spaceAbove, before.spaceAbove);
    Paint(*control);
    // The width in page units stays; in pixels the two edges may round apart by one.
    EXPECT_EQ(after.indentLeft + after.indentRight, before.indentLeft + before.indentRight);
    EXPECT_NEAR(after.right - after.left, before.right - before.left, 1);
    EXPECT_NEAR(after.left, before.left + 20, 1);
}

TEST_F(ViewTest, DraggingTheTopMarginDrawsOneGuideAndMovesTheMargin)
{
    auto control = Open("piano_brace");
    control->Click("sbtn_edit");
    auto& pages = control->NoteData1().Pages;
    std::int32_t const top = pages.VertToPx(pages.marginTop);
    // The drag is bounded by the guides the document holds, as the editor that saved it left
    // them; the page drawing writes its own only into the drawing copy.
    pages.guideTop = top;
    pages.guideBottom = pages.paperHeightPx - pages.VertToPx(pages.marginBottom);
    auto const guide_bottom = pages.guideBottom;
    host.overlay.Clear();
    // Only the height matters for a horizontal margin; x = 3 merely keeps the press away from the
    // line boxes.
    control->PaintBox_PrintPaperMouseDown(3, top);
    ASSERT_EQ(control->DragKind, HitCode::TopMargin);
    control->PaintBox_PrintPaperMouseMove(3, top + 30);
    // The margin follows during the move itself, before the button is released.
    EXPECT_EQ(pages.marginTop, pages.PxToVert(top + 30));
    ASSERT_EQ(host.overlay.Calls().size(), 1u);
    EXPECT_EQ(
        host.overlay.Calls()[0].points, (std::vector<Point> { { 0, top + 30 }, { pages.paperWidthPx, top + 30 } }));
    // Beyond the bottom guide the margin stays.
    control->PaintBox_PrintPaperMouseMove(3, pages.paperHeightPx);
    // A move past the guide is ignored and not clamped: the margin keeps the value of the last
    // accepted move.
    EXPECT_EQ(pages.marginTop, pages.PxToVert(top + 30));
    control->PaintBox_PrintPaperMouseUp(3, top + 30);
    EXPECT_EQ(control->DragKind, HitCode::Nothing);
    Paint(*control);
    EXPECT_EQ(pages.guideBottom, guide_bottom);
}

TEST_F(ViewTest, DraggingAPageTextMovesItsAnchorWithACrossHair)
{
    auto control = Open("choral_repeats");
    control->Click("sbtn_edit");
    auto& pages = control->NoteData1().Pages;
    ASSERT_GT(pages.pageTexts.Count(), 0);
    // A reference into the document, so the checks at the end see the anchor after the drag.
    auto const& text = pages.pageTexts.Item(0);
    ASSERT_EQ(text.Page, 1);
    std::int32_t const x = pages.HorzToPx(text.X);
    std::int32_t const y = pages.VertToPx(text.Y);
    // The text is caught within five pixels of its anchor in both directions; at six it is missed.
    HitResult const hit = control->HitTest(x + 5, y - 5);
    EXPECT_EQ(hit.code, HitCode::PageText);
    // The hit names the text by its index in pageTexts.
    EXPECT_EQ(hit.text, 0);
    EXPECT_NE(control->HitTest(x + 6, y).code, HitCode::PageText);

    host.overlay.Clear();
    control->PaintBox_PrintPaperMouseDown(x, y);
    control->PaintBox_PrintPaperMouseMove(x + 30, y + 40);
    control->PaintBox_PrintPaperMouseMove(x + 31, y + 41);
    // The first cross-hair, then the first again (taking it away) and the second.
    auto const& calls = host.overlay.Calls();
    // A cross-hair takes two calls, the vertical line and then the horizontal one. The first move
    // makes two and the second makes four, two to erase and two to draw.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].points, (std::vector<Point> { { x + 30, 0 }, { x + 30, pages.paperHeightPx } }));
    EXPECT_EQ(calls[2].points, calls[0].points);
    EXPECT_EQ(calls[3].points, calls[1].points);
    control->PaintBox_PrintPaperMouseUp(x + 31, y + 41);
    // The press was exactly on the anchor, so the new anchor is simply the place of release in
    // page units.
    EXPECT_EQ(text.X, pages.PxToHorz(x + 31));
    EXPECT_EQ(text.Y, pages.PxToVert(y + 41));
}

TEST_F(ViewTest, AWheelNotchScrollsThirtyPixels)
{
    auto control = Open("piano_brace");
    control->SetViewportSize(600, 400);
    control->ScrollBox1MouseWheel(-120);
    EXPECT_EQ(control->ScrollTop, 30);
    control->ScrollBox1MouseWheel(-120);
    EXPECT_EQ(control->ScrollTop, 60);
    control->ScrollBox1MouseWheel(120);
    control->ScrollBox1MouseWheel(120);
    control->ScrollBox1MouseWheel(120);
    // Two notches down gave 60, and three up would give -30; the box stops at the top.
    EXPECT_EQ(control->ScrollTop, 0);
}

TEST_F(ViewTest, ScrollBoxShowsItsFocus)
{
    auto control = Open("piano_brace");
    // The focus is there straight after opening, without a click into the box.
    EXPECT_TRUE(control->ScrollBoxFocused);
    EXPECT_EQ(control->ScrollBoxColor, MakeColor(216, 237, 218));
    control->ScrollBox1Exit();
    EXPECT_NE(control->ScrollBoxColor, MakeColor(216, 237, 218));
}

TEST_F(ViewTest, RepaintsOfAnUnchangedPageKeepTheDrawingCopy)
{
    auto control = Open("choral_repeats");
    auto const copies = control->Session().CopiesMade();
    // Kept by value, since the next paint may replace what lastPaint refers to.
    auto const first = host.lastPaint->Calls();
    host.paintPending = true;
    Paint(*control);
    // The paint did run, as it was requested, but it had to reuse the copy it already had.
    EXPECT_EQ(control->Session().CopiesMade(), copies);
    EXPECT_EQ(host.lastPaint->Calls(), first);
    // A moved margin is a new layout: a new copy, and a page that differs.
    control->NoteData1().Pages.marginLeft += 500;
    host.paintPending = true;
    Paint(*control);
    // Exactly one more: the changed margin must be noticed without anyone announcing it, and must
    // not cause a copy for every step of the paint.
    EXPECT_EQ(control->Session().CopiesMade(), copies + 1);
    EXPECT_NE(host.lastPaint->Calls(), first);
}

} // namespace
} // namespace nv::control::testing
