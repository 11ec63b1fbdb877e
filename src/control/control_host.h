#pragma once

// What the viewer asks of the program that shows it. The viewer itself knows no toolkit,
// network or sound library: the web element, the native viewer and the tests each give it a host.
//
// Threads. The viewer runs on one thread, the host's user-interface thread. Everything the host
// hands back (a finished fetch, a closed message box, a timer, a posted task) runs there too.

#include "document/bytes.h"
#include "document/font_text.h"
#include "platform/interfaces/canvas.h"
#include "platform/interfaces/platform.h"
#include "playback/note_player.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nv::print {
class TFmNotePrint;
class TPtxPrinter;
} // namespace nv::print

namespace nv::control {

// The end of one fetch: the body, or an error text (empty on success) that names what failed: the
// name resolution, the connection, its time-out, or an HTTP status of 400 and above.
struct FetchResult {
    Bytes body;
    std::string error;
};

// Fetches address into stream with one GET through the client, giving up when no connection
// stands after 5000 ms. Answers the error text, empty on success; the stream may then hold part
// of a body. Hosts run it on a thread of their own and hand the end back to the viewer.
std::string HttpGetToStream(platform::HttpClient const& http, std::string const& address, Bytes& stream);
inline constexpr std::int32_t ConnectTimeoutMs = 5000;

// The kan being played, as the viewer follows it: the note-on that reached it (track and event
// index in the view document), its measure, the page (from 1) and line (index in the page
// layout) that show it, and the column over the line's staves in paint box pixels, known once the
// page was painted. dueMs is when the note was due on the player's clock.
struct PlayMark {
    std::int32_t track { -1 };
    std::int32_t index { -1 };
    std::int32_t kan { -1 };
    std::int32_t time { 0 };
    std::int32_t measure { 0 };
    std::int32_t page { 0 };
    std::int32_t line { -1 };
    std::optional<Rect> column;
    std::int64_t dueMs { 0 };
};

class ControlHost {
public:
    virtual ~ControlHost() = default;

    // The platform the viewer runs on: pictures are decoded, texts converted, fonts found and
    // MIDI devices opened through it. It must outlive the viewer.
    virtual platform::Platform& Services() = 0;

    // One GET of address into memory, giving up when no connection stands after
    // connect_timeout_ms. done runs once, on the viewer's thread, when the transfer ended.
    virtual void Fetch(
        std::string const& address, std::int32_t connect_timeout_ms, std::function<void(FetchResult)> done)
        = 0;

    // A modal message box: the text (UTF-8, "\r" breaks lines) and one OK button. closed runs on
    // the viewer's thread once the reader closed it; the viewer goes on from there.
    virtual void ShowMessage(std::string const& text, std::function<void()> closed) = 0;

    // Opens address in a new window of the reader's web browser, at the browser's own size with
    // its status bar and tool bar.
    virtual void OpenBrowserWindow(std::string const& address) = 0;

    // The form model changed (captions, visibility, pressed buttons, cursors, sizes): show it.
    virtual void FormChanged() = 0;
    // The page in the paint box must be painted again: the host calls PaintBox_PrintPaperPaint
    // with the paint box's canvas.
    virtual void InvalidatePaintBox() = 0;
    // A canvas that draws on the page as the paint box last showed it, without painting the page
    // again: the guides of a drag are drawn there with the exclusive-or pen.
    virtual Canvas& PaintBoxOverlay() = 0;
    // Gives the keyboard focus to the scroll box.
    virtual void FocusScrollBox() { }

    // While the score plays, the mark moved (on the viewer's thread, at most once per posted
    // position): for a progress display or a live region. Nothing when the player stops.
    virtual void PlayPositionChanged(PlayMark const&) { }
    // Shows the translucent column over the kan being played, or takes it away (nothing). A host
    // that shows it in a layer of its own above the page answers true, and the viewer then never
    // draws it; a host that answers false gets it drawn on the page by the viewer, with the
    // exclusive-or pen on PaintBoxOverlay (drawing it twice takes it away) and again after every
    // paint.
    virtual bool ShowPlayMark(std::optional<Rect> const&) { return false; }
    // The reader asked to play from a point of the page. A host whose sound needs getting ready
    // first (the browser fetches its soundfont on the first play) runs start once it is;
    // others run it at once.
    virtual void PlayRequested(std::function<void()> start) { start(); }

    // Runs task once, ms milliseconds from now.
    virtual void StartTimer(std::int32_t ms, std::function<void()> task) = 0;
    // Runs task on the viewer's thread. Called from any thread (the player's timer thread hands
    // the end of playback over this way).
    virtual void Post(std::function<void()> task) = 0;

    // The modal font dialog, opened on font: the face, size, style and colour. chosen runs on the
    // control's thread once the reader closed it, with the reader's choice, or with nothing when
    // the reader cancelled.
    virtual void ChooseFont(TFontDesc const& font, std::function<void(std::optional<TFontDesc>)> chosen) = 0;

    // The printer unit the print dialog prints through; none when the host cannot print, which
    // the dialog shows as a machine without printers.
    virtual print::TPtxPrinter* Printer() { return nullptr; }
    // The modal print dialog: the host shows dialog, hands the reader's input to it, and hides it
    // when the dialog closes itself (its on_close, which the host takes over); closed then runs on
    // the viewer's thread. A host without dialogs closes it at once.
    virtual void ShowPrintDialog(print::TFmNotePrint& dialog, std::function<void()> closed);

    // Where the installation put the music font's file, which the viewer adds when the face is
    // missing (see Services().fonts).
    virtual std::string MusicFontFile() = 0;
    // Tells the rest of the program that the fonts changed, after one was added.
    virtual void FontsChanged() { }

    // How the player keeps time: a timer thread on the steady clock, or, for tests, a manual
    // clock that the test advances.
    virtual playback::TimerMode PlayerTimerMode() { return playback::TimerMode::Thread; }
    virtual playback::MillisecondClock PlayerClock() { return playback::SteadyMilliseconds; }
};

} // namespace nv::control
