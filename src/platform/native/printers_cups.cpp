#include "platform/native/printers_cups.h"

#include <cairo.h>
#include <cups/cups.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace nv::platform {

namespace {

// Hundredths of a millimetre, the unit of CUPS media sizes, per inch.
constexpr double HundredthsMmPerInch = 2540.0;

std::int32_t to_pixels(int hundredths_mm, std::int32_t ppi)
{
    return static_cast<std::int32_t>(std::lround(hundredths_mm * static_cast<double>(ppi) / HundredthsMmPerInch));
}

bool is_address(std::string const& device)
{
    return device.rfind("ipp://", 0) == 0 || device.rfind("ipps://", 0) == 0;
}

// One destination looked up by name or by address, freed with it.
class Destination {
public:
    explicit Destination(std::string const& device)
        : m_address(is_address(device))
    {
        m_dest = m_address ? cupsGetDestWithURI(nullptr, device.c_str())
                           : cupsGetNamedDest(CUPS_HTTP_DEFAULT, device.c_str(), nullptr);
    }
    ~Destination()
    {
        if (m_info)
            cupsFreeDestInfo(m_info);
        if (m_http)
            httpClose(m_http);
        if (m_dest)
            cupsFreeDests(1, m_dest);
    }
    Destination(Destination const&) = delete;
    Destination& operator=(Destination const&) = delete;

    cups_dest_t* Get() const { return m_dest; }
    std::string Option(char const* name) const
    {
        char const* value = m_dest ? cupsGetOption(name, m_dest->num_options, m_dest->options) : nullptr;
        return value ? value : "";
    }
    // Connects to the scheduler or printer behind the destination and reads what it supports;
    // false when it cannot be reached.
    bool Connect()
    {
        if (!m_dest)
            return false;
        // A queue of the scheduler is reached through the scheduler's own connection; an address
        // is a printer of its own, reached directly.
        if (m_address) {
            char resource[1024];
            m_http = cupsConnectDest(
                m_dest, CUPS_DEST_FLAGS_DEVICE, 30000, nullptr, resource, sizeof resource, nullptr, nullptr);
            if (!m_http)
                return false;
        }
        m_info = cupsCopyDestInfo(Http(), m_dest);
        return m_info != nullptr;
    }
    http_t* Http() const { return m_http ? m_http : CUPS_HTTP_DEFAULT; }
    cups_dinfo_t* Info() const { return m_info; }

private:
    bool m_address;
    cups_dest_t* m_dest { nullptr };
    http_t* m_http { nullptr };
    cups_dinfo_t* m_info { nullptr };
};

// A PDF sheet of the printer's paper whose device (0, 0) is the corner of the printable area.
class SheetCanvas final : public VectorCanvas {
public:
    SheetCanvas(NativeCanvasFactory& factory, std::string const& path, print::PrinterInformation const& info,
        std::int32_t paper_width, std::int32_t paper_height)
        : VectorCanvas(factory, SurfaceKind::Pdf, path, paper_width, paper_height, info.pixels_per_inch_x)
    {
        // The translation stays in the drawing state across sheets.
        cairo_translate(Context(), info.physical_offset_x, info.physical_offset_y);
    }
};

class CupsDocument final : public print::SpoolDocument {
public:
    CupsDocument(NativeCanvasFactory& factory, print::TPtxPrinterDevice device, print::PrinterInformation const& info,
        std::string title)
        : m_device(std::move(device))
        , m_title(std::move(title))
    {
        char name[] = "/tmp/nv-print-XXXXXX";
        int const fd = mkstemp(name);
        if (fd < 0)
            throw print::EPtxPrinter("cannot make a temporary file for the print job");
        close(fd);
        m_path = name;
        m_canvas = std::make_unique<SheetCanvas>(factory, m_path, info,
            info.physical_offset_x + info.page_width_px + info.right_margin_px,
            info.physical_offset_y + info.page_height_px + info.bottom_margin_px);
    }
    ~CupsDocument() override
    {
        m_canvas.reset();
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }

