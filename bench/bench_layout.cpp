// The analysis passes and pagination over a large score: 32 tracks of 1000 measures, four
// quarter chords a measure, lyrics on every chord.

#include "document/note_data.h"
#include "document/note_work.h"
#include "layout/analysis.h"
#include "layout/page_layout.h"
#include "support/score_builder.h"

#include <benchmark/benchmark.h>

namespace {

// Gives 128,000 chords in total, each with its own lyric. The reset comes first, so the tracks are
// added to an empty document.
void build_score(nv::TNoteData& document)
{
    document.ResetDocument();
    for (int t = 0; t < 32; ++t) {
        auto& track = document.AddTrack();
        nv::test::TrackBuilder events { track };
        events.width(20).barline();
        for (int m = 0; m < 1000; ++m) {
            for (int c = 0; c < 4; ++c) {
                // The lower step runs through 28 to 34 and the upper one through 32 to 35, so
                // their distance varies and they can cross: m = 6 and c = 0 give 34 and 32.
                auto const low = static_cast<std::uint8_t>(28 + (m + c) % 7);
                auto const high = static_cast<std::uint8_t>(32 + c);
                events.width(60).voices(nv::EventKind::Chord,
                    { { .notes = { { .step = low }, { .step = high, .accidental = std::uint8_t(c == 2 ? 4 : 0) } } } });
                // The lyric is tied to its chord by EventId, so it must be added while that chord
                // is still the last event.
                track.Lyrics[0].AddCopy({ track.Event(events.last())->EventId, 0, 0, "\xb0\xa1" });
            }
            events.width(20).barline();
        }
    }
}

nv::TNoteData& score()
{
    static nv::TNoteData document;
    // The comma expression makes the build part of a static's initialization, so it runs once,
    // after the document above it exists.
    static bool const built = (build_score(document), true);
    (void)built;
    return document;
}

void BM_FourAnalysisPasses(benchmark::State& state)
{
    auto& document = score();
    // Nothing is reset between iterations: from the second one on, the passes run over a document
    // that already went through them.
    for (auto _ : state) {
        nv::AlignKans(document);
        nv::ComputeStartTimes(document);
        nv::ComputeSoundingKeys(document);
        nv::DistributeLyrics(document);
        benchmark::DoNotOptimize(document.KanCount);
    }
}
BENCHMARK(BM_FourAnalysisPasses)->Unit(benchmark::kMillisecond);

void BM_AlignKans(benchmark::State& state)
{
    auto& document = score();
    for (auto _ : state) {
        nv::AlignKans(document);
        benchmark::DoNotOptimize(document.KanCount);
    }
}
BENCHMARK(BM_AlignKans)->Unit(benchmark::kMillisecond);

// The pass is a template argument, so each registration below gets its own function with the call
// fixed at compile time.
template<void (*Pass)(nv::TNoteData&)>
void BM_OnePass(benchmark::State& state)
{
    auto& document = score();
    for (auto _ : state) {
        Pass(document);
        benchmark::DoNotOptimize(document.KanCount);
    }
}
BENCHMARK(BM_OnePass<nv::ComputeStartTimes>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePass<nv::ComputeSoundingKeys>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePass<nv::DistributeLyrics>)->Unit(benchmark::kMillisecond);

void BM_Paginate(benchmark::State& state)
{
    auto& document = score();
    auto& pages = document.Pages;
    // Resolution and paper are set once outside the loop, so the time covers Paginate alone.
    pages.resolution = 96;
    pages.SetPaper("A4 210X297(mm)");
    for (auto _ : state) {
        Paginate(pages, document);
        benchmark::DoNotOptimize(pages.PageCount());
    }
}
BENCHMARK(BM_Paginate)->Unit(benchmark::kMicrosecond);

} // namespace
