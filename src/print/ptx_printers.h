#pragma once

// The printer unit: the printer list, the default printer, what the selected printer tells about
// its sheets (pixels per inch, printable size, offsets of the printable area) and the print job
// with its canvas. It keeps the state rules of a job (no drawing outside one, no second one while
// one runs) and leaves the printing system itself to a PrintSystem that each program hands over:
// CUPS on the desktop, the browser's printing on the web, a fake one in some tests.
//
// The job canvas never rescales fonts to the printer's resolution. The renderer computes every
// font size itself from points, resolution and zoom, and a canvas that converted points to the
// printer's pixels as well would scale text twice: a 12-point font is as many pixels high on a
// 600 dpi job as on the screen (16 at 96 pixels per inch).

#include "platform/interfaces/canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nv::print {

namespace ptx_messages {
inline constexpr char const* NotValid = "Printer selected is not valid";
inline constexpr char const* NotPrinting = "Printer is not currently printing";
inline constexpr char const* Printing = "Printing in progress";
inline constexpr char const* NoDefault = "There is no default printer currently selected";
} // namespace ptx_messages

class EPtxPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of the printer list.
struct TPtxPrinterDevice {
    std::string driver; // empty for entries built from the printing system's list
    std::string device; // the printer's name (or address)
    std::string port; // empty: the printing system reaches the printer itself
};

// What a printer tells about the sheets it prints, in its own pixels.
struct PrinterInformation {
    std::int32_t pixels_per_inch_x { 0 };
    std::int32_t pixels_per_inch_y { 0 };
    std::int32_t page_width_px { 0 }; // the printable area
    std::int32_t page_height_px { 0 };
    std::int32_t physical_offset_x { 0 }; // from the sheet's edge to the printable area
    std::int32_t physical_offset_y { 0 };
    // From the printable area to the sheet's right and bottom edges.
    std::int32_t right_margin_px { 0 };
    std::int32_t bottom_margin_px { 0 };
    // The printer's name, driver and port as one line, as the print dialog shows it.
    std::string description;
    // The paper the printer prints on, by name (A4, Letter) and size in hundredths of a
    // millimetre, portrait; empty and 0 for a printer that takes its paper from the job.
    std::string paper_name;
    std::int32_t paper_width_hmm { 0 };
    std::int32_t paper_height_hmm { 0 };
    // The most copies the printing system makes of one document itself; 1 when every copy has to
    // be a document of its own.
    std::int32_t max_copies { 1 };
};

// The sheet a job's layout was made for: the paper after orientation, in millimetres and in
// pixels at the job's resolution.
struct JobSheet {
    std::int32_t width_mm { 0 };
    std::int32_t height_mm { 0 };
    std::int32_t width_px { 0 };
    std::int32_t height_px { 0 };
    std::int32_t dots_per_inch { 0 };
    bool landscape { false };
};

// One document on its way to a printer: a canvas per sheet, whose (0, 0) is the corner of the
// printable area.
class SpoolDocument {
public:
    virtual ~SpoolDocument() = default;
    virtual Canvas& Sheet() = 0;
    virtual void NextSheet() = 0;
    // Sends the document; raises EPtxPrinter with the printing system's message when it failed.
    virtual void Finish() = 0;
    // Drops the document without sending it.
    virtual void Abort() = 0;
};

// The printing system under the unit.
class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // The printers the system offers, by name.
    virtual std::vector<std::string> PrinterNames() = 0;
    // The name of the system's default printer; none when there is none.
    virtual std::optional<std::string> DefaultPrinterName() = 0;
    // What the named printer (a name of the list, or an address such as ipp://host/printers/q)
    // tells about its sheets; none when it cannot be reached.
    virtual std::optional<PrinterInformation> Information(TPtxPrinterDevice const& device) = 0;
    // Begins a document for the printer, titled title, to be printed copies times (at most the
    // information's max_copies).
    virtual std::unique_ptr<SpoolDocument> BeginDocument(
        TPtxPrinterDevice const& device, PrinterInformation const& info, std::string const& title, std::int32_t copies)
        = 0;
    // A canvas to measure text on while no job runs.
    virtual Canvas& MeasuringCanvas() = 0;
    // Offered the sheet of the next job. A printer with paper of its own keeps it and answers
    // false; one that takes its paper from the job (the browser's printing, which prints every
    // sheet at the size the job drew it) adopts it, answers true, and from then on describes that
    // sheet in Information.
    virtual bool AdoptSheet(JobSheet const&) { return false; }
};

