#include "control/score_session.h"

#include "fileio/score_file.h"
#include "layout/page_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace nv {

namespace {

// FNV-1a over the values fed to it, enough to notice that a layout value changed.
class Fingerprint {
public:
    void Add(std::int64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= static_cast<std::uint8_t>(value >> (8 * i));
            m_hash *= 0x100000001b3ull;
        }
    }
    void Add(std::string const& text)
    {
        Add(static_cast<std::int64_t>(text.size()));
        for (char c : text) {
            m_hash ^= static_cast<std::uint8_t>(c);
            m_hash *= 0x100000001b3ull;
        }
    }
    std::uint64_t Value() const { return m_hash; }

private:
    std::uint64_t m_hash { 0xcbf29ce484222325ull };
};

// Past this a drawing is finer than any screen shows and larger than a browser's canvas holds.
constexpr double MaxDrawScale = 16.0;
constexpr double MinDrawScale = 1.0 / 16;

double BoundedScale(double scale)
{
    return scale == scale ? std::clamp(scale, MinDrawScale, MaxDrawScale) : 1.0;
}

} // namespace

std::int32_t ScaledPx(std::int32_t pixels, double scale)
{
    return static_cast<std::int32_t>(
        std::clamp(std::round(pixels * BoundedScale(scale)), double { INT32_MIN }, double { INT32_MAX }));
}

namespace {

// Places every line of drawn, laid out at scale, on the page and at the place that view (the same
// lines laid out at the layout's resolution) gives it, times the scale. Line heights round at each
// resolution on their own, and over the staves of a page the differences add up: laid out by
// themselves, the lines of a finer drawing could slide to the next page or off its foot.
//
// At a coarse layout resolution (a phone's fitted page: some 30 dots per inch) the staves of a
// line round to whole pixels each, and a line of many staves comes out shorter than the same line
// drawn finer: placed at the view's top times the scale, its drawn staves would run into the
// next line. So no line starts above the foot of the line drawn before it on the same page.
void PlaceLinesOf(TPG_pageOBJ_List const& view, TPG_pageOBJ_List& drawn, double scale)
{
    if (view.lines.Count() != drawn.lines.Count())
        return;
    std::int32_t previous_page = -1;
    std::int32_t previous_foot = 0;
    for (std::int32_t i = 0; i < drawn.lines.Count(); ++i) {
        auto const& placed = view.lines.Item(i);
        auto& line = drawn.lines.Item(i);
        std::int32_t const drawn_height = line.bottom - line.top;
        std::int32_t top = ScaledPx(placed.top, scale);
        if (placed.page == previous_page)
            top = std::max(top, previous_foot);
        line.page = placed.page;
        line.left = ScaledPx(placed.left, scale);
        line.right = ScaledPx(placed.right, scale);
        line.bottom = std::max(ScaledPx(placed.bottom, scale), top + drawn_height);
        line.top = top;
        previous_page = placed.page;
        previous_foot = line.bottom;
    }
    drawn.SetPageCount(view.PageCount());
}

} // namespace

void MakeDrawingCopy(TNoteData const& source, TNoteData& copy, double scale)
{
    CopyFrom(copy, source);
    auto& pages = copy.Pages;
    // The stream carries the resolution, zoom, orientation and paper name; the paper's pixel size
    // follows from them as it does in the view.
    pages.SetPaper(pages.paperName);
    bool const scaled = BoundedScale(scale) != 1.0;
    if (scaled) {
        // The paper's pixels are the view's times the scale exactly, so that the drawing fills
        // the device pixels of the page; the notation takes the nearest whole resolution.
        pages.resolution = std::max(1, ScaledPx(pages.resolution, scale));
        pages.paperWidthPx = ScaledPx(pages.paperWidthPx, scale);
        pages.paperHeightPx = ScaledPx(pages.paperHeightPx, scale);
    }
    Paginate(pages, copy);
    SplitLongRests(copy);
    // A split rest adds a barline, so the lines are counted again over the split measures.
    Paginate(pages, copy);
    if (scaled) {
        // The view's layout decides the pages: a copy of the page layout (not of the document) is
        // laid out here at the view's own resolution over the same measures.
        TPG_pageOBJ_List view = pages;
        view.resolution = source.Pages.resolution;
        view.SetPaper(view.paperName);
        Paginate(view, copy);
        PlaceLinesOf(view, pages, scale);
    }
}

