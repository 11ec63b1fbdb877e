/*
 * Draws figures, text and pictures through Cairo, onto a raster surface or into a PDF or SVG file.
 * Most shape methods turn their points into a path callback, and Draw fills or strokes it with the
 * current brush or pen; exclusive-or drawing on a raster goes through XorThroughMask instead. On
 * the two file kinds the lines, curves and figures are also remembered in m_outline, because a
 * file has no pixels to flood, and FloodFill later fills that outline and uses it up. Text is
 * resolved and shaped by the shared font library, so measuring and drawing agree. VectorCanvas
 * adds the file surface, its pages and its closing, which must come after the last drawing.
 */
#include "platform/native/canvas_cairo.h"

#include "platform/native/canvas_factory.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nv::platform {

namespace {

void set_color(cairo_t* cr, Color color)
{
    cairo_set_source_rgb(cr, ColorRed(color) / 255.0, ColorGreen(color) / 255.0, ColorBlue(color) / 255.0);
}

// Puts the edges in order, so that a box given from right to left, such as left 30 and right 10,
// becomes 10 to 30. An empty box stays empty.
Rect normalized(Rect const& box)
{
    return { std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
        std::max(box.top, box.bottom) };
}

// The path of an ellipse inscribed in a box given by its edges.
void ellipse_path(cairo_t* cr, double left, double top, double right, double bottom)
{
    double const rx = (right - left) / 2;
    double const ry = (bottom - top) / 2;
    // A box without width or height would make the scale below zero, which puts the Cairo context
    // into a lasting error state. The ellipse has collapsed to a line then, so a line is drawn.
    if (rx <= 0 || ry <= 0) {
        cairo_move_to(cr, left, top);
        cairo_line_to(cr, right, bottom);
        return;
    }
    // The path survives cairo_restore but the scale does not. The unit circle is therefore
    // stretched into the ellipse, while a later stroke still has a pen of even width.
    cairo_save(cr);
    cairo_translate(cr, left + rx, top + ry);
    cairo_scale(cr, rx, ry);
    // Without a new subpath, Cairo would join the current point to the start of the arc with a
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Adds a quarter of an ellipse to the current subpath. Cairo joins it to the point before with a
// straight line, and RoundRect gets its sides that way. With y pointing down, growing angles run
// clockwise and -pi/2 is the top.
void corner_arc(cairo_t* cr, double cx, double cy, double rx, double ry, double from, double to)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_restore(cr);
}

} // namespace

// Takes over the caller's reference to the surface, which the destructor gives back; the context
// holds one of its own. The scale set here applies to everything drawn through m_cr, so the
// drawing methods work in canvas units, pen widths included.
CairoCanvas::CairoCanvas(NativeCanvasFactory& factory, cairo_surface_t* surface, SurfaceKind kind, double scale)
    : m_fonts(factory.Fonts())
    , m_glyphs(factory.Glyphs())
    , m_surface(surface)
    , m_cr(cairo_create(surface))
    , m_kind(kind)
    , m_scale(scale)
{
    cairo_scale(m_cr, scale, scale);
    // Raster pages draw figures without anti-aliasing, because exclusive-or drawing and flood
    // fill depend on crisp edges. Vector files keep their smooth outlines.
    if (kind == SurfaceKind::Raster)
        cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    // Unhinted glyphs at unrounded positions: hinting would round the music font's ascent.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
}

