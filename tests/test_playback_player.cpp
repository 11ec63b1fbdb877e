// The player clock and the output port: position arithmetic, tempo re-anchoring, pause and
// resume, the end of the list, shared devices, note counters, Silence and controller restore.

#include "document/errors.h"
#include "document/note_work.h"
#include "layout/analysis.h"
#include "platform/interfaces/platform.h"
#include "playback/midi_output_port.h"
#include "playback/note_player.h"
#include "playback/play_map.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nv::playback {
namespace {

// A device that records the messages it receives; shared with the test through a log.
struct DeviceLog {
    std::mutex mutex;
    std::vector<std::uint32_t> messages;
    std::vector<std::int64_t> dues;
    std::int32_t opened { 0 };
    std::int32_t resets { 0 };
};

class RecordingDevice : public TMidiDevice {
public:
    explicit RecordingDevice(std::shared_ptr<DeviceLog> log)
        : m_log(std::move(log))
    {
    }
    void ShortMessage(std::uint32_t packed, std::int64_t due_ms) override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->messages.push_back(packed);
        m_log->dues.push_back(due_ms);
    }
    void Reset() override
    {
        std::lock_guard lock(m_log->mutex);
        m_log->resets += 1;
    }

private:
    std::shared_ptr<DeviceLog> m_log;
};

// Opens recording devices for every port number but 99, which cannot be opened.
class RecordingDevices : public platform::MidiDevices {
public:
    explicit RecordingDevices(std::shared_ptr<DeviceLog> log)
        : m_log(std::move(log))
    {
    }
    std::unique_ptr<TMidiDevice> Open(std::int32_t port) override
    {
        if (port == 99)
            return nullptr;
        m_log->opened += 1;
        return std::make_unique<RecordingDevice>(m_log);
    }
    std::vector<platform::MidiPortInfo> Ports() override { return { { -1, "recorder" } }; }

private:
    std::shared_ptr<DeviceLog> m_log;
};

class PortTest : public testing::Test {
protected:
    std::vector<std::uint32_t> messages()
    {
        std::lock_guard lock(m_log->mutex);
        return m_log->messages;
    }

    std::shared_ptr<DeviceLog> m_log { std::make_shared<DeviceLog>() };
    RecordingDevices m_devices { m_log };
};

TEST_F(PortTest, SharedDeviceClosesWithItsLastUser)
{
    TMidiOutputPort first { m_devices };
    TMidiOutputPort second { m_devices };
    first.SetPortId(-1);
    second.SetPortId(-1);
    first.SetActive(true);
    second.SetActive(true);
    EXPECT_EQ(m_log->opened, 1);
    EXPECT_EQ(OpenDeviceCount(), 1);
    first.SetActive(false);
    EXPECT_EQ(OpenDeviceCount(), 1);
    second.SetActive(false);
    EXPECT_EQ(OpenDeviceCount(), 0);
    EXPECT_EQ(m_log->resets, 1);
}

// Ports share one open device only when they name the same port of the same MIDI devices.
TEST_F(PortTest, DevicesAreSharedByDevicesObjectAndPortNumber)
{
    struct Case {
        char const* name;
        bool same_devices;
        std::int32_t second_port;
        std::int32_t open_devices;
    };
    Case const cases[] = {
        { "same devices, same port", true, -1, 1 },
        { "same devices, other port", true, 3, 2 },
        { "other devices, same port", false, -1, 2 },
    };
    for (auto const& c : cases) {
        auto other_log = std::make_shared<DeviceLog>();
        RecordingDevices other { other_log };
        TMidiOutputPort first { m_devices };
        TMidiOutputPort second { c.same_devices ? static_cast<platform::MidiDevices&>(m_devices) : other };
        first.SetPortId(-1);
        second.SetPortId(c.second_port);
        first.SetActive(true);
        second.SetActive(true);
        EXPECT_EQ(OpenDeviceCount(), c.open_devices) << c.name;
        second.Send(0x90, 60, 100);
        EXPECT_EQ(other_log->messages.size(), c.same_devices ? 0u : 1u) << c.name;
        first.SetActive(false);
        second.SetActive(false);
        EXPECT_EQ(OpenDeviceCount(), 0) << c.name;
    }
}

// A port opens its device only through the devices it was given; given others while active, it
// closes the old device and opens the new one.
TEST_F(PortTest, PortOpensThroughTheDevicesItWasGiven)
{
    TMidiOutputPort port;
    EXPECT_THROW(port.SetActive(true), EMidiOutputPort);
    EXPECT_FALSE(port.Active());

    port.SetDevices(&m_devices);
    port.SetActive(true);
    EXPECT_EQ(m_log->opened, 1);

    auto other_log = std::make_shared<DeviceLog>();
    RecordingDevices other { other_log };
    port.SetDevices(&other);
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(m_log->resets, 1);
    EXPECT_EQ(other_log->opened, 1);
    port.Send(0x90, 60, 100);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(other_log->messages.size(), 1u);
    port.SetActive(false);
}