    Canvas& Sheet() override { return *m_canvas; }
    void NextSheet() override { m_canvas->NewPage(); }
    void Abort() override { m_canvas->Finish(); }
    void Finish() override
    {
        if (!m_canvas->Finish())
            throw print::EPtxPrinter("cannot write the print job");
        Destination dest(m_device.device);
        if (!dest.Connect())
            throw print::EPtxPrinter(cupsLastErrorString());
        int job = 0;
        std::string const title = m_title.empty() ? "nv" : m_title;
        if (cupsCreateDestJob(dest.Http(), dest.Get(), dest.Info(), &job, title.c_str(), 0, nullptr) != IPP_STATUS_OK)
            throw print::EPtxPrinter(cupsLastErrorString());
        if (cupsStartDestDocument(
                dest.Http(), dest.Get(), dest.Info(), job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1)
            != HTTP_STATUS_CONTINUE)
            throw print::EPtxPrinter(cupsLastErrorString());
        std::ifstream file(m_path, std::ios::binary);
        char buffer[65536];
        bool written = true;
        while (file && written) {
            file.read(buffer, sizeof buffer);
            std::streamsize const got = file.gcount();
            if (got > 0)
                written
                    = cupsWriteRequestData(dest.Http(), buffer, static_cast<std::size_t>(got)) == HTTP_STATUS_CONTINUE;
        }
        if (cupsFinishDestDocument(dest.Http(), dest.Get(), dest.Info()) != IPP_STATUS_OK || !written)
            throw print::EPtxPrinter(cupsLastErrorString());
    }

private:
    print::TPtxPrinterDevice m_device;
    std::string m_title;
    std::string m_path;
    std::unique_ptr<SheetCanvas> m_canvas;
};

} // namespace

CupsPrintSystem::CupsPrintSystem(NativeCanvasFactory& canvases)
    : m_canvases(canvases)
{
}

CupsPrintSystem::~CupsPrintSystem() = default;

std::vector<std::string> CupsPrintSystem::PrinterNames()
{
    std::vector<std::string> names;
    for (auto const& dest : ListCupsDestinations())
        names.push_back(dest.name);
    return names;
}

std::optional<std::string> CupsPrintSystem::DefaultPrinterName()
{
    for (auto const& dest : ListCupsDestinations())
        if (dest.is_default)
            return dest.name;
    return std::nullopt;
}

std::optional<print::PrinterInformation> CupsPrintSystem::Information(print::TPtxPrinterDevice const& device)
{
    Destination dest(device.device);
    if (!dest.Connect())
        return std::nullopt;
    print::PrinterInformation info;
    std::int32_t ppi = FallbackPixelsPerInch;
    if (ipp_attribute_t* resolution = cupsFindDestDefault(dest.Http(), dest.Get(), dest.Info(), "printer-resolution")) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int const x = ippGetResolution(resolution, 0, &y, &units);
        if (x > 0)
            ppi = units == IPP_RES_PER_CM ? static_cast<std::int32_t>(std::lround(x * 2.54)) : x;
    }
    info.pixels_per_inch_x = ppi;
    info.pixels_per_inch_y = ppi;
    cups_size_t size {};
    if (!cupsGetDestMediaDefault(dest.Http(), dest.Get(), dest.Info(), 0, &size))
        return std::nullopt;
    info.physical_offset_x = to_pixels(size.left, ppi);
    info.physical_offset_y = to_pixels(size.top, ppi);
    info.right_margin_px = to_pixels(size.right, ppi);
    info.bottom_margin_px = to_pixels(size.bottom, ppi);
    info.page_width_px = to_pixels(size.width, ppi) - info.physical_offset_x - info.right_margin_px;
    info.page_height_px = to_pixels(size.length, ppi) - info.physical_offset_y - info.bottom_margin_px;
    std::string const address = is_address(device.device) ? device.device : dest.Option("device-uri");
    info.description = device.device + "," + dest.Option("printer-make-and-model") + "," + address;
    return info;
}

std::unique_ptr<print::SpoolDocument> CupsPrintSystem::BeginDocument(
    print::TPtxPrinterDevice const& device, print::PrinterInformation const& info, std::string const& title)
{
    return std::make_unique<CupsDocument>(m_canvases, device, info, title);
}

Canvas& CupsPrintSystem::MeasuringCanvas()
{
    if (!m_measuring)
        m_measuring = m_canvases.MakeRaster(1, 1);
    return *m_measuring;
}

std::vector<CupsDestination> ListCupsDestinations()
{
    cups_dest_t* dests = nullptr;
    int const count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<CupsDestination> list;
    for (int i = 0; i < count; ++i) {
        cups_dest_t const& dest = dests[i];
        // Instances are settings of a printer, not printers of their own.
        if (dest.instance)
            continue;
        char const* model = cupsGetOption("printer-make-and-model", dest.num_options, dest.options);
        char const* info = cupsGetOption("printer-info", dest.num_options, dest.options);
        std::string description = info ? info : "";
        if (model && *model)
            description += description.empty() ? model : std::string(" (") + model + ")";
        list.push_back({ dest.name, description, dest.is_default != 0 });
    }
    cupsFreeDests(count, dests);
    return list;
}

} // namespace nv::platform
