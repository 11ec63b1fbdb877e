// The flat boundary between the viewer element's JavaScript and the viewer's C++: plain functions over
// numbers and UTF-8 strings, one host per element. Strings handed out stay valid until the next
// call that returns one.

#include "control/form_model.h"
#include "control/nv_active_form.h"
#include "hosts/web/web_host.h"
#include "platform/web/canvas_web.h"
#include "playback/used_sounds.h"

#include <emscripten.h>

#include <cstdio>
#include <new>
#include <string>

namespace {

using nv::web::FindHost;

std::string& Returned()
{
    static std::string text;
    return text;
}

void JsonString(std::string& out, std::string const& text)
{
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

char const* KindName(nv::control::WidgetKind kind)
{
    using K = nv::control::WidgetKind;
    switch (kind) {
    case K::Panel:
        return "panel";
    case K::Notebook:
        return "notebook";
    case K::SpeedButton:
        return "speedbutton";
    case K::BitButton:
        return "bitbutton";
    case K::StaticText:
        return "statictext";
    case K::Label:
        return "label";
    case K::ComboBox:
        return "combobox";
    case K::RadioGroup:
        return "radiogroup";
    case K::ScrollBox:
        return "scrollbox";
    case K::PaintBox:
        return "paintbox";
    case K::SpinEdit:
        return "spinedit";
    case K::Edit:
        return "edit";
    case K::Memo:
        return "memo";
    case K::ProgressBar:
        return "progressbar";
    }
    return "panel";
}

char const* CursorName(nv::control::CursorKind cursor)
{
    switch (cursor) {
    case nv::control::CursorKind::Cross:
        return "crosshair";
    case nv::control::CursorKind::Hand:
        return "pointer";
    default:
        return "default";
    }
}

// The widgets of a form, as a JSON array.
void AppendWidgets(std::string& out, nv::control::TFormModel const& form)
{
    out += '[';
    bool first = true;
    for (auto const& w : form.Widgets()) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"name\":";
        JsonString(out, w.name);
        out += ",\"kind\":\"";
        out += KindName(w.kind);
        out += "\",\"parent\":";
        JsonString(out, w.parent);
        out += ",\"caption\":";
        JsonString(out, w.caption);
        out += ",\"visible\":" + std::string(w.visible ? "true" : "false");
        out += ",\"enabled\":" + std::string(w.enabled ? "true" : "false");
        out += ",\"group\":" + std::to_string(w.groupIndex);
        out += ",\"down\":" + std::string(w.down ? "true" : "false");
        out += ",\"color\":" + std::to_string(w.fontColor);
        out += ",\"cursor\":\"";
        out += CursorName(w.cursor);
        out += "\",\"left\":" + std::to_string(w.left) + ",\"top\":" + std::to_string(w.top)
            + ",\"width\":" + std::to_string(w.width) + ",\"height\":" + std::to_string(w.height);
        out += ",\"value\":" + std::to_string(w.value) + ",\"minValue\":" + std::to_string(w.minValue)
            + ",\"maxValue\":" + std::to_string(w.maxValue) + ",\"background\":" + std::to_string(w.color);
        out += ",\"hint\":";
        JsonString(out, w.hint);
        out += ",\"itemIndex\":" + std::to_string(w.itemIndex) + ",\"items\":[";
        for (std::size_t i = 0; i < w.items.size(); ++i) {
            if (i > 0)
                out += ',';
            JsonString(out, w.items[i]);
        }
        out += "]}";
    }
    out += ']';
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
    auto* host = FindHost(id);
    if (!host)
        return;
    auto& control = host->Control();
    switch (which) {
    case 1:
        control.set_p1(value);
        break;
    case 2:
        control.set_p2(value);
        break;
    case 3:
        control.set_p3(value);
        break;
    case 4:
        control.set_p4(value);
        break;
    }
}

EMSCRIPTEN_KEEPALIVE char const* nv_get_param(int id, int which)
{
    auto* host = FindHost(id);
    Returned().clear();
    if (host) {
        auto& control = host->Control();
        Returned() = which == 1 ? control.p1() : which == 2 ? control.p2() : which == 3 ? control.p3() : control.p4();
    }
    return Returned().c_str();
}

// The form model as JSON: the notebook page, the scroll state and every widget.
EMSCRIPTEN_KEEPALIVE char const* nv_form_json(int id)
{
    auto* host = FindHost(id);
    std::string& out = Returned();
    out.clear();
    if (!host)
        return out.c_str();
    auto const& control = host->Control();
    auto const& form = control.Form();
    out += "{\"page\":";
    JsonString(out, form.notebookPage);
    out += ",\"scrollTop\":" + std::to_string(control.ScrollTop) + ",\"scrollLeft\":"
        + std::to_string(control.ScrollLeft) + ",\"scrollColor\":" + std::to_string(control.ScrollBoxColor)
        + ",\"editMode\":" + (control.EditMode ? "true" : "false");
    // The page as drawn: its size in device pixels, the device pixels per pixel of the page, and
    // the fit in force (0 none, 1 width, 2 page).
    auto const drawn = control.DrawnPaperSize();
    out += ",\"drawWidth\":" + std::to_string(drawn.width) + ",\"drawHeight\":" + std::to_string(drawn.height)
        + ",\"viewScale\":" + std::to_string(control.ViewScale())
        + ",\"fit\":" + std::to_string(static_cast<int>(control.Fit())) + ",\"widgets\":";
    AppendWidgets(out, form);
    out += "}";
    return out.c_str();
}

EMSCRIPTEN_KEEPALIVE void nv_click(int id, char const* name)
{
    if (auto* host = FindHost(id))
        host->Control().Click(name);
}

// Shows page (from 1; beyond the last, the last): the keyboard's Home and End.
EMSCRIPTEN_KEEPALIVE void nv_goto_page(int id, int page)
{
    if (auto* host = FindHost(id))
        host->Control().GoToPage(page);
}

EMSCRIPTEN_KEEPALIVE void nv_select_paper(int id, int item)
{
    if (auto* host = FindHost(id))
        host->Control().SelectPaper(item);
}

EMSCRIPTEN_KEEPALIVE void nv_select_orientation(int id, int item)
{
    if (auto* host = FindHost(id))
        host->Control().SelectOrientation(item);
}

// kind: 0 down, 1 move, 2 up.
EMSCRIPTEN_KEEPALIVE void nv_mouse(int id, int kind, int x, int y)
{
    auto* host = FindHost(id);
    if (!host)
        return;
    auto& control = host->Control();
    if (kind == 0)
        control.PaintBox_PrintPaperMouseDown(x, y);
    else if (kind == 1)
        control.PaintBox_PrintPaperMouseMove(x, y);
    else
        control.PaintBox_PrintPaperMouseUp(x, y);
}

EMSCRIPTEN_KEEPALIVE void nv_wheel(int id, int delta)
{
    if (auto* host = FindHost(id))
        host->Control().ScrollBox1MouseWheel(delta);
}

EMSCRIPTEN_KEEPALIVE void nv_link_hover(int id, int inside)
{
    if (auto* host = FindHost(id)) {
        if (inside)
            host->Control().Lbl_homeMouseEnter();
        else
            host->Control().Lbl_homeMouseLeave();
    }
}

EMSCRIPTEN_KEEPALIVE void nv_scroll_focus(int id, int focused)
{
    if (auto* host = FindHost(id)) {
        if (focused)
            host->Control().ScrollBox1Enter();
        else
            host->Control().ScrollBox1Exit();
    }
}

EMSCRIPTEN_KEEPALIVE void nv_viewport(int id, int width, int height)
{
    if (auto* host = FindHost(id))
        host->Control().SetViewportSize(width, height);
}

// Paints the page on the element's paint box canvas (sized by the JavaScript half from the form).
EMSCRIPTEN_KEEPALIVE void nv_paint(int id)
{
    auto* host = FindHost(id);
    if (!host)
        return;
    nv::platform::WebCanvas canvas(host->PaintBoxCanvasId());
    // The page is drawn in device pixels; the guides of a drag are drawn over it in pixels of the
    // page (WebControlHost::PaintBoxOverlay).
    host->ScalePaintBox(1.0);
    host->Control().PaintBox_PrintPaperPaint(canvas);
}

// The screen's device pixels per CSS pixel (devicePixelRatio), read again when it changes.
EMSCRIPTEN_KEEPALIVE void nv_device_ratio(int id, double ratio)
{
    if (auto* host = FindHost(id))
        host->Control().SetDeviceRatio(ratio);
}

// fit: 0 none (the + and - steps), 1 the paper's width, 2 the whole page.
EMSCRIPTEN_KEEPALIVE void nv_fit(int id, int fit)
{
    if (auto* host = FindHost(id); host && fit >= 0 && fit <= 2)
        host->Control().FitView(static_cast<nv::control::ViewFit>(fit));
}

// The end of a fetch: the body (copied here) or an error text. A body the memory cannot hold twice
// becomes an error too, so that the page still ends in its message and offers a retry.
EMSCRIPTEN_KEEPALIVE void nv_fetch_done(int id, int request, std::uint8_t const* body, int length, char const* error)
{
    if (auto* host = FindHost(id)) {
        nv::Bytes bytes;
        std::string failure = error ? error : "";
        try {
            if (body && length > 0)
                bytes.assign(body, body + length);
        } catch (std::bad_alloc const&) {
            bytes = {};
            failure = "HTTP: " + std::to_string(length) + " bytes do not fit in memory";
        }
        host->FetchDone(request, std::move(bytes), std::move(failure));
    }
}

// Pictures: the page decodes them with the browser's own decoder after a score opens and before
// its first paint. nv_picture_count answers how many pictures the score holds; nv_picture_jpeg
// the stored bytes of one still to decode (null when it has its bitmap), nv_picture_size their
// length; nv_picture_set hands back its pixels (RGBA, as a canvas reads them).
EMSCRIPTEN_KEEPALIVE int nv_picture_count(int id)
{
    auto* host = FindHost(id);
    return host ? host->Control().NoteData1().Pages.pageImages.Count() : 0;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t const* nv_picture_jpeg(int id, int index)
{
    auto* host = FindHost(id);
    auto const* picture = host ? host->UndecodedPicture(index) : nullptr;
    return picture ? picture->jpeg.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int nv_picture_size(int id, int index)
{
    auto* host = FindHost(id);
    auto const* picture = host ? host->UndecodedPicture(index) : nullptr;
    return picture ? static_cast<int>(picture->jpeg.size()) : 0;
}

EMSCRIPTEN_KEEPALIVE void nv_picture_set(int id, int index, int width, int height, std::uint8_t const* rgba)
{
    if (auto* host = FindHost(id))
        host->SetPicture(index, width, height, rgba);
}

// The pictures are decoded, or a face the score draws with has arrived: the page is drawn again
// from the view document.
EMSCRIPTEN_KEEPALIVE void nv_redraw(int id)
{
    if (auto* host = FindHost(id))
        host->RedrawScore();
}

EMSCRIPTEN_KEEPALIVE void nv_callback(int id, int token)
{
    if (auto* host = FindHost(id))
        host->RunCallback(token);
}

// The reader closed a font dialog; face is UTF-8.
EMSCRIPTEN_KEEPALIVE void nv_font_done(
    int id, int token, int confirmed, char const* face, int size, int color, int style)
{
    if (auto* host = FindHost(id))
        host->FontChosen(token, confirmed != 0, face ? face : "", size, color, style);
}

// One step of the player's clock while it plays; answers whether it still plays.
EMSCRIPTEN_KEEPALIVE int nv_player_tick(int id)
{
    auto* host = FindHost(id);
    if (!host)
        return 0;
    auto& player = host->Control().NotePlayer1();
    if (!player.Play())
        return 0;
    player.TimerStep();
    return player.Play() ? 1 : 0;
}

// ---- Following, speed, loop, mute and solo ----

EMSCRIPTEN_KEEPALIVE void nv_follow(int id, int on)
{
    if (auto* host = FindHost(id))
        host->Control().SetFollowPlayback(on != 0);
}

EMSCRIPTEN_KEEPALIVE int nv_following(int id)
{
    auto* host = FindHost(id);
    return host && host->Control().FollowPlayback() ? 1 : 0;
}

// Speed in percent of the written tempo (50 to 200); answers the speed taken.
EMSCRIPTEN_KEEPALIVE int nv_speed(int id, int percent)
{
    auto* host = FindHost(id);
    if (!host)
        return 100;
    host->Control().SetSpeedPercent(percent);
    return host->Control().SpeedPercent();
}

// The measure under a point of the paint box on the shown page, or 0.
EMSCRIPTEN_KEEPALIVE int nv_measure_at(int id, int x, int y)
{
    auto* host = FindHost(id);
    return host ? host->Control().MeasureAt(x, y) : 0;
}

EMSCRIPTEN_KEEPALIVE int nv_measure_count(int id)
{
    auto* host = FindHost(id);
    return host ? host->Control().MeasureCount() : 0;
}

// Plays measures first to last again and again; answers whether the loop was taken.
EMSCRIPTEN_KEEPALIVE int nv_loop(int id, int first, int last)
{
    auto* host = FindHost(id);
    return host && host->Control().SetLoop(first, last) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void nv_loop_clear(int id)
{
    if (auto* host = FindHost(id))
        host->Control().ClearLoop();
}

// Plays from the first pass through measure (from 1).
EMSCRIPTEN_KEEPALIVE void nv_play_from(int id, int measure)
{
    if (auto* host = FindHost(id))
        host->Control().PlayFromMeasure(measure);
}

EMSCRIPTEN_KEEPALIVE int nv_track_count(int id)
{
    auto* host = FindHost(id);
    auto const* score = host ? host->Control().CurNoteData : nullptr;
    return score ? score->TrackCount() : 0;
}

// A track's name without its font text (UTF-8).
EMSCRIPTEN_KEEPALIVE char const* nv_track_name(int id, int track)
{
    auto* host = FindHost(id);
    Returned().clear();
    auto const* score = host ? host->Control().CurNoteData : nullptr;
    if (score && track >= 0 && track < score->TrackCount())
        Returned() = host->Services().text.Cp949ToUtf8(score->Track(track)->ShownName()).value_or(std::string());
    return Returned().c_str();
}

// A track's state: 1 muted, 2 soloed, 4 sounding.
EMSCRIPTEN_KEEPALIVE int nv_track_state(int id, int track)
{
    auto* host = FindHost(id);
    if (!host)
        return 0;
    auto const& control = host->Control();
    return (control.TrackMuted(track) ? 1 : 0) | (control.TrackSolo(track) ? 2 : 0)
        | (control.TrackSounds(track) ? 4 : 0);
}

EMSCRIPTEN_KEEPALIVE void nv_track_mute(int id, int track, int muted)
{
    if (auto* host = FindHost(id))
        host->Control().SetTrackMuted(track, muted != 0);
}

EMSCRIPTEN_KEEPALIVE void nv_track_solo(int id, int track, int solo)
{
    if (auto* host = FindHost(id))
        host->Control().SetTrackSolo(track, solo != 0);
}

// The General MIDI sounds the open score plays, as JSON: {"programs":[52,73],"drums":false}; the
// page fetches the parts of its soundfont that hold them.
EMSCRIPTEN_KEEPALIVE char const* nv_sounds_json(int id)
{
    auto* host = FindHost(id);
    auto const* score = host ? host->Control().CurNoteData : nullptr;
    nv::playback::TUsedSounds const used = score ? nv::playback::UsedSounds(*score) : nv::playback::TUsedSounds {};
    std::string& out = Returned();
    out = "{\"programs\":[";
    bool first = true;
    for (std::size_t program = 0; program < used.programs.size(); ++program) {
        if (!used.programs.test(program))
            continue;
        if (!first)
            out += ',';
        first = false;
        out += std::to_string(program);
    }
    out += "],\"drums\":";
    out += used.drums ? "true}" : "false}";
    return out.c_str();
}

// ---- The print dialog ----

// The open print dialog's widgets as JSON (as nv_form_json), with whether a job is under way;
// an empty text when no dialog is open.
EMSCRIPTEN_KEEPALIVE char const* nv_print_form_json(int id)
{
    auto* host = FindHost(id);
    std::string& out = Returned();
    out.clear();
    auto* dialog = host ? host->PrintDialog() : nullptr;
    if (!dialog)
        return out.c_str();
    out += "{\"busy\":";
    out += dialog->Busy() ? "true" : "false";
    out += ",\"widgets\":";
    AppendWidgets(out, dialog->Form());
    out += "}";
    return out.c_str();
}

// A click on a button or radio group of the print dialog.
EMSCRIPTEN_KEEPALIVE void nv_print_click(int id, char const* name)
{
    auto* host = FindHost(id);
    if (auto* dialog = host ? host->PrintDialog() : nullptr)
        dialog->Click(name);
}

EMSCRIPTEN_KEEPALIVE void nv_print_select(int id, char const* name, int item)
{
    auto* host = FindHost(id);
    if (auto* dialog = host ? host->PrintDialog() : nullptr; dialog && dialog->Form().Has(name))
        dialog->SelectItem(name, item);
}

// A number typed into a spin edit.
EMSCRIPTEN_KEEPALIVE void nv_print_value(int id, char const* name, int value)
{
    auto* host = FindHost(id);
    auto* dialog = host ? host->PrintDialog() : nullptr;
    if (dialog && !dialog->Busy() && dialog->Form().Has(name)
        && dialog->Form()[name].kind == nv::control::WidgetKind::SpinEdit)
        dialog->SetValue(name, value);
}

// Text typed into an edit (UTF-8).
EMSCRIPTEN_KEEPALIVE void nv_print_text(int id, char const* name, char const* text)
{
    auto* host = FindHost(id);
    auto* dialog = host ? host->PrintDialog() : nullptr;
    if (dialog && !dialog->Busy() && dialog->Form().Has(name)
        && dialog->Form()[name].kind == nv::control::WidgetKind::Edit)
        dialog->SetText(name, text ? text : "");
}

} // extern "C"
