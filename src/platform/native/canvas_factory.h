#pragma once

// The native canvases and the fonts behind them. A factory owns one font library and the glyph
// masks rendered from its faces; every canvas it makes measures and draws with those, so that a
// layout measured on one canvas fits what another draws. A program keeps one factory for all its
// drawing; it must outlive every canvas made from it. Not thread-safe, like the fonts themselves:
// the drawing code runs on one thread.

#include "platform/native/canvas_cairo.h"
#include "platform/native/font_faces.h"
#include "platform/native/glyph_cache.h"
#include "platform/native/recording_canvas.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nv::platform {

class NativeCanvasFactory {
public:
    NativeCanvasFactory();
    ~NativeCanvasFactory();
    NativeCanvasFactory(NativeCanvasFactory const&) = delete;
    NativeCanvasFactory& operator=(NativeCanvasFactory const&) = delete;

    // The fonts, configured on first use: reading the font configuration takes a moment that a
    // program which never draws or asks about fonts should not pay.
    FontLibrary& Fonts();
    GlyphCache& Glyphs() { return m_glyphs; }

    std::unique_ptr<RasterCanvas> MakeRaster(std::int32_t width, std::int32_t height, Color background = White);
    // A PDF or SVG file of pages width × height device pixels at dpi pixels per inch.
    std::unique_ptr<VectorCanvas> MakeVector(
        SurfaceKind kind, std::string const& path, std::int32_t width, std::int32_t height, std::int32_t dpi);
    std::unique_ptr<RecordingCanvas> MakeRecording();

private:
    std::unique_ptr<FontLibrary> m_fonts;
    GlyphCache m_glyphs;
};

} // namespace nv::platform
