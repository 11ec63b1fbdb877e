/*
 * Manages the printer selection, the cached printer information and one print job at a time, and
 * passes drawing on to the job's current sheet. A job runs from StartJob through any NextSheet
 * calls to FinishJob, which is needed after AbortJob too. Selecting a printer drops the cached
 * information, and the next question or StartJob fetches it again from the PrintSystem. The canvas
 * keeps no sheet of its own: it looks up the document's sheet on each drawing call and first hands
 * over its font, pen, brush and position.
 */
#include "print/ptx_printers.h"

#include <algorithm>
#include <cctype>

namespace nv::print {

namespace {

bool same_name_ignoring_case(std::string const& a, std::string const& b)
{
    // The four-iterator std::equal makes names of different lengths unequal. The casts are needed
    // because tolower is undefined for negative char values other than EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

// ---- The job canvas ----

void TPtxPrinterCanvas::Forward(Canvas& target)
{
    target.SetFont(Font());
    target.SetPen(GetPen());
    target.SetBrush(GetBrush());
    target.MoveTo(m_position.x, m_position.y);
}

Canvas& TPtxPrinterCanvas::Target()
{
    m_printer.RequireJob();
    Canvas& target = m_printer.m_document->Sheet();
    Forward(target);
    return target;
}

Canvas& TPtxPrinterCanvas::Measurer()
{
    Canvas& target = m_printer.m_printing ? m_printer.m_document->Sheet() : m_printer.m_system.MeasuringCanvas();
    Forward(target);
    return target;
}

void TPtxPrinterCanvas::TextOut(std::int32_t x, std::int32_t y, std::string const& text)
{
    Target().TextOut(x, y, text);
}

std::int32_t TPtxPrinterCanvas::TextWidth(std::string const& text)
{
    return Measurer().TextWidth(text);
}

std::int32_t TPtxPrinterCanvas::TextHeight(std::string const& text)
{
    return Measurer().TextHeight(text);
}

std::int32_t TPtxPrinterCanvas::FontAscent()
{
    return Measurer().FontAscent();
}

void TPtxPrinterCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    Target().LineTo(x, y);
    // Forward moves the sheet's pen to m_position before each call, so without this update a chain
    // of LineTo calls would start every segment at the same point.
    m_position = { x, y };
}

void TPtxPrinterCanvas::Rectangle(Rect const& box)
{
    Target().Rectangle(box);
}

void TPtxPrinterCanvas::RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height)
{
    Target().RoundRect(box, corner_width, corner_height);
}

void TPtxPrinterCanvas::Ellipse(Rect const& box)
{
    Target().Ellipse(box);
}

void TPtxPrinterCanvas::Polygon(std::span<Point const> points)
{
    Target().Polygon(points);
}

void TPtxPrinterCanvas::PolyBezier(std::span<Point const> points)
{
    Target().PolyBezier(points);
}

void TPtxPrinterCanvas::FloodFill(std::int32_t x, std::int32_t y, Color border)
{
    Target().FloodFill(x, y, border);
}

void TPtxPrinterCanvas::StretchPicture(
    Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent)
{
    Target().StretchPicture(box, picture, mode, alpha, transparent);
}

// ---- The printer ----

TPtxPrinter::TPtxPrinter(PrintSystem& system)
    : m_system(system)
{
}

TPtxPrinter::~TPtxPrinter()
{
    // A job still running is sent as far as it got, as its end would have sent it.
    if (m_printing) {
        try {
            FinishJob();
        } catch (...) {
            // A destructor cannot report the failure; the job is lost.
        }
    }
    m_state = PrinterState::None;
}

void TPtxPrinter::RequireJob() const
{
    if (!m_printing)
        throw EPtxPrinter(ptx_messages::NotPrinting);
}

void TPtxPrinter::RequireNoJob() const
{
    if (m_printing)
        throw EPtxPrinter(ptx_messages::Printing);
}

std::vector<TPtxPrinterDevice> const& TPtxPrinter::PrinterList()
{
    if (!m_list) {
        std::vector<TPtxPrinterDevice> list;
        for (auto const& name : m_system.PrinterNames())
            list.push_back({ "", name, "" });
        m_list = std::move(list);
    }
    return *m_list;
}

std::int32_t TPtxPrinter::SelectedIndex()
{
    if (m_index == -1)
        SelectDefaultPrinter();
    return m_index;
}

void TPtxPrinter::SelectDefaultPrinter()
{
    std::optional<std::string> const name = m_system.DefaultPrinterName();
    if (!name)
        throw EPtxPrinter(ptx_messages::NoDefault);
    for (auto const& entry : PrinterList()) {
        if (same_name_ignoring_case(entry.device, *name)) {
            // Copied because SelectPrinter takes its strings by reference while it changes the
            // same list.
            TPtxPrinterDevice const chosen = entry;
            SelectPrinter(chosen.device, chosen.driver, chosen.port);
            return;
        }
    }
    throw EPtxPrinter(ptx_messages::NoDefault);
}

void TPtxPrinter::SelectPrinter(std::string const& device, std::string const& driver, std::string const& port)
{
    RequireNoJob();
    UseState(PrinterState::None);
    PrinterList();
    auto& list = *m_list;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An entry without a port matches any port and then takes the one given. For example,
        // "Office" with no port, selected with "P1", is bound to P1; selecting "Office" with "P2"
        // later adds a second entry. The driver is not compared.
        if (list[i].device == device && (list[i].port.empty() || list[i].port == port)) {
            list[i].port = port;
            m_index = static_cast<std::int32_t>(i);
            return;
        }
    }
    list.push_back({ driver, device, port });
    m_index = static_cast<std::int32_t>(list.size() - 1);
}

