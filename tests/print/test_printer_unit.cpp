// The printer unit's state rules and its font sizes, over a printing system that records what it
// is asked and draws each sheet on a recording canvas.

#include "print/ptx_printers.h"
#include "support/canvases.h"

#include "platform/native/recording_canvas.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace nv::print {
namespace {

// A job kept in memory. It starts with one sheet and each NextSheet adds another, so the number of
// sheets is the number of calls plus one. A deque keeps references from Sheet() valid when sheets
// are added at the end.
class FakeDocument final : public SpoolDocument {
public:
    Canvas& Sheet() override { return sheets.back(); }
    void NextSheet() override { sheets.emplace_back(test::Canvases()); }
    void Finish() override { ++*finished; }
    void Abort() override { }
    std::deque<platform::RecordingCanvas> sheets { platform::RecordingCanvas(test::Canvases()) };
    // Points to the counter of the printing system, so the count outlives the document.
    // BeginDocument sets it before handing the document over; Finish writes through it unchecked.
    int* finished;
};

// A printing system whose answers are plain fields. A test changes them before it uses the
// printer, and reads the counters afterwards to see what was asked.
class FakePrintSystem final : public PrintSystem {
public:
    std::vector<std::string> PrinterNames() override { return names; }
    std::optional<std::string> DefaultPrinterName() override { return defaultName; }
    std::optional<PrinterInformation> Information(TPtxPrinterDevice const&) override
    {
        // Counted so that a test can tell a remembered description from a fresh question.
        ++informationAsked;
        return information;
    }
    std::unique_ptr<SpoolDocument> BeginDocument(
        TPtxPrinterDevice const&, PrinterInformation const&, std::string const&, std::int32_t copies) override
    {
        copiesAsked.push_back(copies);
        auto document = std::make_unique<FakeDocument>();
        document->finished = &finished;
        // Kept without ownership, because the document itself goes to the caller. Tests read it
        // only while the job is open.
        lastDocument = document.get();
        ++begun;
        return document;
    }
    Canvas& MeasuringCanvas() override { return measuring; }
    bool AdoptSheet(JobSheet const& sheet) override
    {
        // Refusing leaves the description as it was. Adopting overwrites it, so the next call of
        // Information describes the job's sheet; the description must be present for that.
        if (!adopts)
            return false;
        information->pixels_per_inch_x = information->pixels_per_inch_y = sheet.dots_per_inch;
        information->page_width_px = sheet.width_px;
        information->page_height_px = sheet.height_px;
        return true;
    }