TEST_F(PortTest, SilenceSwitchesOffWhatIsStillCounted)
{
    TMidiOutputPort port { m_devices };
    port.SetActive(true);
    port.Send(0x90, 60, 100);
    port.Send(0x90, 60, 100);
    port.Send(0x80, 60, 0);
    port.Send(0xF8, 0, 0);
    EXPECT_EQ(port.NoteCount(0, 60), 1);
    m_log->messages.clear();
    port.Silence();
    EXPECT_EQ(messages(), (std::vector<std::uint32_t> { 0x00003C80 }));
    EXPECT_EQ(port.NoteCount(0, 60), 0);
}

TEST_F(PortTest, VstOutReachesOnlyTheHandler)
{
    TMidiOutputPort port { m_devices };
    port.SetActive(true);
    port.isVstout = VstOut::HandlerOnly;
    std::vector<std::uint8_t> seen;
    port.OnNoteOutEvent = [&](TMidiOutputPort&, TEventData& event) { seen.push_back(event.status); };
    port.Send(0x91, 64, 90);
    port.Silence();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(seen, (std::vector<std::uint8_t> { 0x91, 0x81 }));
}

TEST_F(PortTest, DeactivatingRestoresChangedControllersButNotBankSelect)
{
    TMidiOutputPort port { m_devices };
    port.SetActive(true);
    port.Send(0xB3, 7, 80);
    port.Send(0xB3, 0, 5);
    port.Send(0xB3, 32, 5);
    m_log->messages.clear();
    port.SetActive(false);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t> { 0x006407B3 }));
}

TEST_F(PortTest, UnopenableDeviceRaisesThePortError)
{
    TMidiOutputPort port { m_devices };
    port.SetPortId(99);
    EXPECT_THROW(port.SetActive(true), EMidiOutputPort);
    EXPECT_FALSE(port.Active());
}

// Two ports on one device, sending from two threads: the device and its controller memory are
// shared, so this checks under ThreadSanitizer that they are guarded.
TEST_F(PortTest, PortsSharingADeviceSendFromTwoThreads)
{
    TMidiOutputPort first { m_devices };
    TMidiOutputPort second { m_devices };
    first.SetActive(true);
    second.SetActive(true);
    std::atomic<bool> go { false };
    auto play = [&go](TMidiOutputPort& port) {
        while (!go)
            std::this_thread::yield();
        for (int n = 0; n < 2000; ++n) {
            port.Send(0x90, 60, 100, n);
            port.Send(0xB0, 7, static_cast<std::uint8_t>(n % 128), n);
            port.Send(0x80, 60, 0, n);
        }
    };
    std::thread one([&] { play(first); });
    std::thread other([&] { play(second); });
    go = true;
    one.join();
    other.join();
    EXPECT_EQ(messages().size(), 2u * 3 * 2000);
    EXPECT_EQ(m_log->opened, 1);
}

// A score of one quarter note at tempo 100, played by a player stepped by hand.
class PlayerTest : public PortTest {
protected:
    void SetUp() override
    {
        auto& track = m_document.AddTrack();
        track.Channel = 0;
        track.PlayNow = 1;
        Bytes payload(271, 0);
        payload[6] = 4;
        payload[7] = 50;
        test::TrackBuilder { track }.start(1920).add(EventKind::TempoMark, payload);
        m_document.Tempo = 100;
        m_document.TempoUnit = 4;
        m_port.SetActive(true);
        m_player.MidiOutputPort = &m_port;
        m_player.noteData = &m_document;
        m_player.OnStop = [this](TNotePlayer&) { ++m_stops; };
    }

    TNoteData m_document;
    TMidiOutputPort m_port { m_devices };
    std::int64_t m_now { 1000 };
    TNotePlayer m_player { TimerMode::Manual, [this] { return m_now; } };
    int m_stops { 0 };
};

