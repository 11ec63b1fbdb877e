// Following the play position, click to play, the speed, the loop, mute and solo, on the
// headless host: a manual clock for what the viewer shows, the player's own timer thread for the
// delay between a note leaving and its mark.

#include "control_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

namespace nv::control::testing {
namespace {

// The choral example: measure 1 holds the segno, 2 opens a repeat, 3 is the first ending, 4 the
// second with the coda sign, 5 the D.S. al Coda on line 2, and 6 and 7 the coda.
class FollowTest : public ControlTest {
protected:
    std::unique_ptr<TNV_ActiveFormX> OpenChoral()
    {
        server.Put("/choral.nvd", ExampleScore("choral_repeats"));
        auto control = Start(server.Url("/choral.nvd"));
        EXPECT_TRUE(host.messages.empty());
        return control;
    }
    // On A6 paper the choral's two lines fall on two pages.
    std::unique_ptr<TNV_ActiveFormX> OpenChoralOnTwoPages()
    {
        auto control = OpenChoral();
        control->SelectPaper(0);
        Paint(*control);
        EXPECT_EQ(control->Session().PageCount(), 2);
        return control;
    }
    // One timer period of the player and what the host then does: run the posted tasks, paint.
    void Step(TNV_ActiveFormX& control, std::int64_t ms = 20)
    {
        host.Advance(ms);
        control.NotePlayer1().TimerStep();
        host.Pump();
        Paint(control);
    }
    void PlayToTheEnd(TNV_ActiveFormX& control)
    {
        for (int i = 0; i < 100000 && control.NotePlayer1().Play(); ++i)
            Step(control);
        host.Pump();
    }
    // The measures the marks went through, each run of one measure once.
    std::vector<std::int32_t> MarkedMeasures() const
    {
        std::vector<std::int32_t> measures;
        for (auto const& mark : host.marks) {
            if (measures.empty() || measures.back() != mark.measure)
                measures.push_back(mark.measure);
        }
        return measures;
    }
    static std::int32_t Channel(std::uint32_t message) { return static_cast<std::int32_t>(message & 0x0F); }
    static std::vector<Point> Corners(Rect const& r) { return { { r.left, r.top }, { r.right, r.bottom } }; }
};

TEST_F(FollowTest, DalSegnoAlCodaIsFollowedAcrossPages)
{
    auto control = OpenChoralOnTwoPages();
    control->Click("SpeedButton5");
    std::vector<std::int32_t> pages_shown;
    std::size_t marked_columns = 0;
    for (int i = 0; i < 100000 && control->NotePlayer1().Play(); ++i) {
        Step(*control);
        if (pages_shown.empty() || pages_shown.back() != control->CurPage) {
            pages_shown.push_back(control->CurPage);
            // A turned page was painted whole, with the mark drawn last.
            if (pages_shown.size() > 1) {
                ASSERT_TRUE(host.lastPaint && control->MarkedKan() && control->MarkedKan()->column);
                auto const& last = host.lastPaint->Calls().back();
                EXPECT_EQ(last.pen.mode, PenMode::Xor);
                EXPECT_EQ(last.points, Corners(*control->MarkedKan()->column));
            }
        }
        if (auto const& mark = control->MarkedKan()) {
            // The view is on the mark's page, and once that page was painted the column lies
            // within the mark's line.
            EXPECT_EQ(mark->page, control->CurPage);
            ASSERT_TRUE(mark->column.has_value()) << "measure " << mark->measure;
            auto const& line = control->NoteData1().Pages.lines.Item(mark->line);
            EXPECT_EQ(mark->column->top, line.top);
            EXPECT_GE(mark->column->left, line.left);
            EXPECT_LE(mark->column->right, line.right);
            ++marked_columns;
        }
    }
    EXPECT_GT(marked_columns, 0u);
    // Segno, repeat with its two endings, D.S. back to the segno, then the coda.
    EXPECT_EQ(MarkedMeasures(), (std::vector<std::int32_t> { 1, 2, 3, 2, 4, 5, 1, 2, 4, 6, 7 }));
    // The page turned by itself: to page 2 for the D.S., back to page 1, and to page 2 for the coda.
    EXPECT_EQ(pages_shown, (std::vector<std::int32_t> { 1, 2, 1, 2 }));
    // The end of playback takes the mark away.
    EXPECT_FALSE(control->MarkedKan().has_value());
    EXPECT_FALSE(host.shownMarks.back().has_value());
}

TEST_F(FollowTest, TheMarkIsDrawnOverThePageWithoutARepaint)
{
    auto control = OpenChoral();
    Paint(*control);
    control->Click("SpeedButton5");
    host.overlay.Clear();
    Step(*control);
    ASSERT_TRUE(control->MarkedKan().has_value());
    // No paint was asked for: the column went onto the shown page with the exclusive-or pen.
    EXPECT_FALSE(host.paintPending);
    auto const calls = host.overlay.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, platform::CanvasOp::Rectangle);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pen.mode, PenMode::Xor);
    EXPECT_EQ(calls[0].points, Corners(*control->MarkedKan()->column));
    // The next kan takes the old column away and draws the new one.
    std::int32_t const first_kan = control->MarkedKan()->kan;
    for (int i = 0; i < 200 && control->MarkedKan()->kan == first_kan; ++i)
        Step(*control);
    auto const moved = host.overlay.Calls();
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[1].points, calls[0].points);
    EXPECT_EQ(moved[2].points, Corners(*control->MarkedKan()->column));
    // A host with a layer of its own gets the column and the page is left alone.
    host.ownMarkLayer = true;
    host.overlay.Clear();
    for (int i = 0; i < 200 && control->MarkedKan()->kan != first_kan + 2; ++i)
        Step(*control);
    EXPECT_TRUE(host.overlay.Calls().empty());
    EXPECT_EQ(host.shownMarks.back(), control->MarkedKan()->column);
}

