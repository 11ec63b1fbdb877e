// Checks the built music font the way the viewer uses it: through FreeType, with the symbol
// charmap, in font units converted to staff steps. The expected figures are written out here
// from the character table rather than taken from the build script, so that a build which
// drifts from the table is caught.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "document/music_glyphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>

namespace {

constexpr double kStep = 192.5; // font units per staff step (0.094 em at 2048 units)
constexpr double kExtentTolerance = 0.15;
constexpr double kAdvanceTolerance = 0.1;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Ink {
    bool empty = true;
    double lo = 0, hi = 0, left = 0, right = 0, advance = 0; // in staff steps
};

class MusicFont : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        ASSERT_EQ(FT_New_Face(library_, NV_MUSIC_FONT_FILE, 0, &face_), 0) << NV_MUSIC_FONT_FILE;
        // A symbol font has no Unicode charmap, so FreeType selects none by itself.
        ASSERT_EQ(FT_Select_Charmap(face_, FT_ENCODING_MS_SYMBOL), 0);
    }
    static void TearDownTestSuite()
    {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    static Ink measure(FT_ULong code)
    {
        Ink ink;
        FT_UInt index = FT_Get_Char_Index(face_, code);
        EXPECT_NE(index, 0u) << "code " << code << " is not mapped";
        EXPECT_EQ(FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE), 0);
        ink.advance = face_->glyph->metrics.horiAdvance / kStep;
        if (face_->glyph->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_BBox(&face_->glyph->outline, &box);
            ink.empty = false;
            ink.lo = box.yMin / kStep;
            ink.hi = box.yMax / kStep;
            ink.left = box.xMin / kStep;
            ink.right = box.xMax / kStep;
        }
        return ink;
    }

    static inline FT_Library library_ = nullptr;
    static inline FT_Face face_ = nullptr;
};

std::string hex(unsigned code)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// The codes the character table lists with a glyph (0x49, a listed blank, is checked apart).
bool listed(unsigned c)
{
    return (c >= 0x30 && c <= 0x3B) || (c >= 0x41 && c <= 0x48) || (c >= 0x4A && c <= 0x4E) || (c >= 0x50 && c <= 0x70)
        || (c >= 0x87 && c <= 0x94) || (c >= 0x96 && c <= 0xA0) || (c >= 0xA3 && c <= 0xA7) || (c >= 0xA9 && c <= 0xBB)
        || (c >= 0xC0 && c <= 0xC8) || (c >= 0xCA && c <= 0xD1) || (c >= 0xD4 && c <= 0xDD) || c >= 0xE1;
}

TEST_F(MusicFont, NamesAndMetrics)
{
    EXPECT_STREQ(face_->family_name, "ZuderurUzidA");
    EXPECT_EQ(face_->units_per_EM, 2048);
    EXPECT_TRUE(FT_IS_SFNT(face_));
    EXPECT_FALSE(FT_IS_TRICKY(face_));

    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    ASSERT_NE(hhea, nullptr);
    EXPECT_EQ(hhea->Ascender, 1741);
    EXPECT_EQ(hhea->Descender, -1391);
    EXPECT_EQ(hhea->Line_Gap, 0);

    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    EXPECT_EQ(os2->usWinAscent, 1741);
    EXPECT_EQ(os2->usWinDescent, 1391);
    EXPECT_EQ(os2->sTypoAscender, 788);
    EXPECT_EQ(os2->sTypoDescender, -212);
    // With USE_TYPO_METRICS set, rasterizers would put the baseline at the typographic ascent.
    EXPECT_EQ(os2->fsSelection & (1u << 7), 0u);
    EXPECT_NE(os2->ulCodePageRange1 & (1ul << 31), 0ul) << "symbol character set";

    // What every rasterizer ends up with: the baseline 1741/2048 em below the cell top.
    EXPECT_EQ(face_->ascender, 1741);
    EXPECT_EQ(face_->descender, -1391);
}

TEST_F(MusicFont, BothCodeRangesReachTheSameGlyphs)
{
    for (unsigned c = 0x20; c <= 0xFF; ++c) {
        SCOPED_TRACE(hex(c));
        FT_UInt low = FT_Get_Char_Index(face_, c);
        EXPECT_NE(low, 0u);
        EXPECT_EQ(low, FT_Get_Char_Index(face_, 0xF000 + c));
    }
}

