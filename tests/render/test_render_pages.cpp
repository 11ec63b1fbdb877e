// Whole first pages of example scores against reference images kept with the tests. The images
// are compared place by place with a one-pixel tolerance for edges, so that a change of
// antialiasing or of a font's hinting does not fail the test while a moved or missing symbol, even
// a single dot, does. After an intended change of the drawing, NV_UPDATE_PAGES=1 writes new
// reference images into tests/data/pages.

#include "fileio/score_file.h"
#include "page_drawing.h"

#include "layout/analysis.h"
#include "layout/page_layout.h"
#include "platform/native/canvas_cairo.h"
#include "platform/native/jpeg_libjpeg.h"
#include "support/canvases.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nv {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// An image as 0x00RRGGBB pixels, row by row.
struct Image {
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(std::int32_t x, std::int32_t y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

Image image_of(platform::RasterCanvas const& canvas)
{
    Image image { canvas.Width(), canvas.Height(), {} };
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            Color const c = canvas.Pixel(x, y); // 0x00BBGGRR
            image.pixels.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        }
    }
    return image;
}

Image image_of(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    Image image { cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {} };
    auto const* data = cairo_image_surface_get_data(surface);
    int const stride = cairo_image_surface_get_stride(surface);
    for (std::int32_t y = 0; y < image.height; ++y) {
        auto const* row = reinterpret_cast<std::uint32_t const*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::int32_t x = 0; x < image.width; ++x)
            image.pixels.push_back(row[x] & 0xFFFFFF); // 0xAARRGGBB
    }
    return image;
}

// Two pixels match when none of their channels differs by more than a quarter of the range.
bool close_enough(std::uint32_t a, std::uint32_t b)
{
    for (int shift : { 0, 8, 16 }) {
        int const d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 64 || d < -64)
            return false;
    }
    return true;
}

// Whether pixel (x, y) of one image has a match within one pixel of the same place in the other.
bool matched_nearby(Image const& image, std::int32_t x, std::int32_t y, Image const& other)
{
    std::uint32_t const pixel = image.At(x, y);
    for (std::int32_t ny = std::max(0, y - 1); ny <= std::min(other.height - 1, y + 1); ++ny) {
        for (std::int32_t nx = std::max(0, x - 1); nx <= std::min(other.width - 1, x + 1); ++nx) {
            if (close_enough(pixel, other.At(nx, ny)))
                return true;
        }
    }
    return false;
}

// The side of the square windows in which differing pixels are counted, and how far apart the
// windows start; overlapping windows keep a small glyph whole in at least one of them.
constexpr std::int32_t Window = 16;
constexpr std::int32_t WindowStep = 4;
// The most differing pixels one window may hold. One augmentation dot, the smallest glyph, covers
// about 9 dark pixels on these pages (96 dpi, zoom 50: one staff step is 4 pixels).
constexpr std::int32_t MaxWindowDifferences = 3;

struct Comparison {
    std::int64_t differing { 0 }; // pixels
    std::int32_t worst { 0 }; // differing pixels in the worst window
    Point at {}; // that window's top left corner
};

// A pixel differs when nothing within one pixel of its place in the other image matches it,
// looked at from both images: a glyph edge that another hinting or antialiasing moves by a pixel
// does not count, while ink that is missing, added or moved further does. The differing pixels
// are then counted per window, so that the comparison looks at each place of the page on its
// own: a page-wide share would let a missing glyph hide among the pixels of the whole page.
Comparison compare(Image const& expected, Image const& actual)
{
    std::int32_t const w = expected.width;
    std::int32_t const h = expected.height;
    // Summed counts of differing pixels: sums[(y) * (w + 1) + x] covers the pixels above and left.
    std::vector<std::int32_t> sums(static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1), 0);
    auto sum = [&](std::int32_t x, std::int32_t y) -> std::int32_t& {
        return sums[static_cast<std::size_t>(y) * static_cast<std::size_t>(w + 1) + static_cast<std::size_t>(x)];
    };
    Comparison result;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            bool const differs = !close_enough(expected.At(x, y), actual.At(x, y))
                && (!matched_nearby(expected, x, y, actual) || !matched_nearby(actual, x, y, expected));
            result.differing += differs ? 1 : 0;
            sum(x + 1, y + 1) = (differs ? 1 : 0) + sum(x, y + 1) + sum(x + 1, y) - sum(x, y);
        }
    }
    // The last window of a row or column is moved back to the image's edge, so that the edge is
    // looked at as well.
    auto starts = [](std::int32_t size) {
        std::vector<std::int32_t> out;
        for (std::int32_t at = 0; at + Window < size; at += WindowStep)
            out.push_back(at);
        out.push_back(std::max(0, size - Window));
        return out;
    };
    for (std::int32_t const y : starts(h)) {
        for (std::int32_t const x : starts(w)) {
            std::int32_t const x2 = std::min(w, x + Window);
            std::int32_t const y2 = std::min(h, y + Window);
            std::int32_t const count = sum(x2, y2) - sum(x, y2) - sum(x2, y) + sum(x, y);
            if (count > result.worst)
                result = { result.differing, count, { x, y } };
        }
    }
    return result;
}

