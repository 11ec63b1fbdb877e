#pragma once

// The canvas factory of a test program: one for all its tests, as a program keeps one for all its
// drawing, so that the fonts are configured once.

#include "platform/native/canvas_factory.h"

namespace nv::test {

inline platform::NativeCanvasFactory& Canvases()
{
    static platform::NativeCanvasFactory factory;
    return factory;
}

} // namespace nv::test
