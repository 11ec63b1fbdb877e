// The flat boundary between the viewer element's JavaScript and the viewer's C++: plain functions over
// numbers and UTF-8 strings, one viewer per element, each forwarded to that element's ViewerApi
// (viewer_api.h, which says what each call does). Strings handed out stay valid until the next
// call that returns one; a call for an element that is gone does nothing and answers 0 or "".

#include "hosts/web/form_json.h"
#include "hosts/web/viewer_api.h"
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <optional>
#include <string>

namespace {

using nv::web::ViewerApi;

std::optional<ViewerApi> Viewer(int id)
{
    auto* host = nv::web::FindHost(id);
    return host ? std::optional<ViewerApi>(std::in_place, *host) : std::nullopt;
}

char const* Returned(std::string text)
{
    static std::string returned;
    returned = std::move(text);
    return returned.c_str();
}

std::string Text(char const* text)
{
    return text ? text : "";
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int nv_create()
{
    return nv::web::CreateHost();
}

EMSCRIPTEN_KEEPALIVE void nv_destroy(int id)
{
    nv::web::DestroyHost(id);
}

// which: 1 to 4 for p1 to p4.
EMSCRIPTEN_KEEPALIVE void nv_set_param(int id, int which, char const* value)
{
    if (auto viewer = Viewer(id))
        viewer->SetParam(which, Text(value));
}

EMSCRIPTEN_KEEPALIVE char const* nv_get_param(int id, int which)
{
    auto viewer = Viewer(id);
    return Returned(viewer ? viewer->Param(which) : std::string());
}

// ---- Actions ----

EMSCRIPTEN_KEEPALIVE void nv_click(int id, char const* name)
{
    if (auto viewer = Viewer(id))
        viewer->Click(Text(name));
}

EMSCRIPTEN_KEEPALIVE void nv_play(int id)
{
    if (auto viewer = Viewer(id))
        viewer->Play();
}

EMSCRIPTEN_KEEPALIVE void nv_goto_page(int id, int page)
{
    if (auto viewer = Viewer(id))
        viewer->GoToPage(page);
}

EMSCRIPTEN_KEEPALIVE void nv_select(int id, char const* name, int item)
{
    if (auto viewer = Viewer(id))
        viewer->Select(Text(name), item);
}

// fit: 0 none, 1 the paper's width, 2 the whole page.
EMSCRIPTEN_KEEPALIVE void nv_fit(int id, int fit)
{
    if (auto viewer = Viewer(id))
        viewer->Fit(fit);
}

EMSCRIPTEN_KEEPALIVE void nv_follow(int id, int on)
{
    if (auto viewer = Viewer(id))
        viewer->Follow(on != 0);
}

EMSCRIPTEN_KEEPALIVE int nv_speed(int id, int percent)
{
    auto viewer = Viewer(id);
    return viewer ? viewer->SetSpeed(percent) : 100;
}

EMSCRIPTEN_KEEPALIVE int nv_loop(int id, int first, int last)
{
    auto viewer = Viewer(id);
    return viewer && viewer->Loop(first, last) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void nv_loop_clear(int id)
{
    if (auto viewer = Viewer(id))
        viewer->ClearLoop();
}

EMSCRIPTEN_KEEPALIVE void nv_play_from(int id, int measure)
{
    if (auto viewer = Viewer(id))
        viewer->PlayFrom(measure);
}

EMSCRIPTEN_KEEPALIVE void nv_track_mute(int id, int track, int muted)
{
    if (auto viewer = Viewer(id))
        viewer->MuteTrack(track, muted != 0);
}

EMSCRIPTEN_KEEPALIVE void nv_track_solo(int id, int track, int solo)
{
    if (auto viewer = Viewer(id))
        viewer->SoloTrack(track, solo != 0);
}

EMSCRIPTEN_KEEPALIVE int nv_player_tick(int id)
{
    auto viewer = Viewer(id);
    return viewer && viewer->PlayerTick() ? 1 : 0;
}

// ---- The reader's pointer and focus ----

// kind: 0 down, 1 move, 2 up; x and y in pixels of the shown page.
EMSCRIPTEN_KEEPALIVE void nv_mouse(int id, int kind, int x, int y)
{
    auto viewer = Viewer(id);
    if (viewer && kind >= 0 && kind <= static_cast<int>(nv::web::PointerKind::Up))
        viewer->Pointer(static_cast<nv::web::PointerKind>(kind), x, y);
}

EMSCRIPTEN_KEEPALIVE void nv_wheel(int id, int delta)
{
    if (auto viewer = Viewer(id))
        viewer->Wheel(delta);
}

EMSCRIPTEN_KEEPALIVE void nv_link_hover(int id, int inside)
{
    if (auto viewer = Viewer(id))
        viewer->LinkHover(inside != 0);
}

EMSCRIPTEN_KEEPALIVE void nv_scroll_focus(int id, int focused)
{
    if (auto viewer = Viewer(id))
        viewer->ScrollFocus(focused != 0);
}

// ---- The page around the element ----

EMSCRIPTEN_KEEPALIVE void nv_viewport(int id, int width, int height)
{
    if (auto viewer = Viewer(id))
        viewer->Viewport(width, height);
}

// The screen's device pixels per CSS pixel (devicePixelRatio), read again when it changes.
EMSCRIPTEN_KEEPALIVE void nv_device_ratio(int id, double ratio)
{
    if (auto viewer = Viewer(id))
        viewer->DeviceRatio(ratio);
}

// Paints the page on the element's paint box canvas (sized by the JavaScript half from the form).
EMSCRIPTEN_KEEPALIVE void nv_paint(int id)
{
    if (auto viewer = Viewer(id))
        viewer->Paint();
}

EMSCRIPTEN_KEEPALIVE void nv_redraw(int id)
{
    if (auto viewer = Viewer(id))
        viewer->Redraw();
}

// ---- Queries ----

EMSCRIPTEN_KEEPALIVE char const* nv_form_json(int id)
{
    auto viewer = Viewer(id);
    return Returned(viewer ? viewer->FormJson() : std::string());
}

// {"programs":[52,73],"drums":false}: the page fetches the parts of its soundfont that hold them.
EMSCRIPTEN_KEEPALIVE char const* nv_sounds_json(int id)
{
    auto viewer = Viewer(id);
    return Returned(viewer ? viewer->SoundsJson() : nv::web::SoundsJson(nv::playback::TUsedSounds {}));
}

EMSCRIPTEN_KEEPALIVE int nv_following(int id)
{
    auto viewer = Viewer(id);
    return viewer && viewer->Following() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int nv_measure_at(int id, int x, int y)
{
    auto viewer = Viewer(id);
    return viewer ? viewer->MeasureAt(x, y) : 0;
}

EMSCRIPTEN_KEEPALIVE int nv_measure_count(int id)
{
    auto viewer = Viewer(id);
    return viewer ? viewer->MeasureCount() : 0;
}

EMSCRIPTEN_KEEPALIVE int nv_track_count(int id)
{
    auto viewer = Viewer(id);
    return viewer ? viewer->TrackCount() : 0;
}

EMSCRIPTEN_KEEPALIVE char const* nv_track_name(int id, int track)
{
    auto viewer = Viewer(id);
    return Returned(viewer ? viewer->TrackName(track) : std::string());
}

EMSCRIPTEN_KEEPALIVE int nv_track_state(int id, int track)
{
    auto viewer = Viewer(id);
    return viewer ? viewer->TrackState(track) : 0;
}

// Pictures: the page decodes them with the browser's own decoder after a score opens and before
// its first paint. nv_picture_jpeg gives the stored bytes of one still to decode (null when it has
// its bitmap), nv_picture_size their length; nv_picture_set hands back its pixels (RGBA, as a
// canvas reads them).
EMSCRIPTEN_KEEPALIVE int nv_picture_count(int id)
{
    auto viewer = Viewer(id);
    return viewer ? viewer->PictureCount() : 0;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t const* nv_picture_jpeg(int id, int index)
{
    auto viewer = Viewer(id);
    auto const* picture = viewer ? viewer->UndecodedPicture(index) : nullptr;
    return picture ? picture->jpeg.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int nv_picture_size(int id, int index)
{
    auto viewer = Viewer(id);
    auto const* picture = viewer ? viewer->UndecodedPicture(index) : nullptr;
    return picture ? static_cast<int>(picture->jpeg.size()) : 0;
}

// ---- Answers of the page ----

EMSCRIPTEN_KEEPALIVE void nv_picture_set(int id, int index, int width, int height, std::uint8_t const* rgba)
{
    if (auto viewer = Viewer(id))
        viewer->PictureDecoded(index, width, height, rgba);
}

// The end of a fetch: the body or an error text.
EMSCRIPTEN_KEEPALIVE void nv_fetch_done(int id, int request, std::uint8_t const* body, int length, char const* error)
{
    if (auto viewer = Viewer(id))
        viewer->FetchDone(request, body, length, error);
}

EMSCRIPTEN_KEEPALIVE void nv_callback(int id, int token)
{
    if (auto viewer = Viewer(id))
        viewer->Callback(token);
}

EMSCRIPTEN_KEEPALIVE void nv_font_done(
    int id, int token, int confirmed, char const* face, int size, int color, int style)
{
    if (auto viewer = Viewer(id))
        viewer->FontDone(token, confirmed != 0, Text(face), size, color, style);
}

// ---- The print dialog ----

EMSCRIPTEN_KEEPALIVE char const* nv_print_form_json(int id)
{
    auto viewer = Viewer(id);
    return Returned(viewer ? viewer->PrintFormJson() : std::string());
}

EMSCRIPTEN_KEEPALIVE void nv_print_click(int id, char const* name)
{
    if (auto viewer = Viewer(id))
        viewer->PrintClick(Text(name));
}

EMSCRIPTEN_KEEPALIVE void nv_print_select(int id, char const* name, int item)
{
    if (auto viewer = Viewer(id))
        viewer->PrintSelect(Text(name), item);
}

EMSCRIPTEN_KEEPALIVE void nv_print_value(int id, char const* name, int value)
{
    if (auto viewer = Viewer(id))
        viewer->PrintValue(Text(name), value);
}

EMSCRIPTEN_KEEPALIVE void nv_print_text(int id, char const* name, char const* text)
{
    if (auto viewer = Viewer(id))
        viewer->PrintText(Text(name), Text(text));
}

} // extern "C"
