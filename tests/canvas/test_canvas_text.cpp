// Text on the native canvases: which free font stands in for each face the scores name, where the
// baseline lies, what the brush does to the cell, Korean texts, and the same measurements on the
// raster and the recording canvas.

#include "canvas_test_support.h"
#include "platform/native/canvas_cairo.h"
#include "platform/native/font_faces.h"
#include "platform/native/recording_canvas.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <filesystem>

namespace nv::platform {
namespace {

using canvas_test::Font;
using canvas_test::HangeulCharset;
using canvas_test::MusicFace;
using canvas_test::SymbolCharset;

// Checks how the native canvases choose fonts, place text and measure it. The tests share one
// canvas_test::Factory(): its font library resolves a font description to a SizedFont, and Shape
// turns text into glyphs that remember the file they came from. The same description set on a
// RasterCanvas gives pixels and cell sizes to hold against that font. What needs the music font is
// left out when that font is not installed. Korean names and texts are CP949 bytes, two for each
// Hangul syllable.
constexpr char Gulim[] = "\xb1\xbc\xb8\xb2"; // 굴림
constexpr char GulimChe[] = "\xb1\xbc\xb8\xb2\xc3\xbc"; // 굴림체
constexpr char Batang[] = "\xb9\xd9\xc5\xc1"; // 바탕
constexpr char Gungsuh[] = "\xb1\xc3\xbc\xad"; // 궁서
constexpr char Korean[] = "\xc7\xd1\xb1\xdb \xb0\xa1\xbb\xe7"; // 한글 가사
// Styles combine as bits of one byte. Being constexpr lets Bold | Italic, an int after promotion,
// stand in a braced Case without a narrowing error.
constexpr std::uint8_t Bold = static_cast<std::uint8_t>(FontStyle::Bold);
constexpr std::uint8_t Italic = static_cast<std::uint8_t>(FontStyle::Italic);
constexpr Color Yellow = MakeColor(255, 255, 0);
constexpr Color Green = MakeColor(0, 255, 0);

TEST(CanvasText, ScoreFacesMapToFreeFonts)
{
    struct Case {
        char const* face;
        std::uint8_t style;
        char const* file;
        Synthesis synthesis;
    };
    // A bold face with a file of its own needs no synthesis, as with Times New Roman; Gungsuh
    // keeps its regular file and has the weight synthesized. An unknown face falls back to the
    // file that also serves Gulim.
    Case const cases[] = {
        { Gulim, 0, "UnDotum.ttf", Synthesis::None },
        { GulimChe, 0, "NanumGothicCoding.ttf", Synthesis::None },
        { Batang, 0, "UnBatang.ttf", Synthesis::None },
        { Gungsuh, 0, "UnGungseo.ttf", Synthesis::None },
        { Gungsuh, Bold, "UnGungseo.ttf", Synthesis::Bold },
        { "Times New Roman", 0, "LiberationSerif-Regular.ttf", Synthesis::None },
        { "Times New Roman", Bold | Italic, "LiberationSerif-BoldItalic.ttf", Synthesis::None },
        { "Tahoma", 0, "DejaVuSansCondensed.ttf", Synthesis::None },
        { "A face no machine has", 0, "UnDotum.ttf", Synthesis::None },
    };
    for (Case const& c : cases) {
        // The charset stays 0 even for the Korean faces, so the face name alone must lead to the
        // right file.
        SizedFont const& font = canvas_test::Factory().Fonts().Resolve(Font(c.face, 12, 0, c.style));
        ASSERT_NE(font.file, nullptr) << c.face;
        EXPECT_EQ(std::filesystem::path(font.file->path).filename(), c.file) << c.face;
        EXPECT_EQ(font.synthesis, c.synthesis) << c.face;
    }
}

TEST(CanvasText, MusicFontBaselineLiesAtItsAscent)
{
    if (!canvas_test::HaveMusicFont())
        GTEST_SKIP() << "the music font is not built";
    RasterCanvas canvas(canvas_test::Factory(), 200, 200);
    canvas.SetFont(Font(MusicFace, 48, SymbolCharset));
    canvas.SetBrush({ White, BrushStyle::Clear });
    // 48 points are a character height of 64 pixels; the cell is the OS/2 cell ascent and
    // descent (1741 and 1391 of 2048 units) in whole pixels.
    EXPECT_EQ(canvas.FontHeight(), -64);
    // 1741 / 2048 * 64 is 54.4 and 1391 / 2048 * 64 is 43.5. Each loses its fraction separately,
    // giving 54 + 43 = 97; rounding the sum of 97.9 would give 98.
    EXPECT_EQ(canvas.FontAscent(), 54);
    EXPECT_EQ(canvas.TextHeight("C"), 54 + 43);

    // The black notehead reaches one staff step above and below the baseline. Its ink must
    // begin and end in the rows the exact baseline puts it in, not the rounded one.
    std::int32_t const x = 20;
    std::int32_t const y = 60;
    canvas.TextOut(x, y, "C");
    SizedFont const& font = canvas_test::Factory().Fonts().Resolve(canvas.Font());
    ASSERT_TRUE(font.file->symbol);
    FT_Face face = font.file->face;
    // The face belongs to the factory's shared font, and FT_Load_Glyph applies whatever transform
    // and size it holds. Both are set here so that earlier drawing cannot change the measured
    // outline.
    FT_Set_Transform(face, nullptr, nullptr);
    FT_Set_Pixel_Sizes(face, 0, 64);
    // Hinting would move the outline to the pixel grid and hide the fraction of the baseline that
    // this test is about.
    ASSERT_EQ(FT_Load_Glyph(face, GlyphIndex(*font.file, 'C'), FT_LOAD_NO_HINTING), 0);
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    // The exact baseline is 60 + 54.40625 = 114.40625, not the 114 that FontAscent would give.
    double const baseline = y + 1741.0 / 2048 * 64;
    // Outline coordinates are 64ths of a pixel with y upwards, so they are divided by 64 and
    // subtracted from the baseline. If the ink ran from 106.4 to 122.4, the rows would be 106 and
    // ceil(122.4) - 1 = 122.
    auto const first = static_cast<std::int32_t>(std::floor(baseline - box.yMax / 64.0));
    auto const last = static_cast<std::int32_t>(std::ceil(baseline - box.yMin / 64.0)) - 1;
    // The middle of the box is half the sum of its sides, in 64ths of a pixel, hence 128.
    std::int32_t const column = x + static_cast<std::int32_t>((box.xMin + box.xMax) / 128);
    EXPECT_EQ(canvas.Pixel(column, first - 1), White);
    // The edge rows may be covered in part, so they need only differ from white; full black is
    // asked for in the middle row.
    EXPECT_NE(canvas.Pixel(column, first), White);
    EXPECT_EQ(canvas.Pixel(column, (first + last) / 2), Black);
    EXPECT_NE(canvas.Pixel(column, last), White);
    EXPECT_EQ(canvas.Pixel(column, last + 1), White);
}

TEST(CanvasText, SolidBrushFillsTheCellAndClearBrushLeavesIt)
{
    for (BrushStyle style : { BrushStyle::Solid, BrushStyle::Clear }) {
        RasterCanvas canvas(canvas_test::Factory(), 200, 60, Green);
        canvas.SetFont(Font("Times New Roman", 14));
        canvas.SetBrush({ Yellow, style });
        // The spaces at both ends keep ink away from the cell's corners, where the brush colour is
        // read.
        std::string const text = " Hg ";
        std::int32_t const width = canvas.TextWidth(text);
        std::int32_t const height = canvas.TextHeight(text);
        canvas.TextOut(10, 10, text);
        Color const cell = style == BrushStyle::Solid ? Yellow : Green;
        EXPECT_EQ(canvas.Pixel(10, 10), cell);
        EXPECT_EQ(canvas.Pixel(10 + width - 1, 10 + height - 1), cell);
        // The cell is half open: its last column is 10 + width - 1, and the next one keeps the
        // canvas colour. The same holds for the rows.
        EXPECT_EQ(canvas.Pixel(10 + width, 10), Green);
        EXPECT_EQ(canvas.Pixel(10, 10 + height), Green);
        EXPECT_EQ(canvas.Pixel(9, 10), Green);
    }
}

TEST(CanvasText, KoreanTextIsDrawnWithTheMappedFace)
{
    RasterCanvas canvas(canvas_test::Factory(), 300, 60);
    TFontDesc font = Font(Gulim, 18, HangeulCharset);
    font.color = MakeColor(0, 0, 255);
    canvas.SetFont(font);
    canvas.SetBrush({ White, BrushStyle::Clear });
    SizedFont const& sized = canvas_test::Factory().Fonts().Resolve(font);
    ShapedText const shaped = canvas_test::Factory().Fonts().Shape(sized, Korean);
    // Nine bytes make five glyphs: four syllables and a space.
    ASSERT_EQ(shaped.glyphs.size(), 5u);
    for (ShapedGlyph const& glyph : shaped.glyphs) {
        // Glyph 0 is the missing-glyph box in a TrueType font, so another index shows that the
        // face has the character.
        EXPECT_NE(glyph.index, 0u);
        EXPECT_EQ(glyph.file, sized.file);
    }
    canvas.TextOut(10, 10, Korean);
    int inked = 0;
    for (std::int32_t y = 10; y < 10 + canvas.TextHeight(Korean); ++y) {
        // Pixels in the pure font colour are counted; blended edge pixels are not, so 50 is a
        // loose lower bound.
        for (std::int32_t x = 10; x < 10 + canvas.TextWidth(Korean); ++x)
            inked += canvas.Pixel(x, y) == MakeColor(0, 0, 255) ? 1 : 0;
    }
    EXPECT_GT(inked, 50);

    // A Latin face lacks Hangul: the characters come from the Korean face through font
    // linking.
    SizedFont const& times = canvas_test::Factory().Fonts().Resolve(Font("Times New Roman", 18));
    // Shaping works glyph by glyph: with Times New Roman as the base, the syllables take the file
    // that Gulim resolves to, while the space at index 2 stays in the Latin file.
    ShapedText const linked = canvas_test::Factory().Fonts().Shape(times, Korean);
    ASSERT_EQ(linked.glyphs.size(), 5u);
    EXPECT_EQ(linked.glyphs[0].file, sized.file);
    EXPECT_EQ(linked.glyphs[2].file, times.file); // the space
    EXPECT_NE(linked.glyphs[0].index, 0u);
}

TEST(CanvasText, UnderlineRunsUnderTheWholeText)
{
    RasterCanvas canvas(canvas_test::Factory(), 300, 60);
    TFontDesc font = Font("Tahoma", 12, 0, static_cast<std::uint8_t>(FontStyle::Underline));
    canvas.SetFont(font);
    canvas.SetBrush({ White, BrushStyle::Clear });
    std::string const text = "a b";
    canvas.TextOut(10, 10, text);
    std::int32_t const right = 10 + canvas.TextWidth(text) - 1;
    bool found = false;
    // The search starts at the baseline because neither letter descends below it, so black there
    // comes from the underline. One and the same row must be black at the first and the last
    // column, which includes the space's line only by its ends.
    for (std::int32_t y = 10 + canvas.FontAscent(); y < 10 + canvas.TextHeight(text); ++y)
        found = found || (canvas.Pixel(10, y) == Black && canvas.Pixel(right, y) == Black);
    EXPECT_TRUE(found);
}

TEST(CanvasText, RasterAndRecordingMeasureAlike)
{
    struct Case {
        TFontDesc font;
        std::string text;
    };
    std::vector<Case> cases = {
        { Font("Times New Roman", 12), "Allegro moderato" },
        { Font("Times New Roman", 10, 0, Bold | Italic), "f. 1 2 3" },
        { Font("Tahoma", 9), "Tahoma 0123456789" },
        { Font(Gulim, 11, HangeulCharset), Korean },
        { Font(Batang, 16, HangeulCharset), std::string(Korean) + " abc" },
        { Font(GulimChe, 10, HangeulCharset), "" },
    };
    if (canvas_test::HaveMusicFont())
        cases.push_back({ Font(MusicFace, 48, SymbolCharset), "\x87\x43\x43\x41\x4d" });
    for (Case const& c : cases) {
        // Measuring draws nothing, so a 10 × 10 canvas is enough for texts of any width.
        RasterCanvas raster(canvas_test::Factory(), 10, 10);
        RecordingCanvas recording { canvas_test::Factory() };
        raster.SetFont(c.font);
        recording.SetFont(c.font);
        EXPECT_EQ(raster.TextWidth(c.text), recording.TextWidth(c.text)) << c.text;
        EXPECT_EQ(raster.TextHeight(c.text), recording.TextHeight(c.text)) << c.text;
        EXPECT_EQ(raster.FontAscent(), recording.FontAscent()) << c.text;
        EXPECT_EQ(raster.TextWidth(c.text) == 0, c.text.empty()) << c.text;
        // FontHeight is negative for a character height, as -64 for 48 points, so its negation is
        // the least height the cell may have. This holds for the empty text too.
        EXPECT_GE(raster.TextHeight(c.text), -raster.FontHeight()) << c.text;
    }
}

} // namespace
} // namespace nv::platform
