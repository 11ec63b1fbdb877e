#pragma once

// The fonts behind the native canvases: face names resolved through fontconfig with the
// project's own configuration (which gives the free fonts the face names the scores ask for), files opened with
// FreeType, and texts turned into positioned glyphs. The raster, vector and recording canvases all measure through this
// one place, so a layout measured on one of them fits what any of them draws.
//
// Not thread-safe: the drawing code runs on one thread, and FreeType faces carry a current size.

#include "document/font_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace nv::platform {

// One face of a font file opened with FreeType, with its design metrics in font units.
struct FontFile {
    FT_Face face { nullptr };
    std::string path;
    std::int32_t index { 0 };
    // A symbol font: its only character map is the Microsoft symbol one, so texts in it are
    // glyph codes rather than characters.
    bool symbol { false };
    std::int32_t units_per_em { 2048 };
    std::int32_t ascent { 0 }; // the cell ascent and descent of the OS/2 table: text is placed by them
    std::int32_t descent { 0 };
    std::int32_t underline_position { 0 }; // above the baseline (negative below)
    std::int32_t underline_thickness { 0 };
    std::int32_t strikeout_position { 0 };
    std::int32_t strikeout_size { 0 };
};

// Styles that the chosen file lacks and that drawing therefore imitates.
enum class Synthesis : std::uint8_t {
    None = 0,
    Bold = 1,
    Oblique = 2,
};

constexpr Synthesis operator|(Synthesis a, Synthesis b)
{
    return static_cast<Synthesis>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasSynthesis(Synthesis set, Synthesis s)
{
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(s)) != 0;
}

// A font description resolved to files and a pixel size. Lengths are pixels; positions below the
// baseline are positive.
struct SizedFont {
    TFontDesc desc;
    FontFile* file { nullptr };
    // Where characters missing from file are taken from: a Korean face takes its Latin letters
    // from a Latin face; may be null.
    FontFile* fallback { nullptr };
    std::int32_t em { 0 }; // pixels per em: the character height
    Synthesis synthesis { Synthesis::None };
    double ascent { 0 }; // exact
    double descent { 0 };
    std::int32_t cell_ascent { 0 }; // whole pixels, as the cell is measured
    std::int32_t cell_descent { 0 };
    double underline_offset { 0 };
    double underline_thickness { 1 };
    double strikeout_offset { 0 };
    double strikeout_thickness { 1 };

    std::int32_t CellHeight() const { return cell_ascent + cell_descent; }
};

struct ShapedGlyph {
    FontFile* file { nullptr };
    std::uint32_t index { 0 };
    std::int32_t x { 0 }; // pen position from the start of the text, whole pixels
};

// A text laid out in a font: glyphs on whole-pixel advances, on every canvas alike, so that the measured width and the
// drawn glyphs agree exactly.
struct ShapedText {
    std::vector<ShapedGlyph> glyphs;
    std::int32_t width { 0 };
};

// The fonts of one canvas factory (NativeCanvasFactory owns it; its canvases hold a reference).
class FontLibrary {
public:
    // A library configured from the project's font configuration (NV_FONTS_CONF in the
    // environment overrides the one found at build time) with the music font (NV_MUSIC_FONT
    // overrides the built one) added to it.
    FontLibrary();
    ~FontLibrary();
    FontLibrary(FontLibrary const&) = delete;
    FontLibrary& operator=(FontLibrary const&) = delete;

    // The font for a description; the reference stays valid for the library's lifetime.
    SizedFont const& Resolve(TFontDesc const& desc);
    // Glyphs and advances of CP949 bytes (glyph codes for a symbol font).
    ShapedText Shape(SizedFont const& font, std::string const& text);

    bool IsInstalled(std::string const& face_utf8);
    bool AddFile(std::string const& path);

    FT_Library Library() const;
    // The configuration file in use; empty when fontconfig's default one was used instead.
    std::string const& ConfigFile() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The glyph index of a character code in a file: for a symbol font the code is a byte, found
// either as itself or in the private-use page U+F000 where symbol fonts keep their glyphs.
std::uint32_t GlyphIndex(FontFile const& file, std::uint32_t code);

} // namespace nv::platform
