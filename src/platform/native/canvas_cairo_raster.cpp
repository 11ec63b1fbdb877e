// The parts of the Cairo canvases that work on the pixels of the raster canvas directly:
// exclusive-or drawing, flood fill and glyph masks. Cairo has no bitwise operators, and its image
// backend would round glyph origins to whole pixels.

#include "platform/native/canvas_cairo.h"
#include "platform/native/glyph_cache.h"

#include "document/errors.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace nv::platform {

namespace {

// A stored colour as a pixel of a 24-bit Cairo image.
std::uint32_t pixel_of(Color color)
{
    // Red lands in bits 16 to 23, green in 8 to 15 and blue in the low byte, so red 255, green
    // 128, blue 0 becomes 0xff8000. The top byte is zero, which a pixel read from the image must
    // be masked to before it is compared.
    return (static_cast<std::uint32_t>(ColorRed(color)) << 16) | (static_cast<std::uint32_t>(ColorGreen(color)) << 8)
        | ColorBlue(color);
}

std::uint32_t* row_at(cairo_surface_t* surface, std::int32_t y)
{
    // The stride counts bytes and may be larger than four times the width, so the row is found in
    // bytes before the cast to pixels. Nothing is checked here: y must lie inside the image.
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)
        + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}

} // namespace

void CairoCanvas::XorThroughMask(PathBuilder const& path, Paint paint, Color color)
{
    std::int32_t const width = cairo_image_surface_get_width(m_surface);
    std::int32_t const height = cairo_image_surface_get_height(m_surface);
    // The mask is made by the first exclusive-or and kept for the next ones. It has the size of
    // the surface, so one x and y address the same pixel in both.
    if (!m_mask) {
        m_mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        m_mask_cr = cairo_create(m_mask);
        cairo_set_antialias(m_mask_cr, CAIRO_ANTIALIAS_NONE);
    }
    cairo_t* cr = m_mask_cr;
    // The figure is drawn into a mask with the same geometry, then every pixel it covers is
    // combined with the colour bit by bit.
    cairo_new_path(cr);
    path(cr);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (paint == Paint::Fill) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    } else {
        ApplyPen(cr);
        cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    }
    // The extents get a pixel of margin and are then cut to the image; right and bottom are
    // exclusive. A figure from 10.4 to 20.2 gives left 9 and right 22. One wholly beyond a width
    // of 100 gives 100 and 100, an empty range that ends the method.
    std::int32_t const left = std::clamp(static_cast<std::int32_t>(std::floor(x1)) - 1, 0, width);
    std::int32_t const top = std::clamp(static_cast<std::int32_t>(std::floor(y1)) - 1, 0, height);
    std::int32_t const right = std::clamp(static_cast<std::int32_t>(std::ceil(x2)) + 1, 0, width);
    std::int32_t const bottom = std::clamp(static_cast<std::int32_t>(std::ceil(y2)) + 1, 0, height);
    if (left >= right || top >= bottom) {
        cairo_new_path(cr);
        return;
    }
    cairo_new_path(cr);
    cairo_save(cr);
    // The box still holds the previous figure. Painting transparent black with the default
    // operator would change nothing, so SOURCE overwrites it; leftover coverage would flip pixels
    // outside the new figure.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
    cairo_restore(cr);
    // Clearing the box used up the current path, so the figure is built a second time. A path
    // builder must therefore give the same geometry on each call. The pen set above still holds,
    // since it was applied outside the save and restore.
    path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (paint == Paint::Fill)
        cairo_fill(cr);
    else
        cairo_stroke(cr);
    // Both surfaces are flushed before their memory is touched, so that drawing cairo still holds
    // back is in the pixels.
    cairo_surface_flush(m_mask);
    cairo_surface_flush(m_surface);

    std::uint32_t const bits = pixel_of(color);
    unsigned char const* mask = cairo_image_surface_get_data(m_mask);
    int const mask_stride = cairo_image_surface_get_stride(m_mask);
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint32_t* row = row_at(m_surface, y);
        unsigned char const* covered = mask + static_cast<std::ptrdiff_t>(y) * mask_stride;
        for (std::int32_t x = left; x < right; ++x) {
            // Drawing the same figure twice restores the picture: white 0xffffff with 0xff0000
            // gives 0x00ffff, and once more gives white. Black has no bits set and changes
            // nothing.
            if (covered[x] >= 0x80)
                row[x] ^= bits;
        }
    }
    cairo_surface_mark_dirty_rectangle(m_surface, left, top, right - left, bottom - top);
}

