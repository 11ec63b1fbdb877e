#pragma once

// Layout's questions and changes on the page layout of a document: the measure count the lines
// must cover and the splitting of rests at line ends. The records themselves are the document's
// (document/page_records.h); laying them out on pages is layout's work, done here.

#include "document/page_records.h"

namespace nv {

class TNoteData;

// Numbers the lines of pages, adds or removes lines so that they cover the measures of document,
// puts each line on a page and computes its pixel box. The document is passed in rather than
// remembered, so that a copied layout can never measure another document.
void Paginate(TPG_pageOBJ_List& pages, TNoteData const& document);

// Where the margin guides of a laid out page stand, in pixels of the page: the lines at the top,
// bottom, left and right margins.
struct MarginGuides {
    std::int32_t top { 0 };
    std::int32_t bottom { 0 };
    std::int32_t left { 0 };
    std::int32_t right { 0 };
};
MarginGuides MarginGuidesOf(TPG_pageOBJ_List const& pages);
// Stores guides as pages' guide positions (guideTop, guideBottom, guideLeft, guideRight).
void StoreMarginGuides(TPG_pageOBJ_List& pages, MarginGuides const& guides);

// The number of measures of the score: the largest measure count of its tracks.
std::int32_t ScoreMeasureCount(TNoteData const& document);

// Splits every multi-measure rest that crosses the end of a line into two rests, one on each side
// of the line end, so that each line shows only its own measures. Used on the drawing copy.
void SplitLongRests(TNoteData& document);

} // namespace nv
