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

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace nv;

TEST(DamagedInputs, FailCleanlyOrGoThroughTheViewersSteps)
{
    std::filesystem::path const folder = std::filesystem::path(NV_SOURCE_DIR) / "tests" / "data" / "damaged";
    int files = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        Bytes const bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ++files;
        TNoteData document;
        try {
            ReadSections(document, bytes, platform::LibjpegImageDecoder {});
        } catch (NvError const&) {
            continue;
        }
        ScoreSession session;
        CopyFrom(session.View(), document);
        AnalyseDocument(session.View());
        session.ApplyPaper(session.View().Pages.paperName);
        EXPECT_LE(session.DrawingCopy().Pages.lines.Count(), 10000) << entry.path();
    }
    EXPECT_GE(files, 2);
}