TEST_F(PlayerTest, PositionFollowsTheClockAndReanchorsAtTempoChanges)
{
    // A second tempo mark far behind the first keeps the list from running out, so that the
    // player still plays at every row.
    TNoteEvent later = *m_document.Track(0)->Event(0);
    later.EventId = 2;
    later.StartTime = 1'000'000;
    m_document.Track(0)->InsertEvent(1, later);
    m_player.SetPlay(true);
    struct Step {
        std::int64_t advance;
        std::int32_t position;
        std::int32_t tempo;
    };
    // 600 ms per quarter up to the tempo mark at 1920, 1200 ms from there on.
    for (auto const& step : { Step { 300, 480, 100 }, Step { 900, 1920, 50 }, Step { 600, 2400, 50 } }) {
        m_now += step.advance;
        m_player.TimerStep();
        ASSERT_TRUE(m_player.Play()) << step.position;
        EXPECT_EQ(m_player.playPos(), step.position);
        EXPECT_EQ(m_player.Tempo(), step.tempo) << step.position;
    }
    EXPECT_EQ(m_stops, 0);
}

TEST_F(PlayerTest, SettingTheTempoWhilePlayingContinuesFromThePositionReached)
{
    m_player.SetPlay(true);
    m_now += 300;
    m_player.TimerStep();
    m_player.SetTempo(50);
    m_now += 600;
    m_player.TimerStep();
    EXPECT_EQ(m_player.playPos(), 480 + 480);
}

// Steps come late and unevenly; every message still leaves with the time its tick was due, and a
// tempo change holds from its own tick, not from the step that reached it.
TEST_F(PlayerTest, MessagesCarryTheTimeTheyWereDue)
{
    auto& track = *m_document.Track(0);
    auto note = [&](std::int32_t start, std::uint8_t key) {
        // The tempo mark at 1920 stays between the second and the third note.
        test::TrackBuilder { track }
            .id(200 + key)
            .start(start)
            .at(start < 1920 ? track.EventCount() - 1 : track.EventCount())
            .voices(EventKind::Chord, { { .notes = { { .step = key, .key = key, .id = 0 } }, .id = 100 + key } });
    };
    note(0, 40);
    note(960, 41);
    note(1920, 42);
    note(2880, 43);
    m_player.SetPlay(true);
    struct Step {
        std::int64_t now;
        std::int32_t position;
    };
    for (auto const& step : { Step { 1017, 27 }, Step { 1655, 1048 }, Step { 2213, 1930 }, Step { 3411, 2888 } }) {
        m_now = step.now;
        m_player.TimerStep();
        EXPECT_EQ(m_player.playPos(), step.position) << step.now;
    }
    std::vector<std::int64_t> note_on_dues;
    {
        std::lock_guard lock(m_log->mutex);
        for (std::size_t i = 0; i < m_log->messages.size(); ++i) {
            if ((m_log->messages[i] & 0xF0) == 0x90 && (m_log->messages[i] >> 16) != 0)
                note_on_dues.push_back(m_log->dues[i]);
        }
    }
    // 600 ms per quarter from the start at 1000, 1200 ms from the tempo mark at 2200 on.
    EXPECT_EQ(note_on_dues, (std::vector<std::int64_t> { 1000, 1600, 2200, 3400 }));
}

// The reader's speed stretches or shrinks the time between notes; the written tempo stays.
TEST_F(PlayerTest, SpeedScalesTheTimeBetweenNotes)
{
    auto& track = *m_document.Track(0);
    for (auto const& [start, key] : { std::pair { 0, 40 }, std::pair { 960, 41 } }) {
        test::TrackBuilder { track }
            .id(200 + key)
            .start(start)
            .at(track.EventCount() - 1)
            .voices(EventKind::Chord,
                { { .notes
                    = { { .step = static_cast<std::uint8_t>(key), .key = static_cast<std::uint8_t>(key), .id = 0 } },
                    .id = 100 + key } });
    }
    struct Case {
        std::int32_t percent;
        std::int64_t second_due;
    };
    for (auto const& c : { Case { 100, 1600 }, Case { 50, 2200 }, Case { 200, 1300 } }) {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->messages.clear();
            m_log->dues.clear();
        }
        m_now = 1000;
        m_player.SetSpeedPercent(c.percent);
        m_player.SetPlay(true);
        m_now = 3000;
        m_player.TimerStep();
        m_player.SetPlay(false);
        std::vector<std::int64_t> note_on_dues;
        std::lock_guard lock(m_log->mutex);
        for (std::size_t i = 0; i < m_log->messages.size(); ++i) {
            if ((m_log->messages[i] & 0xF0) == 0x90 && (m_log->messages[i] >> 16) != 0)
                note_on_dues.push_back(m_log->dues[i]);
        }
        EXPECT_EQ(note_on_dues, (std::vector<std::int64_t> { 1000, c.second_due })) << c.percent;
    }
}

