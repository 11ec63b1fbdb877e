// Section streams that the fuzzers found to break earlier versions: each must load or fail with
// one of the engine's errors, and a loaded one must go through copying, analysis and pagination
// as the viewer does. The sanitizer build checks that no step overflows or reads out of bounds.

#include "control/score_session.h"
#include "document/errors.h"
#include "document/note_data.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "platform/native/jpeg_libjpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace nv;

TEST(DamagedInputs, FailCleanlyOrGoThroughTheViewersSteps)
{
    // Each stream, and whether it loads: one that loads must, or the steps after loading go
    // untested; one that fails must fail with a message that names where.
    struct Case {
        char const* name;
        bool loads;
    };
    Case const cases[] = {
        { "huge-measure-count.sec", true },
        { "huge-resolution.sec", true },
        { "pages-far-apart.sec", true },
        // Measure numbers of a 1.04 file counted on from the largest number there is.
        { "measure-number-overflow.sec", true },
        // A stored size beyond the stream's data.
        { "stored-size-beyond-data.sec", false },
    };
    std::filesystem::path const folder = std::filesystem::path(NV_SOURCE_DIR) / "tests" / "data" / "damaged";
    std::size_t files = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        auto const name = entry.path().filename().string();
        auto const found
            = std::find_if(std::begin(cases), std::end(cases), [&](Case const& c) { return name == c.name; });
        ASSERT_NE(found, std::end(cases)) << name << " has no expected outcome here";
        std::ifstream file(entry.path(), std::ios::binary);
        Bytes const bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        TNoteData document;
        try {
            ReadSections(document, bytes, platform::LibjpegImageDecoder {});
        } catch (NvError const& error) {
            EXPECT_FALSE(found->loads) << name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("offset"), std::string::npos) << name << ": " << error.what();
            continue;
        }
        EXPECT_TRUE(found->loads) << name << " loads";
        ScoreSession session;
        CopyFrom(session.View(), document);
        AnalyseDocument(session.View());
        session.ApplyPaper(session.View().Pages.paperName);
        EXPECT_LE(session.DrawingCopy().Pages.lines.Count(), 10000) << name;
    }
    EXPECT_EQ(files, std::size(cases));
}

// Files before 1.05 number their measures on from the list's start number; past the largest 32-bit
// number the count wraps around, as the file's own arithmetic does, instead of overflowing.
TEST(DamagedInputs, MeasureNumbersWrapPastTheLargestNumber)
{
    std::ifstream file(
        std::filesystem::path(NV_SOURCE_DIR) / "tests" / "data" / "damaged" / "measure-number-overflow.sec",
        std::ios::binary);
    Bytes const bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TNoteData document;
    ReadSections(document, bytes, platform::LibjpegImageDecoder {});
    ASSERT_EQ(document.TrackCount(), 1);
    std::vector<std::int32_t> numbers;
    for (auto const& number : document.Track(0)->MeasureNumbers)
        numbers.push_back(number.Number);
    std::int32_t const largest = std::numeric_limits<std::int32_t>::max();
    std::int32_t const smallest = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(numbers, (std::vector<std::int32_t> { largest, smallest, smallest + 1, smallest + 2 }));
}
