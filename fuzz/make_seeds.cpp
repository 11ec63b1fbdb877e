// Writes seed inputs for the fuzz targets into two folders: score files (for fuzz_load_stream)
// and plain section streams (for fuzz_read_sections and fuzz_draw_page), in every format version
// the writer knows. Score files named after the two folders (the example scores) add their
// section streams, which hold every kind of sign the drawing reads.

#include "fileio/score_file.h"
#include "platform/native/jpeg_libjpeg.h"
#include "support/score_builder.h"

#include <cstdio>
#include <filesystem>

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
    for (int i = 3; i < argc; ++i) {
        nv::TNoteData score;
        if (!score.LoadFromFile(argv[i], nv::platform::LibjpegImageDecoder {}))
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
