#include "playback/note_player.h"

#include "playback/performance.h"
#include "playback/performance_clock.h"

#include <algorithm>
#include <chrono>

namespace nv::playback {

namespace {

constexpr std::int32_t MinimumTimerPeriod = 1;
constexpr std::int64_t MicrosecondsPerMs = 1000;

} // namespace

std::int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TNotePlayer::TNotePlayer(TimerMode mode, MillisecondClock clock)
    : m_mode(mode)
    , m_clock(std::move(clock))
{
}

TNotePlayer::~TNotePlayer()
{
    // Destroying stops without raising events: the owner is going away. The handlers are left as
    // they are, since the timer thread may be reading them until it has ended.
    m_destroying = true;
    StopTimer();
    Stop();
}

void TNotePlayer::SetPlay(bool play)
{
    PlayerState const now = state();
    if (play && now == PlayerState::Stopped)
        Start();
    else if (play && now == PlayerState::Paused)
        Resume();
    else if (!play && now != PlayerState::Stopped)
        Stop();
}

void TNotePlayer::SetPaused(bool paused)
{
    PlayerState const now = state();
    if (paused && now == PlayerState::Playing)
        Pause();
    else if (!paused && now == PlayerState::Paused)
        Resume();
}

void TNotePlayer::SetTimerPeriod(std::int32_t period)
{
    if (period != m_timer_period)
        m_timer_period = std::max(period, MinimumTimerPeriod);
}

std::int32_t TNotePlayer::Tempo() const
{
    std::lock_guard lock(m_mutex);
    return MsPerMinute / (m_ms_per_quarter > 0 ? m_ms_per_quarter : DefaultMsPerQuarter);
}

void TNotePlayer::SetTempo(std::int32_t tempo)
{
    if (tempo <= 0)
        return;
    std::lock_guard lock(m_mutex);
    // While playing, the new tempo starts where the music is now. Keeping the old anchor would
    // measure the time already played in the new tempo and make the position jump.
    if (m_state == PlayerState::Playing) {
        std::int64_t const now = m_clock();
        Reanchor(PositionAt(now), now * MicrosecondsPerMs);
    }
    m_ms_per_quarter = MsPerQuarter(tempo);
}

std::int32_t TNotePlayer::playPos() const
{
    std::lock_guard lock(m_mutex);
    return m_position;
}

void TNotePlayer::SetPlayPos(std::int32_t position)
{
    std::lock_guard lock(m_mutex);
    m_position = position;
}

std::int32_t TNotePlayer::PendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_list.Count() - static_cast<std::int32_t>(m_next);
}

void TNotePlayer::Raise(TNotifyEvent const& event)
{
    if (event && !m_destroying)
        event(*this);
}

void TNotePlayer::Start()
{
    if (!noteData)
        return;
    // The timer thread sleeps to absolute deadlines, so the player needs no finer timer
    // resolution than the clock gives and starts the same on every machine.
    TMidiEventList list = BuildPerformance(*noteData, m_play_state);
    {
        std::lock_guard lock(m_mutex);
        m_list = std::move(list);
        m_next = 0;
        m_position = 0;
        Reanchor(0, m_clock() * MicrosecondsPerMs);
        m_state = PlayerState::Playing;
    }
    StartTimer();
    Raise(OnPlay);
}

void TNotePlayer::Stop()
{
    bool stopped = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != PlayerState::Stopped) {
            m_state = PlayerState::Stopped;
            m_list.Clear();
            m_next = 0;
            stopped = true;
        }
    }
    StopTimer();
    if (stopped)
        Raise(OnStop);
}

void TNotePlayer::Pause()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != PlayerState::Playing)
            return;
        m_state = PlayerState::Paused;
    }
    Raise(OnPause);
}

void TNotePlayer::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != PlayerState::Paused)
            return;
        Reanchor(m_position, m_clock() * MicrosecondsPerMs);
        m_state = PlayerState::Playing;
    }
    Raise(OnPlay);
}

std::int32_t TNotePlayer::PositionAt(std::int64_t now) const
{
    // 64 bits: 32 would overflow after about 37 minutes since the last anchor.
    std::int32_t const ms_per_quarter = m_ms_per_quarter > 0 ? m_ms_per_quarter : DefaultMsPerQuarter;
    std::int64_t const position = MicrosecondsToTicks(now * MicrosecondsPerMs - m_anchor_us, ms_per_quarter, ppqn);
    return static_cast<std::int32_t>(position + m_anchor_position);
}

