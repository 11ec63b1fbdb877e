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

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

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

class TNotePlayer {
public:
    using TNotifyEvent = std::function<void(TNotePlayer& sender)>;
    using TOnMidiPosMoving = std::function<void(TNotePlayer& sender, std::int32_t midipos)>;
    using TOnEventOut
        = std::function<void(TNotePlayer& sender, std::int32_t playpos, std::int32_t midipos, std::int32_t tracknum,
            std::int32_t trackidx, std::int32_t kannum, std::uint8_t status, std::uint8_t b2, std::uint8_t b3)>;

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
    void Dispatch(std::int64_t now);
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

    std::mutex m_timer_mutex;
    std::condition_variable m_timer_wake;
    bool m_timer_quit { false };
    std::uint64_t m_timer_generation { 0 };
    std::atomic<bool> m_destroying { false };
    std::thread m_timer;
};

} // namespace nv::playback
