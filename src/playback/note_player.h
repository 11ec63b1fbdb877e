#pragma once

// The player: on start it builds the whole performance of the score (performance.h), then a
// timer thread of its own advances a tick position from the clock and the tempo, and sends
// every entry whose time has come to the output port, together with the time the entry was due,
// so that a device with a clock of its own can place it exactly. It reports its position and the
// notes it sends through its events.
//
// Threads. Start, stop, pause and the setters run on the owner's thread; the timer step runs on
// the player's timer thread. The event list, the position and the state are guarded by one lock,
// so a stop and a timer step never work on the list at the same time. OnMidiPosMoving and
// OnEventOut are raised on the timer thread while that lock is held: their handlers must not call
// back into the player. OnStop after the last entry is handed to the owner's Dispatcher, so that
// the owner handles it on its own thread.

#include "document/note_data.h"
#include "playback/midi_event_list.h"
#include "playback/midi_output_port.h"
#include "playback/play_lists.h"
#include "playback/play_map.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace nv::playback {

enum class PlayerState : std::uint8_t {
    Stopped = 0,
    Paused = 2,
    Playing = 3,
};

enum class TimerMode : std::uint8_t {
    // A timer thread calls TimerStep every TimerDelay milliseconds.
    Thread,
    // Nobody calls TimerStep but the owner: for tests that step the clock by hand.
    Manual,
};

// Milliseconds on a monotonic clock.
using MillisecondClock = std::function<std::int64_t()>;
std::int64_t SteadyMilliseconds();

// Runs a task on the owner's thread. Without one, tasks run where they are raised.
using Dispatcher = std::function<void(std::function<void()>)>;

// The speed the reader chose, in percent of the written tempo, and its bounds.
inline constexpr std::int32_t WrittenSpeed = 100;
inline constexpr std::int32_t SlowestSpeed = 50;
inline constexpr std::int32_t FastestSpeed = 200;

// Where the music is: the note-on that moved the played kan, with the time it was due on the
// player's clock (milliseconds), so that a listener can tell how far behind the sound it is.
struct TPlayPosition {
    std::int32_t track { -1 };
    std::int32_t index { -1 };
    std::int32_t kan { -1 };
    std::int32_t time { 0 };
    std::int64_t dueMs { 0 };
};

class TNotePlayer {
public:
    using TNotifyEvent = std::function<void(TNotePlayer& sender)>;
    using TOnMidiPosMoving = std::function<void(TNotePlayer& sender, std::int32_t midipos)>;
    using TOnEventOut
        = std::function<void(TNotePlayer& sender, std::int32_t playpos, std::int32_t midipos, std::int32_t tracknum,
            std::int32_t trackidx, std::int32_t kannum, std::uint8_t status, std::uint8_t b2, std::uint8_t b3)>;
    using TOnPlayPosition = std::function<void(TNotePlayer& sender, TPlayPosition const& position)>;

    explicit TNotePlayer(TimerMode mode = TimerMode::Thread, MillisecondClock clock = SteadyMilliseconds);
    ~TNotePlayer();
    TNotePlayer(TNotePlayer const&) = delete;
    TNotePlayer& operator=(TNotePlayer const&) = delete;

    bool Play() const { return state() == PlayerState::Playing; }
    // True starts (when stopped; the build's ENotePlayer reaches the caller) or resumes (when
    // paused); false stops.
    void SetPlay(bool play);
    bool Paused() const { return state() == PlayerState::Paused; }
    void SetPaused(bool paused);

    std::int32_t TimerPeriod() const { return m_timer_period; }
    void SetTimerPeriod(std::int32_t period);
    std::int32_t TimerDelay() const { return m_timer_delay; }
    void SetTimerDelay(std::int32_t delay) { m_timer_delay = delay; }

    TNotifyEvent OnStop;
    TNotifyEvent OnPlay;
    TNotifyEvent OnPause;
    TOnMidiPosMoving OnMidiPosMoving;
    TOnEventOut OnEventOut;
    // Raised on the timer thread, like OnEventOut, when a note-on moves the played kan (a new kan,
    // or the same kan on another pass). Muted tracks move it too: the music goes on there.
    TOnPlayPosition OnPlayPosition;
    Dispatcher OwnerDispatcher;

    TMidiOutputPort* MidiOutputPort { nullptr };
    TNoteData* noteData { nullptr };

