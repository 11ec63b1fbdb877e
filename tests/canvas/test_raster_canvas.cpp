// Pixels of the raster canvas for each primitive and mode: where figures begin and end, what a
// clear brush or pen leaves, exclusive-or, flood fill and pictures.

#include "canvas_test_support.h"
#include "platform/native/canvas_cairo.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nv::platform {
namespace {

// Draws on small raster canvases and reads single pixels back to pin down the coverage rules of
// figures, pens, brushes, fills and pictures. Figures with fixed expectations are rows of a table,
// run on a fresh canvas with the row's pen and brush. Where a drawing must undo itself or leave
// nothing, snapshot copies the whole canvas before and after and the copies are compared. Pen,
// brush and pen position are state of the canvas, so they are set before the figure that uses
// them.
constexpr Color Red = MakeColor(255, 0, 0);
constexpr Color Green = MakeColor(0, 255, 0);
constexpr Color Grey = MakeColor(128, 128, 128);

// Copies the pixels row by row, so the pixel at x, y is at y * Width() + x. The result is
// independent of the canvas and keeps its values while drawing goes on.
std::vector<Color> snapshot(RasterCanvas const& canvas)
{
    std::vector<Color> pixels;
    for (std::int32_t y = 0; y < canvas.Height(); ++y) {
        for (std::int32_t x = 0; x < canvas.Width(); ++x)
            pixels.push_back(canvas.Pixel(x, y));
    }
    return pixels;
}

// One row of the figure table. The loop sets pen and brush before it calls draw, so draw holds
// just the figure; expected names the points to check, and other pixels are not looked at.
struct PixelCase {
    char const* what;
    Pen pen;
    Brush brush;
    std::function<void(Canvas&)> draw;
    std::vector<std::pair<Point, Color>> expected;
};

TEST(RasterCanvas, FiguresCoverTheirRuledPixels)
{
    Pen const black { Black, 1, PenStyle::Solid, PenMode::Copy };
    Pen const none { Black, 1, PenStyle::Clear, PenMode::Copy };
    Brush const red { Red, BrushStyle::Solid };
    Brush const clear { Red, BrushStyle::Clear };
    std::vector<PixelCase> const cases = {
        { "rectangle: outline from left to right - 1, fill inside", black, red,
            [](Canvas& c) {
                // Right and bottom are exclusive: the outline runs through 10 and 19, the fill
                // covers 11 to 18, and 20 stays white.
                c.Rectangle({ 10, 10, 20, 20 });
            },
            { { { 10, 10 }, Black }, { { 19, 19 }, Black }, { { 19, 10 }, Black }, { { 15, 15 }, Red },
                { { 11, 11 }, Red }, { { 20, 20 }, White }, { { 20, 15 }, White }, { { 9, 15 }, White } } },
        { "rectangle without a pen is one pixel smaller", none, red,
            [](Canvas& c) {
                // Without a pen the fill ends one pixel earlier still: 10 to 18 is red, and 19,
                // where the outline would be, stays white.
                c.Rectangle({ 10, 10, 20, 20 });
            },
            { { { 10, 10 }, Red }, { { 18, 18 }, Red }, { { 19, 19 }, White }, { { 19, 12 }, White } } },
        { "clear brush leaves the background inside", black, clear,
            [](Canvas& c) {
                c.Rectangle({ 10, 10, 20, 20 });
            },
            { { { 10, 10 }, Black }, { { 15, 15 }, White } } },
        { "horizontal line: first pixel drawn, last not", black, red,
            [](Canvas& c) {
                // LineTo leaves out its end point, so a line from 10 to 20 covers 10 to 19. Joined
                // lines therefore do not draw their common point twice, which matters in
                // exclusive-or mode.
                c.MoveTo(10, 30);
                c.LineTo(20, 30);
            },
            { { { 10, 30 }, Black }, { { 19, 30 }, Black }, { { 20, 30 }, White }, { { 15, 29 }, White },
                { { 15, 31 }, White } } },
        { "vertical line", black, red,
            [](Canvas& c) {
                c.MoveTo(5, 10);
                c.LineTo(5, 20);
            },
            { { { 5, 10 }, Black }, { { 5, 19 }, Black }, { { 5, 20 }, White }, { { 4, 15 }, White } } },
        { "ellipse: filled inside, outlined at its box", black, red,
            [](Canvas& c) {
                // The box is 21 pixels wide, from 10 to 30, so the outline touches it exactly at
                // the middle, column or row 20.
                c.Ellipse({ 10, 10, 31, 31 });
            },
            { { { 20, 20 }, Red }, { { 20, 10 }, Black }, { { 10, 20 }, Black }, { { 30, 20 }, Black },
                { { 11, 11 }, White } } },
        { "polygon: filled with the brush", black, red,
            [](Canvas& c) {
                // The last point is joined to the first, here along the diagonal: 25, 15 lies
                // above it and is filled, 15, 25 lies below it and is not.
                Point const points[] = { { 10, 10 }, { 30, 10 }, { 30, 30 } };
                c.Polygon(points);
            },
            { { { 25, 15 }, Red }, { { 15, 25 }, White }, { { 20, 10 }, Black } } },
        { "round rectangle: corners cut", black, red,
            [](Canvas& c) {
                c.RoundRect({ 10, 10, 30, 30 }, 10, 10);
            },
            { { { 20, 20 }, Red }, { { 10, 10 }, White }, { { 20, 10 }, Black } } },
        { "a wide pen covers its width", { Black, 3, PenStyle::Solid, PenMode::Copy }, red,
            [](Canvas& c) {
                // The width is centred on the line: 3 pixels at y = 30 cover rows 29 to 31.
                c.MoveTo(10, 30);
                c.LineTo(30, 30);
            },
            { { { 20, 29 }, Black }, { { 20, 30 }, Black }, { { 20, 31 }, Black }, { { 20, 33 }, White } } },
        { "clear pen draws no line", none, red,
            [](Canvas& c) {
                c.MoveTo(10, 30);
                c.LineTo(30, 30);
            },
            { { { 20, 30 }, White } } },
    };
    for (PixelCase const& c : cases) {
        // A new canvas for each row keeps one figure's pixels and pen position out of the next;
        // its background is white.
        RasterCanvas canvas(canvas_test::Factory(), 40, 40);
        canvas.SetPen(c.pen);
        canvas.SetBrush(c.brush);
        c.draw(canvas);
        for (auto const& [at, color] : c.expected)
            EXPECT_EQ(canvas.Pixel(at.x, at.y), color) << c.what << " at " << at.x << ", " << at.y;
    }
}

TEST(RasterCanvas, DottedPenLeavesGaps)
{
    RasterCanvas canvas(canvas_test::Factory(), 40, 10);
    canvas.SetPen({ Black, 1, PenStyle::Dot, PenMode::Copy });
    canvas.MoveTo(0, 5);
    canvas.LineTo(40, 5);
    int drawn = 0;
    for (std::int32_t x = 0; x < 40; ++x)
        drawn += canvas.Pixel(x, 5) == Black ? 1 : 0;
    // The bounds are wide because the exact dot pattern is not fixed here: between 11 and 29 of
    // the 40 pixels must be black.
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 30);
}

