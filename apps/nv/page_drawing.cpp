/*
 * Carries the command line's page options into the session's own page settings and into the paint
 * request for one page.
 */
#include "page_drawing.h"

#include "commands.h"

namespace nv::cli {

void ApplyDrawOptions(ScoreSession& session, PageDrawOptions const& options)
{
    auto& pages = session.View().Pages;
    pages.resolution = options.dpi;
    if (options.zoom > 0)
        pages.zoom = options.zoom;
    if (options.landscape)
        pages.orientation = static_cast<std::int32_t>(Orientation::Landscape);
    // Comes last because the new layout has to see the resolution, zoom and orientation set above.
    session.ApplyPaper(options.paper.empty() ? pages.paperName : StoredText(options.paper));
}

PagePaint PaintFor(Canvas& canvas, std::int32_t page, PageDrawOptions const& options)
{
    PagePaint paint;
    paint.canvas = &canvas;
    paint.page = page;
    paint.penWidth = options.pen;
    paint.marks = options.marks ? MarkDisplay::Shown : MarkDisplay::Hidden;
    return paint;
}

} // namespace nv::cli
