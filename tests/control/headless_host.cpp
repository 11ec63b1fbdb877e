#include "headless_host.h"

#include "document/errors.h"
#include "platform/interfaces/http_client.h"
#include "platform/interfaces/text_codec.h"

#include <algorithm>

namespace nv::control::testing {

void HeadlessHost::Fetch(std::string const& address, std::int32_t, std::function<void(FetchResult)> done)
{
    fetched.push_back(address);
    FetchResult result;
    try {
        result.body = platform::HttpGet(address);
    } catch (EHttpError const& error) {
        result.error = error.what();
    }
    // The end of a transfer reaches the control on its own thread, later.
    Post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

void HeadlessHost::ShowMessage(std::string const& text, std::function<void()> closed)
{
    messages.push_back(text);
    if (closeMessagesAtOnce)
        Post(std::move(closed));
    else
        m_openMessages.push_back(std::move(closed));
}

void HeadlessHost::CloseMessage()
{
    if (m_openMessages.empty())
        return;
    auto closed = std::move(m_openMessages.front());
    m_openMessages.pop_front();
    closed();
    Pump();
}

void HeadlessHost::StartTimer(std::int32_t ms, std::function<void()> task)
{
    m_timers.push_back({ m_now + ms, std::move(task) });
}

void HeadlessHost::Post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(task));
}

void HeadlessHost::Pump()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty())
                return;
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
        auto next = std::min_element(
            m_timers.begin(), m_timers.end(), [](Timer const& a, Timer const& b) { return a.due < b.due; });
        if (next == m_timers.end() || next->due > end)
            break;
        m_now = next->due;
        auto task = std::move(next->task);
        m_timers.erase(next);
        task();
        Pump();
    }
    m_now = end;
    Pump();
}

bool HeadlessHost::ChooseFont(TFontDesc& font)
{
    if (!fontAnswer)
        return false;
    font = *fontAnswer;
    return true;
}

bool HeadlessHost::IsFontInstalled(std::string const& face)
{
    return face == "ZuderurUzidA" && musicFontInstalled;
}

bool HeadlessHost::AddFontFile(std::string const& path)
{
    fontFilesAdded.push_back(path);
    return false;
}

std::string HeadlessHost::StoredText(std::string const& utf8)
{
    auto stored = platform::Utf8ToCp949(utf8);
    return stored ? *stored : utf8;
}

bool HeadlessHost::PaintIfPending(TNV_ActiveFormX& control)
{
    if (!paintPending)
        return false;
    paintPending = false;
    lastPaint = std::make_unique<platform::RecordingCanvas>();
    control.PaintBox_PrintPaperPaint(*lastPaint);
    return true;
}

} // namespace nv::control::testing
