#include "platform/native/printers_cups.h"

#include <cairo.h>
#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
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

// The paper a destination prints on unless a job asks for another, as CUPS defines it for the
// destination: the queue's own "media" option (lpoptions, lpadmin -o media=), else its "PageSize"
// option named as in a PPD, else the printer's media-default keyword (a PPD queue reports its
// DefaultPageSize there), else its media-col-default collection. cupsGetDestMediaDefault is not
// asked: without a media option it answers US Letter whatever the printer says, and a stock A4
// queue would get Letter sheets.
struct DefaultMedia {
    std::string keyword; // the PWG name, such as iso_a4_210x297mm; empty for a bare size
    cups_size_t size {}; // size and margins in hundredths of a millimetre
};

// The size and margins of the media-col collection col; false without a usable size.
bool read_media_col(ipp_t* col, cups_size_t& size)
{
    ipp_attribute_t* media_size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* dimensions = media_size ? ippGetCollection(media_size, 0) : nullptr;
    ipp_attribute_t* x = dimensions ? ippFindAttribute(dimensions, "x-dimension", IPP_TAG_INTEGER) : nullptr;
    ipp_attribute_t* y = dimensions ? ippFindAttribute(dimensions, "y-dimension", IPP_TAG_INTEGER) : nullptr;
    if (!x || !y || ippGetInteger(x, 0) <= 0 || ippGetInteger(y, 0) <= 0)
        return false;
    size.width = ippGetInteger(x, 0);
    size.length = ippGetInteger(y, 0);
    auto margin = [col](char const* name) {
        ipp_attribute_t* attribute = ippFindAttribute(col, name, IPP_TAG_INTEGER);
        return attribute ? std::max(0, ippGetInteger(attribute, 0)) : 0;
    };
    size.left = margin("media-left-margin");
    size.right = margin("media-right-margin");
    size.top = margin("media-top-margin");
    size.bottom = margin("media-bottom-margin");
    return true;
}

std::optional<DefaultMedia> default_media(Destination const& dest)
{
    std::string keyword = dest.Option("media");
    if (keyword.empty()) {
        std::string const page_size = dest.Option("PageSize");
        if (pwg_media_t const* pwg = page_size.empty() ? nullptr : pwgMediaForPPD(page_size.c_str()))
            keyword = pwg->pwg;
    }
    if (keyword.empty()) {
        ipp_attribute_t* media = cupsFindDestDefault(dest.Http(), dest.Get(), dest.Info(), "media");
        char const* value = media ? ippGetString(media, 0, nullptr) : nullptr;
        if (value && *value)
            keyword = value;
    }
    // The media option may list several (media=A4,tray1): the first names the size.
    keyword = keyword.substr(0, keyword.find(','));
    cups_size_t col_size {};
    ipp_attribute_t* col = cupsFindDestDefault(dest.Http(), dest.Get(), dest.Info(), "media-col");
    bool const has_col
        = col && ippGetValueTag(col) == IPP_TAG_BEGIN_COLLECTION && read_media_col(ippGetCollection(col, 0), col_size);
    DefaultMedia media;
    if (!keyword.empty()) {
        // The printer's own entry for that paper gives its margins.
        if (cupsGetDestMediaByName(dest.Http(), dest.Get(), dest.Info(), keyword.c_str(), 0, &media.size) != 0) {
            media.keyword = keyword;
            return media;
        }
        pwg_media_t const* pwg = pwgMediaForPWG(keyword.c_str());
        if (!pwg)
            pwg = pwgMediaForPPD(keyword.c_str());
        if (!pwg)
            pwg = pwgMediaForLegacy(keyword.c_str());
        if (pwg) {
            media.keyword = pwg->pwg;
            media.size.width = pwg->width;
            media.size.length = pwg->length;
            return media;
        }
    }
    if (has_col) {
        media.size = col_size;
        if (pwg_media_t const* pwg = pwgMediaForSize(col_size.width, col_size.length))
            media.keyword = pwg->pwg;
        return media;
    }
    return std::nullopt;
}

// A paper as a reader knows it: the PPD's short name (A4, Letter) and the standard size of a
// known paper (a PPD gives A4 in points, 209.9 x 297 mm), else the PWG name and the size as given.
struct NamedPaper {
    std::string name;
    int width { 0 }; // hundredths of a millimetre
    int length { 0 };
};

