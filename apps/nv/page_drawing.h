#pragma once

// The command line's page options applied to a score session, so that nv render, the page tests,
// the benchmark and the fuzzer draw pages exactly as the viewer paints them (see ScoreSession).

#include "control/score_session.h"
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

// Sets the view's resolution, zoom and orientation from the options, then applies the paper and
// lays the pages out.
void ApplyDrawOptions(ScoreSession& session, PageDrawOptions const& options);
// How page is painted onto canvas with these options.
PagePaint PaintFor(Canvas& canvas, std::int32_t page, PageDrawOptions const& options);

} // namespace nv::cli