std::int64_t TNotePlayer::DueMicroseconds(std::int32_t time) const
{
    std::int32_t const ms_per_quarter = m_ms_per_quarter > 0 ? m_ms_per_quarter : DefaultMsPerQuarter;
    std::int64_t const ticks = static_cast<std::int64_t>(time) - m_anchor_position;
    return m_anchor_us + TicksToMicroseconds(ticks, ms_per_quarter, ppqn);
}

std::int64_t TNotePlayer::DueTime(std::int32_t time) const
{
    // To the nearest millisecond: devices schedule in whole milliseconds.
    return FloorDiv(DueMicroseconds(time) + MicrosecondsPerMs / 2, MicrosecondsPerMs);
}

void TNotePlayer::Reanchor(std::int32_t position, std::int64_t anchor_us)
{
    m_anchor_position = position;
    m_anchor_us = anchor_us;
}

void TNotePlayer::TimerStep()
{
    bool finished = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != PlayerState::Playing)
            return;
        std::int64_t const now = m_clock();
        m_position = PositionAt(now);
        Dispatch(now);
        if (m_next >= m_list.entries().size()) {
            m_state = PlayerState::Stopped;
            m_list.Clear();
            m_next = 0;
            finished = true;
        }
    }
    if (!finished)
        return;
    {
        std::lock_guard lock(m_timer_mutex);
        m_timer_quit = true;
    }
    m_timer_wake.notify_all();
    if (OwnerDispatcher && !m_destroying)
        OwnerDispatcher([this] { Raise(OnStop); });
    else
        Raise(OnStop);
}

// Every entry leaves with the time it was due, computed from its tick and the tempo anchors, so
// that a device with a clock of its own can place it exactly although the step that sends it
// comes up to one timer period later.
void TNotePlayer::Dispatch(std::int64_t now)
{
    std::int32_t position = m_position;
    if (OnMidiPosMoving)
        OnMidiPosMoving(*this, position);
    auto const& entries = m_list.entries();
    while (m_next < entries.size() && entries[m_next].time <= position) {
        auto const& e = entries[m_next];
        if ((e.status & 0xF0) == 0x90) {
            m_play_kan = e.kan;
            m_play_midi_pos = e.time;
        }
        switch (e.kind) {
        case MidiEntryKind::Note:
            if (e.report == Report::Listener && OnEventOut)
                OnEventOut(*this, position, e.time, e.track, e.index, e.kan, e.status, e.b2, e.b3);
            if (MidiOutputPort)
                MidiOutputPort->Send(e.status, PlayedKey(e.b2), e.b3, DueTime(e.time));
            break;
        case MidiEntryKind::Tempo: {
            // The new tempo holds from the entry's own tick and time, not from this step's: the
            // step comes up to a timer period late, and anchoring there would shift every later
            // note by that lateness scaled by the tempo change, adding up over the piece.
            Reanchor(e.time, DueMicroseconds(e.time));
            std::int32_t const tempo = TempoOfText(e.text);
            if (tempo > 0)
                m_ms_per_quarter = MsPerQuarter(tempo);
            position = std::max(e.time, PositionAt(now));
            m_position = position;
            break;
        }
        case MidiEntryKind::Channel:
            if (MidiOutputPort)
                MidiOutputPort->Send(e.status, e.b2, e.b3, DueTime(e.time));
            if (OnEventOut)
                OnEventOut(*this, position, e.time, e.track, e.index, e.kan, e.status, e.b2, e.b3);
            break;
        }
        ++m_next;
    }
}

void TNotePlayer::StartTimer()
{
    if (m_mode != TimerMode::Thread)
        return;
    StopTimer();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_timer_mutex);
        m_timer_quit = false;
        generation = ++m_timer_generation;
    }
    m_timer = std::thread([this, generation] {
        // A thread that was let go (see StopTimer) must not carry on beside its successor, so
        // each thread also ends when a newer one has been started.
        auto const ended = [this, generation] { return m_timer_quit || m_timer_generation != generation; };
        std::int64_t next = SteadyMilliseconds();
        std::unique_lock lock(m_timer_mutex);
        while (!ended()) {
            next += std::max(m_timer_delay.load(), 1);
            auto const deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(next));
            if (m_timer_wake.wait_until(lock, deadline, ended))
                break;
            lock.unlock();
            TimerStep();
            lock.lock();
        }
    });
}

void TNotePlayer::StopTimer()
{
    {
        std::lock_guard lock(m_timer_mutex);
        m_timer_quit = true;
    }
    m_timer_wake.notify_all();
    if (!m_timer.joinable())
        return;
    // The timer thread itself may stop the player (from an event handler); it cannot wait for
    // its own end, so it is let go and ends by itself at its next look at the quit flag.
    if (m_timer.get_id() == std::this_thread::get_id())
        m_timer.detach();
    else
        m_timer.join();
}

} // namespace nv::playback