TEST_F(FollowTest, AReaderWhoPagesAwayIsBroughtBackOnlyAtTheNextLine)
{
    auto control = OpenChoralOnTwoPages();
    control->Click("SpeedButton5");
    Step(*control);
    ASSERT_EQ(control->CurPage, 1);
    control->Click("BitBtn7");
    Paint(*control);
    // Measures 1 to 4 are on line 1: the reader stays on page 2 while they play.
    while (control->NotePlayer1().Play() && control->MarkedKan()->measure <= 4) {
        EXPECT_EQ(control->CurPage, 2);
        Step(*control);
    }
    control->Click("BitBtn6");
    Paint(*control);
    // Measure 5 started line 2, and the view went there; paged back now, the reader stays.
    EXPECT_EQ(control->MarkedKan()->measure, 5);
    Step(*control);
    EXPECT_EQ(control->CurPage, 1);

    // Following switched off: the view never moves and nothing is marked.
    control->SetFollowPlayback(false);
    while (control->NotePlayer1().Play() && control->MarkedKan()->measure != 6) {
        Step(*control);
        EXPECT_EQ(control->CurPage, 1);
    }
    EXPECT_FALSE(host.shownMarks.back().has_value());
}

TEST_F(FollowTest, ALoopPlaysItsMeasuresAgainInTheSameOrder)
{
    auto control = OpenChoral();
    ASSERT_TRUE(control->SetLoop(2, 3));
    EXPECT_FALSE(control->SetLoop(3, 9));
    EXPECT_FALSE(control->LoopMeasures().has_value());
    ASSERT_TRUE(control->SetLoop(2, 3));
    control->PlayFromMeasure(2);
    // Measures 2 and 3 hold 5 notes in each of the four parts.
    std::size_t const per_pass = 20;
    for (int i = 0; i < 100000 && midi->NoteOns().size() < 3 * per_pass + 1; ++i)
        Step(*control);
    EXPECT_TRUE(control->NotePlayer1().Play());
    control->Click("SpeedButton6");
    auto const on = midi->NoteOns();
    ASSERT_GT(on.size(), 3 * per_pass);
    for (std::size_t i = 0; i < 2 * per_pass; ++i)
        EXPECT_EQ(on[i], on[i + per_pass]) << "note-on " << i;
    auto const measures = MarkedMeasures();
    EXPECT_EQ(std::vector<std::int32_t>(measures.begin(), measures.begin() + 6),
        (std::vector<std::int32_t> { 2, 3, 2, 3, 2, 3 }));
    EXPECT_EQ(std::set<std::int32_t>(measures.begin(), measures.end()), (std::set<std::int32_t> { 2, 3 }));
    // Every note the loop switched on is off again.
    for (int channel = 0; channel < playback::MidiChannels; ++channel) {
        for (int key = 0; key < playback::MidiKeys; ++key)
            EXPECT_EQ(control->MidiOutputPort1().NoteCount(channel, key), 0);
    }
}

