#pragma once

// Printing in the browser. The page has one printer, the browser's own printing: it prints each
// sheet at the size the job drew it, so it adopts the sheet of every job (the paper and
// orientation chosen in the viewer, at the dialog's dots per inch) and has no unprintable edge.
// Every sheet is drawn on a canvas of its own, which the element's JavaScript half records as a
// vector drawing (SVG; a picture only when the drawing cannot be made). Once the job is sent it
// puts the sheets into a print-only part of the document with @page set to the paper and opens
// the browser's printing once.

#include "print/ptx_printers.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nv::web {

class BrowserPrintSystem final : public print::PrintSystem {
public:
    // The printer's name, as the dialog shows it.
    static constexpr char const* PrinterName = "브라우저 인쇄";
    // The resolution offered before a job chose one.
    static constexpr std::int32_t OfferedDotsPerInch = 300;
    // The largest canvas browsers draw: 32767 pixels a side (Chromium, Firefox) and 268435456
    // pixels in all (Chromium; 16384 x 16384).
    static constexpr std::int32_t MaxSheetSide = 32767;
    static constexpr std::int64_t MaxSheetArea = 268435456;
    static constexpr char const* SheetTooLarge
        = "이 DPI 에서는 용지가 브라우저가 그릴 수 있는 크기를 넘습니다. DPI 를 낮추세요 !";
    // Copies are chosen in the browser's own print dialog; the job's document is printed once.
    static constexpr std::int32_t MaxCopies = 1000;

    // host: the element whose JavaScript half prints; measuring_canvas: the id of a canvas to
    // measure text on while no job runs.
    BrowserPrintSystem(std::int32_t host, std::string measuring_canvas);
    ~BrowserPrintSystem() override;

    std::vector<std::string> PrinterNames() override;
    std::optional<std::string> DefaultPrinterName() override;
    std::optional<print::PrinterInformation> Information(print::TPtxPrinterDevice const& device) override;
    std::unique_ptr<print::SpoolDocument> BeginDocument(print::TPtxPrinterDevice const& device,
        print::PrinterInformation const& info, std::string const& title, std::int32_t copies) override;
    Canvas& MeasuringCanvas() override;
    bool AdoptSheet(print::JobSheet const& sheet) override;

private:
    std::int32_t m_host;
    std::string m_measuring_id;
    std::unique_ptr<Canvas> m_measuring;
    print::JobSheet m_sheet;
    std::int32_t m_jobs { 0 };
};

} // namespace nv::web
