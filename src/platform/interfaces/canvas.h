#pragma once

// The drawing surface of the renderer. Fonts, pens and brushes are state set before drawing; text is
// placed by the top-left corner of its cell; coordinates are integer device pixels.
//
// Backends: raster, PDF and SVG over Cairo, a recording canvas for tests and traces, and the
// browser's Canvas2D. Measuring and drawing go through the same object, so a layout measured on
// a canvas fits what that canvas draws.

#include "document/font_text.h"
#include "document/page_decorations.h"

#include <cstdint>
#include <span>
#include <string>

namespace nv {

struct Point {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    bool operator==(Point const&) const = default;
};

struct Rect {
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::int32_t right { 0 };
    std::int32_t bottom { 0 };
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool operator==(Rect const&) const = default;
};

// A colour as scores store it: red in the low byte, then green, then blue.
using Color = std::int32_t;

constexpr Color MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<Color>(red | (green << 8) | (blue << 16));
}
constexpr std::uint8_t ColorRed(Color c)
{
    return static_cast<std::uint8_t>(c & 0xff);
}
constexpr std::uint8_t ColorGreen(Color c)
{
    return static_cast<std::uint8_t>((c >> 8) & 0xff);
}
constexpr std::uint8_t ColorBlue(Color c)
{
    return static_cast<std::uint8_t>((c >> 16) & 0xff);
}

inline constexpr Color Black = 0x000000;
inline constexpr Color White = 0xffffff;

enum class PenStyle : std::uint8_t {
    Solid,
    Dot,
    Clear,
};

enum class PenMode : std::uint8_t {
    Copy,
    Xor, // drawing the same figure twice restores the pixels
};

enum class BrushStyle : std::uint8_t {
    Solid,
    Clear,
};

struct Pen {
    Color color { Black };
    std::int32_t width { 1 };
    PenStyle style { PenStyle::Solid };
    PenMode mode { PenMode::Copy };
    bool operator==(Pen const&) const = default;
};

struct Brush {
    Color color { White };
    BrushStyle style { BrushStyle::Solid };
    bool operator==(Brush const&) const = default;
};

enum class PictureMode : std::uint8_t {
    Plain, // drawn as it is
    Transparent, // pixels of the transparent colour are not drawn
    Alpha, // blended with one constant opacity 0..255
};

// What a run of drawings belongs to: an event of a track of a drawn line (by identifier), and the
// column of the line's height over its kan. The play mark and click to play find events by these
// columns; a canvas that groups what it draws (a trace, a vector format) groups by them.
struct DrawnItem {
    std::int32_t line { -1 };
    std::int32_t track { -1 };
    std::int32_t eventId { 0 };
    Rect box {};
    bool operator==(DrawnItem const&) const = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // The drawings between BeginItem and its EndItem belong to the item. Canvases that have no
    // use for it ignore it; it changes nothing drawn.
    virtual void BeginItem(DrawnItem const&) { }
    virtual void EndItem() { }

    void SetFont(TFontDesc const& font) { m_font = font; }
    TFontDesc const& Font() const { return m_font; }
    std::int32_t FontHeight() const { return FontHeightForSize(m_font.size); }
    void SetPen(Pen const& pen) { m_pen = pen; }
    Pen const& GetPen() const { return m_pen; }
    void SetBrush(Brush const& brush) { m_brush = brush; }
    Brush const& GetBrush() const { return m_brush; }

    // Text in CP949 bytes (for a symbol-charset font, the bytes are glyph codes). With a solid
    // brush the cell is filled with the brush colour first; with a clear brush the background
    // stays.
    virtual void TextOut(std::int32_t x, std::int32_t y, std::string const& text) = 0;
    // The advance of the text and the height of its cell (ascent + descent) in the current font.
    virtual std::int32_t TextWidth(std::string const& text) = 0;
    virtual std::int32_t TextHeight(std::string const& text) = 0;
    // The part of the cell above the baseline, in whole pixels, for the current font. The text's
    // baseline lies this far below the y given to TextOut (the drawing itself places it at the
    // font's exact ascent, which may hold a fraction of a pixel). Canvases without real fonts
    // answer the character height.
    virtual std::int32_t FontAscent() { return -FontHeight(); }

    void MoveTo(std::int32_t x, std::int32_t y) { m_position = { x, y }; }
    Point PenPosition() const { return m_position; }
    // A line from the pen position, which then moves to (x, y).
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;

    // Closed figures are filled with the brush and outlined with the pen.
    virtual void Rectangle(Rect const& box) = 0;
    virtual void RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height) = 0;
    virtual void Ellipse(Rect const& box) = 0;
    virtual void Polygon(std::span<Point const> points) = 0;
    // Cubic Bézier segments: a start point, then three points per segment; outlined with the pen.
    virtual void PolyBezier(std::span<Point const> points) = 0;
    // Fills with the brush the area around (x, y) bounded by the border colour.
    virtual void FloodFill(std::int32_t x, std::int32_t y, Color border) = 0;
    // A picture stretched into the box.
    virtual void StretchPicture(
        Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent)
        = 0;

protected:
    Point m_position;

private:
    TFontDesc m_font;
    Pen m_pen;
    Brush m_brush;
};

// A canvas that only measures: it draws nothing, and a subclass says how wide and high a text is.
// Layout and the key signature widths measure through it where no page is drawn.
class MeasuringCanvas : public Canvas {
public:
    void TextOut(std::int32_t, std::int32_t, std::string const&) override { }
    void LineTo(std::int32_t x, std::int32_t y) override { MoveTo(x, y); }
    void Rectangle(Rect const&) override { }
    void RoundRect(Rect const&, std::int32_t, std::int32_t) override { }
    void Ellipse(Rect const&) override { }
    void Polygon(std::span<Point const>) override { }
    void PolyBezier(std::span<Point const>) override { }
    void FloodFill(std::int32_t, std::int32_t, Color) override { }
    void StretchPicture(Rect const&, RgbBitmap const&, PictureMode, std::uint8_t, Color) override { }
};

} // namespace nv
