// The test scene on the raster and vector canvases: the raster one is checked at the scene's
// probes and kept as a PNG beside the tests for a look; the vector files must come out whole.

#include "canvas_scene.h"
#include "canvas_test_support.h"
#include "platform/native/canvas_cairo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace nv::platform {
namespace {

TEST(CanvasScene, RasterShowsEveryProbe)
{
    RasterCanvas canvas(canvas_test::Factory(), canvas_scene::Width, canvas_scene::Height);
    canvas_scene::Draw(canvas);
    ASSERT_TRUE(canvas.WritePng("canvas_scene.png"));
    for (canvas_scene::Probe const& probe : canvas_scene::Probes) {
        EXPECT_EQ(canvas.Pixel(probe.at.x, probe.at.y), probe.color) << "at " << probe.at.x << ", " << probe.at.y;
    }
}

std::string read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(CanvasScene, VectorFilesAreWritten)
{
    // The texts must be embedded fonts, and an SVG page must stay vectors: Cairo turns a
    // page into one picture when it meets an operation SVG lacks.
    struct Case {
        SurfaceKind kind;
        char const* file;
        char const* signature;
        char const* text;
    };
    for (Case const& c : { Case { SurfaceKind::Pdf, "canvas_scene.pdf", "%PDF-", "/FontFile2" },
             Case { SurfaceKind::Svg, "canvas_scene.svg", "<svg", "<symbol overflow=\"visible\" id=\"glyph" } }) {
        {
            VectorCanvas canvas(canvas_test::Factory(), c.kind, c.file, canvas_scene::Width, canvas_scene::Height, 96);
            canvas_scene::Draw(canvas);
            EXPECT_TRUE(canvas.Finish());
        }
        std::string const content = read_file(c.file);
        EXPECT_NE(content.find(c.signature), std::string::npos) << c.file;
        EXPECT_NE(content.find(c.text), std::string::npos) << c.file;
        EXPECT_GT(content.size(), 2000u) << c.file;
    }
}

} // namespace
} // namespace nv::platform