TPtxPrinterDevice const& TPtxPrinter::Selected()
{
    std::int32_t const index = SelectedIndex();
    return (*m_list)[static_cast<std::size_t>(index)];
}

void TPtxPrinter::UseState(PrinterState state)
{
    if (state == m_state)
        return;
    switch (state) {
    case PrinterState::None:
        RequireNoJob();
        m_info.reset();
        m_state = PrinterState::None;
        return;
    case PrinterState::Information:
        // A job's context answers the same questions; it stays.
        if (m_state == PrinterState::Device)
            return;
        break;
    // Moving from Information to Device asks the printer again. The state stays Device after a
    // job, so the next job on the same selection reuses m_info.
    case PrinterState::Device:
        break;
    }
    // Checked in a local first, so a failed query leaves m_info and m_state unchanged. The
    // resolutions must be positive.
    std::optional<PrinterInformation> info = m_system.Information(Selected());
    if (!info || info->pixels_per_inch_x <= 0 || info->pixels_per_inch_y <= 0)
        throw EPtxPrinter(ptx_messages::NotValid);
    m_info = std::move(info);
    m_state = state;
}

PrinterInformation const& TPtxPrinter::Info()
{
    UseState(PrinterState::Information);
    return *m_info;
}

TPtxPrinterCanvas& TPtxPrinter::JobCanvas()
{
    if (!m_canvas)
        m_canvas = std::make_unique<TPtxPrinterCanvas>(*this);
    return *m_canvas;
}

void TPtxPrinter::FitSheet(JobSheet const& sheet)
{
    RequireNoJob();
    // Without this reset, a state left at Device by an earlier job would make StartJob pass on
    // information about the old sheet.
    if (m_system.AdoptSheet(sheet))
        UseState(PrinterState::None);
}

void TPtxPrinter::StartJob()
{
    RequireNoJob();
    UseState(PrinterState::Device);
    // Copies of 0 or less count as 1. The job flags are set only after this succeeds, so a failure
    // here leaves no job running.
    m_document = m_system.BeginDocument(Selected(), *m_info, Title, std::max(1, Copies));
    JobCanvas();
    m_printing = true;
    m_aborted = false;
    m_page_number = 1;
}

void TPtxPrinter::NextSheet()
{
    RequireJob();
    m_document->NextSheet();
    ++m_page_number;
}

void TPtxPrinter::FinishJob()
{
    RequireJob();
    // The document is taken over and the flags are cleared before Finish, which may throw; the
    // printer is then already idle and can start another job.
    std::unique_ptr<SpoolDocument> document = std::move(m_document);
    bool const aborted = m_aborted;
    m_printing = false;
    m_aborted = false;
    m_page_number = 0;
    if (!aborted)
        document->Finish();
}

void TPtxPrinter::AbortJob()
{
    RequireJob();
    // m_printing stays true, so Printing() still holds and a new job is refused until FinishJob,
    // which sees this flag and skips Finish.
    m_aborted = true;
    m_document->Abort();
}

} // namespace nv::print
