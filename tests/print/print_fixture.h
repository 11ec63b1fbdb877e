#pragma once

// The print tests' common ground: the test printer, the printer unit over CUPS on it, the viewer
// viewer on a headless host that hands the print dialog to the test, and scores of a chosen
// number of pages cut from the large example.

#include "control_fixture.h"
#include "cups_test_printer.h"

#include "control/note_print_form.h"
#include "platform/native/printers_cups.h"

#include <memory>
#include <string>

namespace nv::print::testing {

// The large example cut after its first pages pages (its measures on later pages removed).
Bytes score_of_pages(std::int32_t pages);

class PrintTest : public control::testing::ControlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The viewer showing a score served under name.
    std::unique_ptr<control::TNV_ActiveFormX> StartOn(std::string const& name, Bytes score);
    // Clicks "인쇄하기" and answers the dialog it opened.
    TFmNotePrint& OpenDialog(control::TNV_ActiveFormX& control);

    std::unique_ptr<test::CupsTestPrinter> printer;
    std::unique_ptr<platform::CupsPrintSystem> system;
    std::unique_ptr<TPtxPrinter> unit;
};

} // namespace nv::print::testing
