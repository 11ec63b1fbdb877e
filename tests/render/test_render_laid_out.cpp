// The laid-out pages a session keeps between paints: a repaint from them draws exactly what a
// paint that lays the page out afresh draws, and whatever the layout depends on (the document,
// the music font, the canvas's measures of text) lays the page out anew when it changes.

#include "fileio/score_file.h"
#include "page_drawing.h"

#include "layout/analysis.h"
#include "platform/native/jpeg_libjpeg.h"
#include "platform/native/recording_canvas.h"
#include "support/canvases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nv {
namespace {

using platform::CanvasCall;
using platform::RecordingCanvas;

void Load(ScoreSession& session, std::string const& name)
{
    std::filesystem::path const score = std::filesystem::path(NV_EXAMPLES_DIR) / (name + ".nvd");
    ASSERT_TRUE(LoadFromFile(session.View(), score.string(), platform::LibjpegImageDecoder {})) << score;
    AnalyseDocument(session.View());
    cli::ApplyDrawOptions(session, {});
}

std::vector<CanvasCall> Paint(ScoreSession& session, RecordingCanvas& canvas, PagePaint paint)
{
    canvas.Clear();
    paint.canvas = &canvas;
    session.PaintPage(paint);
    return canvas.Calls();
}

// A canvas whose texts measure three times wider: another font, or one that loaded since. (The
// line openings of page_decorations are measured in layout.)
class WideCanvas : public RecordingCanvas {
public:
    using RecordingCanvas::RecordingCanvas;
    std::int32_t TextWidth(std::string const& text) override { return RecordingCanvas::TextWidth(text) * 3; }
};

TEST(LaidOutPages, ARepaintFromTheKeptLayoutDrawsWhatAFreshLayoutDraws)
{
    struct Case {
        char const* score;
        std::int32_t page;
        MarkDisplay marks;
    };
    Case const cases[] = { { "piano_brace", 1, MarkDisplay::Hidden }, { "choral_repeats", 1, MarkDisplay::Shown },
        { "korean_lead_sheet", 1, MarkDisplay::Hidden }, { "large_benchmark", 2, MarkDisplay::Hidden } };
    for (auto const& c : cases) {
        ScoreSession session;
        Load(session, c.score);
        RecordingCanvas canvas { nv::test::Canvases() };
        PagePaint paint = cli::PaintFor(canvas, c.page, {});
        paint.marks = c.marks;
        auto const first = Paint(session, canvas, paint);
        auto const layouts = session.LayoutsMade();
        EXPECT_EQ(Paint(session, canvas, paint), first) << c.score;
        EXPECT_EQ(session.LayoutsMade(), layouts) << c.score << ": the repaint lays out nothing";
        // Another page in between keeps both.
        PagePaint other = paint;
        other.page = c.page == 1 ? 2 : 1;
        Paint(session, canvas, other);
        EXPECT_EQ(Paint(session, canvas, paint), first) << c.score;
        session.DropCopy();
        EXPECT_EQ(Paint(session, canvas, paint), first) << c.score << ": laid out afresh";
        EXPECT_GT(session.LayoutsMade(), layouts + 1) << c.score;
        EXPECT_GT(first.size(), 100u) << c.score;
    }
}

TEST(LaidOutPages, WhatTheLayoutDependsOnLaysThePageOutAnew)
{
    struct Case {
        char const* change;
        // Applied to the session before the paint, or to the paint.
        std::function<void(ScoreSession&)> edit;
        std::function<void(PagePaint&)> paint;
        bool wideCanvas;
    };
    auto const no_edit = [](ScoreSession&) {};
    auto const same_paint = [](PagePaint&) {};
    Case const cases[] = {
        { "a staff of one line",
            [](ScoreSession& s) {
                s.View().Track(0)->StaffLines = 1;
                s.Changed();
            },
            same_paint, false },
        { "a larger music font", no_edit,
            [](PagePaint& p) {
                TFontDesc font = make_font(faces::Music, 60);
                font.charset = 2;
                p.musicFont = font;
            },
            false },
        { "a page moved on the canvas", no_edit, [](PagePaint& p) { p.originX += 40; }, false },
        { "texts measured wider", no_edit, same_paint, true },
    };
    for (auto const& c : cases) {
        ScoreSession session;
        Load(session, "page_decorations");
        RecordingCanvas canvas { nv::test::Canvases() };
        WideCanvas wide { nv::test::Canvases() };
        RecordingCanvas& changed_canvas = c.wideCanvas ? wide : canvas;
        PagePaint const paint = cli::PaintFor(canvas, 1, {});
        auto const before = Paint(session, canvas, paint);

        c.edit(session);
        PagePaint changed = paint;
        c.paint(changed);
        auto const kept = Paint(session, changed_canvas, changed);
        EXPECT_NE(kept, before) << c.change << " changes the page";

        ScoreSession fresh;
        Load(fresh, "page_decorations");
        c.edit(fresh);
        EXPECT_EQ(Paint(fresh, changed_canvas, changed), kept) << c.change;
    }
}

// Notes the items the drawing announces, and how many drawings each holds.
class ItemCanvas : public RecordingCanvas {
public:
    using RecordingCanvas::RecordingCanvas;
    void BeginItem(DrawnItem const& item) override
    {
        EXPECT_FALSE(open) << "items do not nest";
        open = true;
        items.push_back({ item, Calls().size() });
    }
    void EndItem() override
    {
        EXPECT_TRUE(open);
        open = false;
        items.back().second = Calls().size() - items.back().second;
    }
    std::vector<std::pair<DrawnItem, std::size_t>> items; // and the drawings in it
    bool open { false };
};

// Each event's drawings are marked with its item, which is its kan column; marking them changes
// nothing drawn.
TEST(DrawnItems, EachEventIsDrawnInItsItemWhichIsItsKanColumn)
{
    ScoreSession session;
    Load(session, "choral_repeats");
    RecordingCanvas plain { nv::test::Canvases() };
    ItemCanvas marked { nv::test::Canvases() };
    std::vector<KanColumn> columns;
    PagePaint paint = cli::PaintFor(plain, 1, {});
    paint.kanColumns = &columns;
    auto const drawn = Paint(session, plain, paint);
    columns.clear();
    EXPECT_EQ(Paint(session, marked, paint), drawn);
    EXPECT_FALSE(marked.open);
    ASSERT_GT(marked.items.size(), 50u);
    std::size_t inside = 0;
    for (auto const& [item, count] : marked.items) {
        EXPECT_NE(std::find(columns.begin(), columns.end(), item), columns.end())
            << "line " << item.line << " track " << item.track << " event " << item.eventId;
        inside += count;
    }
    // The notes, barlines and clefs are in items; the staff lines and page texts are not.
    EXPECT_GT(inside, drawn.size() / 2);
    EXPECT_LT(inside, drawn.size());
}

} // namespace
} // namespace nv