void PaintDrawingCopy(
    TNoteData& source, TNoteData& copy, PagePaint const& paint, DrawnDocumentIndex* index, LaidOutPages* laid_out)
{
    ScorePageArgs args;
    args.musicFont = paint.musicFont;
    args.originX = paint.originX;
    args.originY = paint.originY;
    args.visibleTop = paint.visibleTop;
    args.showMarks = paint.marks;
    args.showTextAnchors = paint.marks;
    args.showLineFrames = paint.marks;
    args.showMarginGuides = paint.marks;
    args.paintBackground = paint.background;
    args.penWidth = paint.penWidth;
    args.drawnDocument = &copy;
    args.canvas = paint.canvas;
    args.pageWidth = paint.pageWidth > 0 ? paint.pageWidth : copy.Pages.paperWidthPx;
    args.pageHeight = paint.pageHeight > 0 ? paint.pageHeight : copy.Pages.paperHeightPx;
    args.deviceOffsetX = paint.deviceOffsetX;
    args.deviceOffsetY = paint.deviceOffsetY;
    args.pageNumber = paint.page;
    args.visibleBottom = paint.visibleBottom > 0 ? paint.visibleBottom : args.pageHeight;
    args.kanColumns = paint.kanColumns;
    args.index = index;
    args.laidOut = laid_out;
    std::vector<CentredText> centred;
    args.centredTexts = &centred;
    DrawScorePage(args);
    // What the drawing found that the shown document and the copy keep: the x of the centred
    // page texts (the viewer's editor drags them from there) and, while the edit marks show, the
    // margin guides of the copy's layout.
    for (auto const& text : centred) {
        if (text.index < source.Pages.pageTexts.Count())
            source.Pages.pageTexts.Item(text.index).X = text.x;
    }
    if (paint.marks == MarkDisplay::Shown && paint.canvas && paint.page >= 1 && paint.page <= copy.Pages.PageCount())
        StoreMarginGuides(copy.Pages, MarginGuidesOf(copy.Pages));
}

void ScoreSession::ApplyPaper(std::string const& paper_text)
{
    m_view.Pages.SetPaper(paper_text);
    nv::Paginate(m_view.Pages, m_view);
}

void ScoreSession::Paginate()
{
    nv::Paginate(m_view.Pages, m_view);
}

std::uint64_t ScoreSession::LayoutFingerprint() const
{
    // Everything of the view's page layout that the drawing copy takes over. Pagination's own
    // results (line boxes and pages) follow from these and are left out.
    auto const& pages = m_view.Pages;
    Fingerprint f;
    f.Add(pages.paperName);
    for (std::int64_t value : { pages.resolution, pages.zoom, pages.orientation, pages.marginTop, pages.marginBottom,
             pages.marginLeft, pages.marginRight, pages.pageOption, pages.paperWidthPx, pages.paperHeightPx })
        f.Add(value);
    f.Add(pages.lines.Count());
    for (auto const& line : pages.lines) {
        for (std::int64_t value : { line.measureCount, line.spaceAbove, line.indentLeft, line.indentRight,
                 std::int32_t { line.showClef }, std::int32_t { line.showKey }, std::int32_t { line.showTime } })
            f.Add(value);
        f.Add(static_cast<std::int64_t>(line.hiddenTracks.size()));
        for (auto const& name : line.hiddenTracks)
            f.Add(name);
        f.Add(static_cast<std::int64_t>(line.trackSpacing.size()));
        for (auto const& spacing : line.trackSpacing)
            f.Add(spacing);
    }
    f.Add(pages.pageTexts.Count());
    for (std::int32_t i = 0; i < pages.pageTexts.Count(); ++i) {
        auto const& text = pages.pageTexts.Item(i);
        f.Add(text.X);
        f.Add(text.Y);
        f.Add(text.Page);
        f.Add(text.Alignment);
        f.Add(text.Text);
        f.Add(text.FontText);
    }
    f.Add(pages.pageImages.Count());
    f.Add(pages.pageShapes.Count());
    return f.Value();
}

TNoteData& ScoreSession::DrawingCopy()
{
    std::uint64_t const fingerprint = LayoutFingerprint();
    if (m_copy_valid && m_copy_revision == m_revision && m_copy_fingerprint == fingerprint && m_copy_scale == m_scale)
        return m_copy;
    m_laid_out.Clear();
    MakeDrawingCopy(m_view, m_copy, m_scale);
    m_index = {};
    m_copy_scale = m_scale;
    m_copy_valid = true;
    m_copy_revision = m_revision;
    m_copy_fingerprint = fingerprint;
    ++m_copies;
    return m_copy;
}

void ScoreSession::PaintPage(PagePaint const& paint)
{
    TNoteData& copy = DrawingCopy();
    PaintDrawingCopy(m_view, copy, paint, &m_index, &m_laid_out);
    // The drawing writes the x of centred page texts back into the view document. Those values
    // follow from the text's width alone and the drawing never reads them back, so the copy stays
    // good: the fingerprint takes them in.
    if (m_copy_valid && m_copy_revision == m_revision)
        m_copy_fingerprint = LayoutFingerprint();
}

} // namespace nv
