#include "platform/native/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>

namespace nv::platform {

namespace {

constexpr std::size_t MaxKeptMaskBytes = 256 * 1024;

} // namespace

GlyphMask const& GlyphCache::Get(
    FontFile const& file, std::int32_t em, std::uint32_t glyph, Synthesis synthesis, std::int32_t drop)
{
    // em < 2^16, glyph < 2^24 in any font we meet, drop < 64, synthesis < 4.
    std::uint64_t const key = (static_cast<std::uint64_t>(em & 0xffff) << 40)
        | (static_cast<std::uint64_t>(glyph & 0xffffff) << 16) | (static_cast<std::uint64_t>(drop & 0xff) << 8)
        | static_cast<std::uint64_t>(synthesis);
    auto& masks = m_masks[file.face];
    if (auto it = masks.find(key); it != masks.end())
        return it->second;

    GlyphMask mask;
    FT_Face const face = file.face;
    // Cairo shares the faces with us and may leave a transform or another size on them.
    FT_Set_Transform(face, nullptr, nullptr);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0
        && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &face->glyph->outline;
        if (HasSynthesis(synthesis, Synthesis::Bold))
            FT_Outline_Embolden(outline, std::max<FT_Pos>(64, em * 64 / 24));
        if (HasSynthesis(synthesis, Synthesis::Oblique)) {
            FT_Matrix shear { 0x10000, 0x0366a, 0, 0x10000 };
            FT_Outline_Transform(outline, &shear);
        }
        FT_Outline_Translate(outline, 0, -drop);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            FT_Bitmap const& bitmap = face->glyph->bitmap;
            mask.left = face->glyph->bitmap_left;
            mask.top = face->glyph->bitmap_top;
            mask.width = static_cast<std::int32_t>(bitmap.width);
            mask.height = static_cast<std::int32_t>(bitmap.rows);
            mask.coverage.resize(static_cast<std::size_t>(mask.width) * mask.height);
            for (std::int32_t row = 0; row < mask.height; ++row) {
                std::memcpy(mask.coverage.data() + static_cast<std::size_t>(row) * mask.width,
                    bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, mask.width);
            }
        }
    }
    // Masks of huge glyphs (a font text or zoom far beyond any score's) are not kept: each would
    // hold megabytes for every sub-pixel baseline. The caller draws a mask before it asks for the
    // next, so one scratch mask serves them.
    if (mask.coverage.size() > MaxKeptMaskBytes) {
        static thread_local GlyphMask scratch;
        scratch = std::move(mask);
        return scratch;
    }
    return masks.emplace(key, std::move(mask)).first->second;
}

} // namespace nv::platform
