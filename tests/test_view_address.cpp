// nv view takes the file address a desktop hands over for a double-clicked score
// (file:///path, percent-encoded), as the installer's desktop entry runs `nv view %u`.

#include "support/run_nv.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace nv {
namespace {

TEST(NvView, TakesAFileAddressAsADesktopHandsItOver)
{
    auto const dir = test::temp_dir();
    std::filesystem::create_directories(dir / "bundle");
    test::write_file(dir / "bundle" / "nv-viewer.js", Bytes { '/', '/' });
    test::write_file(dir / "my score.nvd", Bytes { 0 });
    std::string const bundle = " --bundle " + (dir / "bundle").string() + " --no-browser --seconds 1";
    struct Case {
        std::string address;
        bool served;
    };
    Case const cases[] = {
        { "file://" + (dir / "my%20score.nvd").string(), true },
        { "file://localhost" + (dir / "my%20score.nvd").string(), true },
        { "file://" + (dir / "my%20other.nvd").string(), false },
    };
    for (auto const& each : cases) {
        int status = 0;
        std::string const out = test::run_nv_output("view " + each.address + bundle, status);
        EXPECT_EQ(out.rfind("Viewing " + each.address + " at http://127.0.0.1:", 0) == 0, each.served)
            << each.address << "\n"
            << out;
    }
}

} // namespace
} // namespace nv
