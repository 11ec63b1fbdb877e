// Pages of the large example drawn as the viewer paints them, on a 96-dpi raster canvas:
// - BM_DrawLargePage: the literal design, a fresh drawing copy (copy, pagination, split rests)
//   for every paint;
// - BM_RepaintLargePage: a repaint of the unchanged page, with the session's kept copy;
// - BM_TurnLargePage: a page turn, the next page painted from the kept copy;
// - BM_FirstPageFromBytes: from the fetched bytes to the first page painted (load, analysis,
//   paper and pagination, the drawing copy and the page).

#include "control/score_session.h"
#include "document/note_data.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "native_services.h"
#include "page_drawing.h"
#include "platform/native/canvas_cairo.h"
#include "platform/native/jpeg_libjpeg.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

std::string LargeExample()
{
    return std::string(NV_EXAMPLES_DIR) + "/large_benchmark.nvd";
}

bool LoadLarge(nv::ScoreSession& session, benchmark::State& state)
{
    std::string const path = LargeExample();
    if (!std::filesystem::exists(path) || !LoadFromFile(session.View(), path, nv::cli::Native().Images())) {
        state.SkipWithError("the large example is not built");
        return false;
    }
    nv::AnalyseDocument(session.View());
    nv::cli::ApplyDrawOptions(session, {});
    return true;
}

void BM_DrawLargePage(benchmark::State& state)
{
    nv::ScoreSession session;
    if (!LoadLarge(session, state))
        return;
    nv::platform::RasterCanvas canvas(nv::cli::Native().Canvases(), 794, 1123);
    for (auto _ : state) {
        session.DropCopy();
        session.ApplyPaper(session.View().Pages.paperName);
        session.PaintPage(nv::cli::PaintFor(canvas, 1, {}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawLargePage)->Unit(benchmark::kMillisecond);

void BM_RepaintLargePage(benchmark::State& state)
{
    nv::ScoreSession session;
    if (!LoadLarge(session, state))
        return;
    nv::platform::RasterCanvas canvas(nv::cli::Native().Canvases(), 794, 1123);
    session.PaintPage(nv::cli::PaintFor(canvas, 1, {}));
    for (auto _ : state) {
        session.ApplyPaper(session.View().Pages.paperName);
        session.PaintPage(nv::cli::PaintFor(canvas, 1, {}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintLargePage)->Unit(benchmark::kMillisecond);

void BM_TurnLargePage(benchmark::State& state)
{
    nv::ScoreSession session;
    if (!LoadLarge(session, state))
        return;
    nv::platform::RasterCanvas canvas(nv::cli::Native().Canvases(), 794, 1123);
    std::int32_t const count = std::max(1, session.DrawingCopy().Pages.PageCount());
    std::int32_t page = 1;
    for (auto _ : state) {
        page = page % count + 1;
        session.ApplyPaper(session.View().Pages.paperName);
        session.PaintPage(nv::cli::PaintFor(canvas, page, {}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TurnLargePage)->Unit(benchmark::kMillisecond);

void BM_FirstPageFromBytes(benchmark::State& state)
{
    nv::Bytes bytes;
    if (!std::filesystem::exists(LargeExample()) || !nv::ReadFileToStream(LargeExample(), bytes)) {
        state.SkipWithError("the large example is not built");
        return;
    }
    nv::platform::RasterCanvas canvas(nv::cli::Native().Canvases(), 794, 1123);
    for (auto _ : state) {
        nv::ScoreSession session;
        nv::Bytes stream = bytes;
        LoadFromStream(session.View(), stream, "large_benchmark.nvd", nv::cli::Native().Images());
        nv::AnalyseDocument(session.View());
        nv::cli::ApplyDrawOptions(session, {});
        session.PaintPage(nv::cli::PaintFor(canvas, 1, {}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FirstPageFromBytes)->Unit(benchmark::kMillisecond);

} // namespace
