// The printer's own paper: queues made as a user makes them (cups-pdf's stock PPD, no media
// option, or only its PageSize set) print a score of their paper as nv render draws it, nv printers
// names the paper, and a score of another paper is printed 1:1 with advice that names both. Also
// what a job refuses: a range without pages, and copies as one job.

#include "control/note_print_form.h"
#include "cups_test_printer.h"
#include "support/run_nv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <unistd.h>

namespace nv::print::testing {
namespace {

namespace fs = std::filesystem;

std::string example(std::string const& name)
{
    return std::string(NV_EXAMPLES_DIR) + "/" + name + ".nvd";
}

constexpr char const* A4Score = "A4용지 210X297(mm)";
constexpr char const* LetterScore = "레터지(외국 서류사이즈) 216X279(mm)";

struct PaperCase {
    char const* name;
    test::TestQueue queue;
    char const* score_paper;
    char const* printer_paper; // as nv printers names it
    double sheet_width_pt; // the PDF page the printer received
    double sheet_height_pt;
    // Whether the advice names a paper mismatch. The paper list's Letter text holds a blank in its
    // name ("레터지(외국 서류사이즈) 216X279(mm)"), so the layout reads no size from it and lays the
    // score out on its default 210 x 297 mm: on a Letter sheet its foot is cut, and the advice says
    // so.
    bool mismatch;
};

// The sheet of the received PDF is the printer's paper, and its first page is nv render's
// within the pixel rule of the other print tests.
TEST(PrintPaper, AQueueAsAUserMakesItPrintsOnItsOwnPaper)
{
    PaperCase const cases[] = {
        { "stock PPD, no media option", test::stock_queue(), A4Score, "A4 210 x 297 mm", 595.3, 841.9, false },
        { "stock PPD set to Letter", test::stock_queue({ "PageSize=Letter" }), LetterScore, "Letter 215.9 x 279.4 mm",
            612, 792, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto printer = test::CupsTestPrinter::Start(why, c.queue);
        if (!printer)
            GTEST_SKIP() << why;
        int status = 0;
        std::string const listed = test::run_nv_output("printers", status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(listed.find("paper " + std::string(c.printer_paper)), std::string::npos) << listed;

        fs::path const dir = fs::temp_directory_path() / ("nv-print-paper-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::string const printed = test::run_nv_output(
            "print " + example("choral_repeats") + " --paper '" + c.score_paper + "' --pen 2 --dpi 300 --current 1",
            status);
        std::cout << printed;
        ASSERT_EQ(status, 0) << printed;
        EXPECT_EQ(printed.find(print_texts::PaperMismatchScore) != std::string::npos, c.mismatch) << printed;
        auto const files = printer->WaitForJobs(1);
        ASSERT_EQ(files.size(), 1u);
        std::string const info = test::run_command({ "pdfinfo", files.front().string() }, status);
        std::smatch size;
        ASSERT_TRUE(std::regex_search(info, size, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+))"))) << info;
        EXPECT_NEAR(std::stod(size[1]), c.sheet_width_pt, 1.5) << info;
        EXPECT_NEAR(std::stod(size[2]), c.sheet_height_pt, 1.5) << info;
        test::run_command(
            { "pdftoppm", "-r", "300", "-png", "-singlefile", files.front().string(), (dir / "sheet").string() },
            status);
        ASSERT_EQ(status, 0);
        test::run_command({ test::nv_program(), "render", example("choral_repeats"), "--page", "1", "--paper",
                              c.score_paper, "--pen", "2", "--dpi", "300", "-o", (dir / "page.png").string() },
            status);
        ASSERT_EQ(status, 0);
        test::PngDifference const difference = test::compare_pngs(dir / "sheet.png", dir / "page.png");
        std::cout << c.name << ": " << difference.strict * 100 << "% of the pixels differ, "
                  << difference.withinTwoPixels * 100 << "% without a match within two pixels\n";
        EXPECT_GE(difference.strict, 0);
        EXPECT_LT(difference.withinTwoPixels, 0.02);
        if (!HasFailure())
            fs::remove_all(dir);
    }
}

TEST(PrintPaper, AnotherPaperIsPrintedOneToOneWithAdviceNamingBoth)
{
    std::string why;
    auto printer = test::CupsTestPrinter::Start(why, test::stock_queue());
    if (!printer)
        GTEST_SKIP() << why;
    int status = 0;
    std::string const printed
        = test::run_nv_output("print " + example("drum_part") + " --paper 'B4 257X364(mm)' --dpi 300", status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("용지가 다릅니다: 악보 B4 257X364(mm), 프린터 A4 210X297(mm)"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find(print_texts::PaperMismatchRule), std::string::npos) << printed;
    // The printer's paper stays: the job is on A4.
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    std::string const info = test::run_command({ "pdfinfo", files.front().string() }, status);
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
}

// A range without a page of the score begins no job and is an error; copies go as one job.
TEST(PrintPaper, RefusedRangesAndCopiesInOneJob)
{
    std::string why;
    auto printer = test::CupsTestPrinter::Start(why, test::stock_queue());
    if (!printer)
        GTEST_SKIP() << why;
    for (char const* range : { "a-b", "5-2", "7-9" }) {
        int status = 0;
        std::string const out
            = test::run_nv_output("print " + example("drum_part") + " --range '" + range + "'", status);
        EXPECT_EQ(status, 1) << range << ": " << out;
        EXPECT_NE(out.find(print_texts::NothingToPrint), std::string::npos) << range << ": " << out;
        EXPECT_EQ(out.find(print_texts::Done), std::string::npos) << range << ": " << out;
    }
    // Three copies stand for the thousand the dialog allows: the same one job either way.
    int status = 0;
    std::string const out = test::run_nv_output("print " + example("drum_part") + " --copies 3", status);
    EXPECT_EQ(status, 0) << out;
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(printer->WaitForJobs(2, std::chrono::seconds(2)).size(), 1u);
    EXPECT_EQ(test::job_copies(printer->LastJob()), 3);
}

} // namespace
} // namespace nv::print::testing
