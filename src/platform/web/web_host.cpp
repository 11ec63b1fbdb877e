#include "platform/web/web_host.h"

#include "document/errors.h"
#include "platform/web/canvas_web.h"

#include <emscripten.h>

#include <memory>

// The JavaScript half of every call below is a method of the element's host object,
// globalThis.nvViewerHosts[id] (web/viewer/nv-viewer.js), or of the element being made while its
// viewer starts (globalThis.nvViewerCreating).

// clang-format off
EM_JS(void, nv_js_fetch, (int id, int request, char const* address, int timeout), {
    (globalThis.nvViewerHosts[id] || globalThis.nvViewerCreating).fetch(request, UTF8ToString(address), timeout);
});
EM_JS(void, nv_js_message, (int id, int token, char const* text), {
    (globalThis.nvViewerHosts[id] || globalThis.nvViewerCreating).message(token, UTF8ToString(text));
});
EM_JS(void, nv_js_open_window, (int id, char const* address), {
    (globalThis.nvViewerHosts[id] || globalThis.nvViewerCreating).openWindow(UTF8ToString(address));
});
EM_JS(void, nv_js_form_changed, (int id), {
    (globalThis.nvViewerHosts[id] || globalThis.nvViewerCreating).formChanged();
});
EM_JS(void, nv_js_invalidate, (int id), {
    (globalThis.nvViewerHosts[id] || globalThis.nvViewerCreating).invalidate();
});
EM_JS(void, nv_js_focus, (int id), {
    (globalThis.nvViewerHosts[id] || globalThis.nvViewerCreating).focusScrollBox();
});
EM_JS(void, nv_js_timer, (int id, int token, int ms), {
    (globalThis.nvViewerHosts[id] || globalThis.nvViewerCreating).timer(token, ms);
});
EM_JS(void, nv_js_midi_open, (int id, int port), {
    const host = globalThis.nvViewerHosts[id];
    if (host) host.midiOpen(port);
});
EM_JS(void, nv_js_midi, (int id, int port, int packed, double at), {
    const host = globalThis.nvViewerHosts[id];
    if (host) host.midiMessage(port, packed, at);
});
EM_JS(void, nv_js_midi_reset, (int id, int port), {
    const host = globalThis.nvViewerHosts[id];
    if (host) host.midiReset(port);
});
// clang-format on

namespace nv::web {

namespace {

// Pictures are decoded by the browser, which does it asynchronously: a score opens with its
// pictures undecoded, and the page hands their pixels over (SetPicture) before the first paint.
class BrowserImageDecoder final : public platform::ImageDecoder {
public:
    std::shared_ptr<RgbBitmap const> DecodeJpeg(std::span<std::uint8_t const>) const override { return nullptr; }
};

// The browser decodes code page 949 (its "euc-kr") where texts are drawn; what the viewer
// converts itself are file names, which are plain ASCII as a rule.
class AsciiTextCodec final : public platform::TextCodec {
public:
    std::optional<std::string> Cp949ToUtf8(std::string_view text) const override { return Ascii(text); }
    std::optional<std::string> Utf8ToCp949(std::string_view text) const override { return Ascii(text); }

private:
    static std::optional<std::string> Ascii(std::string_view text)
    {
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
        }
        return std::string(text);
    }
};

// The browser fetches asynchronously through the host; this client is never asked.
class NoHttpClient final : public platform::HttpClient {
public:
    platform::HttpResult Get(std::string const& address, std::int32_t) const override
    {
        return { false, {}, "HTTP: " + address + ": fetched by the page" };
    }
};

// The element loads the music font with the page; every face it asks for can be drawn.
class PageFontRegistry final : public platform::FontRegistry {
public:
    bool IsFontInstalled(std::string const&) override { return true; }
    bool AddFontFile(std::string const&) override { return false; }
};

// A port of the page: the built-in synthesizer (port -1, an AudioWorklet) or a Web MIDI output
// (0 and up). The element's half keeps both; here each message gets the time on the page's clock
// at which it must sound: its due time on the player's clock (the same clock) plus the fixed
// device latency, so that the audio thread or the MIDI output can place every message exactly
// however late the page's timer handed it over. A message for "now" goes after everything
// already scheduled, as on the native devices, so that a note-off cannot overtake its note-on.
class PageMidiDevice final : public platform::TMidiDevice {
public:
    PageMidiDevice(std::int32_t host, std::int32_t port)
        : m_host(host)
        , m_port(port)
    {
        nv_js_midi_open(m_host, m_port);
    }
    void ShortMessage(std::uint32_t packed, std::int64_t due_ms) override
    {
        double const due = due_ms < 0 ? emscripten_get_now() : static_cast<double>(due_ms);
        nv_js_midi(m_host, m_port, static_cast<int>(packed), due + static_cast<double>(platform::DeviceLatencyMs));
    }
    void Reset() override { nv_js_midi_reset(m_host, m_port); }

private:
    std::int32_t m_host;
    std::int32_t m_port;
};

// What every element of the page shares; each host adds its own MIDI devices.
struct PageServices {
    BrowserImageDecoder images;
    AsciiTextCodec text;
    NoHttpClient http;
    PageFontRegistry fonts;
};

PageServices& Services()
{
    static PageServices services;
    return services;
}

std::map<std::int32_t, std::unique_ptr<WebControlHost>>& Hosts()
{
    static std::map<std::int32_t, std::unique_ptr<WebControlHost>> hosts;
    return hosts;
}

} // namespace

