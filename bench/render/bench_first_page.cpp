// The steps from the fetched bytes of the large example to its first page, each on its own, so
// that BM_FirstPageFromBytes (bench_render.cpp) can be read as a sum:
// - BM_FirstPageLoad: descramble, Huffman expansion and the section readers;
// - BM_FirstPageAnalyse: the four analysis passes;
// - BM_FirstPagePaper: the paper applied and the view's pages laid out;
// - BM_FirstPageCopy: the drawing copy (copy through the section stream, pagination, split rests);
// - BM_FirstPageDraw: page 1 drawn from a kept copy.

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

bool LargeBytes(nv::Bytes& bytes, benchmark::State& state)
{
    std::string const path = std::string(NV_EXAMPLES_DIR) + "/large_benchmark.nvd";
    if (!std::filesystem::exists(path) || !nv::ReadFileToStream(path, bytes)) {
        state.SkipWithError("the large example is not built");
        return false;
    }
    return true;
}

// The session after the steps before the one timed: 1 loaded, 2 analysed, 3 paper applied.
bool Prepared(nv::ScoreSession& session, int steps, benchmark::State& state)
{
    nv::Bytes bytes;
    if (!LargeBytes(bytes, state))
        return false;
    LoadFromStream(session.View(), bytes, "large_benchmark.nvd", nv::cli::Native().Images());
    if (steps >= 2)
        nv::AnalyseDocument(session.View());
    if (steps >= 3)
        nv::cli::ApplyDrawOptions(session, {});
    return true;
}

void BM_FirstPageLoad(benchmark::State& state)
{
    nv::Bytes bytes;
    if (!LargeBytes(bytes, state))
        return;
    for (auto _ : state) {
        nv::TNoteData document;
        nv::Bytes stream = bytes;
        LoadFromStream(document, stream, "large_benchmark.nvd", nv::cli::Native().Images());
        benchmark::DoNotOptimize(document.TrackCount());
    }
}
BENCHMARK(BM_FirstPageLoad)->Unit(benchmark::kMillisecond);

void BM_FirstPageAnalyse(benchmark::State& state)
{
    nv::ScoreSession session;
    if (!Prepared(session, 1, state))
        return;
    for (auto _ : state) {
        nv::AnalyseDocument(session.View());
        benchmark::DoNotOptimize(session.View().KanCount);
    }
}
BENCHMARK(BM_FirstPageAnalyse)->Unit(benchmark::kMillisecond);

void BM_FirstPagePaper(benchmark::State& state)
{
    nv::ScoreSession session;
    if (!Prepared(session, 2, state))
        return;
    for (auto _ : state) {
        nv::cli::ApplyDrawOptions(session, {});
        benchmark::DoNotOptimize(session.PageCount());
    }
}
BENCHMARK(BM_FirstPagePaper)->Unit(benchmark::kMillisecond);

void BM_FirstPageCopy(benchmark::State& state)
{
    nv::ScoreSession session;
    if (!Prepared(session, 3, state))
        return;
    for (auto _ : state) {
        session.DropCopy();
        benchmark::DoNotOptimize(session.DrawingCopy().Pages.PageCount());
    }
}
BENCHMARK(BM_FirstPageCopy)->Unit(benchmark::kMillisecond);

void BM_FirstPageDraw(benchmark::State& state)
{
    nv::ScoreSession session;
    if (!Prepared(session, 3, state))
        return;
    nv::platform::RasterCanvas canvas(nv::cli::Native().Canvases(), 794, 1123);
    session.DrawingCopy();
    for (auto _ : state) {
        session.PaintPage(nv::cli::PaintFor(canvas, 1, {}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FirstPageDraw)->Unit(benchmark::kMillisecond);

} // namespace
