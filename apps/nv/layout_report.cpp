/*
 * Turns a list of laid-out pages into a report, either as ordered JSON or as readable text. Both
 * functions walk the same lines in list order and compute no layout of their own, so the pages
 * must have been laid out before.
 */
#include "layout_report.h"

#include <sstream>

namespace nv {

nlohmann::ordered_json LayoutToJson(TPG_pageOBJ_List const& pages)
{
    nlohmann::ordered_json out;
    out["paperWidthPx"] = pages.paperWidthPx;
    out["paperHeightPx"] = pages.paperHeightPx;
    out["pageCount"] = pages.PageCount();
    auto lines = nlohmann::ordered_json::array();
    for (auto const& line : pages.lines) {
        nlohmann::ordered_json item;
        // The page index as stored, counted from 0; DescribeLayout prints the same page one
        // higher.
        item["page"] = line.page;
        item["firstMeasure"] = line.firstMeasure;
        item["measureCount"] = line.measureCount;
        item["left"] = line.left;
        item["top"] = line.top;
        item["right"] = line.right;
        item["bottom"] = line.bottom;
        lines.push_back(std::move(item));
    }
    out["lines"] = std::move(lines);
    return out;
}

std::string DescribeLayout(TPG_pageOBJ_List const& pages)
{
    std::ostringstream out;
    out << "Paper: " << pages.paperWidthPx << " x " << pages.paperHeightPx << " px at " << pages.resolution
        << " dpi, zoom " << pages.zoom << "%\n";
    out << "Pages: " << pages.PageCount() << "\n";
    std::int32_t index = 0;
    for (auto const& line : pages.lines) {
        // Inclusive end: first measure 5 with a count of 4 gives 5-8.
        std::int32_t const last = line.firstMeasure + line.measureCount - 1;
        out << "  line " << index++ << ": page " << line.page + 1 << ", measures " << line.firstMeasure << "-" << last
            << ", box (" << line.left << ", " << line.top << ")-(" << line.right << ", " << line.bottom << ")\n";
    }
    return out.str();
}

} // namespace nv
