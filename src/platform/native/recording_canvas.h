#pragma once

// A canvas that draws nothing and remembers every drawing call with its arguments and the state
// it was made in. It measures text with the real fonts, exactly as the raster canvas does, so a
// layout done on it is the layout the raster canvas would draw; the renderer's tests assert
// geometry on its record, and `nv render --trace` writes the record out.

#include "platform/interfaces/canvas.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nv::platform {

class FontLibrary;
class NativeCanvasFactory;

enum class CanvasOp : std::uint8_t {
    Text,
    Line,
    Rectangle,
    RoundRect,
    Ellipse,
    Polygon,
    Bezier,
    FloodFill,
    Picture,
};

struct CanvasCall {
    CanvasOp op { CanvasOp::Text };
    // Text and flood fill: the one point given. Line: from the pen position to the new one.
    // Rectangle, round rectangle, ellipse and picture: the corners left-top and right-bottom.
    // Polygon and Bézier: all points.
    std::vector<Point> points;
    TFontDesc font; // text
    std::string text; // CP949 bytes, glyph codes for a symbol font
    std::int32_t width { 0 }; // text: the advance measured
    std::int32_t height { 0 }; // text: the cell height measured
    Pen pen;
    Brush brush;
    std::int32_t corner_width { 0 }; // round rectangle
    std::int32_t corner_height { 0 };
    Color border { 0 }; // flood fill
    PictureMode picture_mode { PictureMode::Plain };
    std::uint8_t alpha { 0 };
    Color transparent { 0 };
    std::int32_t picture_width { 0 };
    std::int32_t picture_height { 0 };

    bool operator==(CanvasCall const&) const = default;
};

class RecordingCanvas : public Canvas {
public:
    // Texts are measured with the fonts of the factory, which must outlive the canvas.
    explicit RecordingCanvas(NativeCanvasFactory& factory);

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

    std::vector<CanvasCall> const& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }

private:
    CanvasCall& Record(CanvasOp op, std::vector<Point> points);

    FontLibrary& m_fonts;
    std::vector<CanvasCall> m_calls;
};

} // namespace nv::platform
