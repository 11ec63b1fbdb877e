#pragma once

// The canvas in the browser: every call goes to a CanvasRenderingContext2D. Fonts are loaded by
// the page with the FontFace API under the Windows face names; texts are decoded with the
// browser's TextDecoder (its "euc-kr" is code page 949), and a symbol font's glyph codes become
// the private-use characters U+F0xx where such fonts keep their glyphs.
//
// The browser anti-aliases everything and has no bitwise colour operations, so, as in the vector
// files, exclusive-or becomes the difference of colours and flood fill fills the outline drawn
// just before it.

#include "platform/interfaces/canvas.h"

#include <string>

namespace nv::platform {

class WebCanvas : public Canvas {
public:
    // The canvas element registered under this id in globalThis.nvCanvasElements (the viewer
    // element's canvases live in its shadow root), or else the page's element with this id.
    explicit WebCanvas(std::string const& element_id);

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
    // Hands the current font, pen and brush to the context before a call that uses them.
    void ApplyFont();
    void ApplyPenAndBrush();
};

} // namespace nv::platform