TEST_F(MusicFont, ListedCodesHaveInkAndOthersAreBlank)
{
    for (unsigned c = 0x20; c <= 0xFF; ++c) {
        SCOPED_TRACE(hex(c));
        EXPECT_EQ(!measure(c).empty, listed(c));
    }
    Ink blank = measure(0x49);
    EXPECT_TRUE(blank.empty);
    EXPECT_NEAR(blank.advance, 1.53, kAdvanceTolerance);
}

// Glyphs the table gives figures for: ink from lo to hi above the baseline and the advance,
// in staff steps (kNone where the table says nothing).
struct Figures {
    unsigned code;
    double lo, hi, advance;
};

const Figures kFigures[] = {
    { 0x3A, 0.0, 4.3, 3.4 }, { 0x3B, -1.5, 5.8, 3.4 }, // common and cut time
    { 0x41, -1.0, 1.0, 3.3 }, { 0x42, -1.0, 1.0, 2.7 }, { 0x43, -1.0, 1.0, 2.7 },
    { 0x48, -0.3, 0.7, 1.65 }, // augmentation dot
    { 0x4A, -3.0, 3.0, 1.78 }, { 0x4B, -1.4, 3.1, 1.79 }, { 0x4C, -1.4, 3.1, 3.41 }, { 0x4D, -3.0, 3.0, 2.34 },
    { 0x4E, -1.1, 1.1, 2.18 }, // accidentals
    { 0xFB, -3.0, 3.0, 1.78 }, { 0xFC, -1.4, 3.1, 1.79 }, { 0xFD, -1.4, 3.1, 3.41 }, { 0xFE, -3.0, 3.0, 2.34 },
    { 0xFF, -1.1, 1.1, 2.18 }, // the second set
    { 0x5F, 0.0, 2.6, kNone }, { 0x60, 0.0, 2.6, kNone }, // bowings
    { 0x61, -1.1, 0.0, 2.9 }, { 0x62, 0.0, 1.1, 2.9 }, // whole and half rest
    { 0x63, -2.8, 3.5, kNone }, { 0x68, -7.3, 1.9, kNone }, // quarter and 128th rest
    { 0x69, -1.4, 1.0, 5.0 }, { 0x6A, -1.4, 1.0, 5.0 }, // turns
    { 0x6B, 1.0, 3.1, kNone }, { 0x6C, -3.4, -1.4, kNone }, { 0x6D, 1.0, 3.6, kNone },
    { 0x6E, -3.8, -1.3, kNone }, // ornament accidentals
    { 0x6F, -1.0, 1.0, 4.85 }, { 0x70, -1.7, 1.6, 4.85 }, // mordents
    { 0x87, -5.1, 9.1, 5.35 }, { 0x88, -4.8, 2.0, 5.85 }, { 0x89, -4.1, 4.1, 5.67 }, { 0x8E, -3.4, 3.4, kNone },
    { 0x8F, -3.8, 3.8, kNone }, { 0x90, -2.6, 2.6, kNone }, { 0x91, -1.5, 1.5, 0.91 }, // repeat dots
    { 0x96, -5.7, 0.3, kNone }, { 0x9A, -8.0, 1.4, kNone }, // flags, stem up
    { 0x9B, -0.7, 4.9, kNone }, { 0x9F, -2.0, 7.4, kNone }, // flags, stem down
    { 0xA0, 0.0, 2.7, 3.5 }, // grace-note slash
    { 0xA9, 0.0, 2.2, 3.6 }, { 0xAA, -2.2, 0.0, 3.6 }, // fermatas
    { 0xAD, -1.8, 0.7, kNone }, // breath mark
    { 0xB1, -2.0, 2.0, 4.0 }, // multi-measure rest
    { 0xB3, 1.5, 2.1, kNone }, // two small dots
    { 0xB7, 0.0, 4.0, kNone }, { 0xB8, 0.0, 4.0, kNone }, { 0xB9, 0.0, 4.0, kNone },
    { 0xBA, 0.0, 4.0, kNone }, // slashes and repeat signs
    { 0xF2, -0.6, 0.6, kNone }, { 0xF8, -0.8, 0.8, kNone }, // small noteheads
    { 0xF9, -4.0, 0.0, kNone }, { 0xFA, 0.0, 4.0, kNone }, // small flags
};

