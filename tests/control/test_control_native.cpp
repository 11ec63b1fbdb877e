// The native host of the viewer: a real fetch on a worker thread, handed back to the
// event loop, a page painted on a raster canvas, and browser windows opened with the address as
// one argument.

#include "control/control_texts.h"
#include "control_fixture.h"
#include "hosts/native/native_control_host.h"

namespace nv::control::testing {
namespace {

// One native platform for these tests, as a program has one.
platform::NativePlatform platform;

TEST_F(ControlTest, NativeHostOpensAScoreAndPaintsItsFirstPage)
{
    server.Put("/choral.nvd", ExampleScore("choral_repeats"));
    native::NativeControlHost native(platform);
    std::vector<std::string> messages;
    native.messageSink = [&](std::string const& text) { messages.push_back(text); };
    TNV_ActiveFormX control(native);
    control.set_p1(server.Url("/choral.nvd"));
    ASSERT_TRUE(native.RunUntil([&] { return control.CurNoteData != nullptr; }, std::chrono::seconds(20)));
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(native.PaintIfPending(control));
    auto* page = native.Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Width(), control.NoteData1().Pages.paperWidthPx);
}

TEST_F(ControlTest, NativeHostShowsAFailedFetchAndOffersARetry)
{
    native::NativeControlHost native(platform);
    std::vector<std::string> messages;
    native.messageSink = [&](std::string const& text) { messages.push_back(text); };
    TNV_ActiveFormX control(native);
    control.set_p1(server.Url("/missing.nvd"));
    ASSERT_TRUE(native.RunUntil(
        [&] { return control.Form()["sbtn_DownLoadNoteData"].caption == texts::Retry; }, std::chrono::seconds(20)));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("404"), std::string::npos);
}

TEST_F(ControlTest, NativeHostHandsTheAddressToXdgOpenAsOneArgument)
{
    native::NativeControlHost native(platform);
    std::vector<std::vector<std::string>> launched;
    native.launcher = [&](std::vector<std::string> const& argv) {
        launched.push_back(argv);
        return true;
    };
    TNV_ActiveFormX control(native);
    control.set_p2("https://help.example/a b;rm -rf ~");
    control.SpeedButton1Click();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string> { "xdg-open", "https://help.example/a b;rm -rf ~" }));
}

} // namespace
} // namespace nv::control::testing
