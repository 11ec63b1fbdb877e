#pragma once

// The viewer's host on a Linux machine without a window of its own: fetches through
// libcurl on a worker thread, browser windows through xdg-open, the music font through fontconfig,
// MIDI through FluidSynth and ALSA, and the page painted on a raster canvas. Its event loop runs
// the viewer's timers and what other threads hand to it; message boxes go to a sink (standard
// error by default) and close at once.

#include "control/control_host.h"
#include "control/nv_active_form.h"
#include "platform/native/canvas_cairo.h"
#include "platform/native/native_platform.h"
#include "platform/native/printers_cups.h"
#include "print/ptx_printers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nv::native {

// Starts a program with its arguments as they are, never through a shell; false when it could
// not be started.
bool SpawnDetached(std::vector<std::string> const& argv);

// Where the installation puts the music font: the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share) when it holds the file there, otherwise /usr/local/share.
std::string InstalledMusicFontFile();

class NativeControlHost final : public control::ControlHost {
public:
    explicit NativeControlHost(platform::NativePlatform& platform);
    ~NativeControlHost() override;

    platform::Platform& Services() override { return m_platform.Services(); }

    void Fetch(std::string const& address, std::int32_t connect_timeout_ms,
        std::function<void(control::FetchResult)> done) override;
    void ShowMessage(std::string const& text, std::function<void()> closed) override;
    void OpenBrowserWindow(std::string const& address) override;
    void FormChanged() override { }
    void InvalidatePaintBox() override { m_paint_pending = true; }
    Canvas& PaintBoxOverlay() override;
    void StartTimer(std::int32_t ms, std::function<void()> task) override;
    void Post(std::function<void()> task) override;
    void ChooseFont(TFontDesc const& font, std::function<void(std::optional<TFontDesc>)> chosen) override;
    std::string MusicFontFile() override { return InstalledMusicFontFile(); }
    // The printers of CUPS. The print dialog itself has no window here and closes as soon as it
    // opens (the host's default); nv print runs the dialog's job without one.
    print::TPtxPrinter* Printer() override;

    // Where message boxes go; the default writes them to standard error.
    std::function<void(std::string const&)> messageSink;
    // How browser windows are opened; the default runs xdg-open with the address.
    std::function<bool(std::vector<std::string> const&)> launcher { SpawnDetached };

    // Runs the event loop until done answers true or the time is up; answers done().
    bool RunUntil(std::function<bool()> const& done, std::chrono::milliseconds limit);
    // Paints the viewer's page onto a raster canvas of the paint box's size when a paint is
    // pending; the canvas stays for the guides of a drag and for writing the page out.
    bool PaintIfPending(control::TNV_ActiveFormX& control);
    platform::RasterCanvas* Page() { return m_page.get(); }

private:
    platform::NativePlatform& m_platform;
    struct Timer {
        std::chrono::steady_clock::time_point due;
        std::function<void()> task;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
    std::vector<Timer> m_timers;
    std::vector<std::thread> m_workers;
    bool m_paint_pending { false };
    std::unique_ptr<platform::RasterCanvas> m_page;
    std::unique_ptr<platform::CupsPrintSystem> m_print_system;
    std::unique_ptr<print::TPtxPrinter> m_printer;
};

} // namespace nv::native