TEST_F(MusicFont, GlyphsMatchTheTableFigures)
{
    for (const Figures& f : kFigures) {
        SCOPED_TRACE(hex(f.code));
        Ink ink = measure(f.code);
        ASSERT_FALSE(ink.empty);
        EXPECT_NEAR(ink.lo, f.lo, kExtentTolerance);
        EXPECT_NEAR(ink.hi, f.hi, kExtentTolerance);
        if (!std::isnan(f.advance)) {
            EXPECT_NEAR(ink.advance, f.advance, kAdvanceTolerance);
        }
    }
}

// Series the table gives as a common extent and a range of advances.
struct Series {
    unsigned first, last;
    double lo, hi; // every glyph's ink extent
    double min_advance, max_advance;
    bool about; // "about": the ink stays within lo..hi, centred on the baseline
};

const Series kSeries[] = {
    { 0x30, 0x39, -1.8, 1.8, 1.5, 2.6, false }, // time-signature digits
    { 0xD4, 0xDD, -1.0, 1.0, 1.1, 1.5, false }, // fret digits
    { 0x44, 0x47, -1.1, 1.1, 2.7, 2.9, false }, // x, diamond, circled-x, x-with-stroke heads
    { 0x50, 0x5A, -1.2, 1.2, 2.86, 2.86, true }, // articulations
    { 0x5B, 0x5E, -2.0, 2.0, 2.86, 2.86, true }, // accent with staccato or tenuto
    { 0xC0, 0xC8, -1.0, 1.0, 0.0, 99.0, true }, // percussion and shape noteheads
};

TEST_F(MusicFont, SeriesMatchTheTable)
{
    for (const Series& s : kSeries) {
        for (unsigned c = s.first; c <= s.last; ++c) {
            SCOPED_TRACE(hex(c));
            Ink ink = measure(c);
            ASSERT_FALSE(ink.empty);
            if (s.about) {
                EXPECT_GE(ink.lo, s.lo - kExtentTolerance);
                EXPECT_LE(ink.hi, s.hi + kExtentTolerance);
                EXPECT_NEAR((ink.lo + ink.hi) / 2, 0.0, kExtentTolerance);
            } else {
                EXPECT_NEAR(ink.lo, s.lo, kExtentTolerance);
                EXPECT_NEAR(ink.hi, s.hi, kExtentTolerance);
            }
            EXPECT_GE(ink.advance, s.min_advance - kAdvanceTolerance);
            EXPECT_LE(ink.advance, s.max_advance + kAdvanceTolerance);
        }
    }
}

// Flags hang from the stem end at the pen position; noteheads fill their advance so that a
// stem drawn at the advance touches the head.
TEST_F(MusicFont, FlagsStartAtThePenAndHeadsFillTheirCell)
{
    for (unsigned c : { 0x96u, 0x98u, 0x9Au, 0x9Bu, 0x9Du, 0x9Fu, 0xF9u, 0xFAu }) {
        SCOPED_TRACE(hex(c));
        EXPECT_NEAR(measure(c).left, 0.0, 0.05);
    }
    for (unsigned c : { 0x41u, 0x42u, 0x43u }) {
        SCOPED_TRACE(hex(c));
        Ink ink = measure(c);
        EXPECT_NEAR(ink.left, 0.0, 0.05);
        EXPECT_NEAR(ink.right, ink.advance, 0.05);
    }
}

// The renderer's glyph table is generated from the glyph map; its advances are the font's.
TEST_F(MusicFont, RendererGlyphTableHasTheFontAdvances)
{
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
        Ink const ink = measure(code);
        EXPECT_NEAR(ink.advance * kStep, nv::GlyphAdvances[code - 0x20] * kStep, 1.0) << hex(code);
    }
    EXPECT_NEAR(measure(nv::GlyphCode(nv::MusicGlyph::Sharp)).advance, nv::GlyphAdvance(nv::MusicGlyph::Sharp), 0.01);
}

} // namespace
