#pragma once

// Glyph coverage masks for the raster canvas, rendered by FreeType from unhinted outlines at a
// fraction of a pixel below a whole-pixel baseline. Cairo's image backend rounds glyph origins to
// whole pixels, which would move the music font's glyphs by up to half a pixel; rendering the
// masks ourselves keeps the baseline exactly at the font's ascent and lets the masks be cached.

#include "platform/native/font_faces.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace nv::platform {

struct GlyphMask {
    std::int32_t left { 0 }; // from the pen position to the first column
    std::int32_t top { 0 }; // from the whole-pixel baseline up to the first row
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    std::vector<std::uint8_t> coverage; // width * height, 0..255
};

// The masks of the glyphs of one font library's faces, kept beside that library by the canvas
// factory that owns both.
class GlyphCache {
public:
    // The mask of a glyph at em pixels, its baseline drop/64 of a pixel below a whole pixel.
    GlyphMask const& Get(
        FontFile const& file, std::int32_t em, std::uint32_t glyph, Synthesis synthesis, std::int32_t drop);

private:
    std::unordered_map<FT_Face, std::unordered_map<std::uint64_t, GlyphMask>> m_masks;
};

} // namespace nv::platform
