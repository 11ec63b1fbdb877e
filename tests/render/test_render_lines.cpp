// Lines of a score as the page drawing builds and draws them: what opens a line, what closes it,
// which tracks take space, and how far the staff lines run.

#include "document/track_queries.h"
#include "layout/analysis.h"
#include "layout/page_layout.h"
#include "platform/native/recording_canvas.h"
#include "render/note_cvs.h"
#include "render/test_line.h"
#include "score_builder.h"
#include "support/any_kind.h"
#include "support/canvases.h"

#include <gtest/gtest.h>

#include <limits>

namespace nv {
namespace {

using platform::CanvasOp;
using platform::RecordingCanvas;
using score::Barline;
using score::ScoreBuilder;
using score::Value;

// A renderer at 72 dpi and zoom 100 (one staff step is 6 pixels) set up for the lines of a
// document the way the page drawing sets itself up before it prepares a line.
struct LineFixture {
    RecordingCanvas canvas { nv::test::Canvases() };
    TNoteCvs cvs;
    test::TestLine laid { cvs };
    TNoteData& document;

    explicit LineFixture(TNoteData& doc)
        : document(doc)
    {
        document.Pages.resolution = 72;
        document.Pages.zoom = 100;
        document.Pages.SetPaper(document.Pages.paperName);
        Paginate(document.Pages, document);
        cvs.canvas = &canvas;
        cvs.Document = &document;
        cvs.Zoom = 100;
        cvs.DpiRatio = 100;
        cvs.UseMusicFont();
    }

    TNoteTrack& Prepare(std::int32_t line, std::int32_t track = 0)
    {
        auto const& l = document.Pages.lines.Item(line);
        cvs.LineBox = { l.left, l.top, l.right, l.bottom };
        while (laid.doc.TrackCount() < document.TrackCount())
            laid.doc.AddTrack();
        cvs.PrepareLine(line, laid.doc);
        return *laid.doc.Track(track);
    }

