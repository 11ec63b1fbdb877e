// The process's font table as the viewer sees it.

#include "canvas_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace nv::platform {
namespace {

TEST(FontRegistry, ScoreFacesCountAsInstalled)
{
    struct Case {
        char const* face;
        bool installed;
    };
    Case const cases[] = {
        { "\xb1\xbc\xb8\xb2", true }, // 굴림
        { "\xb1\xc3\xbc\xad", true }, // 궁서
        { "Times New Roman", true },
        { "times new roman", true },
        { "Tahoma", true },
        { "Liberation Serif", true },
        { "A face no machine has", false },
        { "", false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(canvas_test::Fonts().IsFontInstalled(c.face), c.installed) << c.face;
}

TEST(FontRegistry, AddsOnlyFontFiles)
{
    std::filesystem::path const not_a_font = std::filesystem::temp_directory_path() / "nv-not-a-font.ttf";
    std::ofstream(not_a_font) << "not a font";
    EXPECT_FALSE(canvas_test::Fonts().AddFontFile(not_a_font.string()));
    EXPECT_FALSE(canvas_test::Fonts().AddFontFile("/nonexistent/font.ttf"));
    std::filesystem::remove(not_a_font);

    if (!std::filesystem::exists(NV_MUSIC_FONT_FILE))
        GTEST_SKIP() << "the music font is not built";
    EXPECT_TRUE(canvas_test::Fonts().AddFontFile(NV_MUSIC_FONT_FILE));
    EXPECT_TRUE(canvas_test::Fonts().IsFontInstalled(canvas_test::MusicFace));
}

// Fonts belong to a canvas factory, not to the process: a file added through one factory's
// registry is not seen by another factory.
TEST(FontRegistry, EachFactoryHasItsOwnFonts)
{
    if (!std::filesystem::exists(NV_MUSIC_FONT_FILE))
        GTEST_SKIP() << "the music font is not built";
    // Factories made now start without the music font.
    char const* const saved = std::getenv("NV_MUSIC_FONT");
    std::optional<std::string> const previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("NV_MUSIC_FONT", "/nonexistent/music.ttf", 1);
    NativeCanvasFactory first;
    NativeCanvasFactory second;
    FontconfigFontRegistry first_fonts { first };
    FontconfigFontRegistry second_fonts { second };
    // The libraries are configured on first use, so both are made while the variable holds.
    bool const before = first_fonts.IsFontInstalled(canvas_test::MusicFace);
    bool const other_before = second_fonts.IsFontInstalled(canvas_test::MusicFace);
    if (previous)
        setenv("NV_MUSIC_FONT", previous->c_str(), 1);
    else
        unsetenv("NV_MUSIC_FONT");

    EXPECT_FALSE(before);
    EXPECT_FALSE(other_before);
    EXPECT_TRUE(first_fonts.AddFontFile(NV_MUSIC_FONT_FILE));
    EXPECT_TRUE(first_fonts.IsFontInstalled(canvas_test::MusicFace));
    EXPECT_FALSE(second_fonts.IsFontInstalled(canvas_test::MusicFace));
    EXPECT_NE(&first.Fonts(), &second.Fonts());
}

} // namespace
} // namespace nv::platform
