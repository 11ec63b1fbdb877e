/*
 * Sets up what a print test runs on and cuts scores to length. SetUp builds a chain in which the
 * printer unit uses the print system and the host points at the unit; TearDown takes it apart from
 * the host's end. StartOn then serves a score to a viewer, and OpenDialog needs that viewer.
 */
#include "print_fixture.h"
#include "layout/page_layout.h"

#include "commands.h"
#include "document/event_kind.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "support/canvases.h"

namespace nv::print::testing {

Bytes score_of_pages(std::int32_t pages)
{
    TNoteData document;
    cli::OpenScore(std::string(NV_EXAMPLES_DIR) + "/large_benchmark.nvd", document);
    AnalyseDocument(document);
    auto& layout = document.Pages;
    Paginate(layout, document);
    // The measures of the lines on the pages kept.
    std::int32_t measures = 0;
    // Pages count from 0, so pages = 2 keeps the lines of pages 0 and 1.
    for (auto const& line : layout.lines)
        if (line.page < pages)
            measures += line.measureCount;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        TNoteTrack& track = *document.Track(t);
        std::int32_t bars = 0;
        std::int32_t cut = track.EventCount();
        for (std::int32_t e = 0; e < track.EventCount(); ++e) {
            // The cut falls just after the barline closing the last kept measure; a track with
            // fewer barlines stays whole.
            if (IsBarlineKind(track.Event(e)->Kind) && ++bars == measures) {
                cut = e + 1;
                break;
            }
        }
        // Deleting from the end leaves the earlier indexes valid.
        while (track.EventCount() > cut)
            track.DeleteEvent(track.EventCount() - 1);
    }
    while (layout.lines.Count() > 0 && layout.lines.Item(layout.lines.Count() - 1).page >= pages)
        layout.lines.Delete(layout.lines.Count() - 1);
    return EncodeScoreFile(document);
}

void PrintTest::SetUp()
{
    ControlTest::SetUp();
    std::string why;
    printer = test::CupsTestPrinter::Start(why);
    // The skip returns from SetUp, but TearDown still runs and finds the later pointers null,
    // which reset accepts.
    if (!printer)
        GTEST_SKIP() << why;
    system = std::make_unique<platform::CupsPrintSystem>(test::Canvases());
    unit = std::make_unique<TPtxPrinter>(*system);
    host.printer = unit.get();
    host.closeMessagesAtOnce = true;
}

void PrintTest::TearDown()
{
    // The host must let go of the unit before it is destroyed, and the unit goes before the system
    // it refers to.
    host.printer = nullptr;
    unit.reset();
    system.reset();
    printer.reset();
    ControlTest::TearDown();
}

std::unique_ptr<control::TNV_ActiveFormX> PrintTest::StartOn(std::string const& name, Bytes score)
{
    server.Put("/" + name, std::move(score));
    auto control = Start(server.Url("/" + name));
    host.Pump();
    return control;
}

TFmNotePrint& PrintTest::OpenDialog(control::TNV_ActiveFormX& control)
{
    control.Click("sbtn_print");
    // A missing dialog fails the test here instead of being dereferenced.
    if (!host.printDialog)
        throw std::runtime_error("the print dialog did not open");
    return *host.printDialog;
}

} // namespace nv::print::testing