void CairoCanvas::FloodFillRaster(std::int32_t x, std::int32_t y, Color border)
{
    if (GetBrush().style == BrushStyle::Clear)
        return;
    std::int32_t const width = cairo_image_surface_get_width(m_surface);
    std::int32_t const height = cairo_image_surface_get_height(m_surface);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    cairo_surface_flush(m_surface);
    std::uint32_t const stop = pixel_of(border);
    std::uint32_t const fill = pixel_of(GetBrush().color);
    // The top byte of a 24-bit pixel is unused and may hold anything, so it is masked off before
    // the comparison with the border.
    auto pixel = [&](std::int32_t px, std::int32_t py) { return row_at(m_surface, py)[px] & 0xffffff; };
    if (pixel(x, y) == stop)
        return;
    // Span filling with a record of visited pixels, since the fill colour may equal colours
    // inside the area.
    std::vector<std::uint8_t> visited(static_cast<std::size_t>(width) * height, 0);
    // The seeds wait in a list of their own instead of in recursive calls, so a large area does
    // not exhaust the stack.
    std::vector<Point> pending { { x, y } };
    std::int32_t min_x = x, max_x = x, min_y = y, max_y = y;
    while (!pending.empty()) {
        Point const seed = pending.back();
        pending.pop_back();
        std::uint8_t* seen = visited.data() + static_cast<std::size_t>(seed.y) * width;
        // A seed can be reached by another span between being pushed and being popped, so it is
        // tested again here.
        if (seen[seed.x] || pixel(seed.x, seed.y) == stop)
            continue;
        // The span grows from the seed both ways and includes both ends: with border pixels at 3
        // and 9, a seed at 5 gives 4 to 8.
        std::int32_t left = seed.x;
        while (left > 0 && !seen[left - 1] && pixel(left - 1, seed.y) != stop)
            --left;
        std::int32_t right = seed.x;
        while (right + 1 < width && !seen[right + 1] && pixel(right + 1, seed.y) != stop)
            ++right;
        std::uint32_t* row = row_at(m_surface, seed.y);
        for (std::int32_t px = left; px <= right; ++px) {
            seen[px] = 1;
            row[px] = fill;
        }
        min_x = std::min(min_x, left);
        max_x = std::max(max_x, right);
        min_y = std::min(min_y, seed.y);
        max_y = std::max(max_y, seed.y);
        for (std::int32_t next_y : { seed.y - 1, seed.y + 1 }) {
            if (next_y < 0 || next_y >= height)
                continue;
            std::uint8_t const* next_seen = visited.data() + static_cast<std::size_t>(next_y) * width;
            bool in_span = false;
            for (std::int32_t px = left; px <= right; ++px) {
                // Each open run beside the span gets one seed, at its first pixel: with 4, 5, 7
                // and 8 open and 6 blocked, the seeds are 4 and 7. A run reaching past the span is
                // picked up whole when its seed grows. Diagonal neighbours are not looked at, so a
                // border line joined only at corners still holds the fill.
                bool const open = !next_seen[px] && pixel(px, next_y) != stop;
                if (open && !in_span)
                    pending.push_back({ px, next_y });
                in_span = open;
            }
        }
    }
    cairo_surface_mark_dirty_rectangle(m_surface, min_x, min_y, max_x - min_x + 1, max_y - min_y + 1);
}