TEST_F(PlayerTest, ChangingTheSpeedWhilePlayingContinuesFromThePositionReached)
{
    m_player.SetPlay(true);
    m_now += 300;
    m_player.TimerStep();
    m_player.SetSpeedPercent(50);
    EXPECT_EQ(m_player.playPos(), 480);
    m_now += 600;
    m_player.TimerStep();
    EXPECT_EQ(m_player.playPos(), 480 + 480);
    m_player.SetSpeedPercent(1000);
    EXPECT_EQ(m_player.SpeedPercent(), FastestSpeed);
    m_player.SetSpeedPercent(0);
    EXPECT_EQ(m_player.SpeedPercent(), SlowestSpeed);
}

// The passes a walk records: a repeat end that sends the walk back opens no measure, and a loop
// runs from the first pass through its first measure to the end of the next pass through its last.
TEST(PlayMapTest, PassesAndLoops)
{
    TPlayMap map;
    // 1 2 3 |: back to 2 :| 2 4
    for (auto const& [measure, time] :
        { std::pair { 1, 0 }, std::pair { 1, 10 }, std::pair { 2, 100 }, std::pair { 3, 200 }, std::pair { 4, 300 },
            std::pair { 2, 300 }, std::pair { 3, 400 }, std::pair { 4, 500 } })
        map.Enter(measure, time);
    EXPECT_EQ(map.Passes().size(), 6u);
    EXPECT_EQ(map.MeasureAt(-5), 1);
    EXPECT_EQ(map.MeasureAt(299), 3);
    EXPECT_EQ(map.MeasureAt(300), 2);
    EXPECT_EQ(map.FirstStart(2), 100);
    EXPECT_FALSE(map.FirstStart(7).has_value());
    struct Case {
        std::int32_t first;
        std::int32_t last;
        std::optional<std::pair<std::int32_t, std::int32_t>> ticks;
    };
    for (auto const& c : { Case { 2, 3, std::pair { 100, 300 } }, Case { 3, 4, std::pair { 200, 600 } },
             Case { 4, 5, std::nullopt }, Case { 1, 1, std::pair { 0, 100 } } }) {
        auto const loop = map.Loop(c.first, c.last, 600);
        ASSERT_EQ(loop.has_value(), c.ticks.has_value()) << c.first << "-" << c.last;
        if (loop)
            EXPECT_EQ(std::pair(loop->first, loop->end), *c.ticks) << c.first << "-" << c.last;
    }
}

TEST_F(PlayerTest, LongPlayDoesNotOverflowThePosition)
{
    m_document.Track(0)->Event(0)->StartTime = 2'000'000'000;
    m_player.SetPlay(true);
    m_now += 40LL * 60 * 1000;
    m_player.TimerStep();
    EXPECT_EQ(m_player.playPos(), 40 * 60 * 1000 / 600 * 960);
}

TEST_F(PlayerTest, PauseHoldsThePositionAndSendsNothingDue)
{
    m_player.SetPlay(true);
    m_now += 300;
    m_player.TimerStep();
    m_player.SetPaused(true);
    m_now += 5000;
    m_player.TimerStep();
    EXPECT_EQ(m_player.playPos(), 480);
    m_player.SetPaused(false);
    m_now += 300;
    m_player.TimerStep();
    EXPECT_EQ(m_player.playPos(), 960);
    EXPECT_EQ(m_player.PendingCount(), 1);
}

TEST_F(PlayerTest, PlayAndStopWhereTheyChangeNothing)
{
    m_player.SetPlay(false);
    EXPECT_EQ(m_stops, 0);
    m_player.SetPlay(true);
    m_player.SetPlay(true);
    EXPECT_TRUE(m_player.Play());
    m_player.SetPlay(false);
    m_player.SetPlay(false);
    EXPECT_EQ(m_stops, 1);
}

TEST_F(PlayerTest, NoTrackPlayingStopsAtTheFirstStepThroughTheDispatcher)
{
    m_document.Track(0)->PlayEnabled = 0;
    m_document.Track(0)->PlayNow = 0;
    std::vector<std::function<void()>> queued;
    m_player.OwnerDispatcher = [&](std::function<void()> task) { queued.push_back(std::move(task)); };
    m_player.SetPlay(true);
    m_player.TimerStep();
    EXPECT_FALSE(m_player.Play());
    EXPECT_EQ(m_stops, 0);
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_EQ(m_stops, 1);
}

