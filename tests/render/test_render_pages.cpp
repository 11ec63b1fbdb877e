// Whole first pages of example scores against reference images kept with the tests. The images
// are compared with a tolerance, so that a change of antialiasing or of a font's hinting does not
// fail the test while a moved or missing symbol does. After an intended change of the drawing,
// NV_UPDATE_PAGES=1 writes new reference images into tests/data/pages.

#include "page_drawing.h"

#include "layout/analysis.h"
#include "platform/native/canvas_cairo.h"
#include "platform/native/jpeg_libjpeg.h"
#include "support/canvases.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace nv {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

class ExamplePage : public ::testing::TestWithParam<char const*> { };

TEST_P(ExamplePage, FirstPageMatchesItsReference)
{
    std::string const name = GetParam();
    std::filesystem::path const score = std::filesystem::path(NV_EXAMPLES_DIR) / (name + ".nvd");
    std::filesystem::path const reference = std::filesystem::path(NV_SOURCE_DIR) / "tests/data/pages" / (name + ".png");
    ASSERT_TRUE(std::filesystem::exists(score)) << score;

    ScoreSession session;
    ASSERT_TRUE(session.View().LoadFromFile(score.string(), platform::LibjpegImageDecoder {}));
    AnalyseDocument(session.View());
    cli::PageDrawOptions const options;
    cli::ApplyDrawOptions(session, options);
    auto const& copy = session.DrawingCopy();
    platform::RasterCanvas canvas(nv::test::Canvases(), copy.Pages.paperWidthPx, copy.Pages.paperHeightPx);
    session.PaintPage(cli::PaintFor(canvas, 1, options));

    std::filesystem::create_directories(NV_RENDER_OUT_DIR);
    std::string const actual = std::string(NV_RENDER_OUT_DIR) + "/" + name + "-1.png";
    ASSERT_TRUE(canvas.WritePng(actual));
    if (std::getenv("NV_UPDATE_PAGES")) {
        std::filesystem::create_directories(reference.parent_path());
        std::filesystem::copy_file(actual, reference, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << reference;
    }

    Surface const expected(cairo_image_surface_create_from_png(reference.c_str()));
    ASSERT_EQ(cairo_surface_status(expected.get()), CAIRO_STATUS_SUCCESS) << reference;
    ASSERT_EQ(cairo_image_surface_get_width(expected.get()), canvas.Width());
    ASSERT_EQ(cairo_image_surface_get_height(expected.get()), canvas.Height());
    cairo_surface_flush(expected.get());
    auto const* data = cairo_image_surface_get_data(expected.get());
    int const stride = cairo_image_surface_get_stride(expected.get());

    // A pixel differs when one of its channels is off by more than a quarter of the range.
    std::int64_t differing = 0;
    for (std::int32_t y = 0; y < canvas.Height(); ++y) {
        auto const* row = reinterpret_cast<std::uint32_t const*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::int32_t x = 0; x < canvas.Width(); ++x) {
            std::uint32_t const want = row[x];
            Color const got = canvas.Pixel(x, y);
            // Cairo's pixels are 0xAARRGGBB; the canvas's colours are 0x00BBGGRR.
            int const dr = std::abs(static_cast<int>((want >> 16) & 0xFF) - static_cast<int>(got & 0xFF));
            int const dg = std::abs(static_cast<int>((want >> 8) & 0xFF) - static_cast<int>((got >> 8) & 0xFF));
            int const db = std::abs(static_cast<int>(want & 0xFF) - static_cast<int>((got >> 16) & 0xFF));
            if (std::max({ dr, dg, db }) > 64)
                ++differing;
        }
    }
    std::int64_t const total = static_cast<std::int64_t>(canvas.Width()) * canvas.Height();
    EXPECT_LE(differing * 1000, total * 3) << differing << " of " << total << " pixels differ; see " << actual;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExamplePage, ::testing::Values("piano_brace", "korean_lead_sheet", "choral_repeats", "page_decorations"));

} // namespace
} // namespace nv
