// The print dialog from the viewer's print button to the sheets the test printer received.

#include "print_fixture.h"

#include "control/control_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

namespace nv::print::testing {
namespace {

using control::TNV_ActiveFormX;

// Reads the freshly opened dialog through its form, then changes the range and cancels. The values
// come from several places: the resolution from the printer, the paper name from the viewer's own
// paper list, the advice from comparing the two papers.
TEST_F(PrintTest, TheDialogOnAPrinter)
{
    auto control = StartOn("five.nvd", score_of_pages(5));
    TFmNotePrint& dialog = OpenDialog(*control);
    auto const& form = dialog.Form();
    EXPECT_EQ(form["FmNotePrint"].caption, print_texts::Caption);
    // The printer's own resolution replaces the design value.
    EXPECT_EQ(form["se_dpi"].value, 300);
    EXPECT_EQ(form["se_dpi"].minValue, 9);
    EXPECT_EQ(form["se_dpi"].maxValue, 100000);
    EXPECT_EQ(form["st_count"].value, 1);
    EXPECT_EQ(form["st_count"].maxValue, 1000);
    EXPECT_EQ(form["se_penwidth"].value, DesignPenWidth);
    // Searching backwards from position 0 can match only at the start, so this asks that the
    // caption begin with the queue name and a comma. What follows the comma is left open.
    EXPECT_EQ(form["st_name"].caption.rfind(printer->QueueName() + ",", 0), 0u) << form["st_name"].caption;
    auto const& papers = control->Form()["cb_PrintPaper"];
    // With nothing selected, an index of -1 would become a huge unsigned number and at() would
    // throw, so the test fails instead of reading outside the list.
    EXPECT_EQ(form["st_size"].caption, papers.items.at(static_cast<std::size_t>(papers.itemIndex)));
    // The score is on A3, the printer's paper A4: the advice names both and the rule.
    std::vector<std::string> advice(std::begin(print_texts::Advice), std::end(print_texts::Advice));
    // Whole vectors are compared, so these two lines must follow the fixed advice in just this
    // order.
    advice.push_back("용지가 다릅니다: 악보 A3용지 297X420(mm), 프린터 A4 210X297(mm)");
    advice.push_back(print_texts::PaperMismatchRule);
    EXPECT_EQ(form["Memo1"].items, advice);
    EXPECT_EQ(form["Memo1"].color, print_texts::AdviceColor);
    EXPECT_EQ(form["Edt_page"].hint, print_texts::RangeHint);
    EXPECT_TRUE(form["BitBtn1"].enabled);
    EXPECT_FALSE(form["rg_Ori"].enabled);
    EXPECT_FALSE(form["Panel1"].visible);
    // Panel1 was hidden above and has to appear as soon as typed pages are chosen, without another
    // event.
    dialog.SelectItem("rg_printRange", static_cast<std::int32_t>(PrintRange::TypedPages));
    EXPECT_TRUE(form["Panel1"].visible);
    // After Pump the control no longer holds the dialog, so neither the dialog nor its form is
    // used past that point.
    dialog.Click("BitBtn2");
    host.Pump();
    EXPECT_EQ(control->PrintDialog(), nullptr);
    EXPECT_TRUE(printer->WaitForJobs(0, std::chrono::seconds(1)).empty());
}

// 8 is one below the minimum of 9 that the form states. The print button answers with a message,
// draws nothing and leaves the dialog with the host, so the number can be corrected.
TEST_F(PrintTest, TheDpiFloor)
{
    auto control = StartOn("five.nvd", score_of_pages(5));
    TFmNotePrint& dialog = OpenDialog(*control);
    dialog.SetValue("se_dpi", 8);
    dialog.Click("BitBtn1");
    EXPECT_EQ(host.messages.back(), print_texts::CheckDpi);
    EXPECT_TRUE(dialog.PagesDrawn().empty());
    EXPECT_EQ(host.printDialog, &dialog);
}

TEST_F(PrintTest, Ranges)
{
    struct Case {
        PrintRange range;
        char const* typed;
        std::vector<std::int32_t> pages;
    };
    // In "2-99" the start 2 is page 3, and the end 99 is cut to 4, which is page 5. The cases
    // share one control and one printer, so the jobs of earlier cases are still counted in later
    // ones.
    Case const cases[] = {
        // Typed numbers count pages from 0; the end is cut to the last page.
        { PrintRange::TypedPages, "0-0", { 1 } },
        { PrintRange::TypedPages, "2-99", { 3, 4, 5 } },
        { PrintRange::TypedPages, "5-2", {} },
        { PrintRange::AllPages, "", { 1, 2, 3, 4, 5 } },
    };
    auto control = StartOn("five.nvd", score_of_pages(5));
    // The expected page lists hold only for a layout of exactly five pages, so the test stops here
    // if the layout gives another number.
    ASSERT_EQ(control->NoteData1().Pages.PageCount(), 5);
    // Jobs the printer should have received so far. It grows only in the cases that print.
    std::size_t jobs = 0;
    for (auto const& c : cases) {
        TFmNotePrint& dialog = OpenDialog(*control);
        std::string focused;
        // The callback keeps a reference to a string that lives for one pass. Both branches below
        // see the dialog closed before that pass ends.
        dialog.focus_control = [&focused](std::string const& name) { focused = name; };
        dialog.SelectItem("rg_printRange", static_cast<std::int32_t>(c.range));
        dialog.SetText("Edt_page", c.typed);
        dialog.Click("BitBtn1");
        EXPECT_EQ(dialog.PagesDrawn(), c.pages) << c.typed;
        if (c.pages.empty()) {
            // A range without pages begins no job: it is said, and the dialog stays for another.
            EXPECT_EQ(host.messages.back(), print_texts::NothingToPrint) << c.typed;
            EXPECT_EQ(focused, "Edt_page");
            host.Pump();
            EXPECT_EQ(control->PrintDialog(), &dialog);
            dialog.Click("BitBtn2");
            host.Pump();
            // Asks for one job more than expected and allows two seconds for it. Here two jobs
            // came before, so it waits for a third and must still get two.
            EXPECT_EQ(printer->WaitForJobs(jobs + 1, std::chrono::seconds(2)).size(), jobs) << c.typed;
            continue;
        }
        EXPECT_EQ(host.messages.back(), print_texts::Done) << c.typed;
        host.Pump();
        EXPECT_EQ(control->PrintDialog(), nullptr);
        // The count is raised before the wait, so the three printing cases wait for 1, 2 and 3
        // jobs, and the last file is taken as this case's own. Its pages number 1, 3 and 5 in
        // turn.
        auto const files = printer->WaitForJobs(++jobs);
        ASSERT_EQ(files.size(), jobs) << c.typed;
        EXPECT_EQ(test::pdf_page_count(files.back()), static_cast<int>(c.pages.size())) << c.typed;
    }
}

// CUPS makes copies itself: two copies are one job with its copies option at 2.
TEST_F(PrintTest, TwoCopiesAreOneJob)
{
    auto control = StartOn("three.nvd", score_of_pages(3));
    TFmNotePrint& dialog = OpenDialog(*control);
    dialog.SetValue("st_count", 2);
    dialog.Click("BitBtn1");
    // Each page is drawn once although two copies are asked for, and the bar below likewise ends
    // at 3, not 6.
    EXPECT_EQ(dialog.PagesDrawn(), (std::vector<std::int32_t> { 1, 2, 3 }));
    EXPECT_EQ(dialog.Form()["ProgressBar1"].value, 3);
    EXPECT_EQ(host.messages.back(), print_texts::Done);
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    // One job has already arrived. Waiting for a second and still getting one shows that the
    // copies were not sent separately.
    EXPECT_EQ(printer->WaitForJobs(2, std::chrono::seconds(2)).size(), 1u);
    EXPECT_EQ(test::job_copies(printer->LastJob()), 2);
}

// A host with one thread runs a job a sheet at a time: between sheets the dialog shows its
// progress and takes no input, and what it sends is the same as a job run at once.
TEST_F(PrintTest, AJobRunsASheetPerStepWhenTheHostSchedulesIt)
{
    auto control = StartOn("three.nvd", score_of_pages(3));
    TFmNotePrint& dialog = OpenDialog(*control);
    // Stands in for the host's scheduler: steps gather here and run only when the loop below takes
    // them. The hook has to be set before the print button is pressed.
    std::deque<std::function<void()>> steps;
    dialog.schedule = [&](std::function<void()> step) { steps.push_back(std::move(step)); };
    std::vector<std::int32_t> progress;
    dialog.form_changed = [&] { progress.push_back(dialog.Form()["ProgressBar1"].value); };
    dialog.Click("BitBtn1");
    EXPECT_EQ(dialog.PagesDrawn(), (std::vector<std::int32_t> { 1 }));
    EXPECT_TRUE(dialog.Busy());
    // A second press and the cancel button wait for the job.
    dialog.Click("BitBtn1");
    dialog.Click("BitBtn2");
    EXPECT_FALSE(dialog.Closed());
    // Still the single step left by the first press: the second press queued nothing.
    EXPECT_EQ(steps.size(), 1u);
    while (!steps.empty()) {
        // The step is taken off the queue before it runs, because it may push the next one while
        // running. The loop ends when a step leaves no successor.
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }
    EXPECT_FALSE(dialog.Busy());
    EXPECT_EQ(dialog.PagesDrawn(), (std::vector<std::int32_t> { 1, 2, 3 }));
    // One report of 0 as the job begins, then one after each of the three sheets.
    EXPECT_EQ(progress, (std::vector<std::int32_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(host.messages.back(), print_texts::Done);
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(test::pdf_page_count(files.back()), 3);
}

TEST_F(PrintTest, TheCurrentPage)
{
    auto control = StartOn("five.nvd", score_of_pages(5));
    control->Click("BitBtn7");
    // Makes sure the viewer stands on page 2 before the dialog opens, so that printing page 1 by
    // mistake cannot pass.
    ASSERT_EQ(control->CurPage, 2);
    TFmNotePrint& dialog = OpenDialog(*control);
    dialog.SelectItem("rg_printRange", static_cast<std::int32_t>(PrintRange::CurrentPage));
    dialog.Click("BitBtn1");
    EXPECT_EQ(dialog.PagesDrawn(), (std::vector<std::int32_t> { 2 }));
    // The bar goes through every page.
    EXPECT_EQ(dialog.Form()["ProgressBar1"].value, 5);
    auto const files = printer->WaitForJobs(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(test::pdf_page_count(files.back()), 1);
}

// The width goes into the score's header as soon as it is set, before printing or closing.
// Cancelling therefore does not undo it, and the next dialog on the same score starts from 5.
TEST_F(PrintTest, ThePenWidthIsRemembered)
{
    auto control = StartOn("three.nvd", score_of_pages(3));
    OpenDialog(*control).SetValue("se_penwidth", 5);
    EXPECT_EQ(control->NoteData1().HeaderSlots.Value(header_tags::PrintPenWidth), 5);
    host.printDialog->Click("BitBtn2");
    host.Pump();
    EXPECT_EQ(OpenDialog(*control).Form()["se_penwidth"].value, 5);
}

TEST_F(PrintTest, TheViewKeepsItsZoomAfterPrintingAtSixHundredDpi)
{
    auto control = StartOn("three.nvd", score_of_pages(3));
    control->Click("SpeedButton7");
    Paint(*control);
    // Taken after the zoom and a paint, so both numbers describe the zoomed view that printing
    // must leave alone.
    std::int32_t const resolution = control->NoteData1().Pages.resolution;
    std::int32_t const width = control->Form()["PaintBox_PrintPaper"].width;
    TFmNotePrint& dialog = OpenDialog(*control);
    dialog.SetValue("se_dpi", 600);
    dialog.SelectItem("rg_printRange", static_cast<std::int32_t>(PrintRange::TypedPages));
    dialog.SetText("Edt_page", "0-0");
    dialog.Click("BitBtn1");
    host.Pump();
    EXPECT_EQ(control->PrintDialog(), nullptr);
    EXPECT_EQ(control->NoteData1().Pages.resolution, resolution);
    EXPECT_EQ(control->Form()["PaintBox_PrintPaper"].width, width);
    // The width is checked before and after the pending paint, since a resolution left over from
    // the job might show only when the view is drawn again.
    ASSERT_TRUE(host.paintPending);
    Paint(*control);
    EXPECT_EQ(control->Form()["PaintBox_PrintPaper"].width, width);
    EXPECT_EQ(printer->WaitForJobs(1).size(), 1u);
}

TEST_F(PrintTest, APrinterThatCannotBeAskedStopsTheButton)
{
    auto control = StartOn("three.nvd", score_of_pages(3));
    // Selecting an unknown queue raises nothing by itself. The error appears when the print button
    // needs the printer, and it ends as a message with no dialog opened.
    unit->SelectPrinter("not-a-queue", "", "");
    control->Click("sbtn_print");
    EXPECT_EQ(host.printDialog, nullptr);
    EXPECT_EQ(control->PrintDialog(), nullptr);
    EXPECT_EQ(host.messages.back(), ptx_messages::NotValid);
}

// Built on the viewer's fixture directly, so the test supplies its own printing system or none.
class NoPrinterTest : public control::testing::ControlTest { };

TEST_F(NoPrinterTest, TheDialogWithoutPrinters)
{
    // A scheduler that is not there, and a host that cannot print at all.
    for (bool cups : { true, false }) {
        // Declared first and so destroyed last: the printing system and the unit above it go away
        // while this object still exists.
        test::NoCupsScheduler nobody;
        platform::CupsPrintSystem system(test::Canvases());
        TPtxPrinter unit(system);
        host.printer = cups ? &unit : nullptr;
        host.closeMessagesAtOnce = true;
        // The host serves both passes, so messages of the first would otherwise break the exact
        // comparison below.
        host.messages.clear();
        server.Put("/three.nvd", score_of_pages(3));
        auto control = Start(server.Url("/three.nvd"));
        host.Pump();
        control->Click("sbtn_print");
        // Unlike a selected printer that cannot be asked, having no printer still opens the
        // dialog, with printing disabled.
        ASSERT_NE(host.printDialog, nullptr);
        auto const& form = host.printDialog->Form();
        EXPECT_EQ(host.messages, std::vector<std::string> { print_texts::NoPrinter }) << cups;
        EXPECT_FALSE(form["BitBtn1"].enabled);
        EXPECT_FALSE(form["rg_printRange"].enabled);
        // With no printer to give a resolution, the box stands at its minimum.
        EXPECT_EQ(form["se_dpi"].value, 9);
        EXPECT_TRUE(form["st_name"].caption.empty());
        EXPECT_TRUE(form["st_size"].caption.empty());
        host.printDialog->Click("BitBtn2");
        host.Pump();
        // The unit belongs to this pass of the loop, so the host must drop its pointer before the
        // unit is destroyed.
        host.printer = nullptr;
    }
}

} // namespace
} // namespace nv::print::testing
