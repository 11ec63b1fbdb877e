// nv printers and nv print against the test printer, and what the printer received compared with
// nv render of the same pages.

#include "print_fixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace nv::print::testing {
namespace {

namespace fs = std::filesystem;

std::string nv_binary()
{
    return std::string(NV_BINARY_DIR) + "/nv";
}

std::string example(std::string const& name)
{
    return std::string(NV_EXAMPLES_DIR) + "/" + name + ".nvd";
}

constexpr char const* A4 = "A4용지 210X297(mm)";

// How far two pictures of a page differ, over the area both cover: the share of pixels whose grey
// levels differ by more than a quarter of the scale, and the share that has no such match within
// two pixels either. The printer's own filters (PDF to PostScript, then Ghostscript back to PDF)
// widen thin lines by about a pixel on each side and move edges by a pixel, which a real mismatch
// (a missing or misplaced symbol) is far beyond. -1 when a picture cannot be read.
struct Difference {
    double strict { -1 };
    double withinTwoPixels { -1 };
};

Difference compare(fs::path const& a, fs::path const& b)
{
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    Difference result;
    if (cairo_surface_status(first) == CAIRO_STATUS_SUCCESS && cairo_surface_status(second) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(first);
        cairo_surface_flush(second);
        int const width = std::min(cairo_image_surface_get_width(first), cairo_image_surface_get_width(second));
        int const height = std::min(cairo_image_surface_get_height(first), cairo_image_surface_get_height(second));
        auto grey = [](cairo_surface_t* surface, int x, int y) {
            auto const* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
            auto const pixel = reinterpret_cast<std::uint32_t const*>(row)[x];
            return static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
        };
        std::int64_t strict = 0;
        std::int64_t unmatched = 0;
        for (int y = 2; y < height - 2; ++y) {
            for (int x = 2; x < width - 2; ++x) {
                int const level = grey(first, x, y);
                if (std::abs(level - grey(second, x, y)) <= 64)
                    continue;
                ++strict;
                bool matched = false;
                for (int dy = -2; dy <= 2 && !matched; ++dy)
                    for (int dx = -2; dx <= 2 && !matched; ++dx)
                        matched = std::abs(level - grey(second, x + dx, y + dy)) <= 64;
                unmatched += matched ? 0 : 1;
            }
        }
        double const area = static_cast<double>(width - 4) * (height - 4);
        result = { static_cast<double>(strict) / area, static_cast<double>(unmatched) / area };
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return result;
}

TEST_F(PrintTest, PrintersListsTheQueueAsTheDefault)
{
    int status = 0;
    std::string const out = test::run_command({ nv_binary(), "printers" }, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("* " + printer->QueueName()), std::string::npos) << out;
}

TEST_F(PrintTest, TheReceivedPagesMatchRender)
{
    fs::path const dir = fs::temp_directory_path() / ("nv-print-match-" + std::to_string(getpid()));
    fs::create_directories(dir);
    int status = 0;
    std::cout << test::run_command({ "sh", "-c",
                                       nv_binary() + " print " + example("clefs_and_signs") + " --printer "
                                           + printer->QueueName() + " --paper '" + A4 + "' --pen 2 --dpi 300 2>&1" },
        status);
    ASSERT_EQ(status, 0);
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(test::pdf_page_count(files.front()), 2);
    test::run_command({ "pdftoppm", "-r", "300", "-png", files.front().string(), (dir / "sheet").string() }, status);
    ASSERT_EQ(status, 0);
    test::run_command({ nv_binary(), "render", example("clefs_and_signs"), "--all", "--paper", A4, "--pen", "2",
                          "--dpi", "300", "-o", (dir / "page.png").string() },
        status);
    ASSERT_EQ(status, 0);
    for (int page = 1; page <= 2; ++page) {
        Difference const difference = compare(
            dir / ("sheet-" + std::to_string(page) + ".png"), dir / ("page-" + std::to_string(page) + ".png"));
        std::string const name = "page_" + std::to_string(page);
        RecordProperty("differing_" + name, std::to_string(difference.strict));
        RecordProperty("unmatched_within_two_pixels_" + name, std::to_string(difference.withinTwoPixels));
        std::cout << "page " << page << ": " << difference.strict * 100 << "% of the pixels differ, "
                  << difference.withinTwoPixels * 100 << "% without a match within two pixels\n";
        EXPECT_GE(difference.strict, 0);
        // Ghostscript also sets the subtitle's italic face upright, about a percent of the page.
        EXPECT_LT(difference.withinTwoPixels, 0.02) << page;
    }
    if (!HasFailure())
        fs::remove_all(dir);
}

TEST_F(PrintTest, CopiesOfATypedRangeTransposed)
{
    fs::path const dir = fs::temp_directory_path() / ("nv-print-transposed-" + std::to_string(getpid()));
    fs::create_directories(dir);
    int status = 0;
    // The range counts from 0: 1-1 is the second page.
    test::run_command({ nv_binary(), "print", example("clefs_and_signs"), "--printer", printer->QueueName(), "--paper",
                          A4, "--range", "1-1", "--copies", "2", "--transpose", "2", "--pen", "2", "--dpi", "300" },
        status);
    ASSERT_EQ(status, 0);
    auto const files = printer->WaitForJobs(2);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(test::pdf_page_count(files.back()), 1);
    test::run_command(
        { "pdftoppm", "-r", "300", "-png", "-singlefile", files.back().string(), (dir / "sheet").string() }, status);
    ASSERT_EQ(status, 0);
    // The sheet is the second page two semitones up, and plainly not the page as written.
    Difference result[2];
    for (bool const transposed : { true, false }) {
        std::vector<std::string> render { nv_binary(), "render", example("clefs_and_signs"), "--page", "2", "--paper",
            A4, "--pen", "2", "--dpi", "300", "-o", (dir / (transposed ? "up.png" : "written.png")).string() };
        if (transposed) {
            render.push_back("--transpose");
            render.push_back("2");
        }
        test::run_command(render, status);
        ASSERT_EQ(status, 0);
        result[transposed ? 0 : 1] = compare(dir / "sheet.png", dir / (transposed ? "up.png" : "written.png"));
    }
    std::cout << "the transposed sheet against nv render --transpose 2: " << result[0].strict * 100
              << "% of its pixels differ, " << result[0].withinTwoPixels * 100
              << "% without a match within two pixels; against the page as written: " << result[1].strict * 100 << "%, "
              << result[1].withinTwoPixels * 100 << "%\n";
    // The printer's filters thicken every line, which both comparisons share; what transposing
    // changes (the key signatures and the note heads) is a smaller part of the page, so the sheet
    // must be nearer the transposed page by at least half of what transposing changes.
    Difference const change = compare(dir / "up.png", dir / "written.png");
    std::cout << "transposing changes " << change.withinTwoPixels * 100 << "% of the page\n";
    EXPECT_LT(result[0].withinTwoPixels, 0.02);
    EXPECT_GT(result[1].withinTwoPixels - result[0].withinTwoPixels, change.withinTwoPixels / 2);
    if (!HasFailure())
        fs::remove_all(dir);
}

// A reader may name a printer by its address, one the scheduler does not list.
TEST_F(PrintTest, APrinterByItsAddress)
{
    int status = 0;
    test::run_command({ nv_binary(), "print", example("drum_part"), "--printer", printer->Address() }, status);
    ASSERT_EQ(status, 0);
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(test::pdf_page_count(files.back()), 1);
}

TEST(PrintCommand, WithoutAScheduler)
{
    test::NoCupsScheduler nobody;
    int status = 0;
    std::string const out
        = test::run_command({ "sh", "-c", nv_binary() + " print " + example("drum_part") + " 2>&1" }, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(print_texts::NoPrinter), std::string::npos) << out;
}

} // namespace
} // namespace nv::print::testing
