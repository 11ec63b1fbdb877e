#pragma once

// A page drawn as the viewer draws it: from a copy of the document laid out for the target,
// made again for every paint, so that the copy's pagination and split rests never reach the
// open document.

#include "document/note_data.h"
#include "platform/interfaces/canvas.h"

#include <string>

namespace nv::cli {

struct PageDrawOptions {
    std::string paper; // as typed on the command line (UTF-8); empty keeps the file's paper
    int dpi { 96 };
    int zoom { 0 }; // 0 keeps the file's zoom
    bool landscape { false };
    int pen { 1 };
    bool marks { false };
};

void PrepareDrawingCopy(TNoteData const& source, TNoteData& copy, PageDrawOptions const& options);
void DrawOnePage(TNoteData& source, TNoteData& copy, Canvas& canvas, std::int32_t page, PageDrawOptions const& options);

} // namespace nv::cli
