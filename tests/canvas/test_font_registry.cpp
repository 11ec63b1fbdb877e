// The process's font table as the control sees it.

#include "canvas_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nv::platform {
namespace {

TEST(FontRegistry, WindowsFacesCountAsInstalled)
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

} // namespace
} // namespace nv::platform