// A raster canvas that leaves out one text: the n-th drawing of the given glyph codes.
class CanvasWithoutOneText : public platform::RasterCanvas {
public:
    CanvasWithoutOneText(std::int32_t width, std::int32_t height, std::string text, int n)
        : RasterCanvas(nv::test::Canvases(), width, height)
        , m_text(std::move(text))
        , m_left(n)
    {
    }
    void TextOut(std::int32_t x, std::int32_t y, std::string const& text) override
    {
        if (text == m_text && m_left-- == 0) {
            left_out = { x, y };
            return;
        }
        RasterCanvas::TextOut(x, y, text);
    }
    std::optional<Point> left_out;

private:
    std::string m_text;
    int m_left;
};

std::filesystem::path reference_of(std::string const& name)
{
    return std::filesystem::path(NV_SOURCE_DIR) / "tests/data/pages" / (name + ".png");
}

// Draws the first page of an example score onto the canvas made for its paper.
template<typename MakeCanvas>
auto draw_first_page(std::string const& name, MakeCanvas make)
{
    std::filesystem::path const score = std::filesystem::path(NV_EXAMPLES_DIR) / (name + ".nvd");
    ScoreSession session;
    EXPECT_TRUE(LoadFromFile(session.View(), score.string(), platform::LibjpegImageDecoder {})) << score;
    AnalyseDocument(session.View());
    cli::PageDrawOptions const options;
    cli::ApplyDrawOptions(session, options);
    auto const& copy = session.DrawingCopy();
    auto canvas = make(copy.Pages.paperWidthPx, copy.Pages.paperHeightPx);
    session.PaintPage(cli::PaintFor(*canvas, 1, options));
    return canvas;
}

class ExamplePage : public ::testing::TestWithParam<char const*> { };

TEST_P(ExamplePage, FirstPageMatchesItsReference)
{
    std::string const name = GetParam();
    std::filesystem::path const reference = reference_of(name);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(NV_EXAMPLES_DIR) / (name + ".nvd")));
    auto const canvas = draw_first_page(name, [](std::int32_t w, std::int32_t h) {
        return std::make_unique<platform::RasterCanvas>(nv::test::Canvases(), w, h);
    });

    std::filesystem::create_directories(NV_RENDER_OUT_DIR);
    std::string const actual = std::string(NV_RENDER_OUT_DIR) + "/" + name + "-1.png";
    ASSERT_TRUE(canvas->WritePng(actual));
    if (std::getenv("NV_UPDATE_PAGES")) {
        std::filesystem::create_directories(reference.parent_path());
        std::filesystem::copy_file(actual, reference, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << reference;
    }

    Surface const expected(cairo_image_surface_create_from_png(reference.c_str()));
    ASSERT_EQ(cairo_surface_status(expected.get()), CAIRO_STATUS_SUCCESS) << reference;
    ASSERT_EQ(cairo_image_surface_get_width(expected.get()), canvas->Width());
    ASSERT_EQ(cairo_image_surface_get_height(expected.get()), canvas->Height());
    Comparison const c = compare(image_of(expected.get()), image_of(*canvas));
    EXPECT_LE(c.worst, MaxWindowDifferences)
        << c.worst << " pixels differ in the " << Window << "-pixel window at (" << c.at.x << ", " << c.at.y << "), "
        << c.differing << " on the page; see " << actual;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExamplePage, ::testing::Values("piano_brace", "korean_lead_sheet", "choral_repeats", "page_decorations"));

