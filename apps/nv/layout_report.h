#pragma once

#include "layout/page_layout.h"

#include <nlohmann/json.hpp>

#include <string>

namespace nv {

// The pages and lines of a paginated layout: paper size in pixels, page count and each line's
// page, measures and pixel box.
nlohmann::ordered_json LayoutToJson(TPG_pageOBJ_List const& pages);
std::string DescribeLayout(TPG_pageOBJ_List const& pages);

} // namespace nv