void CairoCanvas::DrawGlyphsRaster(SizedFont const& font, ShapedText const& shaped, std::int32_t x, double baseline)
{
    if (shaped.glyphs.empty())
        return;
    std::int32_t const width = cairo_image_surface_get_width(m_surface);
    std::int32_t const height = cairo_image_surface_get_height(m_surface);
    // The baseline is split into a whole row and 64ths of a pixel: 20.25 gives row 20 and drop 16.
    // A fraction such as 0.999 would round to 64, a full pixel, and is held at 63.
    double const whole = std::floor(baseline);
    std::int32_t const base = static_cast<std::int32_t>(whole);
    std::int32_t const drop = std::min(63, static_cast<std::int32_t>(std::lround((baseline - whole) * 64)));
    std::uint32_t const red = ColorRed(font.desc.color);
    std::uint32_t const green = ColorGreen(font.desc.color);
    std::uint32_t const blue = ColorBlue(font.desc.color);
    cairo_surface_flush(m_surface);
    GlyphCache& cache = Glyphs();
    for (ShapedGlyph const& glyph : shaped.glyphs) {
        // The drop goes into the request, so the mask is made for that vertical fraction.
        // Horizontally the glyphs stand on whole pixels.
        GlyphMask const& mask = cache.Get(*glyph.file, font.em, glyph.index, font.synthesis, drop);
        // The mask's top counts upwards from the baseline: base 20 and top 12 start at row 8.
        // Columns and rows outside the image are cut off before the loops, so a left of -3 begins
        // at column 3 of the mask.
        std::int32_t const left = x + glyph.x + mask.left;
        std::int32_t const top = base - mask.top;
        std::int32_t const col_from = std::max(0, -left);
        std::int32_t const col_to = std::min(mask.width, width - left);
        for (std::int32_t row = std::max(0, -top); row < mask.height && top + row < height; ++row) {
            std::uint32_t* out = row_at(m_surface, top + row);
            std::uint8_t const* in = mask.coverage.data() + static_cast<std::size_t>(row) * mask.width;
            for (std::int32_t col = col_from; col < col_to; ++col) {
                std::uint32_t const a = in[col];
                if (a == 0)
                    continue;
                std::uint32_t& pixel = out[left + col];
                std::uint32_t const p = pixel;
                if (a == 255) {
                    pixel = (red << 16) | (green << 8) | blue;
                    continue;
                }
                auto mix = [a](std::uint32_t under, std::uint32_t over) {
                    // Adding 127 rounds the division to the nearest value: 255 over 0 at coverage
                    // 128 gives 32767 / 255, which is 128.
                    return (under * (255 - a) + over * a + 127) / 255;
                };
                pixel = (mix((p >> 16) & 0xff, red) << 16) | (mix((p >> 8) & 0xff, green) << 8) | mix(p & 0xff, blue);
            }
        }
    }
    cairo_surface_mark_dirty(m_surface);
}

// The largest raster page: about 256 MB of pixels, and cairo's own bound on a side.
constexpr std::int64_t MaxRasterPixels = 64000000;
constexpr std::int32_t MaxRasterSide = 32767;

// The pixels of a page, refused with a message that gives the size when it is beyond the bound of
// a raster canvas (a page of a hostile paper, zoom or resolution), instead of failing to allocate.
static cairo_surface_t* page_surface(std::int32_t width, std::int32_t height)
{
    // A zero or negative side becomes one pixel, so that there is an image to draw on.
    width = std::max(1, width);
    height = std::max(1, height);
    // The product is taken in 64 bits, so it cannot overflow. A page of 8000 × 8000 just passes,
    // while 32767 × 1954 has allowed sides but too many pixels.
    if (width > MaxRasterSide || height > MaxRasterSide || static_cast<std::int64_t>(width) * height > MaxRasterPixels)
        throw NvError("the page would be " + std::to_string(width) + " × " + std::to_string(height)
            + " pixels, more than a picture can hold (" + std::to_string(MaxRasterPixels / 1000000)
            + " million pixels, " + std::to_string(MaxRasterSide) + " on a side)");
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

// The page size is checked while the base's argument is evaluated, so a refused page throws before
// there is a canvas. The scale of 1 makes a device pixel an image pixel.
RasterCanvas::RasterCanvas(NativeCanvasFactory& factory, std::int32_t width, std::int32_t height, Color background)
    : CairoCanvas(factory, page_surface(width, height), SurfaceKind::Raster, 1.0)
{
    Clear(background);
}

std::int32_t RasterCanvas::Width() const
{
    return cairo_image_surface_get_width(Surface());
}

std::int32_t RasterCanvas::Height() const
{
    return cairo_image_surface_get_height(Surface());
}

Color RasterCanvas::Pixel(std::int32_t x, std::int32_t y) const
{
    // A point outside the image answers -1 instead of reading foreign memory.
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return -1;
    cairo_surface_flush(Surface());
    std::uint32_t const p = row_at(Surface(), y)[x];
    return MakeColor(
        static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p));
}

void RasterCanvas::Clear(Color color)
{
    cairo_t* cr = Context();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // SOURCE replaces the pixels whatever was there. The save and restore around it keep this
    // operator, the colour and the matrix out of later drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, ColorRed(color) / 255.0, ColorGreen(color) / 255.0, ColorBlue(color) / 255.0);
    cairo_paint(cr);
    cairo_restore(cr);
}

bool RasterCanvas::WritePng(std::string const& path)
{
    cairo_surface_flush(Surface());
    // A file that cannot be written is reported as false, without an exception.
    return cairo_surface_write_to_png(Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace nv::platform
