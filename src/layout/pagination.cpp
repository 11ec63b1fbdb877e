#include "document/note_data.h"
#include "document/track_queries.h"
#include "document/value_limits.h"
#include "layout/page_layout.h"
#include "platform/interfaces/canvas.h"

#include <algorithm>

namespace nv {

namespace {

constexpr std::int32_t MaxAddedLines = 10000;

// Stored margins and indents are added as 32-bit values, wrapping as the file's arithmetic does.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t clamped(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

std::int32_t ScoreMeasureCount(TNoteData const& document)
{
    std::int32_t largest = 0;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        largest = std::max(largest, TrackMeasureCount(*document.Track(t)));
    return largest;
}

void Paginate(TPG_pageOBJ_List& pages, TNoteData const& document)
{
    pages.lines.resolution = pages.resolution;
    pages.lines.zoom = pages.zoom;
    pages.lines.layoutFont = &pages.layoutFont;

    std::int32_t const measures = ScoreMeasureCount(document);

    std::int64_t total = 0;
    for (auto& line : pages.lines) {
        line.firstMeasure = static_cast<std::int32_t>(total + 1);
        total += line.measureCount;
    }
    if (total < measures) {
        // A file can claim any number of measures (a multi-measure rest of two billion bars);
        // the layout stops adding pages.lines at a bound no real score reaches.
        while (total < measures && pages.lines.Count() < MaxAddedLines) {
            std::int32_t const index = pages.lines.AddLine();
            auto& line = pages.lines.Item(index);
            line.firstMeasure = static_cast<std::int32_t>(total + 1);
            line.measureCount = 4;
            line.showClef = 1;
            line.showKey = 1;
            line.showTime = index == 0 ? 1 : 0;
            total += 4;
        }
    } else {
        while (total > measures && pages.lines.Count() > 0) {
            total -= pages.lines.Item(pages.lines.Count() - 1).measureCount;
            if (total < measures)
                break;
            pages.lines.Delete(pages.lines.Count() - 1);
        }
    }

    std::int32_t const top_margin = pages.VertToPx(pages.marginTop);
    std::int32_t const bottom_margin = pages.VertToPx(pages.marginBottom);
    std::int64_t const usable = static_cast<std::int64_t>(pages.paperHeightPx) - bottom_margin - top_margin;

    std::int64_t counted = 0;
    std::int64_t y = 0;
    for (std::int32_t i = 0; i < pages.lines.Count() && counted < measures; ++i) {
        auto& line = pages.lines.Item(i);
        y += pages.VertToPx(line.spaceAbove);
        // With no usable height the pages cannot be cut: the whole strip stays on the first page.
        // Lines that would start beyond the last page a layout may have go on that page.
        std::int64_t const page
            = std::clamp<std::int64_t>(usable > 0 ? y / usable : 0, INT32_MIN, limits::MaxPages - 1);
        // Pages carry no data of their own, so reaching page P only raises the count.
        if (page >= pages.PageCount())
            pages.SetPageCount(static_cast<std::int32_t>(page + 1));
        line.page = static_cast<std::int32_t>(page);
        line.left = pages.HorzToPx(wrapping_add(line.indentLeft, pages.marginLeft));
        line.right = clamped(static_cast<std::int64_t>(pages.paperWidthPx)
            - pages.HorzToPx(wrapping_add(line.indentRight, pages.marginRight)));
        std::int64_t const page_offset = usable > 0 ? page * usable : 0;
        line.top = clamped(top_margin + y - page_offset);
        counted += line.measureCount;
        y += pages.lines.LineHeight(i, document);
        line.bottom = clamped(top_margin + y - page_offset);
    }

    std::int32_t const last_page = pages.lines.Count() > 0 ? pages.lines.Item(pages.lines.Count() - 1).page : 0;
    if (pages.PageCount() > last_page + 1)
        pages.SetPageCount(std::max(last_page + 1, 0));
}

MarginGuides MarginGuidesOf(TPG_pageOBJ_List const& pages)
{
    return { pages.VertToPx(pages.marginTop), pages.paperHeightPx - pages.VertToPx(pages.marginBottom),
        pages.HorzToPx(pages.marginLeft), pages.paperWidthPx - pages.HorzToPx(pages.marginRight) };
}

void StoreMarginGuides(TPG_pageOBJ_List& pages, MarginGuides const& guides)
{
    pages.guideTop = guides.top;
    pages.guideBottom = guides.bottom;
    pages.guideLeft = guides.left;
    pages.guideRight = guides.right;
}

} // namespace nv
