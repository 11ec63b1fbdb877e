// Feeds arbitrary section streams through what the viewer does to paint: the drawing copy, the
// analysis passes, pagination, split rests, and then the drawing of the first pages onto a
// recording canvas. Drawing reads offsets, counts, steps and texts out of event payloads and
// annotation objects that came from the file, so it is a reader of outside input too.

#include "document/errors.h"
#include "document/note_data.h"
#include "layout/analysis.h"
#include "platform/native/recording_canvas.h"
#include "render/note_cvs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    nv::TNoteData source;
    try {
        source.ReadSections(std::span(data, size));
    } catch (nv::NvError const&) {
        return 0;
    }
    try {
        nv::AnalyseDocument(source);
        nv::TNoteData copy;
        copy.CopyFrom(source);
        copy.Pages.resolution = 96;
        copy.Pages.SetPaper(copy.Pages.paperName);
        copy.Pages.noteData = &copy;
        copy.Pages.Paginate();
        nv::SplitLongRests(copy);
        // A few pages are enough to reach every drawer; a damaged file may claim thousands.
        std::int32_t const pages = std::min(copy.Pages.PageCount(), 3);
        for (std::int32_t page = 1; page <= pages; ++page) {
            nv::platform::RecordingCanvas canvas;
            nv::ScorePageArgs args;
            args.sourceDocument = &source;
            args.drawnDocument = &copy;
            args.canvas = &canvas;
            args.pageNumber = page;
            args.showMarks = nv::MarkDisplay::Shown;
            args.showTextAnchors = nv::MarkDisplay::Shown;
            args.pageWidth = copy.Pages.paperWidthPx;
            args.pageHeight = copy.Pages.paperHeightPx;
            args.visibleBottom = args.pageHeight;
            nv::DrawScorePage(args);
        }
    } catch (nv::NvError const&) {
        // A font text with a colour that is not a number raises, as the viewer's paint does.
    }
    return 0;
}