TEST_F(FollowTest, SoloAndMuteChooseTheTracksThatSound)
{
    struct Case {
        char const* name;
        std::function<void(TNV_ActiveFormX&)> choose;
        std::set<std::int32_t> channels;
    };
    Case const cases[] = {
        { "solo of the alto", [](TNV_ActiveFormX& c) { c.SetTrackSolo(1, true); }, { 1 } },
        { "two muted",
            [](TNV_ActiveFormX& c) {
                c.SetTrackMuted(0, true);
                c.SetTrackMuted(3, true);
            },
            { 1, 2 } },
        { "solo of a muted track",
            [](TNV_ActiveFormX& c) {
                c.SetTrackMuted(2, true);
                c.SetTrackSolo(2, true);
            },
            {} },
    };
    for (auto const& c : cases) {
        midi->messages.clear();
        midi->sentUs.clear();
        auto control = OpenChoral();
        c.choose(*control);
        control->Click("SpeedButton5");
        PlayToTheEnd(*control);
        std::set<std::int32_t> channels;
        for (auto const message : midi->NoteOns())
            channels.insert(Channel(message));
        EXPECT_EQ(channels, c.channels) << c.name;
        // The document keeps its stored switches.
        for (std::int32_t t = 0; t < control->NoteData1().TrackCount(); ++t)
            EXPECT_EQ(control->NoteData1().Track(t)->PlayEnabled, 1) << c.name;
    }
}

TEST_F(FollowTest, MutingWhilePlayingSilencesTheNextNotes)
{
    auto control = OpenChoral();
    control->Click("SpeedButton5");
    Step(*control, 100);
    ASSERT_FALSE(midi->NoteOns().empty());
    for (std::int32_t t = 1; t < 4; ++t)
        control->SetTrackMuted(t, true);
    std::size_t const before = midi->NoteOns().size();
    PlayToTheEnd(*control);
    auto const on = midi->NoteOns();
    ASSERT_GT(on.size(), before);
    for (std::size_t i = before; i < on.size(); ++i)
        EXPECT_EQ(Channel(on[i]), 0);
}

TEST_F(FollowTest, AClickOnTheClosedPagePlaysFromTheFirstPassThroughItsMeasure)
{
    auto control = OpenChoral();
    Paint(*control);
    auto const& line = control->NoteData1().Pages.lines.Item(0);
    // Three eighths into the first line of four measures lies the second measure.
    std::int32_t const x = line.left + (line.right - line.left) * 3 / 8;
    std::int32_t const y = (line.top + line.bottom) / 2;
    ASSERT_EQ(control->MeasureAt(x, y), 2);
    control->PaintBox_PrintPaperMouseDown(x, y);
    control->PaintBox_PrintPaperMouseUp(x + 1, y);
    ASSERT_TRUE(control->NotePlayer1().Play());
    EXPECT_TRUE(control->Form()["SpeedButton5"].down);
    Step(*control);
    ASSERT_TRUE(control->MarkedKan().has_value());
    // Measure 2 is played twice (the repeat) and again after the D.S.; the first pass begins
    // after the whole measure 1, at tick 3840.
    EXPECT_EQ(control->MarkedKan()->measure, 2);
    EXPECT_EQ(control->MarkedKan()->time, 4 * playback::Ppqn);
    // Nothing of measure 1 sounded.
    std::size_t const first_kan_notes = midi->NoteOns().size();
    EXPECT_EQ(first_kan_notes, 4u);
    // The play button starts from the beginning again.
    control->Click("SpeedButton6");
    control->Click("SpeedButton5");
    Step(*control);
    EXPECT_EQ(control->MarkedKan()->measure, 1);
    // A drag is not a click.
    control->Click("SpeedButton6");
    control->PaintBox_PrintPaperMouseDown(x, y);
    control->PaintBox_PrintPaperMouseUp(x + 20, y);
    EXPECT_FALSE(control->NotePlayer1().Play());
}

