#pragma once

// The printing system of the desktop: CUPS. The printers are the CUPS destinations, the default
// printer is the one CUPS reports, and a printer's resolution, paper and margins come from its
// IPP attributes (printer-resolution-default, the default media and its margins: see
// default_media in the source). A job draws
// through our Cairo canvas onto PDF pages of the printer's paper at the printer's resolution,
// with the fonts embedded, and goes to the printer as one PDF document through the CUPS
// destination-job calls. CUPS_SERVER chooses the scheduler, as for every CUPS program.

#include "platform/native/canvas_factory.h"
#include "print/ptx_printers.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nv::platform {

class CupsPrintSystem final : public print::PrintSystem {
public:
    explicit CupsPrintSystem(NativeCanvasFactory& canvases);
    ~CupsPrintSystem() override;

    std::vector<std::string> PrinterNames() override;
    std::optional<std::string> DefaultPrinterName() override;
    std::optional<print::PrinterInformation> Information(print::TPtxPrinterDevice const& device) override;
    std::unique_ptr<print::SpoolDocument> BeginDocument(print::TPtxPrinterDevice const& device,
        print::PrinterInformation const& info, std::string const& title, std::int32_t copies) override;
    Canvas& MeasuringCanvas() override;

    // The resolution a printer gets when its attributes name none.
    static constexpr std::int32_t FallbackPixelsPerInch = 300;

private:
    NativeCanvasFactory& m_canvases;
    std::unique_ptr<RasterCanvas> m_measuring;
};

// The CUPS destinations as "name<TAB>description" lines, the default marked with "*", for
// nv printers; empty when there is no scheduler or it has no printer.
struct CupsDestination {
    std::string name;
    std::string description;
    bool is_default { false };
    // The queue's default paper by name and size ("A4 210 x 297 mm"); empty when the printer
    // cannot be asked.
    std::string paper;
};
std::vector<CupsDestination> ListCupsDestinations();
// The default paper of the destination named device (or at that ipp:// address), as above.
std::string DestinationPaper(std::string const& device);

} // namespace nv::platform