    bool adopts { false };
    // The default below differs from its list entry in case, which lets a test check that the
    // match ignores it.
    std::vector<std::string> names { "office", "Lobby" };
    std::optional<std::string> defaultName { "lobby" };
    // Filled by position: 600 dots per inch both ways, then a page of 4800 x 6800 pixels. The 90
    // is the vertical offset that the first test reads back.
    std::optional<PrinterInformation> information { PrinterInformation {
        600, 600, 4800, 6800, 100, 90, 100, 120, "", "", 0, 0, 1 } };
    int informationAsked { 0 };
    std::vector<std::int32_t> copiesAsked;
    int begun { 0 };
    int finished { 0 };
    FakeDocument* lastDocument { nullptr };
    platform::RecordingCanvas measuring { test::Canvases() };
};

// One question about resolution is enough to look up the default, select it and fetch its
// description. No document is begun for that, and the later questions are answered from the same
// state.
TEST(PrinterUnit, PixelsPerInchBeforeAJobSelectsTheDefaultWithoutADeviceContext)
{
    FakePrintSystem system;
    TPtxPrinter printer(system);
    EXPECT_EQ(printer.PixelsPerInchX(), 600);
    // The default is found ignoring case.
    EXPECT_EQ(printer.SelectedIndex(), 1);
    EXPECT_EQ(printer.State(), PrinterState::Information);
    EXPECT_EQ(system.begun, 0);
    EXPECT_EQ(printer.PageWidthPx(), 4800);
    EXPECT_EQ(printer.PhysicalOffsetY(), 90);
}

// A printer with paper of its own keeps describing it; one that takes the job's sheet (the
// browser's printing) is asked again and describes the sheet it adopted.
TEST(PrinterUnit, FittingTheSheetOfAJob)
{
    // 210 x 297 mm at 300 dots per inch: 210 / 25.4 * 300 is about 2480 pixels, and 297 / 25.4 *
    // 300 about 3508.
    JobSheet const sheet { 210, 297, 2480, 3508, 300, false };
    for (bool const adopts : { false, true }) {
        FakePrintSystem system;
        system.adopts = adopts;
        TPtxPrinter printer(system);
        // Fetches the description once before the sheet is offered. If the sheet is refused, that
        // one serves on and the count stays 1; if adopted, it is fetched again and the count is 2.
        EXPECT_EQ(printer.PixelsPerInchX(), 600);
        printer.FitSheet(sheet);
        EXPECT_EQ(printer.PixelsPerInchX(), adopts ? 300 : 600) << adopts;
        EXPECT_EQ(printer.PageHeightPx(), adopts ? 3508 : 6800) << adopts;
        EXPECT_EQ(system.informationAsked, adopts ? 2 : 1) << adopts;
        printer.StartJob();
        // The inner handler checks the text and throws again, so that the outer check still sees
        // the type of the error.
        EXPECT_THROW(
            {
                try {
                    printer.FitSheet(sheet);
                } catch (EPtxPrinter const& error) {
                    EXPECT_STREQ(error.what(), ptx_messages::Printing);
                    throw;
                }
            },
            EPtxPrinter);
        // The refused sheet leaves the job open, so it can still be finished normally.
        printer.FinishJob();
    }
}

// Each case names one forbidden act and the exact message it must raise.
TEST(PrinterUnit, StateErrors)
{
    struct Case {
        char const* name;
        std::function<void(TPtxPrinter&, FakePrintSystem&)> act;
        char const* message;
    };
    Case const cases[] = {
        { "drawing outside a job", [](TPtxPrinter& p, FakePrintSystem&) { p.JobCanvas().LineTo(10, 10); },
            ptx_messages::NotPrinting },
        { "text outside a job", [](TPtxPrinter& p, FakePrintSystem&) { p.JobCanvas().TextOut(0, 0, "a"); },
            ptx_messages::NotPrinting },
        { "a new sheet outside a job", [](TPtxPrinter& p, FakePrintSystem&) { p.NextSheet(); },
            ptx_messages::NotPrinting },
        { "finishing outside a job", [](TPtxPrinter& p, FakePrintSystem&) { p.FinishJob(); },
            ptx_messages::NotPrinting },
        { "a second job",
            [](TPtxPrinter& p, FakePrintSystem&) {
                // The first call opens the job properly, and the second is the one that must be
                // refused.
                p.StartJob();
                p.StartJob();
            },
            ptx_messages::Printing },
        { "selecting during a job",
            [](TPtxPrinter& p, FakePrintSystem&) {
                p.StartJob();
                p.SelectPrinter("office", "", "");
            },
            ptx_messages::Printing },
        { "no default printer",
            [](TPtxPrinter& p, FakePrintSystem& s) {
                s.defaultName.reset();
                p.PixelsPerInchX();
            },
            ptx_messages::NoDefault },
        { "a default missing from the list",
            [](TPtxPrinter& p, FakePrintSystem& s) {
                // A default is reported here, but the list has no such name. The message is the
                // same as for no default at all.
                s.defaultName = "attic";
                p.PixelsPerInchX();
            },
            ptx_messages::NoDefault },
        { "a printer without information",
            [](TPtxPrinter& p, FakePrintSystem& s) {
                s.information.reset();
                p.PixelsPerInchX();
            },
            ptx_messages::NotValid },
    };
    for (auto const& c : cases) {
        // A fresh system and printer for each case, so a job left open or a changed default does
        // not reach the next one.
        FakePrintSystem system;
        TPtxPrinter printer(system);
        try {
            c.act(printer, system);
            // Reached only when the act raised nothing. The failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (EPtxPrinter const& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
}

// Starting a job already counts as sheet 1, so two new sheets give 3, matching the sheets of the
// document. Finishing resets the number to 0 and sends the document a single time.
TEST(PrinterUnit, AJobCountsItsSheetsAndSendsOnce)
{
    FakePrintSystem system;
    TPtxPrinter printer(system);
    printer.StartJob();
    EXPECT_TRUE(printer.Printing());
    EXPECT_EQ(printer.PageNumber(), 1);
    printer.NextSheet();
    printer.NextSheet();
    EXPECT_EQ(printer.PageNumber(), 3);
    // Read before FinishJob, while the printer still holds the document.
    EXPECT_EQ(system.lastDocument->sheets.size(), 3u);
    printer.FinishJob();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.PageNumber(), 0);
    EXPECT_EQ(system.finished, 1);
}

TEST(PrinterUnit, ATwelvePointFontIsSixteenPixelsHighOnASixHundredDpiJob)
{
    FakePrintSystem system;
    TPtxPrinter printer(system);
    printer.StartJob();
    Canvas& canvas = printer.JobCanvas();
    canvas.SetFont(make_font("Arial", 12));
    // 12 points at 96 dots per inch is 12 * 96 / 72 = 16, where the job's 600 would give 100. The
    // minus sign marks a character height, as in Windows fonts.
    EXPECT_EQ(canvas.FontHeight(), -16);
    platform::RecordingCanvas screen(test::Canvases());
    screen.SetFont(make_font("Arial", 12));
    // Measured as on a 96 dpi screen: 16 pixels of character height, not 100.
    EXPECT_EQ(canvas.TextHeight("Ag"), screen.TextHeight("Ag"));
    // A line of text is somewhat taller than its 16 pixel characters, but far from what 600 dots
    // per inch would give.
    EXPECT_LT(canvas.TextHeight("Ag"), 30);
    canvas.MoveTo(5, 6);
    canvas.TextOut(10, 20, "Ag");
    canvas.LineTo(40, 50);
    auto const& calls = system.lastDocument->sheets.back().Calls();
    // Two calls for three actions: moving the pen draws nothing and only sets where the line
    // starts. The text in between does not shift that point.
    ASSERT_EQ(calls.size(), 2u);
    // The font reaches the sheet as it was given, and so does the pen position.
    EXPECT_EQ(calls[0].font.size, 12);
    EXPECT_EQ(calls[1].points.front(), (Point { 5, 6 }));
    EXPECT_EQ(calls[1].points.back(), (Point { 40, 50 }));
    printer.FinishJob();
}

} // namespace
} // namespace nv::print
