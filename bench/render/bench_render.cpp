// One page of the large example drawn as the viewer paints it: the drawing copy, its pagination
// and split rests, then the page on a 96-dpi raster canvas.

#include "document/note_data.h"
#include "layout/analysis.h"
#include "platform/native/canvas_cairo.h"
#include "render/note_cvs.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_DrawLargePage(benchmark::State& state)
{
    std::string const path = std::string(NV_EXAMPLES_DIR) + "/large_benchmark.nvd";
    nv::TNoteData source;
    if (!std::filesystem::exists(path) || !source.LoadFromFile(path)) {
        state.SkipWithError("the large example is not built");
        return;
    }
    nv::AnalyseDocument(source);
    nv::platform::RasterCanvas canvas(794, 1123);
    for (auto _ : state) {
        nv::TNoteData copy;
        copy.CopyFrom(source);
        copy.Pages.resolution = 96;
        copy.Pages.SetPaper(copy.Pages.paperName);
        copy.Pages.noteData = &copy;
        copy.Pages.Paginate();
        nv::SplitLongRests(copy);
        nv::ScorePageArgs args;
        args.sourceDocument = &source;
        args.drawnDocument = &copy;
        args.canvas = &canvas;
        args.pageNumber = 1;
        args.pageWidth = copy.Pages.paperWidthPx;
        args.pageHeight = copy.Pages.paperHeightPx;
        args.visibleBottom = args.pageHeight;
        nv::DrawScorePage(args);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawLargePage)->Unit(benchmark::kMillisecond);

} // namespace
