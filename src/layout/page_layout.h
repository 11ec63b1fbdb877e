#pragma once

// Layout's questions and changes on the page layout of a document: the measure count the lines
// must cover and the splitting of rests at line ends. The records themselves are the document's
// (document/page_records.h); pagination is TPG_pageOBJ_List::Paginate, defined in
// layout/pagination.cpp.

#include "document/page_records.h"

namespace nv {

class TNoteData;

// The number of measures of the score: the largest measure count of its tracks.
std::int32_t ScoreMeasureCount(TNoteData const& document);

// Splits every multi-measure rest that crosses the end of a line into two rests, one on each side
// of the line end, so that each line shows only its own measures. Used on the drawing copy.
void SplitLongRests(TNoteData& document);

} // namespace nv
