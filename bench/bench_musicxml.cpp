// MusicXML export: writing the large example (24 staves of 400 measures) as MusicXML text, from
// the analysed and paginated document, as `nv musicxml` does after loading it.

#include "fileio/musicxml_export.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "layout/page_layout.h"
#include "platform/native/jpeg_libjpeg.h"
#include "platform/native/text_codec_iconv.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace nv;

void BM_ExportLargeMusicXml(benchmark::State& state)
{
    std::string const path = std::string(NV_EXAMPLES_DIR) + "/large_benchmark.nvd";
    TNoteData document;
    if (!std::filesystem::exists(path) || !LoadFromFile(document, path, platform::LibjpegImageDecoder {})) {
        state.SkipWithError("the large example is not built (target nv_examples)");
        return;
    }
    AnalyseDocument(document);
    document.Pages.SetPaper(document.Pages.paperName);
    Paginate(document.Pages, document);
    platform::IconvTextCodec const codec;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string const xml = musicxml::ExportMusicXml(document, codec);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportLargeMusicXml)->Unit(benchmark::kMillisecond);

} // namespace
