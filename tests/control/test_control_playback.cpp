// The play and stop buttons of the viewer and the end of playback, on a manual clock.

#include "control_fixture.h"

namespace nv::control::testing {
namespace {

// Playback runs only as far as a test pushes it: the score comes from the local server, buttons
// are pressed by name, and the clock moves by Advance. TimerStep then lets the player act on the
// new time. The notes sent are read back from midi, whose list keeps growing through a test, so
// the tests compare counts or ranges within it.
class PlaybackTest : public ControlTest {
protected:
    std::unique_ptr<TNV_ActiveFormX> Open()
    {
        server.Put("/s.nvd", ExampleScore("piano_brace"));
        auto control = Start(server.Url("/s.nvd"));
        EXPECT_TRUE(host.messages.empty());
        return control;
    }
    // Plays to the end: the clock runs on and the player steps until it raises its end, which the
    // host hands to the viewer's thread.
    void PlayToTheEnd(TNV_ActiveFormX& control)
    {
        // At 20 ms a step the limit allows 2000 seconds of playing, so a player that never ends
        // fails the later checks instead of hanging the run. The clock moves before the step so
        // that each step sees new time.
        for (int i = 0; i < 100000 && control.NotePlayer1().Play(); ++i) {
            host.Advance(20);
            control.NotePlayer1().TimerStep();
        }
        host.Pump();
    }
};

TEST_F(PlaybackTest, PlayAfterTheEndStartsAgainFromTheBeginning)
{
    auto control = Open();
    EXPECT_TRUE(control->MidiOutputPort1().Active());
    EXPECT_EQ(control->MidiOutputPort1().PortId(), -1);
    control->Click("SpeedButton5");
    EXPECT_TRUE(control->Form()["SpeedButton5"].down);
    EXPECT_FALSE(control->Form()["SpeedButton6"].down);
    ASSERT_TRUE(control->NotePlayer1().Play());
    PlayToTheEnd(*control);
    EXPECT_FALSE(control->NotePlayer1().Play());
    EXPECT_TRUE(control->Form()["SpeedButton6"].down);
    EXPECT_FALSE(control->Form()["SpeedButton5"].down);
    // This is a copy, taken before the second run adds its notes to the same list.
    auto const first = midi->NoteOns();
    ASSERT_FALSE(first.empty());

    control->Click("SpeedButton5");
    EXPECT_EQ(control->NotePlayer1().playPos(), 0);
    PlayToTheEnd(*control);
    auto const both = midi->NoteOns();
    // The list holds both runs: if the first sent 40 notes there must be 80, and the second run is
    // compared from index 40.
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin() + static_cast<std::ptrdiff_t>(first.size())));
}

TEST_F(PlaybackTest, StopSilencesAtOnceAndDoesNoHarmWhileIdle)
{
    auto control = Open();
    control->Click("SpeedButton6");
    control->Click("SpeedButton6");
    EXPECT_TRUE(control->Form()["SpeedButton6"].down);
    EXPECT_FALSE(control->NotePlayer1().Play());

    control->Click("SpeedButton5");
    host.Advance(500);
    control->NotePlayer1().TimerStep();
    // Without a note already sent, the checks for silence below would pass without proving
    // anything.
    ASSERT_FALSE(midi->NoteOns().empty());
    control->Click("SpeedButton6");
    EXPECT_FALSE(control->NotePlayer1().Play());
    // Every key the port switched on is off again.
    for (int channel = 0; channel < playback::MidiChannels; ++channel) {
        for (int key = 0; key < playback::MidiKeys; ++key)
            EXPECT_EQ(control->MidiOutputPort1().NoteCount(channel, key), 0);
    }
    auto const sent = midi->NoteOns().size();
    host.Advance(5000);
    control->NotePlayer1().TimerStep();
    EXPECT_EQ(midi->NoteOns().size(), sent);
}

TEST_F(PlaybackTest, ATrackSwitchedOffStaysSilent)
{
    auto control = Open();
    auto& document = control->NoteData1();
    // With every track off the whole list must stay empty; a single track left on would put its
    // notes in it.
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        document.Track(t)->PlayEnabled = 0;
    control->Click("SpeedButton5");
    PlayToTheEnd(*control);
    EXPECT_TRUE(midi->NoteOns().empty());
}

} // namespace
} // namespace nv::control::testing
