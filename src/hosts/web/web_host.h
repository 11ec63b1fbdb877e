#pragma once

// The viewer's host in the browser. Each <nv-viewer> element has one: the JavaScript
// half of the element (web/viewer/nv-viewer.js) is registered under the host's id in the registry
// the page hands to the module (Module.viewerPage), answers what the viewer asks (a fetch(), a
// <dialog>, a timer, a repaint), and hands the results back through the flat functions of
// web_api.cpp, which forward them to the host's ViewerApi.

#include "control/control_host.h"
#include "control/note_print_form.h"
#include "control/nv_active_form.h"
#include "hosts/web/print_web.h"
#include "platform/interfaces/platform.h"
#include "print/ptx_printers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nv::web {

// The MIDI ports of one element: the built-in synthesizer and the page's Web MIDI outputs, both
// driven by the element's JavaScript half.
class WebMidiDevices final : public platform::MidiDevices {
public:
    explicit WebMidiDevices(std::int32_t host)
        : m_host(host)
    {
    }
    std::unique_ptr<platform::TMidiDevice> Open(std::int32_t port_id) override;
    std::vector<platform::MidiPortInfo> Ports() override;

private:
    std::int32_t m_host;
};

class WebControlHost final : public control::ControlHost {
public:
    explicit WebControlHost(std::int32_t id);
    ~WebControlHost() override;

    std::int32_t Id() const { return m_id; }
    control::TNV_ActiveFormX& Control() { return *m_control; }

    platform::Platform& Services() override;
    void Fetch(std::string const& address, std::int32_t connect_timeout_ms,
        std::function<void(control::FetchResult)> done) override;
    void ShowMessage(std::string const& text, std::function<void()> closed) override;
    void OpenBrowserWindow(std::string const& address) override;
    void FormChanged() override;
    void InvalidatePaintBox() override;
    Canvas& PaintBoxOverlay() override;
    void FocusScrollBox() override;
    void StartTimer(std::int32_t ms, std::function<void()> task) override;
    void Post(std::function<void()> task) override;
    void ChooseFont(TFontDesc const& font, std::function<void(std::optional<TFontDesc>)> chosen) override;
    std::string MusicFontFile() override { return {}; }
    // The page has no threads for the player: the element steps it from a page timer.
    playback::TimerMode PlayerTimerMode() override { return playback::TimerMode::Manual; }
    playback::MillisecondClock PlayerClock() override;
    print::TPtxPrinter* Printer() override { return &m_printer; }
    void ShowPrintDialog(print::TFmNotePrint& dialog, std::function<void()> closed) override;
    void PlayPositionChanged(control::PlayMark const& mark) override;
    bool ShowPlayMark(std::optional<Rect> const& column) override;
    void PlayRequested(std::function<void()> start) override;
    // The print dialog while it is open.
    print::TFmNotePrint* PrintDialog() { return m_print_dialog; }

    // What the JavaScript half hands back.
    void FetchDone(std::int32_t request, Bytes body, std::string error);
    void RunCallback(std::int32_t token);
    // The reader closed the font dialog of token: with a face (UTF-8), size, colour and style, or
    // cancelled.
    void FontChosen(std::int32_t token, bool confirmed, std::string const& face_utf8, std::int32_t size,
        std::int32_t color, std::int32_t style);
    // The pictures of the open score that the browser has still to decode, and their pixels
    // (RGBA rows) once it has.
    TJpegPicture const* UndecodedPicture(std::int32_t index);
    void SetPicture(std::int32_t index, std::int32_t width, std::int32_t height, std::uint8_t const* rgba);
    // Draws the page again from the view document, after its pictures or its faces arrived.
    void RedrawScore();
    // Sets the paint box canvas's transform to scale its device pixels per unit drawn.
    void ScalePaintBox(double scale);
    // The canvas id of the paint box, for painting and for the guides of a drag.
    std::string PaintBoxCanvasId() const { return "nv-paint-" + std::to_string(m_id); }

private:
    std::int32_t Remember(std::function<void()> task);

    std::int32_t m_id;
    WebMidiDevices m_midi;
    platform::Platform m_platform;
    std::int32_t m_next { 1 };
    std::map<std::int32_t, std::function<void()>> m_callbacks;
    std::map<std::int32_t, std::function<void(control::FetchResult)>> m_fetches;
    struct FontDialog {
        TFontDesc font;
        std::function<void(std::optional<TFontDesc>)> chosen;
    };
    std::map<std::int32_t, FontDialog> m_font_dialogs;
    std::unique_ptr<Canvas> m_overlay;
    // The printer outlives the control, whose print dialog may still hold a job when it goes.
    BrowserPrintSystem m_print_system;
    print::TPtxPrinter m_printer;
    print::TFmNotePrint* m_print_dialog { nullptr };
    std::unique_ptr<control::TNV_ActiveFormX> m_control;
};

// The hosts of the page, by id.
WebControlHost* FindHost(std::int32_t id);
std::int32_t CreateHost();
void DestroyHost(std::int32_t id);

} // namespace nv::web