    std::int32_t Tempo() const;
    void SetTempo(std::int32_t tempo);
    std::int32_t ppqn { Ppqn };
    std::int32_t playPos() const;
    void SetPlayPos(std::int32_t position);
    std::int32_t playKan() const { return m_play_kan.load(); }
    std::int32_t PlayMidiPos() const { return m_play_midi_pos.load(); }
    std::int32_t RoopNum { 1 };
    std::int32_t CURRENT_JUL { 0 };

    // The jump states, repeat lists and tie list of the play-order walk.
    TPlayState& PlayState() { return m_play_state; }

    // The measures of the performance in play order, made by the last start. Owner's thread only.
    TPlayMap const& PlayMap() const { return m_play_map; }

    // The next start begins at the first pass through this measure (tempo, instruments and
    // controllers of the music before it in force, its notes not played); 0 or 1 begins at the
    // start. A measure the performance never reaches begins at the start too.
    std::int32_t StartMeasure { 0 };

    // The speed in percent of the written tempo, 50 to 200 (other values are brought inside).
    // While playing, the new speed holds from the position reached, without a jump.
    std::int32_t SpeedPercent() const;
    void SetSpeedPercent(std::int32_t percent);

    // Measures first to last, in play order, played again and again until the player is stopped:
    // when the music reaches the end of the first pass through last after the first pass through
    // first, it goes back there. Takes effect at once while playing, and at every start. False
    // (and no loop) when the performance never plays last after first.
    bool SetLoop(std::int32_t first, std::int32_t last);
    void ClearLoop();
    // The loop's measures, when one is set.
    std::optional<std::pair<std::int32_t, std::int32_t>> LoopMeasures() const;

    // Tracks whose notes are not sent (their note-offs still are, so nothing hangs), indexed by
    // track; missing entries sound. Changes take effect at the next note.
    void SetMutedTracks(std::vector<bool> muted);

    // One step of the clock: the position from the clock and the tempo, then every due entry.
    void TimerStep();
    // Entries not yet sent.
    std::int32_t PendingCount() const;

private:
    PlayerState state() const { return m_state.load(); }
    void Start();
    void Stop();
    void Pause();
    void Resume();
    std::int32_t PositionAt(std::int64_t now) const;
    std::int64_t DueMicroseconds(std::int32_t time) const;
    std::int64_t DueTime(std::int32_t time) const;
    void Reanchor(std::int32_t position, std::int64_t anchor_us);
    void Dispatch(std::int64_t now, std::optional<std::int32_t> limit = std::nullopt);
    std::int32_t EffectiveMsPerQuarter() const;
    void SkipTo(std::int32_t tick);
    void ResolveLoop();
    void WrapLoops(std::int64_t now);
    bool Muted(std::int32_t track) const;
    void StartTimer();
    void StopTimer();
    void Raise(TNotifyEvent const& event);

    TimerMode m_mode;
    MillisecondClock m_clock;
    std::int32_t m_timer_period { 1 };
    std::atomic<std::int32_t> m_timer_delay { 20 };

    mutable std::mutex m_mutex;
    std::atomic<PlayerState> m_state { PlayerState::Stopped };
    std::int32_t m_ms_per_quarter { 600 };
    std::int32_t m_position { 0 };
    std::int32_t m_anchor_position { 0 };
    // In microseconds of the player's clock: a tempo change anchors at the exact time of its tick,
    // which is rarely a whole millisecond, and rounding there would let later notes drift.
    std::int64_t m_anchor_us { 0 };
    TMidiEventList m_list;
    std::size_t m_next { 0 };
    std::atomic<std::int32_t> m_play_kan { 0 };
    std::atomic<std::int32_t> m_play_midi_pos { 0 };
    TPlayState m_play_state;
    TPlayMap m_play_map;
    std::int32_t m_speed_percent { WrittenSpeed };
    std::optional<std::pair<std::int32_t, std::int32_t>> m_loop_measures;
    std::optional<TickRange> m_loop;
    // The tempo (milliseconds per quarter) in force where the loop begins.
    std::int32_t m_loop_ms_per_quarter { 0 };
    std::vector<bool> m_muted;
    std::int32_t m_reported_kan { -1 };
    std::int32_t m_reported_time { -1 };

    std::mutex m_timer_mutex;
    std::condition_variable m_timer_wake;
    bool m_timer_quit { false };
    std::uint64_t m_timer_generation { 0 };
    std::atomic<bool> m_destroying { false };
    std::thread m_timer;
};

} // namespace nv::playback
