#pragma once

// A host for the viewer that shows nothing and records what a reader would see: the
// message boxes, the browser windows opened, the page painted, the guides of a drag. Time stands
// still until the test moves it, and what the viewer hands to its thread runs when the test
// pumps, so every step of a start-up can be looked at.

#include "control/control_host.h"
#include "control/note_print_form.h"
#include "control/nv_active_form.h"
#include "platform/native/http_curl.h"
#include "platform/native/jpeg_libjpeg.h"
#include "platform/native/recording_canvas.h"
#include "platform/native/text_codec_iconv.h"
#include "support/canvases.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nv::control::testing {

// What the MIDI devices of the host were sent, in order, from any thread.
struct MidiLog {
    std::mutex mutex;
    std::vector<std::uint32_t> messages;
    // When each message reached the device, in microseconds of the steady clock.
    std::vector<std::int64_t> sentUs;
    std::vector<std::uint32_t> NoteOns();
};

// MIDI devices that record what they are sent.
class RecordingMidiDevices final : public platform::MidiDevices {
public:
    std::unique_ptr<platform::TMidiDevice> Open(std::int32_t port_id) override;
    std::vector<platform::MidiPortInfo> Ports() override { return { { -1, "recording" } }; }
    std::shared_ptr<MidiLog> log { std::make_shared<MidiLog>() };
    int opened { 0 };
};

// A font table that has the music font or not, and keeps the files it was asked to add.
class FakeFontRegistry final : public platform::FontRegistry {
public:
    bool IsFontInstalled(std::string const& face) override { return face == "ZuderurUzidA" && musicFontInstalled; }
    bool AddFontFile(std::string const& path) override
    {
        added.push_back(path);
        return false;
    }
    bool musicFontInstalled { true };
    std::vector<std::string> added;
};

class HeadlessHost final : public ControlHost {
public:
    HeadlessHost();
    platform::Platform& Services() override { return m_services; }
    // Pictures, texts and the web are real; fonts and MIDI devices are the fakes above.
    platform::LibjpegImageDecoder images;
    platform::IconvTextCodec text;
    platform::CurlHttpClient http;
    FakeFontRegistry fonts;
    RecordingMidiDevices midi;

    // Fetch.
    void Fetch(
        std::string const& address, std::int32_t connect_timeout_ms, std::function<void(FetchResult)> done) override;
    std::vector<std::string> fetched;

    // Message boxes: each shown text, and the one still open (closed by CloseMessage).
    void ShowMessage(std::string const& text, std::function<void()> closed) override;
    std::vector<std::string> messages;
    bool MessageOpen() const { return !m_open_messages.empty(); }
    // Closes the oldest open message box, as the reader's OK does.
    void CloseMessage();
    // Closes every message box as soon as it opens.
    bool closeMessagesAtOnce { false };

    void OpenBrowserWindow(std::string const& address) override { windows.push_back(address); }
    std::vector<std::string> windows;

    void FormChanged() override { ++formChanges; }
    int formChanges { 0 };
    void InvalidatePaintBox() override { paintPending = true; }
    bool paintPending { false };
    Canvas& PaintBoxOverlay() override { return overlay; }
    platform::RecordingCanvas overlay { nv::test::Canvases() };
    void FocusScrollBox() override { ++focusRequests; }
    int focusRequests { 0 };

    // The marks of the play position, in order, with when each arrived (steady microseconds).
    void PlayPositionChanged(PlayMark const& mark) override;
    std::vector<PlayMark> marks;
    std::vector<std::int64_t> markedUs;
    // Whether the host shows the mark in a layer of its own, and the columns it was given.
    bool ownMarkLayer { false };
    bool ShowPlayMark(std::optional<Rect> const& column) override;
    std::vector<std::optional<Rect>> shownMarks;

    void StartTimer(std::int32_t ms, std::function<void()> task) override;
    void Post(std::function<void()> task) override;

    // Font dialogs: the font each opened on, and the answer the reader gives (none cancels).
    void ChooseFont(TFontDesc const& font, std::function<void(std::optional<TFontDesc>)> chosen) override;
    std::vector<TFontDesc> fontDialogs;
    std::optional<TFontDesc> fontAnswer;
    // When set, the reader answers from the font the dialog opened on, instead of fontAnswer.
    std::function<std::optional<TFontDesc>(TFontDesc const&)> fontReader;

    std::string MusicFontFile() override { return "/fonts/ZUDERURUZIDA.TTF"; }

    // Printing: the printer unit the test hands over (none: the host cannot print), and the
    // print dialog while it is open, which the test fills in and clicks as the reader would.
    print::TPtxPrinter* Printer() override { return printer; }
    print::TPtxPrinter* printer { nullptr };
    void ShowPrintDialog(print::TFmNotePrint& dialog, std::function<void()> closed) override;
    print::TFmNotePrint* printDialog { nullptr };

    // The player on the manual clock the test moves, or on its own timer thread and the steady
    // clock (set before the viewer is made), for measuring real delays.
    bool realTimePlayer { false };
    playback::TimerMode PlayerTimerMode() override
    {
        return realTimePlayer ? playback::TimerMode::Thread : playback::TimerMode::Manual;
    }
    playback::MillisecondClock PlayerClock() override
    {
        if (realTimePlayer)
            return playback::SteadyMilliseconds;
        return [this] { return m_now; };
    }
    // Waits up to ms for a posted task and runs what is posted, as an event loop does.
    void WaitAndPump(std::int64_t ms);

    // Moves the clock on, running the timers that come due and the tasks posted meanwhile.
    void Advance(std::int64_t ms);
    // Runs the tasks posted to the viewer's thread, including those they post.
    void Pump();
    std::int64_t Now() const { return m_now; }

    // Paints the page when a paint is pending: on a recording canvas (the calls are kept in
    // lastPaint) of the paint box's size.
    bool PaintIfPending(TNV_ActiveFormX& control);
    std::unique_ptr<platform::RecordingCanvas> lastPaint;

private:
    struct Timer {
        std::int64_t due;
        std::function<void()> task;
    };
    std::vector<Timer> m_timers;
    std::mutex m_mutex;
    std::condition_variable m_posted_wake;
    std::deque<std::function<void()>> m_posted;
    std::deque<std::function<void()>> m_open_messages;
    std::int64_t m_now { 0 };
    platform::Platform m_services;
};

} // namespace nv::control::testing