NamedPaper named_paper(DefaultMedia const& media)
{
    pwg_media_t const* pwg = media.keyword.empty() ? pwgMediaForSize(media.size.width, media.size.length)
                                                   : pwgMediaForPWG(media.keyword.c_str());
    if (pwg && pwg->ppd)
        return { pwg->ppd, pwg->width, pwg->length };
    return { media.keyword.empty() ? "custom" : media.keyword, media.size.width, media.size.length };
}

// "A4 210 x 297 mm": the name and the size to a tenth of a millimetre.
std::string paper_text(NamedPaper const& paper)
{
    auto millimetres = [](int hundredths) {
        char text[32];
        int const tenths = (hundredths + 5) / 10;
        if (tenths % 10 == 0)
            std::snprintf(text, sizeof text, "%d", tenths / 10);
        else
            std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
        return std::string(text);
    };
    return paper.name + " " + millimetres(paper.width) + " x " + millimetres(paper.length) + " mm";
}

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
        std::string title, std::int32_t copies)
        : m_device(std::move(device))
        , m_title(std::move(title))
        , m_copies(copies)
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
        // The copies go as the job's copies option: one document, printed that many times.
        cups_option_t* options = nullptr;
        int option_count = 0;
        if (m_copies > 1)
            option_count = cupsAddOption(CUPS_COPIES, std::to_string(m_copies).c_str(), option_count, &options);
        ipp_status_t const created
            = cupsCreateDestJob(dest.Http(), dest.Get(), dest.Info(), &job, title.c_str(), option_count, options);
        cupsFreeOptions(option_count, options);
        if (created != IPP_STATUS_OK)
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
    std::int32_t m_copies;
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
    std::optional<DefaultMedia> const media = default_media(dest);
    if (!media)
        return std::nullopt;
    cups_size_t const& size = media->size;
    NamedPaper const paper = named_paper(*media);
    info.paper_name = paper.name;
    info.paper_width_hmm = paper.width;
    info.paper_height_hmm = paper.length;
    info.physical_offset_x = to_pixels(size.left, ppi);
    info.physical_offset_y = to_pixels(size.top, ppi);
    info.right_margin_px = to_pixels(size.right, ppi);
    info.bottom_margin_px = to_pixels(size.bottom, ppi);
    info.page_width_px = to_pixels(size.width, ppi) - info.physical_offset_x - info.right_margin_px;
    info.page_height_px = to_pixels(size.length, ppi) - info.physical_offset_y - info.bottom_margin_px;
    // copies-supported is the range a job's copies option may take; a printer without it prints
    // every copy as a document of its own.
    if (ipp_attribute_t* copies = cupsFindDestSupported(dest.Http(), dest.Get(), dest.Info(), CUPS_COPIES)) {
        int upper = 1;
        if (ippGetValueTag(copies) == IPP_TAG_RANGE)
            ippGetRange(copies, 0, &upper);
        else if (ippGetValueTag(copies) == IPP_TAG_INTEGER)
            upper = ippGetInteger(copies, 0);
        info.max_copies = std::max(1, upper);
    }
    std::string const address = is_address(device.device) ? device.device : dest.Option("device-uri");
    info.description = device.device + "," + dest.Option("printer-make-and-model") + "," + address;
    return info;
}

std::unique_ptr<print::SpoolDocument> CupsPrintSystem::BeginDocument(print::TPtxPrinterDevice const& device,
    print::PrinterInformation const& info, std::string const& title, std::int32_t copies)
{
    return std::make_unique<CupsDocument>(m_canvases, device, info, title, copies);
}

Canvas& CupsPrintSystem::MeasuringCanvas()
{
    if (!m_measuring)
        m_measuring = m_canvases.MakeRaster(1, 1);
    return *m_measuring;
}

std::string DestinationPaper(std::string const& device)
{
    Destination dest(device);
    if (!dest.Connect())
        return {};
    std::optional<DefaultMedia> const media = default_media(dest);
    return media ? paper_text(named_paper(*media)) : std::string();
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
        list.push_back({ dest.name, description, dest.is_default != 0, DestinationPaper(dest.name) });
    }
    cupsFreeDests(count, dests);
    return list;
}

} // namespace nv::platform
