/*
 * Carries out the element's calls on the parts behind them: most go to the control, while
 * painting, pictures, fetches, page callbacks and the font dialog go through the host, and the
 * print calls go to the host's open print dialog. The class holds nothing but a reference to the
 * host, and web_api.cpp makes a fresh object for each call, so whatever must last between calls
 * lives in the host or the control. Actions change that state; the queries read it back, as plain
 * values or as JSON. Names and numbers coming from the page are filtered here only in some methods
 * and otherwise go on unchanged.
 */
#include "hosts/web/viewer_api.h"

#include "hosts/web/form_json.h"
#include "hosts/web/widget_labels.h"
#include "platform/web/canvas_web.h"
#include "playback/used_sounds.h"

#include <new>

namespace nv::web {

namespace {

// The play button of the main form.
constexpr char const* PlayButton = "SpeedButton5";
// The edit panel's paper list and orientation group.
constexpr char const* PaperList = "cb_PrintPaper";
constexpr char const* OrientationGroup = "rg_Orientation";

} // namespace

// A number outside 1 to 4 matches no case and changes nothing.
void ViewerApi::SetParam(std::int32_t which, std::string const& value)
{
    auto& control = Control();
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

// Anything other than 1, 2 or 3 reads p4, so 7 answers p4 here although SetParam(7, ...) stores
// nothing; callers keep to 1 to 4.
std::string ViewerApi::Param(std::int32_t which)
{
    auto& control = Control();
    return which == 1 ? control.p1() : which == 2 ? control.p2() : which == 3 ? control.p3() : control.p4();
}

void ViewerApi::Click(std::string const& widget)
{
    Control().Click(widget);
}

void ViewerApi::Play()
{
    // Takes the same route as a reader's click on the button, so the element can ask for play
    // without knowing the component's name.
    Control().Click(PlayButton);
}

void ViewerApi::GoToPage(std::int32_t page)
{
    Control().GoToPage(page);
}

void ViewerApi::Select(std::string const& widget, std::int32_t item)
{
    // Only these two widgets take a selection from the main form; another name is ignored. The
    // item index goes on unchecked.
    if (widget == PaperList)
        Control().SelectPaper(item);
    else if (widget == OrientationGroup)
        Control().SelectOrientation(item);
}

void ViewerApi::Fit(std::int32_t fit)
{
    // The range is tested on the integer before the cast, so the control never receives a ViewFit
    // without a named value: 2 passes, 3 and -1 leave the fit as it was.
    if (fit >= static_cast<std::int32_t>(control::ViewFit::None)
        && fit <= static_cast<std::int32_t>(control::ViewFit::Page))
        Control().FitView(static_cast<control::ViewFit>(fit));
}

void ViewerApi::Follow(bool on)
{
    Control().SetFollowPlayback(on);
}

std::int32_t ViewerApi::SetSpeed(std::int32_t percent)
{
    Control().SetSpeedPercent(percent);
    // Read back from the control rather than echoing percent, so the element shows the speed in
    // force even where it differs from the one asked for.
    return Control().SpeedPercent();
}

bool ViewerApi::Loop(std::int32_t first, std::int32_t last)
{
    return Control().SetLoop(first, last);
}

void ViewerApi::ClearLoop()
{
    Control().ClearLoop();
}

void ViewerApi::PlayFrom(std::int32_t measure)
{
    Control().PlayFromMeasure(measure);
}

void ViewerApi::MuteTrack(std::int32_t track, bool muted)
{
    Control().SetTrackMuted(track, muted);
}

void ViewerApi::SoloTrack(std::int32_t track, bool solo)
{
    Control().SetTrackSolo(track, solo);
}

bool ViewerApi::PlayerTick()
{
    // The page has no threads: its timer steps the player's clock here while it plays.
    auto& player = Control().NotePlayer1();
    // A player that is not playing is not stepped; the false tells the page's timer there is
    // nothing left to drive.
    if (!player.Play())
        return false;
    player.TimerStep();
    // Asked again after the step, so a step that ends the playback answers false in the same call,
    // not one tick later.
    return player.Play();
}

void ViewerApi::Pointer(PointerKind kind, std::int32_t x, std::int32_t y)
{
    auto& control = Control();
    switch (kind) {
    case PointerKind::Down:
        control.PaintBox_PrintPaperMouseDown(x, y);
        break;
    case PointerKind::Move:
        control.PaintBox_PrintPaperMouseMove(x, y);
        break;
    case PointerKind::Up:
        control.PaintBox_PrintPaperMouseUp(x, y);
        break;
    }
}

void ViewerApi::Wheel(std::int32_t delta)
{
    Control().ScrollBox1MouseWheel(delta);
}

void ViewerApi::LinkHover(bool inside)
{
    if (inside)
        Control().Lbl_homeMouseEnter();
    else
        Control().Lbl_homeMouseLeave();
}

void ViewerApi::ScrollFocus(bool focused)
{
    if (focused)
        Control().ScrollBox1Enter();
    else
        Control().ScrollBox1Exit();
}

void ViewerApi::Viewport(std::int32_t width, std::int32_t height)
{
    Control().SetViewportSize(width, height);
}

void ViewerApi::DeviceRatio(double ratio)
{
    Control().SetDeviceRatio(ratio);
}

void ViewerApi::Paint()
{
    // The canvas object lives for this one paint, so no drawing state it remembers carries over to
    // the next.
    platform::WebCanvas canvas(m_host.PaintBoxCanvasId());
    // The page is drawn in device pixels; the guides of a drag are drawn over it in pixels of the
    // page (WebControlHost::PaintBoxOverlay).
    m_host.ScalePaintBox(1.0);
    Control().PaintBox_PrintPaperPaint(canvas);
}

void ViewerApi::Redraw()
{
    m_host.RedrawScore();
}

std::string ViewerApi::FormJson()
{
    auto const& control = Control();
    // The page as drawn: its size in device pixels, the device pixels per pixel of the page, and
    // the fit in force (0 none, 1 width, 2 page).
    auto const drawn = control.DrawnPaperSize();
    JsonWriter out;
    // The chain stops inside the open "pages" array; the loop fills it, and it must be closed
    // before the "widgets" key is written, because a key belongs to the object around it.
    out.BeginObject()
        .Field("page", control.Form().notebookPage)
        .Field("scrollTop", control.ScrollTop)
        .Field("scrollLeft", control.ScrollLeft)
        .Field("scrollColor", control.ScrollBoxColor)
        .Field("editMode", control.EditMode)
        .Field("drawWidth", drawn.width)
        .Field("drawHeight", drawn.height)
        .Field("viewScale", control.ViewScale())
        .Field("fit", static_cast<std::int32_t>(control.Fit()))
        .Key("pages")
        .BeginArray();
    for (auto const& page : MainPages)
        out.BeginObject().Field("name", page.name).Field("role", page.role).EndObject();
    out.EndArray().Key("widgets");
    auto const& form = control.Form();
    WriteWidgets(out, form, MainWidgetTraits, control.EditMode);
    out.EndObject();
    return out.Text();
}

std::string ViewerApi::PrintFormJson()
{
    auto const* dialog = m_host.PrintDialog();
    // Without a dialog the answer is an empty string, which is not JSON, so the caller has to test
    // for it before parsing.
    if (!dialog)
        return {};
    JsonWriter out;
    out.BeginObject().Field("busy", dialog->Busy()).Key("widgets");
    WriteWidgets(out, dialog->Form(), PrintWidgetTraits);
    out.EndObject();
    return out.Text();
}

std::string ViewerApi::SoundsJson()
{
    auto const* score = Control().CurNoteData;
    // With no score open an empty set of sounds is written, so the page gets the same JSON shape
    // either way. The web:: is needed because this method's own name hides the free function.
    return web::SoundsJson(score ? playback::UsedSounds(*score) : playback::TUsedSounds {});
}

bool ViewerApi::Following()
{
    return Control().FollowPlayback();
}

std::int32_t ViewerApi::MeasureAt(std::int32_t x, std::int32_t y)
{
    return Control().MeasureAt(x, y);
}

std::int32_t ViewerApi::MeasureCount()
{
    return Control().MeasureCount();
}

std::int32_t ViewerApi::TrackCount()
{
    auto const* score = Control().CurNoteData;
    return score ? score->TrackCount() : 0;
}

std::string ViewerApi::TrackName(std::int32_t track)
{
    auto const* score = Control().CurNoteData;
    // Track numbers count from 0: with three tracks, 0 to 2 reach Track() and 3 or -1 answer an
    // empty name.
    if (!score || track < 0 || track >= score->TrackCount())
        return {};
    // The score's names are CP949 bytes; one that cannot be converted becomes an empty string.
    return m_host.Services().text.Cp949ToUtf8(score->Track(track)->ShownName()).value_or(std::string());
}

std::int32_t ViewerApi::TrackState(std::int32_t track)
{
    auto const& control = Control();
    // The flags add up: a soloed track that sounds gives 2 + 4 = 6, a muted silent one 1.
    return (control.TrackMuted(track) ? 1 : 0) | (control.TrackSolo(track) ? 2 : 0)
        | (control.TrackSounds(track) ? 4 : 0);
}

std::int32_t ViewerApi::PictureCount()
{
    return Control().NoteData1().Pages.pageImages.Count();
}

TJpegPicture const* ViewerApi::UndecodedPicture(std::int32_t index)
{
    return m_host.UndecodedPicture(index);
}

void ViewerApi::FetchDone(std::int32_t request, std::uint8_t const* body, std::int32_t length, char const* error)
{
    // The body is copied here. A body the memory cannot hold twice becomes an error too, so that
    // the page still ends in its message and offers a retry.
    Bytes bytes;
    // A null error means none was given; it is replaced first because a std::string must not be
    // built from a null pointer.
    std::string failure = error ? error : "";
    try {
        // A null body or a length of 0 or less leaves bytes empty, and the host is still told that
        // the request ended.
        if (body && length > 0)
            bytes.assign(body, body + length);
    } catch (std::bad_alloc const&) {
        bytes = {};
        // Takes the place of any error text the page passed in.
        failure = "HTTP: " + std::to_string(length) + " bytes do not fit in memory";
    }
    m_host.FetchDone(request, std::move(bytes), std::move(failure));
}

void ViewerApi::PictureDecoded(std::int32_t index, std::int32_t width, std::int32_t height, std::uint8_t const* rgba)
{
    m_host.SetPicture(index, width, height, rgba);
}

void ViewerApi::Callback(std::int32_t token)
{
    m_host.RunCallback(token);
}

void ViewerApi::FontDone(std::int32_t token, bool confirmed, std::string const& face, std::int32_t size,
    std::int32_t color, std::int32_t style)
{
    m_host.FontChosen(token, confirmed, face, size, color, style);
}

void ViewerApi::PrintClick(std::string const& widget)
{
    // Clicks go on even while a job is under way, unlike typed values and texts, which are dropped
    // then.
    if (auto* dialog = m_host.PrintDialog())
        dialog->Click(widget);
}

void ViewerApi::PrintSelect(std::string const& widget, std::int32_t item)
{
    if (auto* dialog = m_host.PrintDialog(); dialog && dialog->Form().Has(widget))
        dialog->SelectItem(widget, item);
}

void ViewerApi::PrintValue(std::string const& widget, std::int32_t value)
{
    auto* dialog = m_host.PrintDialog();
    // Has() comes before the lookup by name, so Form()[widget] is reached only for a widget that
    // exists; the kind test then keeps a number from going to anything but a spin edit.
    if (dialog && !dialog->Busy() && dialog->Form().Has(widget)
        && dialog->Form()[widget].kind == control::WidgetKind::SpinEdit)
        dialog->SetValue(widget, value);
}

void ViewerApi::PrintText(std::string const& widget, std::string const& text)
{
    auto* dialog = m_host.PrintDialog();
    // The same order of tests as in PrintValue, here for edits only; text sent while a job runs is
    // dropped.
    if (dialog && !dialog->Busy() && dialog->Form().Has(widget)
        && dialog->Form()[widget].kind == control::WidgetKind::Edit)
        dialog->SetText(widget, text);
}

} // namespace nv::web