class TPtxPrinter;

// The canvas of the print job. Every drawing call checks that a job runs and is handed on to
// the sheet of the printing system with this canvas's font, pen, brush and pen position; fonts
// pass as they are.
class TPtxPrinterCanvas final : public Canvas {
public:
    explicit TPtxPrinterCanvas(TPtxPrinter& printer)
        : m_printer(printer)
    {
    }

    void TextOut(std::int32_t x, std::int32_t y, std::string const& text) override;
    std::int32_t TextWidth(std::string const& text) override;
    std::int32_t TextHeight(std::string const& text) override;
    std::int32_t FontAscent() override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Rectangle(Rect const& box) override;
    void RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height) override;
    void Ellipse(Rect const& box) override;
    void Polygon(std::span<Point const> points) override;
    void PolyBezier(std::span<Point const> points) override;
    void FloodFill(std::int32_t x, std::int32_t y, Color border) override;
    void StretchPicture(
        Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent) override;

private:
    // The sheet to draw on, with this canvas's state; raises "Printer is not currently printing"
    // outside a job.
    Canvas& Target();
    // The canvas to measure on: the sheet during a job, the system's measuring canvas otherwise.
    Canvas& Measurer();
    void Forward(Canvas& target);

    TPtxPrinter& m_printer;
};

// What the handle of the selected printer is: nothing, the information about it, or a job.
enum class PrinterState : std::uint8_t {
    None,
    Information,
    Device,
};

class TPtxPrinter {
public:
    explicit TPtxPrinter(PrintSystem& system);
    ~TPtxPrinter();
    TPtxPrinter(TPtxPrinter const&) = delete;
    TPtxPrinter& operator=(TPtxPrinter const&) = delete;

    // The printer list, built on first use; a failure drops it (built again next time) and
    // passes on.
    std::vector<TPtxPrinterDevice> const& PrinterList();
    // The selected entry; selects the default printer first when none is.
    std::int32_t SelectedIndex();
    void SelectDefaultPrinter();
    // Selects the entry of that device and port, adding one when the list has none.
    void SelectPrinter(std::string const& device, std::string const& driver, std::string const& port);
    void UseState(PrinterState state);
    PrinterState State() const { return m_state; }

    // The information of the selected printer (UseState(Information) first).
    PrinterInformation const& Info();
    std::int32_t PixelsPerInchX() { return Info().pixels_per_inch_x; }
    std::int32_t PixelsPerInchY() { return Info().pixels_per_inch_y; }
    std::int32_t PageWidthPx() { return Info().page_width_px; }
    std::int32_t PageHeightPx() { return Info().page_height_px; }
    std::int32_t PhysicalOffsetX() { return Info().physical_offset_x; }
    std::int32_t PhysicalOffsetY() { return Info().physical_offset_y; }

    TPtxPrinterCanvas& JobCanvas();
    // Offers the printing system the sheet of the next job (see PrintSystem::AdoptSheet); when it
    // adopts it, the printer's information is asked for again.
    void FitSheet(JobSheet const& sheet);
    void StartJob();
    void NextSheet();
    void FinishJob();
    // Drops the running job without sending it.
    void AbortJob();

    bool Printing() const { return m_printing; }
    bool Aborted() const { return m_aborted; }
    std::int32_t PageNumber() const { return m_page_number; }
    std::string Title;
    // How many times the printing system prints the next job's document; set before StartJob.
    std::int32_t Copies { 1 };

private:
    friend class TPtxPrinterCanvas;
    void RequireJob() const;
    void RequireNoJob() const;
    TPtxPrinterDevice const& Selected();

    PrintSystem& m_system;
    std::unique_ptr<TPtxPrinterCanvas> m_canvas;
    std::optional<std::vector<TPtxPrinterDevice>> m_list;
    std::int32_t m_index { -1 };
    bool m_printing { false };
    bool m_aborted { false };
    std::int32_t m_page_number { 0 };
    PrinterState m_state { PrinterState::None };
    std::optional<PrinterInformation> m_info;
    std::unique_ptr<SpoolDocument> m_document;
};

} // namespace nv::print
