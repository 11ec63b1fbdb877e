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

std::int32_t TNotePlayer::SpeedPercent() const
{
    std::lock_guard lock(m_mutex);
    return m_speed_percent;
}

void TNotePlayer::SetSpeedPercent(std::int32_t percent)
{
    std::lock_guard lock(m_mutex);
    percent = std::clamp(percent, SlowestSpeed, FastestSpeed);
    // As with a tempo change: the new speed starts where the music is now.
    if (m_state == PlayerState::Playing) {
        std::int64_t const now = m_clock();
        Reanchor(PositionAt(now), now * MicrosecondsPerMs);
    }
    m_speed_percent = percent;
}

bool TNotePlayer::SetLoop(std::int32_t first, std::int32_t last)
{
    std::lock_guard lock(m_mutex);
    m_loop_measures = std::pair { first, last };
    if (m_state == PlayerState::Stopped)
        return true;
    ResolveLoop();
    return m_loop.has_value();
}

void TNotePlayer::ClearLoop()
{
    std::lock_guard lock(m_mutex);
    m_loop_measures.reset();
    m_loop.reset();
}

std::optional<std::pair<std::int32_t, std::int32_t>> TNotePlayer::LoopMeasures() const
{
    std::lock_guard lock(m_mutex);
    return m_loop_measures;
}

void TNotePlayer::SetMutedTracks(std::vector<bool> muted)
{
    std::lock_guard lock(m_mutex);
    m_muted = std::move(muted);
}

bool TNotePlayer::Muted(std::int32_t track) const
{
    return track >= 0 && static_cast<std::size_t>(track) < m_muted.size() && m_muted[static_cast<std::size_t>(track)];
}

// The loop's ticks from its measures, and the tempo in force where it begins, which a tempo
// change inside the loop would otherwise carry back there.
void TNotePlayer::ResolveLoop()
{
    m_loop.reset();
    if (!m_loop_measures)
        return;
    auto const& entries = m_list.entries();
    std::int32_t const end = entries.empty() ? 0 : entries.back().time;
    m_loop = m_play_map.Loop(m_loop_measures->first, m_loop_measures->second, end);
    if (!m_loop) {
        m_loop_measures.reset();
        return;
    }
    m_loop_ms_per_quarter = DefaultMsPerQuarter;
    for (auto const& e : entries) {
        if (e.time >= m_loop->first)
            break;
        if (e.kind == MidiEntryKind::Tempo && TempoOfText(e.text) > 0)
            m_loop_ms_per_quarter = MsPerQuarter(TempoOfText(e.text));
    }
}

// Starting within the score: what comes before the start tick sets the tempo, the instruments
// and the controllers, and no note of it sounds.
void TNotePlayer::SkipTo(std::int32_t tick)
{
    auto const& entries = m_list.entries();
    std::int64_t const now = m_clock();
    while (m_next < entries.size() && entries[m_next].time < tick) {
        auto const& e = entries[m_next];
        if (e.kind == MidiEntryKind::Tempo && TempoOfText(e.text) > 0)
            m_ms_per_quarter = MsPerQuarter(TempoOfText(e.text));
        else if (e.kind == MidiEntryKind::Channel && MidiOutputPort)
            MidiOutputPort->Send(e.status, e.b2, e.b3, now);
        ++m_next;
    }
}

