#include "page_drawing.h"

#include "commands.h"
#include "layout/analysis.h"
#include "render/note_cvs.h"

namespace nv::cli {

void PrepareDrawingCopy(TNoteData const& source, TNoteData& copy, PageDrawOptions const& options)
{
    copy.CopyFrom(source);
    auto& pages = copy.Pages;
    pages.resolution = options.dpi;
    if (options.zoom > 0)
        pages.zoom = options.zoom;
    if (options.landscape)
        pages.orientation = static_cast<std::int32_t>(Orientation::Landscape);
    pages.SetPaper(options.paper.empty() ? pages.paperName : StoredText(options.paper));
    pages.noteData = &copy;
    pages.Paginate();
    SplitLongRests(copy);
}

void DrawOnePage(TNoteData& source, TNoteData& copy, Canvas& canvas, std::int32_t page, PageDrawOptions const& options)
{
    ScorePageArgs args;
    args.sourceDocument = &source;
    args.drawnDocument = &copy;
    args.canvas = &canvas;
    args.pageNumber = page;
    args.penWidth = options.pen;
    MarkDisplay const marks = options.marks ? MarkDisplay::Shown : MarkDisplay::Hidden;
    args.showMarks = marks;
    args.showTextAnchors = marks;
    args.showLineFrames = marks;
    args.showMarginGuides = marks;
    args.pageWidth = copy.Pages.paperWidthPx;
    args.pageHeight = copy.Pages.paperHeightPx;
    args.visibleBottom = args.pageHeight;
    DrawScorePage(args);
}

} // namespace nv::cli
