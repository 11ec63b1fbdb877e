#pragma once

// The canvas in the browser: every call goes to a CanvasRenderingContext2D. Fonts are loaded by
// the page with the FontFace API under the face names the scores use; texts are decoded with the
// browser's TextDecoder (its "euc-kr" is code page 949), and a symbol font's glyph codes become
// the private-use characters U+F0xx where such fonts keep their glyphs.
//
// The browser anti-aliases everything and has no bitwise colour operations, so, as in the vector
// files, exclusive-or becomes the difference of colours and flood fill fills the outline drawn
// just before it.

#include "platform/interfaces/canvas.h"

#include <optional>
#include <string>
#include <vector>

namespace nv::platform {

class WebCanvas : public Canvas {
public:
    // The canvas element registered under this id in the page's registry of canvases,
    // Module.viewerPage.canvases (the viewer element's canvases live in its shadow root), or else
    // the page's element with this id.
    explicit WebCanvas(std::string const& element_id);
    ~WebCanvas() override;
    WebCanvas(WebCanvas const&) = delete;
    WebCanvas& operator=(WebCanvas const&) = delete;

    void TextOut(std::int32_t x, std::int32_t y, std::string const& text) override;
    std::int32_t TextWidth(std::string const& text) override;
    std::int32_t TextHeight(std::string const& text) override;
    std::int32_t FontAscent() override;

    void LineTo(std::int32_t x, std::int32_t y) override;
    void Rectangle(Rect const& box) override;
    void RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height) override;
    void Ellipse(Rect const& box) override;
    void Polygon(std::span<Point const> points) override;
    void PolyBezier(std::span<Point const> points) override;
    void FloodFill(std::int32_t x, std::int32_t y, Color border) override;
    void StretchPicture(
        Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent) override;

private:
    // Binds the page's drawing state to this canvas when another canvas drew last.
    void MakeCurrent();
    // Hand the current font, pen and brush to the context before a call that uses them, when they
    // differ from what the context has: each hand-over costs a call into the page.
    // Makes the current font this canvas's, with its metrics: asked of the page only for a font
    // this canvas has not measured since faces last arrived.
    void ApplyFont();
    // ApplyFont, and the page's texts measured and drawn with it: before a text call.
    void SelectFont();
    void ApplyPenAndBrush();
    // The number under which the page keeps a font (its CSS text, face and metrics), given to it
    // on the font's first use.
    static int FontNumber(std::string const& face, int em, bool bold, bool italic, bool symbol);

    static WebCanvas* s_current;
    // The font number the page's drawing state has selected, -1 when none is known.
    static int s_page_font;
    // Counted up by the page whenever faces arrive (and here when font numbers are given anew):
    // metrics kept under an older count are stale.
    static std::int32_t s_font_epoch;
    struct KnownMetrics {
        bool known { false };
        double ascent { 0 };
        double descent { 0 };
    };
    std::vector<KnownMetrics> m_known_metrics; // by font number
    std::int32_t m_metrics_epoch { 0 };
    int m_font_number { -1 };
    std::string m_element_id;
    std::optional<TFontDesc> m_applied_font;
    std::optional<Pen> m_applied_pen;
    std::optional<Brush> m_applied_brush;
    // The applied font's ascent and descent, as the browser measures them.
    double m_metrics[2] { 0, 0 };
};

} // namespace nv::platform
