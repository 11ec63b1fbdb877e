/*
 * Stands in for the window system around the viewer: posted tasks, timers on a manual clock and
 * the callbacks of open message boxes are kept until the test calls Pump, WaitAndPump, Advance or
 * CloseMessage. Post may be called from another thread, so the task queue has a mutex and a
 * condition variable; the timers and the host's own records have no lock and belong to the test's
 * thread. Fetches and font choices answer through Post, so the viewer gets the result in a later
 * turn and not inside its own call.
 */
#include "headless_host.h"

#include <algorithm>
#include <chrono>

namespace nv::control::testing {

std::vector<std::uint32_t> MidiLog::NoteOns()
{
    std::lock_guard lock(mutex);
    std::vector<std::uint32_t> on;
    for (auto m : messages) {
        // A note-on with velocity zero means note-off in MIDI, so it is left out: 0x403C90 has
        // velocity 0x40 and counts, 0x003C90 does not.
        if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0)
            on.push_back(m);
    }
    return on;
}

namespace {

std::int64_t steady_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class RecordingDevice final : public platform::TMidiDevice {
public:
    explicit RecordingDevice(std::shared_ptr<MidiLog> log)
        : m_log(std::move(log))
    {
    }
    void ShortMessage(std::uint32_t packed, std::int64_t) override
    {
        // One lock covers both appends, so entry i of sentUs is the time of entry i of messages.
        std::lock_guard lock(m_log->mutex);
        m_log->messages.push_back(packed);
        m_log->sentUs.push_back(steady_us());
    }
    void Reset() override { }

private:
    std::shared_ptr<MidiLog> m_log;
};

} // namespace

std::unique_ptr<platform::TMidiDevice> RecordingMidiDevices::Open(std::int32_t)
{
    ++opened;
    return std::make_unique<RecordingDevice>(log);
}

HeadlessHost::HeadlessHost()
    : m_services { images, text, http, fonts, midi }
{
}

void HeadlessHost::Fetch(std::string const& address, std::int32_t, std::function<void(FetchResult)> done)
{
    fetched.push_back(address);
    FetchResult result;
    // The transfer itself blocks here until it ends; only the delivery of its result is deferred.
    result.error = HttpGetToStream(http, address, result.body);
    // The end of a transfer reaches the viewer on its own thread, later.
    Post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

void HeadlessHost::ShowMessage(std::string const& text, std::function<void()> closed)
{
    messages.push_back(text);
    if (closeMessagesAtOnce)
        Post(std::move(closed));
    else
        m_open_messages.push_back(std::move(closed));
}

void HeadlessHost::CloseMessage()
{
    if (m_open_messages.empty())
        return;
    // The callback leaves the queue before it runs, so it may open another message box without
    // disturbing the one being closed.
    auto closed = std::move(m_open_messages.front());
    m_open_messages.pop_front();
    closed();
    Pump();
}

void HeadlessHost::StartTimer(std::int32_t ms, std::function<void()> task)
{
    m_timers.push_back({ m_now + ms, std::move(task) });
}

void HeadlessHost::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(task));
    }
    m_posted_wake.notify_all();
}

void HeadlessHost::WaitAndPump(std::int64_t ms)
{
    {
        std::unique_lock lock(m_mutex);
        m_posted_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_posted.empty(); });
    }
    Pump();
}

void HeadlessHost::PlayPositionChanged(PlayMark const& mark)
{
    marks.push_back(mark);
    markedUs.push_back(steady_us());
}

bool HeadlessHost::ShowPlayMark(std::optional<Rect> const& column)
{
    shownMarks.push_back(column);
    return ownMarkLayer;
}

void HeadlessHost::Pump()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty())
                return;
            // The task is taken out under the lock but run after it is released: a task that calls
            // Post would otherwise lock the same mutex twice.
            task = std::move(m_posted.front());
            m_posted.pop_front();
        }
        task();
    }
}

void HeadlessHost::Advance(std::int64_t ms)
{
    std::int64_t const end = m_now + ms;
    Pump();
    for (;;) {
        // The list is searched afresh on each turn because a task may start timers. With the clock
        // at 0, Advance(100) runs a timer due at 30; if that starts one of 50 ms, it is due at 80
        // and runs in the same call. Of timers due together, the one started first runs first.
        auto next = std::min_element(
            m_timers.begin(), m_timers.end(), [](Timer const& a, Timer const& b) { return a.due < b.due; });
        if (next == m_timers.end() || next->due > end)
            break;
        m_now = next->due;
        auto task = std::move(next->task);
        // Erased before the task runs, since a timer started by the task may reallocate the vector
        // and invalidate the iterator.
        m_timers.erase(next);
        task();
        Pump();
    }
    m_now = end;
    Pump();
}

void HeadlessHost::ChooseFont(TFontDesc const& font, std::function<void(std::optional<TFontDesc>)> chosen)
{
    fontDialogs.push_back(font);
    // The dialog is modal: the reader's answer reaches the control later, from the event loop.
    std::optional<TFontDesc> const answer = fontReader ? fontReader(font) : fontAnswer;
    Post([chosen = std::move(chosen), answer] { chosen(answer); });
}

void HeadlessHost::ShowPrintDialog(print::TFmNotePrint& dialog, std::function<void()> closed)
{
    printDialog = &dialog;
    dialog.on_close = [this, closed = std::move(closed)] {
        printDialog = nullptr;
        Post(closed);
    };
}

bool HeadlessHost::PaintIfPending(TNV_ActiveFormX& control)
{
    if (!paintPending)
        return false;
    // Cleared before painting, so that a repaint requested during the paint stays pending.
    paintPending = false;
    lastPaint = std::make_unique<platform::RecordingCanvas>(nv::test::Canvases());
    control.PaintBox_PrintPaperPaint(*lastPaint);
    return true;
}

} // namespace nv::control::testing
