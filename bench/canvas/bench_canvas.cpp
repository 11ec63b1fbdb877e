// A page-like scene on the canvases: an A4 page at 96 dpi with 3000 music glyphs, 800 lines and
// 100 polygons, about what a dense page of a score draws. The raster canvas should draw it in
// well under 10 ms.

#include "platform/native/canvas_factory.h"

#include <benchmark/benchmark.h>

namespace {

using namespace nv;

constexpr std::int32_t PageWidth = 794;
constexpr std::int32_t PageHeight = 1123;

// One factory for every run, so that the fonts are configured once.
platform::NativeCanvasFactory& Canvases()
{
    static platform::NativeCanvasFactory factory;
    return factory;
}

void DrawPage(Canvas& canvas)
{
    TFontDesc music;
    music.face = "ZuderurUzidA";
    music.size = 20;
    music.charset = 2;
    canvas.SetFont(music);
    canvas.SetBrush({ White, BrushStyle::Clear });
    canvas.SetPen({ Black, 1, PenStyle::Solid, PenMode::Copy });
    static char const* const glyphs[] = { "C", "B", "A", "M", "K", "H", "c", "\x87", "\x88", "\x96" };
    int glyph = 0;
    int lines = 0;
    int polygons = 0;
    // 16 systems of 5 staff lines with 40 measures of notes.
    for (std::int32_t system = 0; system < 16; ++system) {
        std::int32_t const top = 60 + system * 64;
        for (std::int32_t line = 0; line < 5; ++line, ++lines) {
            canvas.MoveTo(40, top + line * 8);
            canvas.LineTo(PageWidth - 40, top + line * 8);
        }
        for (std::int32_t note = 0; note < 188 && glyph < 3000; ++note, ++glyph) {
            std::int32_t const x = 50 + note * 37 % (PageWidth - 100);
            std::int32_t const y = top - 20 + (note * 7) % 40;
            canvas.TextOut(x, y, glyphs[glyph % 10]);
            if (lines < 800 && note % 4 != 3) {
                canvas.MoveTo(x + 8, y + 10);
                canvas.LineTo(x + 8, y + 40);
                ++lines;
            }
        }
        canvas.SetBrush({ Black, BrushStyle::Solid });
        for (std::int32_t beam = 0; beam < 7 && polygons < 100; ++beam, ++polygons) {
            std::int32_t const x = 60 + beam * 100;
            Point const points[] = { { x, top - 10 }, { x + 60, top - 14 }, { x + 60, top - 10 }, { x, top - 6 } };
            canvas.Polygon(points);
        }
        canvas.SetBrush({ White, BrushStyle::Clear });
    }
    while (lines < 800) {
        canvas.MoveTo(40 + lines % 700, 1100);
        canvas.LineTo(40 + lines % 700, 1110);
        ++lines;
    }
}

void BM_RasterPage(benchmark::State& state)
{
    platform::RasterCanvas canvas(Canvases(), PageWidth, PageHeight);
    for (auto _ : state) {
        canvas.Clear(White);
        DrawPage(canvas);
        benchmark::DoNotOptimize(canvas.Pixel(100, 100));
    }
}
BENCHMARK(BM_RasterPage)->Unit(benchmark::kMillisecond);

void BM_RecordingPage(benchmark::State& state)
{
    for (auto _ : state) {
        platform::RecordingCanvas canvas { Canvases() };
        DrawPage(canvas);
        benchmark::DoNotOptimize(canvas.Calls().size());
    }
}
BENCHMARK(BM_RecordingPage)->Unit(benchmark::kMillisecond);

} // namespace