CairoCanvas::~CairoCanvas()
{
    for (auto& [key, face] : m_faces)
        cairo_font_face_destroy(face);
    if (m_mask_cr)
        cairo_destroy(m_mask_cr);
    if (m_mask)
        cairo_surface_destroy(m_mask);
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

// Writes out what is pending and closes the surface. Nothing can be drawn afterwards, but the
// surface object lives on, so its status can still be read until the destructor releases it.
void CairoCanvas::FinishSurface()
{
    cairo_surface_flush(m_surface);
    cairo_surface_finish(m_surface);
}

// Sets width, caps, joins and dashes on the context it is given, which need not be m_cr. The
// colour is left to the caller.
void CairoCanvas::ApplyPen(cairo_t* cr) const
{
    Pen const& pen = GetPen();
    // A pen of width 0 draws as wide as one of width 1.
    double const width = std::max(1, pen.width);
    cairo_set_line_width(cr, width);
    // Thin pens end flat; wide ones are round at ends and joins. Dotted styles exist only for
    // thin pens; a wide dotted pen draws solid.
    if (pen.width <= 1) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    } else {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
    if (pen.style == PenStyle::Dot && pen.width <= 1) {
        static double const dots[] = { 3.0, 3.0 };
        cairo_set_dash(cr, dots, 2, 0);
    } else {
        // Clears any dashes left on the context, so that a solid pen never inherits the dots of an
        // earlier one.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

// Fills or strokes one path. A clear brush or pen returns before cairo_save, so saves and restores
// stay paired. The callback runs inside that pair, and the operator, fill rule and pen settings
// end with this figure.
void CairoCanvas::Draw(PathBuilder const& path, Paint paint)
{
    Color color = 0;
    if (paint == Paint::Fill) {
        if (GetBrush().style == BrushStyle::Clear)
            return;
        color = GetBrush().color;
    } else {
        if (GetPen().style == PenStyle::Clear)
            return;
        color = GetPen().color;
    }
    // The pen's mode decides for fills too, so an exclusive-or pen also affects what the brush
    // paints.
    bool const xor_mode = GetPen().mode == PenMode::Xor;
    if (xor_mode && m_kind == SurfaceKind::Raster) {
        XorThroughMask(path, paint, color);
        return;
    }
    cairo_save(m_cr);
    // A file cannot exclusive-or; in PDF the difference of colours comes closest and also
    // inverts what it covers when drawn in white. SVG has no such blending (Cairo would turn the
    // whole page into one picture), so there the figure is drawn plainly.
    if (xor_mode && m_kind == SurfaceKind::Pdf)
        cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_new_path(m_cr);
    path(m_cr);
    set_color(m_cr, color);
    if (paint == Paint::Fill) {
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(m_cr);
    } else {
        ApplyPen(m_cr);
        cairo_stroke(m_cr);
    }
    cairo_restore(m_cr);
}

// The fill comes first so that the outline lies on top of its edge. The figure is then remembered
// for a later FloodFill, even when brush and pen are both clear.
void CairoCanvas::DrawFigure(PathBuilder const& path)
{
    Draw(path, Paint::Fill);
    Draw(path, Paint::Outline);
    OutlineFigure(path);
}

void CairoCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    Point const from = m_position;
    // The position moves before the early return and whether or not the pen is visible, so the
    // next line always starts where this one ended.
    m_position = { x, y };
    if (from == m_position)
        return;
    // Pixel centres lie half a pixel inside; a thin line covers its first pixel but not its
    // last, so on the raster its ends move back a quarter of a pixel, away from the centres.
    double x0 = from.x + 0.5;
    double y0 = from.y + 0.5;
    double x1 = x + 0.5;
    double y1 = y + 0.5;
    if (m_kind == SurfaceKind::Raster && GetPen().width <= 1) {
        // The length cannot be zero, because equal points have returned above. A line from (10, 5)
        // to (14, 5) then runs from x 10.25 to 14.25: it covers the centres 10.5 to 13.5 and
        // leaves out 14.5.
        double const length = std::hypot(x1 - x0, y1 - y0);
        double const back_x = (x1 - x0) / length * 0.25;
        double const back_y = (y1 - y0) / length * 0.25;
        x0 -= back_x;
        y0 -= back_y;
        x1 -= back_x;
        y1 -= back_y;
    }
    Draw(
        [=](cairo_t* cr) {
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
        },
        Paint::Outline);
    if (m_kind != SurfaceKind::Raster) {
        // A line that starts where the outline ended continues it; any other start opens a new
        // subpath. Comparing doubles exactly works here, since whole coordinates plus a half have
        // no rounding error.
        if (m_outline.empty() || m_outline_x != from.x + 0.5 || m_outline_y != from.y + 0.5)
            OutlineMoveTo(from.x + 0.5, from.y + 0.5);
        m_outline.push_back({ OutlineStep::Kind::Line, { x + 0.5 }, { y + 0.5 }, {} });
        m_outline_x = x + 0.5;
        m_outline_y = y + 0.5;
    }
}

// Fill and frame differ in size here, so DrawFigure does not fit. For left 10 and right 20 with a
// pen, the fill spans 11 to 19 and the frame's centre line runs from 10.5 to 19.5, covering pixels
// 10 and 19 when the pen is one wide. Without a pen the fill spans 10 to 19, which is pixels 10 to
// 18.
void CairoCanvas::Rectangle(Rect const& box)
{
    Rect const r = normalized(box);
    if (r.width() < 1 || r.height() < 1)
        return;
    // The figure covers the pixels from left to right - 1; without a pen the fill alone covers
    // one pixel less each way.
    bool const outlined = GetPen().style != PenStyle::Clear;
    double const inset = outlined ? 1 : 0;
    double const fill_width = r.width() - 1 - inset;
    double const fill_height = r.height() - 1 - inset;
    if (fill_width > 0 && fill_height > 0) {
        Draw([=](cairo_t* cr) { cairo_rectangle(cr, r.left + inset, r.top + inset, fill_width, fill_height); },
            Paint::Fill);
    }
    PathBuilder const frame
        = [=](cairo_t* cr) { cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.width() - 1, r.height() - 1); };
    Draw(frame, Paint::Outline);
    OutlineFigure(frame);
}

void CairoCanvas::RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height)
{
    Rect const r = normalized(box);
    // Also keeps right - left and bottom - top from going below zero, as the upper bounds of the
    // clamps below require.
    if (r.width() < 1 || r.height() < 1)
        return;
    double const left = r.left + 0.5;
    double const top = r.top + 0.5;
    double const right = r.right - 0.5;
    double const bottom = r.bottom - 0.5;
    // The corner sizes are whole ellipse widths and heights, so they are halved, and then limited
    // to half the box. A box 10 wide has right - left = 9, so a corner width of 30 gives 4.5 and
    // not 15.
    double const rx = std::clamp(std::abs(corner_width) / 2.0, 0.0, (right - left) / 2);
    double const ry = std::clamp(std::abs(corner_height) / 2.0, 0.0, (bottom - top) / 2);
    double const pi = std::numbers::pi;
    DrawFigure([=](cairo_t* cr) {
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, left, top, right - left, bottom - top);
            return;
        }
        cairo_new_sub_path(cr);
        corner_arc(cr, right - rx, top + ry, rx, ry, -pi / 2, 0);
        corner_arc(cr, right - rx, bottom - ry, rx, ry, 0, pi / 2);
        corner_arc(cr, left + rx, bottom - ry, rx, ry, pi / 2, pi);
        corner_arc(cr, left + rx, top + ry, rx, ry, pi, 3 * pi / 2);
        cairo_close_path(cr);
    });
}

