// Loading a large score the way the viewer does (descramble, expand, read the sections), with the
// peak of heap memory that the load needs reported against the expanded size.

#include "document/note_data.h"
#include "document/note_work.h"
#include "fileio/score_file.h"
#include "platform/native/jpeg_libjpeg.h"
#include "support/score_builder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live_bytes { 0 };
std::atomic<std::size_t> peak_bytes { 0 };

void note_allocation(std::size_t size)
{
    std::size_t const now = live_bytes.fetch_add(size) + size;
    std::size_t peak = peak_bytes.load();
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) { }
}

} // namespace

// Every allocation carries its size in front of it so that the bench can follow the live total.
void* operator new(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block)
        throw std::bad_alloc();
    *block = size;
    note_allocation(size);
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    live_bytes.fetch_sub(*block);
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    operator delete(pointer);
}

namespace {

// A dense score of 24 tracks: chords of two voices with three notes each, a barline every four
// chords, lyrics under every chord. Its sections come to about 10 MB.
void build_large_score(nv::TNoteData& document)
{
    document.ResetDocument();
    for (int t = 0; t < 24; ++t) {
        auto& track = document.AddTrack();
        nv::test::TrackBuilder events { track };
        events.width(60);
        for (int e = 0; e < 1600; ++e) {
            if (e % 5 == 0) {
                events.barline();
                continue;
            }
            std::vector<nv::test::VoiceWanted> voices(2);
            for (int v = 0; v < 2; ++v) {
                for (int n = 0; n < 3; ++n)
                    voices[static_cast<std::size_t>(v)].notes.push_back(
                        { .step = static_cast<std::uint8_t>(28 + v * 6 + n * 2) });
            }
            events.voices(nv::EventKind::Chord, voices);
            track.Lyrics[0].AddCopy({ track.Event(events.last())->EventId, 0, 0, "\xb0\xa1" });
        }
    }
}

struct LargeScore {
    nv::Bytes file;
    std::size_t expanded { 0 };

    LargeScore()
    {
        nv::TNoteData document;
        build_large_score(document);
        nv::Bytes sections;
        WriteSections(document, sections);
        expanded = sections.size();
        file = nv::EncodeScoreFile(document);
    }
};

LargeScore const& large_score()
{
    static LargeScore const score;
    return score;
}

void BM_LoadLargeScore(benchmark::State& state)
{
    auto const& score = large_score();
    std::size_t worst_peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nv::Bytes stream = score.file;
        std::size_t const base = live_bytes.load();
        peak_bytes.store(base);
        state.ResumeTiming();
        {
            nv::TNoteData document;
            LoadFromStream(document, stream, "large.nvd", nv::platform::LibjpegImageDecoder {});
            benchmark::DoNotOptimize(document.TrackCount());
            worst_peak = std::max(worst_peak, peak_bytes.load() - base);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["expanded_MB"] = static_cast<double>(score.expanded) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(worst_peak) / 1e6;
    state.counters["peak_per_expanded"] = static_cast<double>(worst_peak) / static_cast<double>(score.expanded);
}
BENCHMARK(BM_LoadLargeScore)->Unit(benchmark::kMillisecond);

void BM_CopyLargeScore(benchmark::State& state)
{
    nv::TNoteData source;
    build_large_score(source);
    for (auto _ : state) {
        nv::TNoteData copy;
        CopyFrom(copy, source);
        benchmark::DoNotOptimize(copy.TrackCount());
    }
}
BENCHMARK(BM_CopyLargeScore)->Unit(benchmark::kMillisecond);

// The viewer's case: its drawing copy is made again, after each change, into the copy it keeps.
void BM_CopyLargeScoreAgain(benchmark::State& state)
{
    nv::TNoteData source;
    build_large_score(source);
    nv::TNoteData copy;
    CopyFrom(copy, source);
    for (auto _ : state) {
        CopyFrom(copy, source);
        benchmark::DoNotOptimize(copy.TrackCount());
    }
}
BENCHMARK(BM_CopyLargeScoreAgain)->Unit(benchmark::kMillisecond);

} // namespace
