// Writes seed inputs for the fuzz targets into two folders: score files (for fuzz_load_stream)
// and plain section streams (for fuzz_read_sections and fuzz_draw_page), in every format version
// the writer knows. Score files named after the two folders (the example scores) add their
// section streams, which hold every kind of sign the drawing reads.

#include "fileio/score_file.h"
#include "platform/native/jpeg_libjpeg.h"
#include "support/score_builder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The rich score with one kind of value pushed far beyond what a score holds, as the hostile
// score test writes them (tests/test_hostile_scores.cpp): the sizes of pages, fonts and loops.
std::vector<std::pair<char const*, std::function<void(nv::TNoteData&)>>> const HostileChanges {
    { "paper-5000mm", [](nv::TNoteData& d) { d.Pages.paperName = "Huge 5000X5000(mm)"; } },
    { "zoom-100000", [](nv::TNoteData& d) { d.Pages.zoom = 100000; } },
    { "resolution-1000000", [](nv::TNoteData& d) { d.Pages.resolution = 1000000; } },
    { "margins",
        [](nv::TNoteData& d) {
            d.Pages.marginTop = -2000000000;
            d.Pages.marginBottom = 2000000000;
        } },
    { "font-sizes",
        [](nv::TNoteData& d) {
            d.SymbolFontText = d.ChordFontText = d.LyricFontText = "x:2000000000:0:129:0";
            for (auto& text : d.Pages.pageTexts)
                text.FontText = "x:-2000000000:0:129:0";
        } },
    { "line-offsets",
        [](nv::TNoteData& d) {
            for (auto& line : d.Pages.lines) {
                line.spaceAbove = 2000000000;
                line.measureCount = -5;
            }
        } },
    { "shapes",
        [](nv::TNoteData& d) {
            for (auto& shape : d.Pages.pageShapes) {
                shape.X1 = nv::Extended::from_double(std::numeric_limits<double>::quiet_NaN());
                shape.Y2 = nv::Extended::from_double(1e300);
            }
        } },
    { "tempo-1", [](nv::TNoteData& d) { d.Tempo = 1; } },
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FILES_DIR SECTIONS_DIR [SCORE...]\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::filesystem::create_directories(argv[2]);
    nv::TNoteData document;
    nv::test::build_rich_document(document);
    for (char const* version : { "1.00", "1.01", "1.02", "1.04", "1.05", "1.07", "1.08", "1.09", "1.11", "1.12" }) {
        std::string const name = std::string("rich-") + version;
        nv::test::write_file(std::filesystem::path(argv[1]) / (name + ".nvd"), nv::EncodeScoreFile(document, version));
        nv::Bytes sections;
        nv::WriteSectionsAs(document, sections, version);
        nv::test::write_file(std::filesystem::path(argv[2]) / (name + ".sec"), sections);
    }
    for (auto const& [name, change] : HostileChanges) {
        nv::TNoteData hostile;
        nv::test::build_rich_document(hostile);
        change(hostile);
        std::string const file = std::string("hostile-") + name;
        nv::test::write_file(std::filesystem::path(argv[1]) / (file + ".nvd"), nv::EncodeScoreFile(hostile));
        nv::Bytes sections;
        nv::WriteSectionsAs(hostile, sections, nv::TNoteData::CurrentFormatVersion());
        nv::test::write_file(std::filesystem::path(argv[2]) / (file + ".sec"), sections);
    }
    for (int i = 3; i < argc; ++i) {
        nv::TNoteData score;
        if (!LoadFromFile(score, argv[i], nv::platform::LibjpegImageDecoder {}))
            continue;
        nv::Bytes sections;
        nv::WriteSectionsAs(score, sections, nv::TNoteData::CurrentFormatVersion());
        auto const name = std::filesystem::path(argv[i]).stem().string();
        nv::test::write_file(std::filesystem::path(argv[2]) / (name + ".sec"), sections);
    }
    nv::TNoteData empty;
    empty.ResetDocument();
    nv::test::write_file(std::filesystem::path(argv[1]) / "empty.nvd", nv::EncodeScoreFile(empty));
    return 0;
}