void CairoCanvas::Ellipse(Rect const& box)
{
    Rect const r = normalized(box);
    if (r.width() < 1 || r.height() < 1)
        return;
    DrawFigure([=](cairo_t* cr) { ellipse_path(cr, r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5); });
}

void CairoCanvas::Polygon(std::span<Point const> points)
{
    if (points.size() < 2)
        return;
    // The callback owns its points, because OutlineFigure may keep it until a later FloodFill,
    // when the caller's span may be gone.
    std::vector<Point> const copy(points.begin(), points.end());
    DrawFigure([copy](cairo_t* cr) {
        cairo_move_to(cr, copy[0].x + 0.5, copy[0].y + 0.5);
        for (std::size_t i = 1; i < copy.size(); ++i)
            cairo_line_to(cr, copy[i].x + 0.5, copy[i].y + 0.5);
        cairo_close_path(cr);
    });
}

void CairoCanvas::PolyBezier(std::span<Point const> points)
{
    if (points.size() < 4)
        return;
    // One start point and three points for each curve; a leftover that makes no whole curve is
    // dropped. Nine points give (9 - 1) / 3 = 2 curves and keep seven points, so copy.back() is
    // the end of the last curve.
    std::size_t const segments = (points.size() - 1) / 3;
    std::vector<Point> const copy(points.begin(), points.begin() + 1 + segments * 3);
    Draw(
        [copy, segments](cairo_t* cr) {
            cairo_move_to(cr, copy[0].x + 0.5, copy[0].y + 0.5);
            for (std::size_t s = 0; s < segments; ++s) {
                Point const& a = copy[1 + s * 3];
                Point const& b = copy[2 + s * 3];
                Point const& c = copy[3 + s * 3];
                cairo_curve_to(cr, a.x + 0.5, a.y + 0.5, b.x + 0.5, b.y + 0.5, c.x + 0.5, c.y + 0.5);
            }
        },
        Paint::Outline);
    if (m_kind != SurfaceKind::Raster) {
        if (m_outline.empty() || m_outline_x != copy[0].x + 0.5 || m_outline_y != copy[0].y + 0.5)
            OutlineMoveTo(copy[0].x + 0.5, copy[0].y + 0.5);
        for (std::size_t s = 0; s < segments; ++s) {
            OutlineStep step { OutlineStep::Kind::Curve, {}, {}, {} };
            for (int k = 0; k < 3; ++k) {
                step.x[k] = copy[1 + s * 3 + k].x + 0.5;
                step.y[k] = copy[1 + s * 3 + k].y + 0.5;
            }
            m_outline.push_back(step);
        }
        m_outline_x = copy.back().x + 0.5;
        m_outline_y = copy.back().y + 0.5;
    }
}