// Exclusive-or with the same value twice gives the old value back: a green channel of 128 becomes
// 127 with 255, then 128 again. Blended edges would break this, and so would a fill that copied
// its colour, so the pen's mode must govern the brush as well.
TEST(RasterCanvas, ExclusiveOrTwiceRestoresThePixels)
{
    std::vector<std::pair<char const*, std::function<void(Canvas&)>>> const figures = {
        { "line",
            [](Canvas& c) {
                c.MoveTo(3, 7);
                c.LineTo(57, 41);
            } },
        { "rectangle",
            [](Canvas& c) {
                c.Rectangle({ 5, 5, 50, 40 });
            } },
        { "ellipse",
            [](Canvas& c) {
                c.Ellipse({ 5, 5, 50, 40 });
            } },
        { "round rectangle",
            [](Canvas& c) {
                c.RoundRect({ 5, 5, 50, 40 }, 12, 8);
            } },
        { "polygon",
            [](Canvas& c) {
                // A five-pointed star, whose edges cross each other and enclose a middle region.
                Point const points[] = { { 5, 40 }, { 30, 2 }, { 55, 40 }, { 5, 20 }, { 55, 20 } };
                c.Polygon(points);
            } },
        { "bezier",
            [](Canvas& c) {
                // Two control points lie outside the 45 rows, at y = -10 and y = 60.
                Point const points[] = { { 2, 40 }, { 20, -10 }, { 40, 60 }, { 58, 5 } };
                c.PolyBezier(points);
            } },
    };
    for (auto const& [what, draw] : figures) {
        for (std::int32_t width : { 1, 3 }) {
            RasterCanvas canvas(canvas_test::Factory(), 60, 45, Grey);
            canvas.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
            canvas.SetBrush({ Red, BrushStyle::Solid });
            // Gives the figures grey, black and red pixels to cross, not one even background.
            canvas.Rectangle({ 20, 10, 40, 30 });
            auto const before = snapshot(canvas);
            canvas.SetPen({ MakeColor(0, 255, 255), width, PenStyle::Solid, PenMode::Xor });
            canvas.SetBrush({ Green, BrushStyle::Solid });
            draw(canvas);
            // Without this check a figure that drew nothing would pass the restoring test below.
            EXPECT_NE(snapshot(canvas), before) << what << " drew nothing";
            draw(canvas);
            EXPECT_EQ(snapshot(canvas), before) << what << " with a pen of width " << width;
        }
    }
}