// The comparison itself: a page that lacks one augmentation dot, one flat or one pair of repeat
// dots fails against its reference, and the failing window is where the glyph was left out; the
// page's content moved by one pixel as a whole passes.
TEST(PageComparison, OneMissingGlyphFailsAndAOnePixelShiftPasses)
{
    struct Case {
        char const* page;
        std::string glyph;
        int n;
    };
    Case const cases[] = { { "piano_brace", "\x48", 0 }, { "piano_brace", "\x48", 2 }, { "choral_repeats", "\x4B", 0 },
        { "choral_repeats", "\x91", 1 }, { "korean_lead_sheet", "\x48", 0 } };
    for (auto const& c : cases) {
        Surface const reference(cairo_image_surface_create_from_png(reference_of(c.page).c_str()));
        ASSERT_EQ(cairo_surface_status(reference.get()), CAIRO_STATUS_SUCCESS) << c.page;
        Image const expected = image_of(reference.get());
        CanvasWithoutOneText* drawn = nullptr;
        auto const canvas = draw_first_page(c.page, [&](std::int32_t w, std::int32_t h) {
            auto made = std::make_unique<CanvasWithoutOneText>(w, h, c.glyph, c.n);
            drawn = made.get();
            return made;
        });
        ASSERT_TRUE(drawn->left_out.has_value()) << c.page << ": the page draws that glyph";
        Comparison const missing = compare(expected, image_of(*canvas));
        EXPECT_GT(missing.worst, MaxWindowDifferences) << c.page << " without glyph " << c.n;
        Point const at = *drawn->left_out;
        EXPECT_LE(std::abs(missing.at.x - at.x), 2 * Window) << c.page;
        EXPECT_LE(std::abs(missing.at.y - at.y), 3 * Window) << c.page;
    }

    Surface const reference(cairo_image_surface_create_from_png(reference_of("piano_brace").c_str()));
    Image const expected = image_of(reference.get());
    // Everything inside the page's frame moved one pixel to the right.
    Image shifted = expected;
    for (std::int32_t y = 0; y < shifted.height; ++y) {
        for (std::int32_t x = 1; x + 1 < shifted.width; ++x)
            shifted.pixels[static_cast<std::size_t>(y * shifted.width + x)] = expected.At(x - 1, y);
    }
    EXPECT_LE(compare(expected, shifted).worst, MaxWindowDifferences);
}

// The drawing writes only the canvas: what the viewer keeps of a paint (the x of centred page
// texts in the shown document, the margin guides of the copy while the edit marks show) the
// session stores, and the drawing copy's page texts stay as they were made.
TEST(SessionPaint, StoresTheCentredTextsAndGuidesTheDrawingHandsBack)
{
    std::filesystem::path const score = std::filesystem::path(NV_EXAMPLES_DIR) / "page_decorations.nvd";
    ScoreSession session;
    ASSERT_TRUE(LoadFromFile(session.View(), score.string(), platform::LibjpegImageDecoder {}));
    AnalyseDocument(session.View());
    cli::PageDrawOptions options;
    cli::ApplyDrawOptions(session, options);
    auto const& texts = session.View().Pages.pageTexts;
    ASSERT_EQ(texts.Count(), 4);
    ASSERT_EQ(texts.Item(1).Alignment, 1);
    ASSERT_EQ(texts.Item(1).X, 5000);
    auto const& copy = session.DrawingCopy();
    platform::RasterCanvas canvas(nv::test::Canvases(), copy.Pages.paperWidthPx, copy.Pages.paperHeightPx);
    session.PaintPage(cli::PaintFor(canvas, 1, options));
    // Centred: where the measured first line begins; the others keep their X.
    EXPECT_NE(texts.Item(1).X, 5000);
    EXPECT_NE(texts.Item(3).X, 5000);
    EXPECT_EQ(texts.Item(0).X, 800);
    EXPECT_EQ(texts.Item(2).X, 9200);
    EXPECT_EQ(copy.Pages.pageTexts.Item(1).X, 5000);
    EXPECT_EQ(copy.Pages.guideTop, 0);

    PagePaint marked = cli::PaintFor(canvas, 1, options);
    marked.marks = MarkDisplay::Shown;
    session.PaintPage(marked);
    MarginGuides const guides = MarginGuidesOf(copy.Pages);
    EXPECT_GT(guides.top, 0);
    EXPECT_EQ(copy.Pages.guideTop, guides.top);
    EXPECT_EQ(copy.Pages.guideBottom, guides.bottom);
    EXPECT_EQ(copy.Pages.guideLeft, guides.left);
    EXPECT_EQ(copy.Pages.guideRight, guides.right);
    EXPECT_EQ(session.View().Pages.guideTop, 0);
}

} // namespace
} // namespace nv
