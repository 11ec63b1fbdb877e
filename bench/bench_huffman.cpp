/*
 * Measures Huffman expansion and compression over one generated sample of about 10 MB. The two
 * expansion benchmarks, one for ExpandHuffman and one for the reference expander, compress the
 * sample before their timed loops and so work on equal containers. The rates of the three
 * benchmarks count uncompressed bytes, which makes them comparable with one another.
 */
#include "fileio/huffman.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

// About 10 MB shaped like the sections of a score file: two-byte tags from a small set, 32-bit
// little-endian integers that are mostly small, length-prefixed texts and the odd 80-bit real.
nv::Bytes section_like_data()
{
    // The fixed seed gives the same bytes on each run with the same standard library, so timings
    // can be compared between runs.
    std::mt19937 random(42);
    auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    char const* const words[] = { "Allegro", "Andante", "cresc.", "dim.", "Kyrie", "eleison", "Gloria", "Violino I",
        "Violoncello", "Soprano", "Alto", "pizz.", "arco", "a tempo", "rit." };
    std::uint16_t const tags[] = { 0x0101, 0x0102, 0x0110, 0x0120, 0x0201, 0x0301, 0x0302, 0x0401 };
    nv::Bytes data;
    data.reserve(10u << 20);
    // The size is tested only between records, so the last record may carry the data slightly past
    // the 10 MB.
    while (data.size() < (10u << 20)) {
        std::uint16_t const tag = tags[uniform(0, 7)];
        data.push_back(static_cast<std::uint8_t>(tag));
        data.push_back(static_cast<std::uint8_t>(tag >> 8));
        int const fields = uniform(2, 8);
        for (int i = 0; i < fields; ++i) {
            // About nine values in ten lie between 0 and 24 and so have three zero bytes: 24 is
            // stored as 18 00 00 00 in hexadecimal. This surplus of zeros gives the coder a skewed
            // distribution to work with.
            std::int32_t const value = uniform(0, 9) == 0 ? uniform(-2000, 20000) : uniform(0, 24);
            for (int b = 0; b < 4; ++b)
                data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * b)));
        }
        int const kind = uniform(0, 9);
        if (kind == 0) {
            std::string const text = words[uniform(0, 14)];
            for (int b = 0; b < 4; ++b)
                data.push_back(static_cast<std::uint8_t>(text.size() >> (8 * b)));
            data.insert(data.end(), text.begin(), text.end());
        } else if (kind == 1) {
            data.insert(data.end(), { 0, 0, 0, 0, 0, 0, 0, 0x80, 0xff, 0x3f });
        }
    }
    return data;
}

nv::Bytes const& sample()
{
    // Built at the first call and then shared, so the benchmarks see identical input.
    static nv::Bytes const data = section_like_data();
    return data;
}

void BM_ExpandHuffman(benchmark::State& state)
{
    nv::Bytes const container = nv::CompressHuffman(sample());
    for (auto _ : state) {
        nv::Bytes out = nv::ExpandHuffman(container);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample().size()));
    // Compressed size over original size: 0.5 would mean that the container takes half the room.
    state.counters["ratio"] = static_cast<double>(container.size()) / static_cast<double>(sample().size());
}
BENCHMARK(BM_ExpandHuffman)->Unit(benchmark::kMillisecond);

void BM_ExpandHuffmanReference(benchmark::State& state)
{
    nv::Bytes const container = nv::CompressHuffman(sample());
    for (auto _ : state) {
        nv::Bytes out = nv::detail::ExpandHuffmanReference(container);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample().size()));
}
BENCHMARK(BM_ExpandHuffmanReference)->Unit(benchmark::kMillisecond);

void BM_CompressHuffman(benchmark::State& state)
{
    for (auto _ : state) {
        nv::Bytes out = nv::CompressHuffman(sample());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample().size()));
}
BENCHMARK(BM_CompressHuffman)->Unit(benchmark::kMillisecond);

} // namespace