TEST_F(FollowTest, HalfSpeedDoublesTheTimeBetweenOnsetsAndChangesWithoutAJump)
{
    auto onset_gap = [this](std::int32_t percent) {
        auto control = OpenChoral();
        control->SetSpeedPercent(percent);
        control->Click("SpeedButton5");
        std::vector<std::int64_t> onsets;
        std::size_t seen = 0;
        for (int i = 0; i < 100000 && onsets.size() < 3; ++i) {
            Step(*control, 1);
            if (midi->NoteOns().size() != seen) {
                seen = midi->NoteOns().size();
                onsets.push_back(host.Now());
            }
        }
        control->Click("SpeedButton6");
        midi->messages.clear();
        midi->sentUs.clear();
        return onsets.size() < 3 ? 0 : onsets[2] - onsets[1];
    };
    std::int64_t const written = onset_gap(100);
    ASSERT_GT(written, 0);
    EXPECT_EQ(onset_gap(50), 2 * written);
    // The manual clock moves in whole milliseconds.
    EXPECT_NEAR(onset_gap(200), written / 2, 1);

    auto control = OpenChoral();
    control->Click("SpeedButton5");
    Step(*control, 500);
    std::int32_t const reached = control->NotePlayer1().playPos();
    control->SetSpeedPercent(50);
    EXPECT_EQ(control->SpeedPercent(), 50);
    Step(*control, 0);
    EXPECT_EQ(control->NotePlayer1().playPos(), reached);
    std::int32_t const before = control->NotePlayer1().playPos();
    Step(*control, 500);
    // At 72 quarters a minute (833 ms each) 500 ms are 576 ticks of written time; at half speed 288.
    EXPECT_NEAR(control->NotePlayer1().playPos() - before, 288, 1);
    control->SetSpeedPercent(500);
    EXPECT_EQ(control->SpeedPercent(), playback::FastestSpeed);
}

// The delay between a note-on reaching the MIDI device and the viewer moving its mark, with the
// player on its timer thread and the test's loop standing in for the host's event loop.
TEST_F(FollowTest, TheMarkFollowsTheSoundWithinAFrame)
{
    host.realTimePlayer = true;
    auto control = OpenChoral();
    control->SetSpeedPercent(200);
    control->Click("SpeedButton5");
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline)
        host.WaitAndPump(50);
    control->Click("SpeedButton6");
    ASSERT_GE(host.marks.size(), 4u);
    // Every part sounds on every kan of the choral: each mark is moved by the first of four
    // note-ons.
    std::vector<std::int64_t> lags;
    {
        std::lock_guard lock(midi->mutex);
        std::vector<std::int64_t> note_on_sent;
        for (std::size_t i = 0; i < midi->messages.size(); ++i) {
            auto const message = midi->messages[i];
            if ((message & 0xF0) == 0x90 && ((message >> 16) & 0x7F) != 0)
                note_on_sent.push_back(midi->sentUs[i]);
        }
        for (std::size_t m = 0; m < host.marks.size() && 4 * m < note_on_sent.size(); ++m)
            lags.push_back(host.markedUs[m] - note_on_sent[4 * m]);
    }
    ASSERT_FALSE(lags.empty());
    std::sort(lags.begin(), lags.end());
    std::int64_t const median = lags[lags.size() / 2];
    std::int64_t const worst = lags.back();
    std::printf("[ figures  ] mark behind the MIDI send: median %lld us, worst %lld us over %zu marks\n",
        static_cast<long long>(median), static_cast<long long>(worst), lags.size());
    EXPECT_LT(median, 17000);
}

} // namespace
} // namespace nv::control::testing
