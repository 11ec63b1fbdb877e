#include "canvas_scene.h"

#include <vector>

namespace nv::canvas_scene {

namespace {

TFontDesc make_font(char const* face, std::int32_t size, Color color, std::uint8_t charset)
{
    TFontDesc font;
    font.face = face;
    font.size = size;
    font.color = color;
    font.charset = charset;
    return font;
}

} // namespace

void Draw(Canvas& canvas)
{
    canvas.SetBrush({ White, BrushStyle::Solid });
    canvas.SetPen({ White, 1, PenStyle::Clear, PenMode::Copy });
    canvas.Rectangle({ 0, 0, Width + 1, Height + 1 });

    // Closed figures: filled with the brush, outlined with the pen.
    canvas.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
    canvas.SetBrush({ Red, BrushStyle::Solid });
    canvas.Rectangle({ 20, 20, 80, 70 });
    canvas.SetBrush({ Blue, BrushStyle::Solid });
    canvas.Ellipse({ 100, 20, 160, 70 });
    canvas.SetBrush({ Green, BrushStyle::Solid });
    Point const triangle[] = { { 200, 68 }, { 230, 20 }, { 260, 68 } };
    canvas.Polygon(triangle);

    // An outline drawn with a clear brush, then flooded.
    canvas.SetBrush({ White, BrushStyle::Clear });
    canvas.Ellipse({ 300, 20, 360, 70 });
    canvas.SetBrush({ Yellow, BrushStyle::Solid });
    canvas.FloodFill(330, 45, Black);

    // Exclusive-or: a blue rectangle over the white background shows yellow.
    canvas.SetPen({ Blue, 1, PenStyle::Solid, PenMode::Xor });
    canvas.SetBrush({ Blue, BrushStyle::Solid });
    canvas.Rectangle({ 400, 20, 460, 70 });

    // Lines in the pen styles and widths, a rounded rectangle and a curve.
    canvas.SetBrush({ White, BrushStyle::Clear });
    canvas.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
    for (std::int32_t i = 0; i < 5; ++i) {
        canvas.MoveTo(20, 90 + i * 8);
        canvas.LineTo(260, 90 + i * 8);
    }
    canvas.SetPen({ Blue, 1, PenStyle::Dot, PenMode::Copy });
    canvas.MoveTo(20, 140);
    canvas.LineTo(260, 140);
    canvas.SetPen({ Red, 3, PenStyle::Solid, PenMode::Copy });
    canvas.MoveTo(20, 150);
    canvas.LineTo(260, 170);
    canvas.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
    canvas.RoundRect({ 500, 20, 620, 70 }, 20, 20);
    Point const curve[] = { { 300, 150 }, { 340, 80 }, { 420, 200 }, { 460, 110 } };
    canvas.PolyBezier(curve);

    // A picture: a 4 × 4 chequer of red and white, stretched; white is the transparent colour.
    RgbBitmap picture;
    picture.width = 4;
    picture.height = 4;
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            bool const red = (x + y) % 2 == 0;
            picture.pixels.push_back(static_cast<std::uint8_t>(red ? 220 : 255));
            picture.pixels.push_back(static_cast<std::uint8_t>(red ? 0 : 255));
            picture.pixels.push_back(static_cast<std::uint8_t>(red ? 0 : 255));
        }
    }
    canvas.StretchPicture({ 500, 90, 580, 170 }, picture, PictureMode::Plain, 255, White);

    // Texts: music glyphs on a staff, Latin and Korean text with a solid and a clear brush.
    canvas.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
    for (std::int32_t i = 0; i < 5; ++i) {
        canvas.MoveTo(20, 260 + i * 12);
        canvas.LineTo(300, 260 + i * 12);
    }
    canvas.SetBrush({ White, BrushStyle::Clear });
    canvas.SetFont(make_font(MusicFace, 36, Black, 2));
    // The staff's middle line is at 284; the music font's origin sits on the baseline.
    std::int32_t const top = 284 - canvas.FontAscent();
    canvas.TextOut(30, top, "\x87");
    canvas.TextOut(90, top, "CCA");
    canvas.TextOut(200, top, "\x4d\x43");

    canvas.SetFont(make_font("Times New Roman", 14, Black, 0));
    canvas.SetBrush({ Yellow, BrushStyle::Solid });
    canvas.TextOut(330, 230, "Times New Roman, solid brush");
    canvas.SetBrush({ White, BrushStyle::Clear });
    canvas.SetFont(make_font(KoreanFace, 18, Blue, 129));
    canvas.TextOut(330, 270, KoreanText);
    TFontDesc underlined = make_font("Tahoma", 12, Red, 0);
    underlined.style = static_cast<std::uint8_t>(FontStyle::Underline) | static_cast<std::uint8_t>(FontStyle::Bold);
    canvas.SetFont(underlined);
    canvas.TextOut(330, 320, "Tahoma bold underlined");
}

} // namespace nv::canvas_scene
