// One page of the large example drawn as the viewer paints it: the drawing copy, its pagination
// and split rests, then the page on a 96-dpi raster canvas.

#include "document/note_data.h"
#include "layout/analysis.h"
#include "native_services.h"
#include "page_drawing.h"
#include "platform/native/canvas_cairo.h"
#include "platform/native/jpeg_libjpeg.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_DrawLargePage(benchmark::State& state)
{
    std::string const path = std::string(NV_EXAMPLES_DIR) + "/large_benchmark.nvd";
    nv::TNoteData source;
    if (!std::filesystem::exists(path) || !source.LoadFromFile(path, nv::platform::LibjpegImageDecoder {})) {
        state.SkipWithError("the large example is not built");
        return;
    }
    nv::AnalyseDocument(source);
    nv::platform::RasterCanvas canvas(nv::cli::Native().Canvases(), 794, 1123);
    for (auto _ : state) {
        // As the viewer paints: a fresh drawing copy, paginated with its rests split, then the page.
        nv::TNoteData copy;
        nv::cli::PageDrawOptions const options;
        nv::cli::PrepareDrawingCopy(source, copy, options);
        nv::cli::DrawOnePage(source, copy, canvas, 1, options);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawLargePage)->Unit(benchmark::kMillisecond);

} // namespace
