// nv printers and nv print against the test printer, and what the printer received compared with
// nv render of the same pages.

#include "print_fixture.h"
#include "support/run_nv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace nv::print::testing {
namespace {

namespace fs = std::filesystem;

std::string example(std::string const& name)
{
    return std::string(NV_EXAMPLES_DIR) + "/" + name + ".nvd";
}

constexpr char const* A4 = "A4용지 210X297(mm)";

TEST_F(PrintTest, PrintersListsTheQueueAsTheDefault)
{
    int status = 0;
    std::string const out = test::run_command({ test::nv_program(), "printers" }, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("* " + printer->QueueName()), std::string::npos) << out;
}

TEST_F(PrintTest, TheReceivedPagesMatchRender)
{
    fs::path const dir = fs::temp_directory_path() / ("nv-print-match-" + std::to_string(getpid()));
    fs::create_directories(dir);
    int status = 0;
    std::cout << test::run_command({ "sh", "-c",
                                       test::nv_program() + " print " + example("clefs_and_signs") + " --printer "
                                           + printer->QueueName() + " --paper '" + A4 + "' --pen 2 --dpi 300 2>&1" },
        status);
    ASSERT_EQ(status, 0);
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(test::pdf_page_count(files.front()), 2);
    test::run_command({ "pdftoppm", "-r", "300", "-png", files.front().string(), (dir / "sheet").string() }, status);
    ASSERT_EQ(status, 0);
    test::run_command({ test::nv_program(), "render", example("clefs_and_signs"), "--all", "--paper", A4, "--pen", "2",
                          "--dpi", "300", "-o", (dir / "page.png").string() },
        status);
    ASSERT_EQ(status, 0);
    for (int page = 1; page <= 2; ++page) {
        test::PngDifference const difference = test::compare_pngs(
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
    test::run_command(
        { test::nv_program(), "print", example("clefs_and_signs"), "--printer", printer->QueueName(), "--paper", A4,
            "--range", "1-1", "--copies", "2", "--transpose", "2", "--pen", "2", "--dpi", "300" },
        status);
    ASSERT_EQ(status, 0);
    // The copies are one job with its copies option at 2; its sheet is the page, once or, where
    // the scheduler's filters make the copies, twice.
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(test::job_copies(printer->LastJob()), 2);
    int const sheets = test::pdf_page_count(files.back());
    EXPECT_TRUE(sheets == 1 || sheets == 2) << sheets;
    test::run_command(
        { "pdftoppm", "-r", "300", "-png", "-singlefile", files.back().string(), (dir / "sheet").string() }, status);
    ASSERT_EQ(status, 0);
    // The sheet is the second page two semitones up, and plainly not the page as written.
    test::PngDifference result[2];
    for (bool const transposed : { true, false }) {
        std::vector<std::string> render { test::nv_program(), "render", example("clefs_and_signs"), "--page", "2",
            "--paper", A4, "--pen", "2", "--dpi", "300", "-o",
            (dir / (transposed ? "up.png" : "written.png")).string() };
        if (transposed) {
            render.push_back("--transpose");
            render.push_back("2");
        }
        test::run_command(render, status);
        ASSERT_EQ(status, 0);
        result[transposed ? 0 : 1]
            = test::compare_pngs(dir / "sheet.png", dir / (transposed ? "up.png" : "written.png"));
    }
    std::cout << "the transposed sheet against nv render --transpose 2: " << result[0].strict * 100
              << "% of its pixels differ, " << result[0].withinTwoPixels * 100
              << "% without a match within two pixels; against the page as written: " << result[1].strict * 100 << "%, "
              << result[1].withinTwoPixels * 100 << "%\n";
    // The printer's filters thicken every line, which both comparisons share; what transposing
    // changes (the key signatures and the note heads) is a smaller part of the page, so the sheet
    // must be nearer the transposed page by at least half of what transposing changes.
    test::PngDifference const change = test::compare_pngs(dir / "up.png", dir / "written.png");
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
    test::run_command({ test::nv_program(), "print", example("drum_part"), "--printer", printer->Address() }, status);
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
        = test::run_command({ "sh", "-c", test::nv_program() + " print " + example("drum_part") + " 2>&1" }, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(print_texts::NoPrinter), std::string::npos) << out;
}

} // namespace
} // namespace nv::print::testing
