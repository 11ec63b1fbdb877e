/*
 * Runs the viewer without a window, with an event loop that a caller drives through RunUntil.
 * Worker threads and the viewer hand tasks over through a posted queue and a timer list, both
 * guarded by one mutex, and the loop runs them one at a time on its caller's thread. Fetches run
 * on their own threads and post their results back, so completion callbacks run in that loop.
 * Painting is separate: an invalidation sets a flag, and PaintIfPending draws the page when it is
 * next called.
 */
#include "hosts/native/native_control_host.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nv::native {

bool SpawnDetached(std::vector<std::string> const& argv)
{
    if (argv.empty())
        return false;
    // The pointers borrow the strings of argv, which outlive the call, and the list must end with
    // a null pointer. posix_spawnp looks the program up in PATH.
    std::vector<char*> args;
    for (auto const& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    // xdg-open hands the address to the browser and ends; its exit is collected on a thread of
    // its own so that no child is left a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True means that the program was started; its exit status is not reported.
    return true;
}

std::string InstalledMusicFontFile()
{
    namespace fs = std::filesystem;
    fs::path data;
    // A relative XDG_DATA_HOME is ignored, as nvsetup ignores it when it installs the font.
    if (char const* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        data = xdg;
    else if (char const* home = std::getenv("HOME"); home && *home)
        data = fs::path(home) / ".local" / "share";
    fs::path const user = data / "Velmorasoft" / "FONT" / "ZUDERURUZIDA.TTF";
    std::error_code error;
    // Without the empty test, a missing HOME would leave a relative path that is looked up in the
    // working directory. The error_code form keeps a failed lookup from throwing, so it counts as
    // not found.
    if (!data.empty() && fs::exists(user, error))
        return user.string();
    return "/usr/local/share/Velmorasoft/FONT/ZUDERURUZIDA.TTF";
}

NativeControlHost::NativeControlHost(platform::NativePlatform& platform)
    : m_platform(platform)
{
    messageSink = [](std::string const& text) {
        std::string shown = text;
        std::replace(shown.begin(), shown.end(), '\r', '\n');
        std::cerr << shown << "\n";
    };
}

NativeControlHost::~NativeControlHost()
{
    // The workers use this object's platform and queue, so they must end before the members go. A
    // fetch still running delays destruction, and the result it posts is not run.
    for (auto& worker : m_workers)
        worker.join();
}

void NativeControlHost::Fetch(
    std::string const& address, std::int32_t connect_timeout_ms, std::function<void(control::FetchResult)> done)
{
    (void)connect_timeout_ms; // HttpGetToStream waits the viewer's 5000 ms
    m_workers.emplace_back([this, address, done = std::move(done)]() mutable {
        control::FetchResult result;
        result.error = control::HttpGetToStream(m_platform.Http(), address, result.body);
        Post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

void NativeControlHost::ShowMessage(std::string const& text, std::function<void()> closed)
{
    if (messageSink)
        messageSink(text);
    // The callback is queued instead of called, so it runs after the caller has returned to the
    // loop.
    Post(std::move(closed));
}

void NativeControlHost::OpenBrowserWindow(std::string const& address)
{
    if (!launcher || !launcher({ "xdg-open", address }))
        ShowMessage("xdg-open: cannot open " + address, [] {});
}

Canvas& NativeControlHost::PaintBoxOverlay()
{
    // Before the first paint, a canvas of 1 by 1 stands in. PaintIfPending replaces the canvas, so
    // a reference returned here must not be kept across a paint.
    if (!m_page)
        m_page = std::make_unique<platform::RasterCanvas>(m_platform.Canvases(), 1, 1);
    return *m_page;
}

void NativeControlHost::StartTimer(std::int32_t ms, std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    m_timers.push_back({ std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), std::move(task) });
    // Wakes a waiting loop so that it works out its deadline again, as the new timer may be due
    // first.
    m_wake.notify_all();
}

void NativeControlHost::Post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(task));
    m_wake.notify_all();
}

void NativeControlHost::ChooseFont(TFontDesc const&, std::function<void(std::optional<TFontDesc>)> chosen)
{
    // No window, no dialog: the reader cannot choose, which is a cancel.
    Post([chosen = std::move(chosen)] { chosen(std::nullopt); });
}

print::TPtxPrinter* NativeControlHost::Printer()
{
    if (!m_printer) {
        // The printer is built on the print system, which is therefore created first and, being
        // declared first, destroyed last.
        m_print_system = std::make_unique<platform::CupsPrintSystem>(m_platform.Canvases());
        m_printer = std::make_unique<print::TPtxPrinter>(*m_print_system);
    }
    return m_printer.get();
}

bool NativeControlHost::RunUntil(std::function<bool()> const& done, std::chrono::milliseconds limit)
{
    auto const end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            auto const now = std::chrono::steady_clock::now();
            if (now >= end)
                return done();
            // Posted tasks go before timers: a due timer waits until the queue is empty. Timers
            // due at the same instant run in the order they were started.
            if (!m_posted.empty()) {
                task = std::move(m_posted.front());
                m_posted.pop_front();
            } else {
                auto next = std::min_element(
                    m_timers.begin(), m_timers.end(), [](Timer const& a, Timer const& b) { return a.due < b.due; });
                if (next != m_timers.end() && next->due <= now) {
                    task = std::move(next->task);
                    m_timers.erase(next);
                } else {
                    // With 1000 ms left and a timer due in 300 ms, the wait ends after 300 ms. Any
                    // wake-up, even a spurious one, just starts the loop over.
                    auto const wake = next != m_timers.end() ? std::min(next->due, end) : end;
                    m_wake.wait_until(lock, wake);
                    continue;
                }
            }
        }
        // Runs after the lock is released, because a task may call Post or StartTimer, which take
        // the same mutex. The time limit is checked between tasks and does not interrupt one.
        task();
    }
    return true;
}

bool NativeControlHost::PaintIfPending(control::TNV_ActiveFormX& control)
{
    if (!m_paint_pending)
        return false;
    // Cleared before painting, so an invalidation made during the paint stays pending for the next
    // call.
    m_paint_pending = false;
    auto const& box = control.Form()["PaintBox_PrintPaper"];
    m_page = std::make_unique<platform::RasterCanvas>(
        m_platform.Canvases(), std::max(1, box.width), std::max(1, box.height));
    control.PaintBox_PrintPaperPaint(*m_page);
    return true;
}

} // namespace nv::native
