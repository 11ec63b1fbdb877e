#pragma once

// A laid-out line that a test builds by hand, for a renderer to draw: the test fills its line
// document as layout would, and places the staves as layout does before it draws a line whole.

#include "render/note_cvs.h"

#include <memory>

namespace nv::test {

struct TestLine {
    LaidOutLine line;
    TNoteData& doc;

    explicit TestLine(TNoteCvs& cvs)
        : doc(*(line.doc = std::make_unique<TNoteData>()))
    {
        doc.GionBarH = LineBeamSizes.height;
        doc.GionBarHSpace = LineBeamSizes.space;
        doc.GiOnShortBarW = LineBeamSizes.shortWidth;
        cvs.Line = &line;
    }

    // The staves placed in the renderer's line box, as layout places them.
    void Place(TNoteCvs& cvs)
    {
        line.box = cvs.LineBox;
        cvs.PlaceStaves(line);
    }
};

} // namespace nv::test
