// Feeds arbitrary section streams through what the viewer does to paint: the analysis passes,
// the drawing copy with its pagination and split rests, and then the drawing of the first pages
// onto a recording canvas. Drawing reads offsets, counts, steps and texts out of event payloads
// and annotation objects that came from the file, so it is a reader of outside input too.

#include "document/errors.h"
#include "document/note_data.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "native_services.h"
#include "page_drawing.h"
#include "platform/native/jpeg_libjpeg.h"
#include "platform/native/recording_canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    nv::ScoreSession session;
    try {
        ReadSections(session.View(), std::span(data, size), nv::platform::LibjpegImageDecoder {});
    } catch (nv::NvError const&) {
        return 0;
    }
    try {
        nv::AnalyseDocument(session.View());
        // Every mark, anchor, frame and guide drawn, so that their drawers are reached too.
        nv::cli::PageDrawOptions options;
        options.marks = true;
        nv::cli::ApplyDrawOptions(session, options);
        // A few pages are enough to reach every drawer; a damaged file may claim thousands.
        std::int32_t const pages = std::min(session.DrawingCopy().Pages.PageCount(), 3);
        for (std::int32_t page = 1; page <= pages; ++page) {
            nv::platform::RecordingCanvas canvas { nv::cli::Native().Canvases() };
            session.PaintPage(nv::cli::PaintFor(canvas, page, options));
        }
    } catch (nv::NvError const&) {
        // A font text with a colour that is not a number raises, as the viewer's paint does.
    }
    return 0;
}
