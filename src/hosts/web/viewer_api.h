#pragma once

// The viewer as the <nv-viewer> element sees it: every call the element makes, at one level. The
// element asks for actions (play, a page, a fit, a speed, a loop), hands over the reader's pointer
// in pixels of the shown page, asks what to show (the form as JSON, the measures, the tracks, the
// sounds) and answers what the viewer asked of the page (a fetch, a timer, a font dialog, decoded
// pictures). Names of components and the control's internals stay behind this class; web_api.cpp
// only forwards the flat functions of the WebAssembly module to it.

#include "hosts/web/web_host.h"

#include <cstdint>
#include <string>

namespace nv::web {

enum class PointerKind : std::int32_t {
    Down = 0,
    Move = 1,
    Up = 2,
};

class ViewerApi {
public:
    explicit ViewerApi(WebControlHost& host)
        : m_host(host)
    {
    }

    // ---- The element's attributes p1 to p4 (which: 1 to 4) ----
    void SetParam(std::int32_t which, std::string const& value);
    std::string Param(std::int32_t which);

    // ---- Actions ----
    // A click on a widget of the form, by the name it carries (data-nv).
    void Click(std::string const& widget);
    void Play();
    // Page from 1; beyond the last, the last.
    void GoToPage(std::int32_t page);
    // An item chosen in a list or a group of the form, by the widget's name (data-nv).
    void Select(std::string const& widget, std::int32_t item);
    // 0 none (the + and - steps), 1 the paper's width, 2 the whole page; other values are ignored.
    void Fit(std::int32_t fit);
    void Follow(bool on);
    // Percent of the written tempo; answers the speed taken.
    std::int32_t SetSpeed(std::int32_t percent);
    // Plays measures first to last again and again; answers whether the loop was taken.
    bool Loop(std::int32_t first, std::int32_t last);
    void ClearLoop();
    void PlayFrom(std::int32_t measure);
    void MuteTrack(std::int32_t track, bool muted);
    void SoloTrack(std::int32_t track, bool solo);
    // One step of the player's clock while it plays; answers whether it still plays.
    bool PlayerTick();

    // ---- The reader's pointer and focus ----
    // x and y in pixels of the shown page.
    void Pointer(PointerKind kind, std::int32_t x, std::int32_t y);
    void Wheel(std::int32_t delta);
    void LinkHover(bool inside);
    void ScrollFocus(bool focused);

    // ---- The page around the element ----
    void Viewport(std::int32_t width, std::int32_t height);
    void DeviceRatio(double ratio);
    // Paints the shown page on the element's paint box canvas.
    void Paint();
    // The pictures are decoded, or a face the score draws with has arrived.
    void Redraw();

    // ---- Queries ----
    // The form: the notebook's pages and the one shown, the scroll state, the page as drawn and
    // every widget with its traits (widget_labels.h).
    std::string FormJson();
    // The open print dialog's widgets with their traits and whether a job is under way; empty when
    // none is open.
    std::string PrintFormJson();
    // The General MIDI sounds the open score plays.
    std::string SoundsJson();
    bool Following();
    // The measure under a point of the shown page, or 0.
    std::int32_t MeasureAt(std::int32_t x, std::int32_t y);
    std::int32_t MeasureCount();
    std::int32_t TrackCount();
    // A track's name without its font text (UTF-8).
    std::string TrackName(std::int32_t track);
    // 1 muted, 2 soloed, 4 sounding.
    std::int32_t TrackState(std::int32_t track);
    std::int32_t PictureCount();
    // The stored bytes of a picture still to decode, or null when it has its bitmap.
    TJpegPicture const* UndecodedPicture(std::int32_t index);

    // ---- Answers of the page ----
    void FetchDone(std::int32_t request, std::uint8_t const* body, std::int32_t length, char const* error);
    void PictureDecoded(std::int32_t index, std::int32_t width, std::int32_t height, std::uint8_t const* rgba);
    void Callback(std::int32_t token);
    // The reader closed a font dialog; face is UTF-8.
    void FontDone(std::int32_t token, bool confirmed, std::string const& face, std::int32_t size, std::int32_t color,
        std::int32_t style);

    // ---- The print dialog, while it is open ----
    void PrintClick(std::string const& widget);
    void PrintSelect(std::string const& widget, std::int32_t item);
    // A number typed into a spin edit.
    void PrintValue(std::string const& widget, std::int32_t value);
    // Text typed into an edit (UTF-8).
    void PrintText(std::string const& widget, std::string const& text);

private:
    control::TNV_ActiveFormX& Control() { return m_host.Control(); }

    WebControlHost& m_host;
};

} // namespace nv::web
