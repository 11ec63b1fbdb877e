/*
 * Turns each drawing call into an entry of one growing list: Record stores the points with the pen
 * and brush then in force, and the calling method adds what its own figure needs. Text is measured
 * through the factory's font library with the font set at that moment, so set the font before
 * measuring or drawing.
 */
#include "platform/native/recording_canvas.h"

#include "platform/native/canvas_factory.h"
#include "platform/native/font_faces.h"

namespace nv::platform {

RecordingCanvas::RecordingCanvas(NativeCanvasFactory& factory)
    : m_fonts(factory.Fonts())
{
}

// The reference returned points into m_calls: fill it in at once, since the next Record or Clear
// may invalidate it.
CanvasCall& RecordingCanvas::Record(CanvasOp op, std::vector<Point> points)
{
    CanvasCall& call = m_calls.emplace_back();
    call.op = op;
    call.points = std::move(points);
    call.pen = GetPen();
    call.brush = GetBrush();
    return call;
}

void RecordingCanvas::TextOut(std::int32_t x, std::int32_t y, std::string const& text)
{
    CanvasCall& call = Record(CanvasOp::Text, { { x, y } });
    call.font = Font();
    call.text = text;
    // Measuring records nothing, so call still refers to this entry.
    call.width = TextWidth(text);
    call.height = TextHeight(text);
}

std::int32_t RecordingCanvas::TextWidth(std::string const& text)
{
    FontLibrary& library = m_fonts;
    return library.Shape(library.Resolve(Font()), text).width;
}

std::int32_t RecordingCanvas::TextHeight(std::string const&)
{
    // The height belongs to the font's cell, so an empty text is as tall as any other.
    return m_fonts.Resolve(Font()).CellHeight();
}

std::int32_t RecordingCanvas::FontAscent()
{
    return m_fonts.Resolve(Font()).cell_ascent;
}

void RecordingCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    // The start is recorded before the position moves: from (0, 0), lines to (10, 0) and (10, 5)
    // give (0, 0)-(10, 0), then (10, 0)-(10, 5).
    Record(CanvasOp::Line, { m_position, { x, y } });
    m_position = { x, y };
}

void RecordingCanvas::Rectangle(Rect const& box)
{
    Record(CanvasOp::Rectangle, { { box.left, box.top }, { box.right, box.bottom } });
}

void RecordingCanvas::RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height)
{
    CanvasCall& call = Record(CanvasOp::RoundRect, { { box.left, box.top }, { box.right, box.bottom } });
    call.corner_width = corner_width;
    call.corner_height = corner_height;
}

void RecordingCanvas::Ellipse(Rect const& box)
{
    Record(CanvasOp::Ellipse, { { box.left, box.top }, { box.right, box.bottom } });
}

void RecordingCanvas::Polygon(std::span<Point const> points)
{
    Record(CanvasOp::Polygon, { points.begin(), points.end() });
}

void RecordingCanvas::PolyBezier(std::span<Point const> points)
{
    Record(CanvasOp::Bezier, { points.begin(), points.end() });
}

void RecordingCanvas::FloodFill(std::int32_t x, std::int32_t y, Color border)
{
    Record(CanvasOp::FloodFill, { { x, y } }).border = border;
}

void RecordingCanvas::StretchPicture(
    Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent)
{
    // Of the picture only its size is kept, not its pixels, so two pictures of equal size drawn
    // alike give equal entries.
    CanvasCall& call = Record(CanvasOp::Picture, { { box.left, box.top }, { box.right, box.bottom } });
    call.picture_mode = mode;
    call.alpha = alpha;
    call.transparent = transparent;
    call.picture_width = picture.width;
    call.picture_height = picture.height;
}

} // namespace nv::platform
