/*
 * Draws one page or all pages of a score to PNG, PDF or SVG. The output kind is settled first;
 * then a session loads and analyses the score, takes the drawing options and any transposition,
 * and yields a drawing copy that gives the page count and paper size. A PDF uses one canvas for
 * all its pages, the other kinds a canvas and a file per page, and each page is painted by the
 * same session call. A requested trace repaints the first chosen page onto a recording canvas once
 * the output is written.
 */
#include "commands.h"
#include "page_drawing.h"

#include "document/errors.h"
#include "layout/analysis.h"
#include "platform/native/canvas_cairo.h"
#include "platform/native/canvas_trace.h"
#include "platform/native/recording_canvas.h"
#include "render/note_cvs.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace nv::cli {

namespace {

// Deriving from PageDrawOptions lets the whole struct be handed to ApplyDrawOptions and PaintFor;
// resolution, zoom, paper, pen and marks live in the base.
struct RenderOptions : PageDrawOptions {
    std::string file;
    std::string output;
    std::string trace;
    int transpose { 0 };
    // Counted from 1, and not read when all is set.
    int page { 1 };
    bool all { false };
};

enum class OutputKind : std::uint8_t { Png, Pdf, Svg };

// The extension alone decides, in either case: "Song.PDF" gives Pdf, while a name without an
// extension is refused as a usage error.
OutputKind KindOf(std::string const& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // Going through unsigned char matters for non-ASCII names, since std::tolower is undefined for
    // negative values.
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png")
        return OutputKind::Png;
    if (ext == ".pdf")
        return OutputKind::Pdf;
    if (ext == ".svg")
        return OutputKind::Svg;
    throw UsageError("the output must end in .png, .pdf or .svg: " + path);
}

// With --all, raster and SVG files hold one page each: page n goes to NAME-n.EXT.
std::string PagePath(std::string const& path, std::int32_t page)
{
    std::filesystem::path p(path);
    // Page 3 of "out/song.png" becomes "out/song-3.png". Just the last extension is split off, so
    // "a.b.svg" becomes "a.b-3.svg".
    return (p.parent_path() / (p.stem().string() + "-" + std::to_string(page) + p.extension().string())).string();
}

void RunRender(RenderOptions const& options)
{
    // Done before the score is opened, so that an unusable output name fails without any loading.
    OutputKind const kind = KindOf(options.output);
    ScoreSession session;
    OpenScore(options.file, session.View());
    AnalyseDocument(session.View());
    ApplyDrawOptions(session, options);
    // Transposed as the reader does it in the viewer: after the load, at the resolution drawn.
    if (options.transpose != 0) {
        TransposeAsViewer(session.View(), options.transpose);
        // The document was altered directly through View(), so the session is told before the
        // drawing copy is requested.
        session.Changed();
    }
    TNoteData const& copy = session.DrawingCopy();
    std::int32_t const count = copy.Pages.PageCount();
    // At least one pixel each way, so that no canvas is created with a zero or negative size.
    std::int32_t const width = std::max(1, copy.Pages.paperWidthPx);
    std::int32_t const height = std::max(1, copy.Pages.paperHeightPx);
    std::vector<std::int32_t> pages;
    if (options.all) {
        for (std::int32_t p = 1; p <= count; ++p)
            pages.push_back(p);
    } else {
        // With 4 pages, 5 is refused as outside 1..4; a score with no pages refuses every number.
        if (options.page < 1 || options.page > count)
            throw UsageError("page " + std::to_string(options.page) + " is outside 1.." + std::to_string(count));
        pages.push_back(options.page);
    }

    if (kind == OutputKind::Pdf) {
        platform::VectorCanvas canvas(
            Native().Canvases(), platform::SurfaceKind::Pdf, options.output, width, height, options.dpi);
        for (std::size_t n = 0; n < pages.size(); ++n) {
            // The canvas starts on its first page, so three pages need two NewPage calls; one
            // before the first would leave a blank sheet.
            if (n > 0)
                canvas.NewPage();
            session.PaintPage(PaintFor(canvas, pages[n], options));
        }
        if (!canvas.Finish())
            throw NvError("cannot write " + options.output);
    } else {
        for (std::int32_t page : pages) {
            // Without --all the output name is used exactly as given, with no page number added.
            std::string const path = options.all ? PagePath(options.output, page) : options.output;
            if (kind == OutputKind::Png) {
                platform::RasterCanvas canvas(Native().Canvases(), width, height);
                session.PaintPage(PaintFor(canvas, page, options));
                if (!canvas.WritePng(path))
                    throw NvError("cannot write " + path);
            } else {
                platform::VectorCanvas canvas(
                    Native().Canvases(), platform::SurfaceKind::Svg, path, width, height, options.dpi);
                session.PaintPage(PaintFor(canvas, page, options));
                if (!canvas.Finish())
                    throw NvError("cannot write " + path);
            }
        }
    }

    if (!options.trace.empty()) {
        platform::RecordingCanvas recorder { Native().Canvases() };
        session.PaintPage(PaintFor(recorder, pages.front(), options));
        std::ofstream file(options.trace, std::ios::trunc);
        file << platform::CanvasTraceJson(recorder.Calls()).dump(1) << "\n";
        // A failed open leaves the stream failed through the writes that follow, so this one check
        // reports it as well.
        if (!file)
            throw NvError("cannot write " + options.trace);
    }
}

} // namespace

Command AddRenderCommand(CLI::App& app)
{
    // Shared with the returned action, because parsing fills the fields and RunRender reads them
    // after this function has ended.
    auto options = std::make_shared<RenderOptions>();
    auto* sub = app.add_subcommand("render", "Draw pages of the score to PNG, PDF or SVG");
    sub->add_option("FILE", options->file, "Score file or http(s) address")->required();
    sub->add_option("-o,--output", options->output, "Output file: .png, .pdf or .svg")->required();
    auto* page = sub->add_option("--page", options->page, "Page to draw, from 1")->capture_default_str();
    // Only a --page actually typed conflicts with --all; its default of 1 does not.
    sub->add_flag("--all", options->all, "Draw every page")->excludes(page);
    sub->add_option("--dpi", options->dpi, "Resolution in dots per inch")
        ->capture_default_str()
        ->check(CLI::Range(1, 2400));
    sub->add_option("--zoom", options->zoom, "Size of the notation in percent (default: the file's)")
        ->check(CLI::Range(1, 1000));
    sub->add_option("--paper", options->paper, "Paper text, such as \"A4용지 210X297(mm)\" (default: the file's)");
    sub->add_flag("--landscape", options->landscape, "Landscape orientation");
    sub->add_option("--pen", options->pen, "Pen width in pixels")->capture_default_str()->check(CLI::Range(1, 100));
    sub->add_flag("--marks", options->marks, "Show the edit marks: anchors, line frames and margin guides");
    sub->add_option("--transpose", options->transpose, "Transpose by semitones first, as the viewer's buttons do");
    sub->add_option("--trace", options->trace, "Also write the canvas calls of the (first) page drawn as JSON");
    return { sub, [options] { RunRender(*options); } };
}

} // namespace nv::cli
