// The screen the view is shown on: a page drawn finer for screens of several device pixels to a
// pixel of the page, and the fits of the paper to the scroll box.

#include "control/score_session.h"
#include "control_fixture.h"
#include "fileio/score_file.h"
#include "layout/page_layout.h"

#include <algorithm>
#include <cmath>

namespace nv::control::testing {
namespace {

class ScreenTest : public ControlTest {
protected:
    std::unique_ptr<TNV_ActiveFormX> Open(std::string const& example)
    {
        server.Put("/" + example + ".nvd", ExampleScore(example));
        auto control = Start(server.Url("/" + example + ".nvd"));
        Paint(*control);
        return control;
    }
    // The largest x and y the last paint drew at.
    Point Reach() const
    {
        Point reach { 0, 0 };
        for (auto const& call : host.lastPaint->Calls()) {
            for (auto const& point : call.points) {
                reach.x = std::max(reach.x, point.x);
                reach.y = std::max(reach.y, point.y);
            }
        }
        return reach;
    }
    static PixelSize PaintBox(TNV_ActiveFormX const& control)
    {
        auto const& box = control.Form()["PaintBox_PrintPaper"];
        return { box.width, box.height };
    }
};

TEST_F(ScreenTest, ARatioOfTwoDrawsTwiceAsFineOnTheSamePageLayout)
{
    auto control = Open("large_benchmark");
    control->Click("BitBtn7");
    Paint(*control);
    PixelSize const box = PaintBox(*control);
    Point const reach_one = Reach();
    std::int32_t const measure = control->MeasureAt(box.width / 2, box.height / 3);
    std::int32_t const pages = control->NoteData1().Pages.PageCount();

    control->SetDeviceRatio(2.0);
    EXPECT_TRUE(host.paintPending);
    Paint(*control);
    // The paint box, the layout and the hit positions stay in pixels of the page.
    EXPECT_EQ(PaintBox(*control).width, box.width);
    EXPECT_EQ(control->NoteData1().Pages.resolution, 72);
    EXPECT_EQ(control->NoteData1().Pages.PageCount(), pages);
    EXPECT_EQ(control->MeasureAt(box.width / 2, box.height / 3), measure);
    // The drawing covers twice as many device pixels.
    EXPECT_EQ(control->DrawnPaperSize().width, 2 * box.width);
    EXPECT_EQ(control->DrawnPaperSize().height, 2 * box.height);
    Point const reach_two = Reach();
    EXPECT_NEAR(reach_two.x, 2 * reach_one.x, 4);
    EXPECT_NEAR(reach_two.y, 2 * reach_one.y, 4);
    // A ratio no screen has is bounded.
    control->SetDeviceRatio(1e9);
    EXPECT_EQ(control->DeviceRatio(), 8.0);
    control->SetDeviceRatio(std::nan(""));
    EXPECT_EQ(control->DeviceRatio(), 1.0);
}

// Rounding at a finer resolution must not move a line to another page, nor off its page's foot.
TEST_F(ScreenTest, EveryLineStaysOnItsPageAtAnyScale)
{
    auto control = Open("large_benchmark");
    TNoteData const& view = control->NoteData1();
    TNoteData plain;
    MakeDrawingCopy(view, plain);
    ASSERT_GT(plain.Pages.PageCount(), 2);
    for (double scale : { 1.25, 1.5, 2.0, 2.625, 3.0 }) {
        TNoteData fine;
        MakeDrawingCopy(view, fine, scale);
        EXPECT_EQ(fine.Pages.PageCount(), plain.Pages.PageCount()) << scale;
        EXPECT_EQ(fine.Pages.paperWidthPx, ScaledPx(plain.Pages.paperWidthPx, scale));
        ASSERT_EQ(fine.Pages.lines.Count(), plain.Pages.lines.Count());
        for (std::int32_t i = 0; i < fine.Pages.lines.Count(); ++i) {
            auto const& line = fine.Pages.lines.Item(i);
            EXPECT_EQ(line.page, plain.Pages.lines.Item(i).page) << scale << " line " << i;
            // At the view's top times the scale, or lower when the line above is drawn taller.
            std::int32_t const scaled_top = ScaledPx(plain.Pages.lines.Item(i).top, scale);
            bool const follows = i > 0 && fine.Pages.lines.Item(i - 1).page == line.page;
            EXPECT_EQ(line.top, follows ? std::max(scaled_top, fine.Pages.lines.Item(i - 1).bottom) : scaled_top)
                << scale << " line " << i;
            EXPECT_EQ(line.left, ScaledPx(plain.Pages.lines.Item(i).left, scale)) << scale << " line " << i;
        }
    }
}

// A phone's fitted page: the large example at 29 dots per inch drawn twice as fine. The staves of
// a line round down one by one at 29, so the lines the view places are shorter than the same
// lines drawn at 58; drawn at the view's places, each would run into the next.
TEST_F(ScreenTest, LinesDrawnFinerThanACoarseLayoutDoNotOverlap)
{
    auto control = Open("large_benchmark");
    TNoteData coarse;
    CopyFrom(coarse, control->NoteData1());
    coarse.Pages.resolution = 29;
    coarse.Pages.SetPaper(coarse.Pages.paperName);
    Paginate(coarse.Pages, coarse);
    double const scale = 2.0059;
    TNoteData fine;
    MakeDrawingCopy(coarse, fine, scale);
    // The heights the lines are drawn at: the same lines laid out at the finer resolution.
    TNoteData drawn;
    CopyFrom(drawn, fine);
    Paginate(drawn.Pages, drawn);
    ASSERT_EQ(fine.Pages.lines.Count(), coarse.Pages.lines.Count());
    ASSERT_EQ(drawn.Pages.lines.Count(), coarse.Pages.lines.Count());
    std::int32_t shorter = 0;
    for (std::int32_t i = 1; i < fine.Pages.lines.Count(); ++i) {
        auto const& above = fine.Pages.lines.Item(i - 1);
        auto const& line = fine.Pages.lines.Item(i);
        if (line.page != above.page)
            continue;
        auto const& drawn_above = drawn.Pages.lines.Item(i - 1);
        std::int32_t const height = drawn_above.bottom - drawn_above.top;
        EXPECT_GE(line.top, above.top + height) << "line " << i;
        auto const& placed = coarse.Pages.lines.Item(i - 1);
        if (ScaledPx(placed.bottom - placed.top, scale) < height)
            ++shorter;
    }
    // The case is real: the coarse layout made lines shorter than they are drawn.
    EXPECT_GT(shorter, 0);
}

TEST_F(ScreenTest, FitWidthFillsTheScrollBoxAndFollowsIt)
{
    auto control = Open("piano_brace");
    for (auto [width, height] : { std::pair { 1264, 700 }, std::pair { 784, 500 }, std::pair { 374, 700 } }) {
        control->SetViewportSize(width, height);
        if (control->Fit() == ViewFit::None)
            control->FitView(ViewFit::Width);
        Paint(*control);
        // The paper fills the width beside the paint box's 8-pixel insets, to the device pixel.
        EXPECT_NEAR(control->DrawnPaperSize().width, width - 16, 1) << width;
        EXPECT_LE(PaintBox(*control).width, width - 16) << width;
    }
    // "+" steps from the fitted resolution and ends the fit.
    std::int32_t const fitted = control->NoteData1().Pages.resolution;
    control->Click("SpeedButton7");
    EXPECT_EQ(control->Fit(), ViewFit::None);
    EXPECT_EQ(control->NoteData1().Pages.resolution, 2 * fitted);
    Paint(*control);
    EXPECT_EQ(control->DrawnPaperSize().width, PaintBox(*control).width);
    control->SetViewportSize(900, 700);
    EXPECT_EQ(control->NoteData1().Pages.resolution, 2 * fitted);
}

TEST_F(ScreenTest, FitPageShowsTheWholePage)
{
    auto control = Open("piano_brace");
    for (auto [width, height] : { std::pair { 1264, 500 }, std::pair { 300, 900 } }) {
        control->SetViewportSize(width, height);
        control->FitView(ViewFit::Page);
        Paint(*control);
        PixelSize const drawn = control->DrawnPaperSize();
        EXPECT_LE(drawn.width, width - 16 + 1) << width;
        EXPECT_LE(drawn.height, height - 18 + 1) << width;
        EXPECT_TRUE(std::abs(drawn.width - (width - 16)) <= 1 || std::abs(drawn.height - (height - 18)) <= 1) << width;
    }
    // A fit survives a change of paper: landscape is fitted again.
    control->SelectOrientation(1);
    Paint(*control);
    EXPECT_NEAR(control->DrawnPaperSize().width, 300 - 16, 1);
    // A scroll box not measured yet keeps the resolution.
    std::int32_t const resolution = control->NoteData1().Pages.resolution;
    control->SetViewportSize(0, 0);
    Paint(*control);
    EXPECT_EQ(control->NoteData1().Pages.resolution, resolution);
}

} // namespace
} // namespace nv::control::testing