// Starts a new subpath of the remembered outline. The size limit is checked only here, so a
// connected run of lines and curves is not cut in the middle.
void CairoCanvas::OutlineMoveTo(double x, double y)
{
    // Drawing that never floods would grow the outline without end; an outline worth flooding
    // is a few figures long.
    if (m_outline.size() > 4096)
        m_outline.clear();
    m_outline.push_back({ OutlineStep::Kind::Move, { x }, { y }, {} });
    m_outline_x = x;
    m_outline_y = y;
}

// A closed figure replaces whatever outline came before it, so the next FloodFill does not take in
// older drawing.
void CairoCanvas::OutlineFigure(PathBuilder figure)
{
    if (m_kind == SurfaceKind::Raster)
        return;
    m_outline.clear();
    m_outline.push_back({ OutlineStep::Kind::Figure, {}, {}, std::move(figure) });
}

// On a raster the pixels are flooded from the point up to the border colour. For files only the
// remembered outline counts, and it is consumed: a second call fills nothing until something new
// has been drawn.
void CairoCanvas::FloodFill(std::int32_t x, std::int32_t y, Color border)
{
    if (m_kind == SurfaceKind::Raster) {
        FloodFillRaster(x, y, border);
        return;
    }
    if (GetBrush().style == BrushStyle::Clear || m_outline.empty())
        return;
    // The area that would be flooded is the one the outline just drawn encloses; the even-odd
    // rule finds it also when the outline was drawn as separate open curves.
    std::vector<OutlineStep> const outline = std::move(m_outline);
    m_outline.clear();
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    for (OutlineStep const& step : outline) {
        switch (step.kind) {
        case OutlineStep::Kind::Move:
            cairo_move_to(m_cr, step.x[0], step.y[0]);
            break;
        case OutlineStep::Kind::Line:
            cairo_line_to(m_cr, step.x[0], step.y[0]);
            break;
        case OutlineStep::Kind::Curve:
            cairo_curve_to(m_cr, step.x[0], step.y[0], step.x[1], step.y[1], step.x[2], step.y[2]);
            break;
        case OutlineStep::Kind::Figure:
            // Keeps the figure's path from being joined to the steps before it.
            cairo_new_sub_path(m_cr);
            step.figure(m_cr);
            break;
        }
    }
    set_color(m_cr, GetBrush().color);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

// Fills a box given by its exact edges, with no half-pixel shift, in a colour of the caller's
// choice rather than the brush's. TextOut uses it for the text background and for the lines under
// and through text.
void CairoCanvas::FillCell(double left, double top, double right, double bottom, Color color)
{
    if (right <= left || bottom <= top)
        return;
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, left, top, right - left, bottom - top);
    set_color(m_cr, color);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

// Shapes the text just as TextOut does, so the width is the one that the background and underline
// get there.
std::int32_t CairoCanvas::TextWidth(std::string const& text)
{
    FontLibrary& library = m_fonts;
    return library.Shape(library.Resolve(Font()), text).width;
}

std::int32_t CairoCanvas::TextHeight(std::string const&)
{
    return m_fonts.Resolve(Font()).CellHeight();
}

std::int32_t CairoCanvas::FontAscent()
{
    return m_fonts.Resolve(Font()).cell_ascent;
}

// The point is the top left of the text cell, and the baseline lies font.ascent below it. The
// background is painted before the glyphs, and the underline and strikeout after them.
void CairoCanvas::TextOut(std::int32_t x, std::int32_t y, std::string const& text)
{
    FontLibrary& library = m_fonts;
    SizedFont const& font = library.Resolve(Font());
    ShapedText const shaped = library.Shape(font, text);
    if (GetBrush().style == BrushStyle::Solid)
        FillCell(x, y, x + shaped.width, y + font.CellHeight(), GetBrush().color);
    double const baseline = y + font.ascent;
    if (m_kind == SurfaceKind::Raster)
        DrawGlyphsRaster(font, shaped, x, baseline);
    else
        DrawGlyphsVector(font, shaped, x, baseline);
    auto line = [&](double offset, double thickness) {
        // Whole pixels on the raster, so that a line of one pixel stays one pixel.
        double top = baseline + offset - thickness / 2;
        double height = thickness;
        if (m_kind == SurfaceKind::Raster) {
            height = std::max(1.0, std::round(thickness));
            top = std::round(baseline + offset - height / 2);
        }
        FillCell(x, top, x + shaped.width, top + height, font.desc.color);
    };
    if (font.desc.has(FontStyle::Underline))
        line(font.underline_offset, font.underline_thickness);
    if (font.desc.has(FontStyle::StrikeOut))
        line(font.strikeout_offset, font.strikeout_thickness);
}

// Returns a borrowed face: m_faces owns it until the canvas is destroyed, so callers must not
// destroy it. The font file's FreeType face has to stay alive as long, since Cairo only refers to
// it.
cairo_font_face_t* CairoCanvas::CairoFace(FontFile const& file, Synthesis synthesis)
{
    // The shift frees the two low bits for the synthesis, so each combination of face and
    // synthesis has its own entry.
    std::uint64_t const key
        = (reinterpret_cast<std::uintptr_t>(file.face) << 2) | static_cast<std::uint64_t>(synthesis);
    if (auto it = m_faces.find(key); it != m_faces.end())
        return it->second;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(file.face, FT_LOAD_NO_HINTING);
    unsigned int flags = 0;
    if (HasSynthesis(synthesis, Synthesis::Bold))
        flags |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (HasSynthesis(synthesis, Synthesis::Oblique))
        flags |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (flags)
        cairo_ft_font_face_set_synthesize(face, flags);
    m_faces.emplace(key, face);
    return face;
}

void CairoCanvas::DrawGlyphsVector(SizedFont const& font, ShapedText const& shaped, std::int32_t x, double baseline)
{
    if (shaped.glyphs.empty())
        return;
    cairo_save(m_cr);
    set_color(m_cr, font.desc.color);
    std::vector<cairo_glyph_t> run;
    std::size_t start = 0;
    // Cairo shows glyphs with one face at a time, so the text is cut into runs from the same font
    // file: files A, A, B, A give three runs. Each run holds at least its first glyph, so the loop
    // moves on.
    while (start < shaped.glyphs.size()) {
        FontFile* const file = shaped.glyphs[start].file;
        run.clear();
        std::size_t end = start;
        for (; end < shaped.glyphs.size() && shaped.glyphs[end].file == file; ++end)
            run.push_back({ shaped.glyphs[end].index, static_cast<double>(x + shaped.glyphs[end].x), baseline });
        cairo_set_font_face(m_cr, CairoFace(*file, font.synthesis));
        cairo_set_font_size(m_cr, font.em);
        cairo_show_glyphs(m_cr, run.data(), static_cast<int>(run.size()));
        start = end;
    }
    cairo_restore(m_cr);
}

// Draws the picture stretched over the box, mirrored when the box's edges are swapped. An empty
// picture or box, or a buffer with fewer than three bytes for each pixel, draws nothing.
void CairoCanvas::StretchPicture(
    Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent)
{
    if (picture.width <= 0 || picture.height <= 0 || box.width() == 0 || box.height() == 0)
        return;
    if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
        return;
    if (mode == PictureMode::Alpha && alpha == 0)
        return;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_surface_flush(image);
    auto* data = cairo_image_surface_get_data(image);
    int const stride = cairo_image_surface_get_stride(image);
    std::uint32_t const key = static_cast<std::uint32_t>(transparent) & 0xffffff;
    for (std::int32_t row = 0; row < picture.height; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        std::uint8_t const* in = picture.pixels.data() + static_cast<std::size_t>(row) * picture.width * 3;
        for (std::int32_t col = 0; col < picture.width; ++col, in += 3) {
            std::uint32_t const red = in[0];
            std::uint32_t const green = in[1];
            std::uint32_t const blue = in[2];
            // A Color holds red in its low byte, while the Cairo pixel holds blue there. Red 1,
            // green 2, blue 3 is compared as 0x030201 but stored as 0xff010203. Pixels are either
            // opaque or all zero, so premultiplied alpha changes no colour.
            bool const hidden = mode == PictureMode::Transparent && (red | (green << 8) | (blue << 16)) == key;
            out[col] = hidden ? 0 : 0xff000000u | (red << 16) | (green << 8) | blue;
        }
    }
    cairo_surface_mark_dirty(image);

    Rect const clip = normalized(box);
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    // The clip is needed because the padded pattern below has no end: without it, painting would
    // spread the picture's edge pixels over the whole page.
    cairo_rectangle(m_cr, clip.left, clip.top, clip.width(), clip.height());
    cairo_clip(m_cr);
    cairo_translate(m_cr, box.left, box.top);
    // The scale is negative when the edges are swapped. A picture 10 wide in a box from 30 to 10
    // is drawn from 30 leftwards at scale -2.
    cairo_scale(
        m_cr, static_cast<double>(box.width()) / picture.width, static_cast<double>(box.height()) / picture.height);
    cairo_set_source_surface(m_cr, image, 0, 0);
    // Enlarged pictures keep square pixels, and a transparent
    // colour must stay exact at the edges of what it hides; pictures made smaller are smoothed.
    bool const enlarged = std::abs(box.width()) >= picture.width && std::abs(box.height()) >= picture.height;
    bool const exact = enlarged || mode == PictureMode::Transparent;
    cairo_pattern_set_filter(cairo_get_source(m_cr), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Smoothing at the border then samples repeated edge pixels instead of transparent ones, which
    // would fade the picture's rim.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    if (mode == PictureMode::Alpha)
        cairo_paint_with_alpha(m_cr, alpha / 255.0);
    else
        cairo_paint(m_cr);
    cairo_restore(m_cr);
    cairo_surface_destroy(image);
}

// Cairo measures these files in points of 1/72 inch: 6000 units at 600 dpi make 720 points, and
// the canvas scale is 0.12. The dpi must be above zero. A kind other than Svg is made as PDF.
VectorCanvas::VectorCanvas(NativeCanvasFactory& factory, SurfaceKind kind, std::string const& path, std::int32_t width,
    std::int32_t height, std::int32_t dpi)
    : CairoCanvas(factory,
        kind == SurfaceKind::Svg ? cairo_svg_surface_create(path.c_str(), width * 72.0 / dpi, height * 72.0 / dpi)
                                 : cairo_pdf_surface_create(path.c_str(), width * 72.0 / dpi, height * 72.0 / dpi),
        kind == SurfaceKind::Svg ? SurfaceKind::Svg : SurfaceKind::Pdf, 72.0 / dpi)
{
}

// Closes the file if the caller has not, before the base class releases context and surface. The
// result is lost here, so a caller that needs to know of a failed write must call Finish itself.
VectorCanvas::~VectorCanvas()
{
    Finish();
}

void VectorCanvas::NewPage()
{
    cairo_show_page(Context());
}

// May be called repeatedly: the surface is closed once, and each call reports its status, which
// Cairo keeps after an error.
bool VectorCanvas::Finish()
{
    if (!m_finished) {
        m_finished = true;
        FinishSurface();
    }
    return cairo_surface_status(Surface()) == CAIRO_STATUS_SUCCESS;
}

} // namespace nv::platform