    std::vector<std::uint8_t> Kinds(TNoteTrack const& track) const
    {
        std::vector<std::uint8_t> kinds;
        for (auto const& event : track.events())
            kinds.push_back(KindByte(event.Kind));
        return kinds;
    }
};

TEST(RenderLines, LinesOpenWithSpacersAndTheSignaturesAsked)
{
    struct Case {
        std::uint8_t clef, key, time;
        std::vector<std::uint8_t> opening;
    };
    // The track has no key signature of its own: the default key of no accidentals is still shown.
    Case const cases[] = {
        { 0, 0, 0, { 104, 104, 1 } },
        { 1, 1, 1, { 104, 3, 99, 101, 104, 1 } },
        { 1, 0, 0, { 104, 3, 104, 1 } },
        { 0, 0, 1, { 104, 101, 104, 1 } },
    };
    for (auto const& c : cases) {
        ScoreBuilder sb;
        sb.addTrack("").clef(score::Clef::Treble).note("C5", Value::Whole).bar().note("D5", Value::Whole).bar();
        sb.lines({ 1, 1 });
        LineFixture f(sb.document());
        auto& line = f.document.Pages.lines.Item(1);
        line.showClef = c.clef;
        line.showKey = c.key;
        line.showTime = c.time;
        auto const kinds = f.Kinds(f.Prepare(1));
        ASSERT_GE(kinds.size(), c.opening.size());
        EXPECT_EQ(std::vector<std::uint8_t>(kinds.begin(), kinds.begin() + c.opening.size()), c.opening)
            << int(c.clef) << int(c.key) << int(c.time);
    }
}

TEST(RenderLines, RepeatStartAtTheLineEndIsShownOnTheNextLine)
{
    ScoreBuilder sb;
    sb.addTrack("").note("C5", Value::Whole).repeatStart().note("D5", Value::Whole).bar();
    sb.lines({ 1, 1 });
    LineFixture f(sb.document());
    auto const first = f.Kinds(f.Prepare(0));
    EXPECT_EQ(first.back(), 20);
    EXPECT_EQ(std::count(first.begin(), first.end(), 55), 0);
    auto const second = f.Kinds(f.Prepare(1));
    // The repeat start opens the second line after its signatures and before its first chord.
    auto const repeat = std::find(second.begin(), second.end(), 55);
    ASSERT_NE(repeat, second.end());
    EXPECT_EQ(*(repeat + 1), 1);
}

// The opening's spacers and default signatures are numbered in the empty line track; numbered
// 1, 2, 3 ... like the score's own events, they must not take the lyrics of the line's chords.
TEST(RenderLines, LyricsStayWithTheirChordsBehindTheOpening)
{
    ScoreBuilder sb;
    sb.addTrack("").note("C5", Value::Quarter).note("D5", Value::Quarter).note("E5", Value::Half).bar();
    sb.lines({ 1 });
    auto& track = *sb.document().Track(0);
    for (std::int32_t i = 0; i < track.EventCount(); ++i)
        track.Event(i)->EventId = i + 1;
    std::vector<std::int32_t> chords;
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        if (track.Event(i)->Kind == EventKind::Chord) {
            chords.push_back(track.Event(i)->EventId);
            track.Lyrics[0].AddCopy({ track.Event(i)->EventId, 0, 0, "la" });
        }
    }
    ASSERT_EQ(chords.size(), 3u);
    LineFixture f(sb.document());
    auto& line = f.document.Pages.lines.Item(0);
    line.showClef = line.showKey = line.showTime = 1;
    auto const& lt = f.Prepare(0);
    std::vector<std::int32_t> with_lyrics;
    for (auto const& lyric : lt.Lyrics[0]) {
        std::int32_t const at = IndexOfEventId(lt, lyric.EventId);
        ASSERT_GE(at, 0);
        EXPECT_EQ(lt.Event(at)->Kind, EventKind::Chord);
        with_lyrics.push_back(lyric.EventId);
    }
    EXPECT_EQ(with_lyrics, chords);
}

TEST(RenderLines, TrackNameOnlyOnTheFirstLineOfTheScore)
{
    ScoreBuilder sb;
    sb.addTrack("Flute").note("C5", Value::Whole).bar().note("D5", Value::Whole).bar();
    sb.lines({ 1, 1 });
    LineFixture f(sb.document());
    std::string const name = f.document.Track(0)->TrackName;
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(f.Prepare(0).TrackName, name);
    EXPECT_EQ(f.Prepare(1).TrackName, "");

    // Drawn: one text "Flute" on the page for two lines.
    RecordingCanvas canvas { nv::test::Canvases() };
    ScorePageArgs args;
    args.canvas = &canvas;
    Paginate(f.document.Pages, f.document);
    args.drawnDocument = &f.document;
    args.pageNumber = 1;
    args.pageWidth = f.document.Pages.paperWidthPx;
    args.pageHeight = args.visibleBottom = f.document.Pages.paperHeightPx;
    DrawScorePage(args);
    auto const names = std::count_if(canvas.Calls().begin(), canvas.Calls().end(),
        [](auto const& call) { return call.op == CanvasOp::Text && call.text == "Flute"; });
    EXPECT_EQ(names, 1);
}

// Horizontal lines drawn, as (y, left, right).
std::vector<std::array<std::int32_t, 3>> staff_lines_of(RecordingCanvas const& canvas)
{
    std::vector<std::array<std::int32_t, 3>> lines;
    for (auto const& call : canvas.Calls()) {
        if (call.op == CanvasOp::Line && call.points.at(0).y == call.points.at(1).y)
            lines.push_back({ call.points[0].y, call.points[0].x, call.points[1].x });
    }
    return lines;
}

TEST(RenderLines, HiddenTracksTakeNoSpaceAndSharedStavesDrawIntoTheOneAbove)
{
    ScoreBuilder sb;
    for (char const* name : { "", "", "" })
        sb.addTrack(name).note("C5", Value::Whole).bar();
    sb.lines({ 1 });
    sb.line(0).hiddenTracks = { "1" };
    sb.document().Track(2)->OnPreviousStaff = 1;
    LineFixture f(sb.document());
    for (std::int32_t t = 0; t < 3; ++t)
        f.document.Track(t)->SpaceAbove = 4;
    f.Prepare(0);
    for (std::int32_t t = 0; t < 3; ++t)
        f.laid.doc.Track(t)->OnPreviousStaff = f.document.Track(t)->OnPreviousStaff;
    f.laid.Place(f.cvs);
    f.cvs.DrawLine();
    auto const& doc = f.laid.doc;
    std::int32_t const top = f.cvs.LineBox.top + 4 * 6;
    EXPECT_EQ(doc.Track(0)->StaffTop, top);
    EXPECT_EQ(doc.Track(2)->StaffTop, top);
    // Five staff lines in all: the hidden track draws none, the shared staff draws no second set.
    auto const lines = staff_lines_of(f.canvas);
    ASSERT_EQ(lines.size(), 5u);
    for (std::int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(lines[static_cast<std::size_t>(k)][0], top + 12 * k);
}

// A damaged file may hold spaces near the integer limits. The line holds them to a thousand steps,
// off any page, instead of overflowing (the sanitizer build would stop on an overflow).
TEST(RenderLines, SpacesNearTheIntegerLimitAreHeldOffThePage)
{
    ScoreBuilder sb;
    sb.addTrack("").note("C5", Value::Whole).bar();
    sb.lines({ 1 });
    LineFixture f(sb.document());
    f.Prepare(0);
    f.laid.doc.Track(0)->SpaceAbove = std::numeric_limits<std::int32_t>::max() - 1;
    f.laid.doc.Track(0)->SpaceBelow = std::numeric_limits<std::int32_t>::max();
    f.laid.Place(f.cvs);
    f.cvs.DrawLine();
    EXPECT_EQ(f.laid.doc.Track(0)->StaffTop, f.cvs.LineBox.top + f.cvs.StepPx(1000));
    EXPECT_EQ(f.laid.doc.Track(0)->StaffBottom, f.cvs.LineBox.top + f.cvs.StepPx(1008));
}

TEST(RenderLines, StaffLinesByCountAndStaffEndsByTheLastBarline)
{
    struct Case {
        std::uint8_t staffLines;
        test::AnyKind lastKind;
        std::vector<std::int32_t> ys;
        std::int32_t end;
    };
    // The last event stands in kan 1 at x = 50 + 100; points are pixels at 72 dpi.
    Case const cases[] = {
        { 5, 20, { 100, 112, 124, 136, 148 }, 150 },
        { 5, 21, { 100, 112, 124, 136, 148 }, 156 },
        { 5, 23, { 100, 112, 124, 136, 148 }, 162 },
        { 5, 58, { 100, 112, 124, 136, 148 }, 166 },
        { 1, 23, { 124 }, 162 },
        { 6, 23, {}, 162 },
    };
    for (auto const& c : cases) {
        RecordingCanvas canvas { nv::test::Canvases() };
        TNoteCvs cvs;
        test::TestLine laid { cvs };
        cvs.canvas = &canvas;
        cvs.UseMusicFont();
        cvs.LineBox = { 50, 0, 600, 300 };
        cvs.LineLeft = 50;
        laid.doc.Kans = { { 100, 0 }, { 100, 0 } };
        auto& track = laid.doc.AddTrack();
        track.StaffLines = c.staffLines;
        track.SpaceAbove = 0;
        track.StaffTop = 100;
        track.StaffBottom = 100 + cvs.StepPx(8);
        InsertPlainEvent(track, 0, EventKind::TrebleClef);
        InsertBarline(track, 1, c.lastKind);
        track.Event(0)->Kan = 0;
        track.Event(1)->Kan = 1;
        cvs.DrawStaff(0, 300, 100);
        std::vector<std::int32_t> ys;
        for (auto const& line : staff_lines_of(canvas)) {
            ys.push_back(line[0]);
            EXPECT_EQ(line[1], 50);
            EXPECT_EQ(line[2], c.end) << int(c.lastKind);
        }
        EXPECT_EQ(ys, c.ys) << int(c.staffLines) << " lines, last kind " << int(c.lastKind);
    }
}

// A multi-measure rest that closes its line ends its bar at the line's final barline, inside the
// line box, with its number centred over the bar.
TEST(RenderLines, MultiMeasureRestAtTheLineEndStopsAtTheFinalBarline)
{
    ScoreBuilder sb;
    sb.addTrack("").note("C5", Value::Whole).bar().multiRest(3).bar();
    sb.lines({ 4 });
    // Widths as an editor stores them: the closing barline's kan has a width of its own, which
    // the rest must not run into.
    for (auto& event : sb.document().Track(0)->events())
        event.Width = event.Width == 0 ? 20 : event.Width;
    LineFixture f(sb.document());
    TNoteTrack const& track = f.Prepare(0);
    ASSERT_EQ(track.Event(track.EventCount() - 1)->Kind, EventKind::SingleBarline);
    ASSERT_EQ(track.Event(track.EventCount() - 2)->Kind, EventKind::MultiMeasureRest);
    f.laid.Place(f.cvs);
    f.cvs.DrawLine();
    std::int32_t const barline = f.cvs.KanX(track.Event(track.EventCount() - 1)->Kan);
    std::int32_t const rest = f.cvs.KanX(track.Event(track.EventCount() - 2)->Kan);
    std::vector<Rect> bars;
    for (auto const& call : f.canvas.Calls()) {
        if (call.op == CanvasOp::Rectangle)
            bars.push_back({ call.points[0].x, call.points[0].y, call.points[1].x, call.points[1].y });
    }
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[1].left, rest);
    EXPECT_EQ(bars[1].right, barline);
    EXPECT_EQ(bars[2].right, barline);
    EXPECT_LE(barline, f.cvs.LineBox.right);
    auto const number = std::find_if(f.canvas.Calls().begin(), f.canvas.Calls().end(),
        [](auto const& call) { return call.op == CanvasOp::Text && call.text == "3"; });
    ASSERT_NE(number, f.canvas.Calls().end());
    EXPECT_EQ(number->points[0].x, rest + (barline - rest - number->width) / 2);
}

} // namespace
} // namespace nv