// Start, stop, pause, resume and tempo changes from this thread while the timer thread steps.
// Under ThreadSanitizer (make test-tsan-player) this checks that they never touch the shared
// state unguarded; in every build it checks what a lost or torn update would break: the timer
// thread steps in every round, the position it reports never runs backwards within a round
// (tempo changes continue from the position reached), and a paused player holds its position
// while the timer thread keeps running.
TEST_F(PortTest, ThreadedPlayerSurvivesRacingControls)
{
    TNoteData document;
    auto& track = document.AddTrack();
    track.Channel = 0;
    track.PlayNow = 1;
    test::TrackBuilder { track }.start(1'000'000).add(EventKind::TempoMark, Bytes(271, 0));
    TMidiOutputPort port { m_devices };
    port.SetActive(true);

    std::mutex seen_mutex;
    std::vector<std::int32_t> seen; // the positions reported in the current round
    std::atomic<int> steps { 0 };
    TNotePlayer player;
    player.SetTimerDelay(1);
    player.MidiOutputPort = &port;
    player.noteData = &document;
    player.OnMidiPosMoving = [&](TNotePlayer&, std::int32_t position) {
        std::lock_guard lock(seen_mutex);
        seen.push_back(position);
        ++steps;
    };
    // Waits until the timer thread has stepped after the count given; false after five seconds.
    auto stepped_after = [&steps](int count) {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (steps.load() <= count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return steps.load() > count;
    };
    for (int round = 0; round < 20; ++round) {
        {
            std::lock_guard lock(seen_mutex);
            seen.clear();
        }
        // Each round starts at the score's own tempo. The score opens with a tempo entry, and a
        // tempo entry that a late step reaches re-anchors at its own tick, which may correct the
        // position that step reported downwards; with the tempo the entry sets already in force
        // there is nothing to correct.
        player.SetTempo(100);
        player.SetPlay(true);
        ASSERT_TRUE(stepped_after(steps.load())) << "round " << round << ": the timer thread never stepped";
        player.SetTempo(120 + round);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        player.SetPaused(true);
        std::int32_t const held = player.playPos();
        int const before_pause = steps.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        EXPECT_EQ(player.playPos(), held) << "round " << round << ": the position moved while paused";
        EXPECT_EQ(steps.load(), before_pause) << "round " << round << ": a paused player stepped";
        player.SetPaused(false);
        ASSERT_TRUE(stepped_after(steps.load())) << "round " << round << ": no step after resuming";
        player.SetPlay(false);
        port.Silence();
        EXPECT_FALSE(player.Play());
        std::lock_guard lock(seen_mutex);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "round " << round << ": the position ran backwards";
        EXPECT_GE(seen.back(), held) << "round " << round;
    }
}

// Speed, loop and mute changes from this thread while the timer thread steps through a loop of
// two short measures: under ThreadSanitizer this checks that they are guarded; in every build,
// that the loop goes back (the reported times fall) and that a player stopped in the middle of
// all this stays stopped.
TEST_F(PortTest, ThreadedPlayerTakesSpeedLoopAndMuteChanges)
{
    TNoteData document;
    document.Tempo = 400;
    document.TempoUnit = 4;
    auto& track = document.AddTrack();
    track.Channel = 0;
    track.PlayEnabled = 1;
    test::TrackBuilder builder { track };
    builder.barline().time(1, 8);
    for (int measure = 0; measure < 4; ++measure)
        builder.chord(240, { { .step = 34, .key = 60 } }).chord(240, { { .step = 35, .key = 62 } }).barline();
    AlignKans(document);
    ComputeStartTimes(document);
    track.PlayNow = 1;
    TMidiOutputPort port { m_devices };
    port.SetActive(true);

    std::mutex seen_mutex;
    std::vector<std::int32_t> times;
    TNotePlayer player;
    player.SetTimerDelay(1);
    player.MidiOutputPort = &port;
    player.noteData = &document;
    player.OnPlayPosition = [&](TNotePlayer&, TPlayPosition const& position) {
        std::lock_guard lock(seen_mutex);
        times.push_back(position.time);
    };
    for (int round = 0; round < 10; ++round) {
        player.PlayState().Clear();
        ASSERT_TRUE(player.SetLoop(1, 2));
        player.SetPlay(true);
        ASSERT_FALSE(player.PlayMap().Passes().empty());
        player.SetSpeedPercent(FastestSpeed);
        player.SetMutedTracks({ round % 2 == 0 });
        std::this_thread::sleep_for(std::chrono::milliseconds(round == 0 ? 200 : 3));
        player.SetSpeedPercent(SlowestSpeed + round);
        EXPECT_TRUE(player.SetLoop(2, 3));
        player.ClearLoop();
        player.SetPlay(false);
        port.Silence();
        EXPECT_FALSE(player.Play());
    }
    std::lock_guard lock(seen_mutex);
    EXPECT_FALSE(std::is_sorted(times.begin(), times.end())) << "the loop never went back";
}

} // namespace
} // namespace nv::playback