// The music has reached the loop's end: what is due before it is sent, with the note-offs at the
// end itself, every note still sounding is switched off, and the clock goes on from the loop's
// start at the very time the end was due.
void TNotePlayer::WrapLoops(std::int64_t now)
{
    while (m_loop && m_position >= m_loop->end) {
        TickRange const loop = *m_loop;
        Dispatch(now, loop.end);
        auto const& entries = m_list.entries();
        for (std::size_t i = m_next; i < entries.size() && entries[i].time == loop.end; ++i) {
            auto const& e = entries[i];
            bool const note_off = (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.b3 == 0);
            if (e.kind == MidiEntryKind::Note && note_off && MidiOutputPort)
                MidiOutputPort->Send(e.status, PlayedKey(e.b2), e.b3, DueTime(e.time));
        }
        if (MidiOutputPort)
            MidiOutputPort->Silence();
        std::int64_t const end_us = DueMicroseconds(loop.end);
        m_ms_per_quarter = m_loop_ms_per_quarter;
        Reanchor(loop.first, end_us);
        auto const start = std::lower_bound(entries.begin(), entries.end(), loop.first,
            [](TMidiEventRecord const& e, std::int32_t tick) { return e.time < tick; });
        m_next = static_cast<std::size_t>(start - entries.begin());
        m_reported_kan = -1;
        m_reported_time = -1;
        m_position = PositionAt(now);
    }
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
    TPlayMap map;
    TMidiEventList list = BuildPerformance(*noteData, m_play_state, &map);
    {
        std::lock_guard lock(m_mutex);
        m_list = std::move(list);
        m_play_map = std::move(map);
        m_next = 0;
        m_reported_kan = -1;
        m_reported_time = -1;
        std::int32_t start = 0;
        if (StartMeasure > 1)
            start = m_play_map.FirstStart(StartMeasure).value_or(0);
        SkipTo(start);
        m_position = start;
        Reanchor(start, m_clock() * MicrosecondsPerMs);
        ResolveLoop();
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

std::int32_t TNotePlayer::EffectiveMsPerQuarter() const
{
    return m_ms_per_quarter > 0 ? m_ms_per_quarter : DefaultMsPerQuarter;
}

// The reader's speed scales the time that passes, not the ticks: at 50 % a microsecond of the
// clock is half a microsecond of the written music. At 100 % both scalings are exact.
std::int32_t TNotePlayer::PositionAt(std::int64_t now) const
{
    // 64 bits: 32 would overflow after about 37 minutes since the last anchor.
    std::int64_t const written_us = FloorDiv((now * MicrosecondsPerMs - m_anchor_us) * m_speed_percent, WrittenSpeed);
    std::int64_t const position = MicrosecondsToTicks(written_us, EffectiveMsPerQuarter(), ppqn);
    return static_cast<std::int32_t>(position + m_anchor_position);
}

std::int64_t TNotePlayer::DueMicroseconds(std::int32_t time) const
{
    std::int64_t const ticks = static_cast<std::int64_t>(time) - m_anchor_position;
    std::int64_t const written_us = TicksToMicroseconds(ticks, EffectiveMsPerQuarter(), ppqn);
    return m_anchor_us + FloorDiv(written_us * WrittenSpeed, m_speed_percent);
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
        WrapLoops(now);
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
void TNotePlayer::Dispatch(std::int64_t now, std::optional<std::int32_t> limit)
{
    std::int32_t position = m_position;
    if (OnMidiPosMoving && !limit)
        OnMidiPosMoving(*this, position);
    auto const& entries = m_list.entries();
    while (m_next < entries.size() && entries[m_next].time <= position && (!limit || entries[m_next].time < *limit)) {
        auto const& e = entries[m_next];
        if ((e.status & 0xF0) == 0x90) {
            m_play_kan = e.kan;
            m_play_midi_pos = e.time;
            bool const moved = e.kan != m_reported_kan || e.time != m_reported_time;
            if (e.b3 != 0 && e.report == Report::Listener && moved && OnPlayPosition) {
                m_reported_kan = e.kan;
                m_reported_time = e.time;
                OnPlayPosition(*this, TPlayPosition { e.track, e.index, e.kan, e.time, DueTime(e.time) });
            }
        }
        bool const silenced = (e.status & 0xF0) == 0x90 && e.b3 != 0 && Muted(e.track);
        switch (e.kind) {
        case MidiEntryKind::Note:
            if (silenced)
                break;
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