TEST(RasterCanvas, ExclusiveOrCombinesColoursBitwise)
{
    // The three channels differ to show that each is inverted by itself: 0x0f becomes 0xf0, 0xf0
    // becomes 0x0f, and 0x55 becomes 0xaa.
    RasterCanvas canvas(canvas_test::Factory(), 20, 20, MakeColor(0x0f, 0xf0, 0x55));
    canvas.SetPen({ MakeColor(0xff, 0xff, 0xff), 1, PenStyle::Solid, PenMode::Xor });
    canvas.MoveTo(0, 10);
    canvas.LineTo(20, 10);
    EXPECT_EQ(canvas.Pixel(5, 10), MakeColor(0xf0, 0x0f, 0xaa));
}

TEST(RasterCanvas, FloodFillStopsAtTheBorderColour)
{
    RasterCanvas canvas(canvas_test::Factory(), 60, 60);
    canvas.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
    canvas.SetBrush({ White, BrushStyle::Clear });
    canvas.Ellipse({ 10, 10, 50, 50 });
    // A line of another colour inside does not stop the fill.
    canvas.SetPen({ Red, 1, PenStyle::Solid, PenMode::Copy });
    // The line covers 20 to 39 and does not reach the circle, so the fill could get to the lower
    // half around its ends. It is the pixel at 30, 30, on the line itself, that proves the line is
    // filled over.
    canvas.MoveTo(20, 30);
    canvas.LineTo(40, 30);
    canvas.SetBrush({ Green, BrushStyle::Solid });
    canvas.FloodFill(30, 20, Black);
    EXPECT_EQ(canvas.Pixel(30, 20), Green);
    EXPECT_EQ(canvas.Pixel(30, 40), Green);
    EXPECT_EQ(canvas.Pixel(30, 30), Green);
    EXPECT_EQ(canvas.Pixel(30, 10), Black);
    EXPECT_EQ(canvas.Pixel(5, 5), White);
    // Inside the ellipse's box but outside its curve, so the fill must not have come here.
    EXPECT_EQ(canvas.Pixel(12, 12), White);

    // Starting on the border, or with a clear brush, fills nothing.
    auto const before = snapshot(canvas);
    canvas.FloodFill(30, 10, Black);
    canvas.SetBrush({ Red, BrushStyle::Clear });
    canvas.FloodFill(5, 5, Black);
    EXPECT_EQ(snapshot(canvas), before);
}

TEST(RasterCanvas, PicturesPlainTransparentAndBlended)
{
    // A 2 × 1 picture: a red pixel and a white one, stretched to 20 × 10.
    RgbBitmap picture { 2, 1, { 255, 0, 0, 255, 255, 255 } };
    struct Case {
        PictureMode mode;
        std::uint8_t alpha;
        Color left;
        Color right;
    };
    // The alpha value counts in Alpha mode alone: Plain with 0 is still opaque. Likewise the
    // transparent colour, white in all rows, drops the white pixel just in Transparent mode. With
    // alpha 128, red over green gives 255 * 128 / 255 = 128 for red and 255 * 127 / 255 = 127 for
    // green.
    Case const cases[] = {
        { PictureMode::Plain, 0, Red, White },
        { PictureMode::Transparent, 0, Red, Green },
        { PictureMode::Alpha, 0, Green, Green },
        { PictureMode::Alpha, 255, Red, White },
        { PictureMode::Alpha, 128, MakeColor(128, 127, 0), MakeColor(128, 255, 128) },
    };
    for (Case const& c : cases) {
        RasterCanvas canvas(canvas_test::Factory(), 40, 20, Green);
        canvas.StretchPicture({ 10, 5, 30, 15 }, picture, c.mode, c.alpha, White);
        // The red half covers columns 10 to 19 and the white half 20 to 29. Columns 12 and 27 are
        // well away from the seam, and 9 and 30 are the first ones outside.
        EXPECT_EQ(canvas.Pixel(12, 10), c.left) << static_cast<int>(c.mode) << " alpha " << int(c.alpha);
        EXPECT_EQ(canvas.Pixel(27, 10), c.right) << static_cast<int>(c.mode) << " alpha " << int(c.alpha);
        EXPECT_EQ(canvas.Pixel(9, 10), Green);
        EXPECT_EQ(canvas.Pixel(30, 10), Green);
    }
}

} // namespace
} // namespace nv::platform
