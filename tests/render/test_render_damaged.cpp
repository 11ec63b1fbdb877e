// Section streams that the page-drawing fuzzer found to break earlier versions: each one that
// loads must paint its first pages as the viewer does. The sanitizer build checks that no step
// overflows or reads out of bounds.

#include "document/errors.h"
#include "document/note_data.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "page_drawing.h"
#include "platform/native/jpeg_libjpeg.h"
#include "platform/native/recording_canvas.h"
#include "support/canvases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace nv {
namespace {

TEST(RenderDamaged, PagesOfDamagedScoresPaintOrFailCleanly)
{
    auto const folder = std::filesystem::path(NV_SOURCE_DIR) / "tests" / "data" / "damaged-pages";
    int painted = 0;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        Bytes const bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ScoreSession session;
        try {
            ReadSections(session.View(), bytes, platform::LibjpegImageDecoder {});
        } catch (NvError const&) {
            continue;
        }
        AnalyseDocument(session.View());
        cli::PageDrawOptions const options;
        cli::ApplyDrawOptions(session, options);
        for (std::int32_t page = 1; page <= std::min(session.DrawingCopy().Pages.PageCount(), 3); ++page) {
            platform::RecordingCanvas canvas { nv::test::Canvases() };
            session.PaintPage(cli::PaintFor(canvas, page, options));
        }
        ++painted;
    }
    EXPECT_GE(painted, 2);
}

} // namespace
} // namespace nv
