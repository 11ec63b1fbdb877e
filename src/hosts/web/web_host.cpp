#include "hosts/web/web_host.h"

#include "document/errors.h"
#include "platform/web/canvas_web.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// The JavaScript half of every call below is a method of the element of the viewer id, found in
// the registry the page hands to the module when it makes it (Module.viewerPage, see
// web/viewer/nv-viewer.js), or of the element being made while its viewer starts. The codecs'
// tables are kept on the module too, so nothing of the viewer is hung on the page's globals.

// clang-format off
EM_JS(void, nv_js_fetch, (int id, int request, char const* address, int timeout), {
    Module.viewerPage.viewer(id).fetch(request, UTF8ToString(address), timeout);
});
EM_JS(void, nv_js_message, (int id, int token, char const* text), {
    Module.viewerPage.viewer(id).message(token, UTF8ToString(text));
});
EM_JS(void, nv_js_open_window, (int id, char const* address), {
    Module.viewerPage.viewer(id).openWindow(UTF8ToString(address));
});
EM_JS(void, nv_js_form_changed, (int id), {
    Module.viewerPage.viewer(id).formChanged();
});
EM_JS(void, nv_js_invalidate, (int id), {
    Module.viewerPage.viewer(id).invalidate();
});
EM_JS(void, nv_js_scale_canvas, (int id, double scale), {
    const canvas = Module.viewerPage.canvases.get("nv-paint-" + id);
    if (canvas) canvas.getContext("2d").setTransform(scale, 0, 0, scale, 0, 0);
});
EM_JS(void, nv_js_focus, (int id), {
    Module.viewerPage.viewer(id).focusScrollBox();
});
EM_JS(void, nv_js_timer, (int id, int token, int ms), {
    Module.viewerPage.viewer(id).timer(token, ms);
});
EM_JS(void, nv_js_midi_open, (int id, int port), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.midiOpen(port);
});
EM_JS(void, nv_js_midi, (int id, int port, int packed, double at), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.midiMessage(port, packed, at);
});
EM_JS(void, nv_js_midi_reset, (int id, int port), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.midiReset(port);
});
EM_JS(void, nv_js_font_dialog, (int id, int token, char const* face, int size, int color, int style), {
    Module.viewerPage.viewer(id).fontDialog(token, UTF8ToString(face), size, color, style);
});
EM_JS(void, nv_js_play_mark, (int id, int shown, int left, int top, int right, int bottom), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.playMark(shown ? { left, top, right, bottom } : null);
});
EM_JS(void, nv_js_play_position, (int id, int measure, int page, double heard_at), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.playPosition(measure, page, heard_at);
});
EM_JS(void, nv_js_play_requested, (int id, int token), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.playRequested(token);
});
EM_JS(void, nv_js_print_dialog, (int id, int open), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.printDialog(!!open);
});
EM_JS(void, nv_js_print_form_changed, (int id), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.printFormChanged();
});
EM_JS(void, nv_js_print_focus, (int id, char const* name), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.printFocus(UTF8ToString(name));
});
EM_JS(std::uint8_t*, nv_js_cp949_to_utf8, (char const* bytes, int length), {
    let text;
    try {
        const decoder = Module.cp949Strict || (Module.cp949Strict = new TextDecoder("euc-kr", { fatal: true }));
        text = decoder.decode(HEAPU8.slice(bytes, bytes + length));
    } catch (error) {
        return 0;
    }
    const encoded = new TextEncoder().encode(text);
    const out = _malloc(4 + encoded.length);
    HEAPU32[out >> 2] = encoded.length;
    HEAPU8.set(encoded, out + 4);
    return out;
});
EM_JS(std::uint8_t*, nv_js_utf8_to_cp949, (char const* utf8), {
    if (!Module.cp949Codes) {
        const codes = new Map();
        const decoder = new TextDecoder("euc-kr", { fatal: true });
        const pair = new Uint8Array(2);
        for (let lead = 0x81; lead <= 0xfe; lead++) {
            for (let trail = 0x41; trail <= 0xfe; trail++) {
                pair[0] = lead;
                pair[1] = trail;
                try {
                    const char = decoder.decode(pair);
                    if (char.length === 1 && !codes.has(char)) codes.set(char, (lead << 8) | trail);
                } catch (error) {
                }
            }
        }
        Module.cp949Codes = codes;
    }
    const bytes = [];
    for (const char of UTF8ToString(utf8)) {
        const point = char.codePointAt(0);
        if (point < 0x80) {
            bytes.push(point);
            continue;
        }
        const code = Module.cp949Codes.get(char);
        if (code === undefined) return 0;
        bytes.push(code >> 8, code & 0xff);
    }
    const out = _malloc(4 + bytes.length);
    HEAPU32[out >> 2] = bytes.length;
    HEAPU8.set(bytes, out + 4);
    return out;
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

// Code page 949 through the browser's "euc-kr" decoder, which is that code page. Browsers decode
// it but do not encode it: the way back uses a table made from the decoder the first time a text
// outside ASCII needs it.
class BrowserTextCodec final : public platform::TextCodec {
public:
    std::optional<std::string> Cp949ToUtf8(std::string_view text) const override
    {
        if (IsAscii(text))
            return std::string(text);
        return Taken(nv_js_cp949_to_utf8(text.data(), static_cast<int>(text.size())));
    }
    std::optional<std::string> Utf8ToCp949(std::string_view text) const override
    {
        if (IsAscii(text))
            return std::string(text);
        std::string const terminated(text);
        return Taken(nv_js_utf8_to_cp949(terminated.c_str()));
    }

private:
    static bool IsAscii(std::string_view text)
    {
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80 || c == 0)
                return false;
        }
        return true;
    }
    // The page answers a buffer it allocated: a 32-bit length, then the bytes; none when the text
    // cannot be converted.
    static std::optional<std::string> Taken(std::uint8_t* buffer)
    {
        if (!buffer)
            return std::nullopt;
        std::uint32_t length = 0;
        std::memcpy(&length, buffer, sizeof length);
        std::string text(reinterpret_cast<char const*>(buffer + sizeof length), length);
        std::free(buffer);
        return text;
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
    BrowserTextCodec text;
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
    , m_print_system(id, PaintBoxCanvasId())
    , m_printer(m_print_system)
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
    // The guides are placed in pixels of the page, which the canvas shows at the view scale.
    ScalePaintBox(m_control->ViewScale());
    return *m_overlay;
}

void WebControlHost::ScalePaintBox(double scale)
{
    nv_js_scale_canvas(m_id, scale);
}

void WebControlHost::ShowPrintDialog(print::TFmNotePrint& dialog, std::function<void()> closed)
{
    m_print_dialog = &dialog;
    dialog.form_changed = [this] { nv_js_print_form_changed(m_id); };
    dialog.focus_control = [this](std::string const& name) { nv_js_print_focus(m_id, name.c_str()); };
    // The page has one thread: a job draws a sheet at a time, and the page shows its progress
    // and stays responsive between sheets.
    dialog.schedule = [this](std::function<void()> step) { Post(std::move(step)); };
    dialog.on_close = [this, closed = std::move(closed)] {
        m_print_dialog = nullptr;
        nv_js_print_dialog(m_id, 0);
        closed();
    };
    nv_js_print_dialog(m_id, 1);
}

void WebControlHost::PlayPositionChanged(control::PlayMark const& mark)
{
    // The note is heard the device latency after it was due; the page shows the mark then.
    nv_js_play_position(m_id, mark.measure, mark.page,
        static_cast<double>(mark.dueMs) + static_cast<double>(platform::DeviceLatencyMs));
}

bool WebControlHost::ShowPlayMark(std::optional<Rect> const& column)
{
    // The element shows the mark as a translucent layer over the canvas: the page is not drawn
    // again, and the mark moves with the frame in which its note is heard.
    if (column)
        nv_js_play_mark(m_id, 1, column->left, column->top, column->right, column->bottom);
    else
        nv_js_play_mark(m_id, 0, 0, 0, 0, 0);
    return true;
}

void WebControlHost::PlayRequested(std::function<void()> start)
{
    nv_js_play_requested(m_id, Remember(std::move(start)));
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

void WebControlHost::ChooseFont(TFontDesc const& font, std::function<void(std::optional<TFontDesc>)> chosen)
{
    std::int32_t const token = m_next++;
    m_font_dialogs[token] = { font, std::move(chosen) };
    // The page shows Unicode; a face name that is not valid CP949 is offered as empty.
    std::string const face = m_platform.text.Cp949ToUtf8(font.face).value_or(std::string());
    nv_js_font_dialog(m_id, token, face.c_str(), font.size, font.color, font.style);
}

void WebControlHost::FontChosen(std::int32_t token, bool confirmed, std::string const& face_utf8, std::int32_t size,
    std::int32_t color, std::int32_t style)
{
    auto found = m_font_dialogs.find(token);
    if (found == m_font_dialogs.end())
        return;
    FontDialog dialog = std::move(found->second);
    m_font_dialogs.erase(found);
    if (!confirmed) {
        dialog.chosen(std::nullopt);
        return;
    }
    TFontDesc font = dialog.font;
    // The dialog offers only faces the page can draw, whose names CP949 holds; anything else keeps
    // the face the dialog opened on.
    if (auto face = m_platform.text.Utf8ToCp949(face_utf8); face && !face->empty())
        font.face = *face;
    if (size > 0)
        font.size = size;
    font.color = color;
    font.style = static_cast<std::uint8_t>(style & 0x0F);
    dialog.chosen(font);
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
    // The drawing copy holds the pictures as they were when it was made.
    m_control->Session().Changed();
}

// The drawing copy does not depend on text widths (the page drawing measures texts itself), so a
// face that arrives only needs the page drawn again, not a new copy of the document.
void WebControlHost::RedrawScore()
{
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