WebControlHost* FindHost(std::int32_t id)
{
    auto found = Hosts().find(id);
    return found == Hosts().end() ? nullptr : found->second.get();
}

std::int32_t CreateHost()
{
    static std::int32_t next = 1;
    std::int32_t const id = next++;
    Hosts()[id] = std::make_unique<WebControlHost>(id);
    return id;
}

void DestroyHost(std::int32_t id)
{
    Hosts().erase(id);
}

std::unique_ptr<platform::TMidiDevice> WebMidiDevices::Open(std::int32_t port_id)
{
    return std::make_unique<PageMidiDevice>(m_host, port_id);
}

std::vector<platform::MidiPortInfo> WebMidiDevices::Ports()
{
    return { { -1, "built-in synthesizer" } };
}

WebControlHost::WebControlHost(std::int32_t id)
    : m_id(id)
    , m_midi(id)
    , m_platform { web::Services().images, web::Services().text, web::Services().http, web::Services().fonts, m_midi }
{
    m_control = std::make_unique<control::TNV_ActiveFormX>(*this);
}

WebControlHost::~WebControlHost()
{
    m_control.reset();
}

platform::Platform& WebControlHost::Services()
{
    return m_platform;
}

playback::MillisecondClock WebControlHost::PlayerClock()
{
    // The page's clock (performance.now()), which the element's half maps onto the audio clock.
    return [] { return static_cast<std::int64_t>(emscripten_get_now()); };
}

std::int32_t WebControlHost::Remember(std::function<void()> task)
{
    std::int32_t const token = m_next++;
    m_callbacks[token] = std::move(task);
    return token;
}

void WebControlHost::Fetch(
    std::string const& address, std::int32_t connect_timeout_ms, std::function<void(control::FetchResult)> done)
{
    std::int32_t const request = m_next++;
    m_fetches[request] = std::move(done);
    nv_js_fetch(m_id, request, address.c_str(), connect_timeout_ms);
}

void WebControlHost::FetchDone(std::int32_t request, Bytes body, std::string error)
{
    auto found = m_fetches.find(request);
    if (found == m_fetches.end())
        return;
    auto done = std::move(found->second);
    m_fetches.erase(found);
    done({ std::move(body), std::move(error) });
}

void WebControlHost::ShowMessage(std::string const& text, std::function<void()> closed)
{
    nv_js_message(m_id, Remember(std::move(closed)), text.c_str());
}

void WebControlHost::OpenBrowserWindow(std::string const& address)
{
    nv_js_open_window(m_id, address.c_str());
}

void WebControlHost::FormChanged()
{
    nv_js_form_changed(m_id);
}

void WebControlHost::InvalidatePaintBox()
{
    nv_js_invalidate(m_id);
}

Canvas& WebControlHost::PaintBoxOverlay()
{
    // Drawing on the canvas element without clearing it lays the guides over the painted page.
    // The page's canvas calls go to the canvas made last, and another element may have painted
    // since, so the overlay is bound to this element's canvas again, keeping its pen and brush.
    Pen const pen = m_overlay ? m_overlay->GetPen() : Pen {};
    Brush const brush = m_overlay ? m_overlay->GetBrush() : Brush {};
    m_overlay = std::make_unique<platform::WebCanvas>(PaintBoxCanvasId());
    m_overlay->SetPen(pen);
    m_overlay->SetBrush(brush);
    return *m_overlay;
}

void WebControlHost::FocusScrollBox()
{
    nv_js_focus(m_id);
}

void WebControlHost::StartTimer(std::int32_t ms, std::function<void()> task)
{
    nv_js_timer(m_id, Remember(std::move(task)), ms);
}

void WebControlHost::Post(std::function<void()> task)
{
    // The page has one thread: the task runs from the event loop, after the current handler.
    nv_js_timer(m_id, Remember(std::move(task)), 0);
}

bool WebControlHost::ChooseFont(TFontDesc&)
{
    return false;
}

TJpegPicture const* WebControlHost::UndecodedPicture(std::int32_t index)
{
    auto const& images = m_control->NoteData1().Pages.pageImages;
    if (index < 0 || index >= images.Count())
        return nullptr;
    auto const& picture = images.Item(index).Picture;
    return picture.empty() || picture.bitmap ? nullptr : &picture;
}

void WebControlHost::SetPicture(std::int32_t index, std::int32_t width, std::int32_t height, std::uint8_t const* rgba)
{
    auto& images = m_control->NoteData1().Pages.pageImages;
    if (index < 0 || index >= images.Count() || width <= 0 || height <= 0 || !rgba)
        return;
    auto bitmap = std::make_shared<RgbBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    auto const pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap->pixels.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        bitmap->pixels[i * 3] = rgba[i * 4];
        bitmap->pixels[i * 3 + 1] = rgba[i * 4 + 1];
        bitmap->pixels[i * 3 + 2] = rgba[i * 4 + 2];
    }
    images.Item(index).Picture.bitmap = std::move(bitmap);
}

void WebControlHost::RedrawScore()
{
    m_control->Session().Changed();
    InvalidatePaintBox();
}

void WebControlHost::RunCallback(std::int32_t token)
{
    auto found = m_callbacks.find(token);
    if (found == m_callbacks.end())
        return;
    auto task = std::move(found->second);
    m_callbacks.erase(found);
    task();
}

} // namespace nv::web
