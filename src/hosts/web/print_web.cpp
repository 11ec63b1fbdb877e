#include "hosts/web/print_web.h"

#include "platform/web/canvas_web.h"

#include <emscripten.h>

// The JavaScript half of every call below is a method of the element of the viewer id, found in
// the registry the page hands to the module (Module.viewerPage, web/viewer/nv-viewer.js).

// clang-format off
EM_JS(void, nv_js_print_begin, (int id, int job, int width_px, int height_px, int width_mm, int height_mm, int landscape), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.printBegin(job, width_px, height_px, width_mm, height_mm, !!landscape);
});
EM_JS(void, nv_js_print_sheet, (int id, int job, int sheet, char const* canvas_id), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.printSheet(job, sheet, UTF8ToString(canvas_id));
});
EM_JS(void, nv_js_print_finish, (int id, int job, int send), {
    const host = Module.viewerPage.viewers.get(id);
    if (host) host.printFinish(job, !!send);
});
// clang-format on

namespace nv::web {

namespace {

// The sheets of one job. Each sheet is a canvas of its own, made by the page when the sheet
// begins; the page takes its picture when the next one begins or the job ends.
class BrowserDocument final : public print::SpoolDocument {
public:
    BrowserDocument(std::int32_t host, std::int32_t job, print::JobSheet const& sheet)
        : m_host(host)
        , m_job(job)
    {
        nv_js_print_begin(
            m_host, m_job, sheet.width_px, sheet.height_px, sheet.width_mm, sheet.height_mm, sheet.landscape ? 1 : 0);
        Begin();
    }
    ~BrowserDocument() override
    {
        if (!m_ended)
            nv_js_print_finish(m_host, m_job, 0);
    }

    Canvas& Sheet() override { return *m_canvas; }
    void NextSheet() override
    {
        ++m_sheet;
        Begin();
    }
    void Finish() override
    {
        m_canvas.reset();
        m_ended = true;
        nv_js_print_finish(m_host, m_job, 1);
    }
    void Abort() override
    {
        m_canvas.reset();
        m_ended = true;
        nv_js_print_finish(m_host, m_job, 0);
    }

private:
    void Begin()
    {
        // A fresh canvas object per sheet: the page's context starts every sheet with its default
        // state, which a canvas object must not believe it still holds.
        m_canvas.reset();
        std::string const id
            = "nv-print-" + std::to_string(m_host) + "-" + std::to_string(m_job) + "-" + std::to_string(m_sheet);
        nv_js_print_sheet(m_host, m_job, m_sheet, id.c_str());
        m_canvas = std::make_unique<platform::WebCanvas>(id);
    }

    std::int32_t m_host;
    std::int32_t m_job;
    std::int32_t m_sheet { 0 };
    bool m_ended { false };
    std::unique_ptr<platform::WebCanvas> m_canvas;
};

} // namespace

BrowserPrintSystem::BrowserPrintSystem(std::int32_t host, std::string measuring_canvas)
    : m_host(host)
    , m_measuring_id(std::move(measuring_canvas))
{
    m_sheet.dots_per_inch = OfferedDotsPerInch;
}

BrowserPrintSystem::~BrowserPrintSystem() = default;

std::vector<std::string> BrowserPrintSystem::PrinterNames()
{
    return { PrinterName };
}

std::optional<std::string> BrowserPrintSystem::DefaultPrinterName()
{
    return PrinterName;
}

std::optional<print::PrinterInformation> BrowserPrintSystem::Information(print::TPtxPrinterDevice const&)
{
    print::PrinterInformation info;
    info.pixels_per_inch_x = m_sheet.dots_per_inch;
    info.pixels_per_inch_y = m_sheet.dots_per_inch;
    info.page_width_px = m_sheet.width_px;
    info.page_height_px = m_sheet.height_px;
    info.description = PrinterName;
    // The browser's own print dialog sets the copies of the one document it prints.
    info.max_copies = MaxCopies;
    return info;
}

std::unique_ptr<print::SpoolDocument> BrowserPrintSystem::BeginDocument(
    print::TPtxPrinterDevice const&, print::PrinterInformation const&, std::string const&, std::int32_t)
{
    return std::make_unique<BrowserDocument>(m_host, ++m_jobs, m_sheet);
}

Canvas& BrowserPrintSystem::MeasuringCanvas()
{
    if (!m_measuring)
        m_measuring = std::make_unique<platform::WebCanvas>(m_measuring_id);
    return *m_measuring;
}

bool BrowserPrintSystem::AdoptSheet(print::JobSheet const& sheet)
{
    // A sheet is drawn as a vector drawing, but a picture of it must remain possible: the page
    // falls back to one when the drawing cannot be made, and measures text on a canvas at the
    // sheet's scale. Browsers refuse canvases beyond these sizes, and drawing on one would leave
    // a blank sheet.
    std::int64_t const area = static_cast<std::int64_t>(sheet.width_px) * sheet.height_px;
    if (sheet.width_px > MaxSheetSide || sheet.height_px > MaxSheetSide || area > MaxSheetArea)
        throw print::EPtxPrinter(std::string(SheetTooLarge) + " (" + std::to_string(sheet.width_px) + " x "
            + std::to_string(sheet.height_px) + " px)");
    m_sheet = sheet;
    return true;
}

} // namespace nv::web
