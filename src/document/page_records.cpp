/*
 * Computes the sizes a page layout is built from: paper in millimetres and pixels, and the heights
 * of lines of staves. SetPaper derives the pixel sides from resolution and orientation, and the
 * unit conversions in both directions use those stored sides, so it has to run again after either
 * value changes. LineHeight adds up tracks through TrackSpacing and StepsToPx, which also depend
 * on the layout font and the zoom.
 */
#include "document/page_records.h"

#include "document/extended.h"
#include "document/note_data.h"
#include "document/value_limits.h"

#include <algorithm>

namespace nv {

std::int32_t TPG_lineOBJ_List::AddLine()
{
    TPG_lineOBJ line;
    // Just a line added to an empty list gets this space; deleting the first line does not hand it
    // on to the next.
    if (m_lines.empty())
        line.spaceAbove = 1000;
    m_lines.push_back(std::move(line));
    return Count() - 1;
}

void TPG_lineOBJ_List::Delete(std::int32_t index)
{
    if (index >= 0 && index < Count())
        m_lines.erase(m_lines.begin() + index);
}

// A size in the paper text is a whole decimal number; anything else gives the default.
static std::int32_t paper_size(std::string const& text, std::int32_t fallback)
{
    if (text.empty())
        return fallback;
    std::int64_t value = 0;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-')
        i = 1;
    // A sign without digits is not a number.
    if (i == text.size())
        return fallback;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        value = value * 10 + (text[i] - '0');
        // Checking at each digit keeps the 64-bit value from overflowing on long digit strings, as
        // it never exceeds INT32_MAX before the next multiplication.
        if (value > INT32_MAX)
            return fallback;
    }
    return static_cast<std::int32_t>(text[0] == '-' ? -value : value);
}

void TPG_pageOBJ_List::SetPaper(std::string const& text)
{
    std::string rest = text;
    // Drops the paper's name before the first space. "A4 210X297(mm)" then yields 210 and 297, and
    // a nonzero orientation swaps them to 297 wide and 210 high.
    PopToken(rest, " ");
    std::string const first = PopToken(rest, "X");
    std::string const second = PopToken(rest, "(");
    std::string const& width_text = orientation == 0 ? first : second;
    std::string const& height_text = orientation == 0 ? second : first;
    // The sides are bounded, so that a paper text cannot ask for a page of kilometres.
    paperWidthMM = std::clamp(paper_size(width_text, 210), limits::MinPaperMM, limits::MaxPaperMM);
    paperHeightMM = std::clamp(paper_size(height_text, 297), limits::MinPaperMM, limits::MaxPaperMM);
    // There are 25.4 mm to the inch: at a resolution of 96, 210 mm become 793.7, rounded to 794
    // pixels.
    paperWidthPx = round_half_even(static_cast<double>(resolution) * paperWidthMM / 25.4);
    paperHeightPx = round_half_even(static_cast<double>(resolution) * paperHeightMM / 25.4);
    paperName = text;
}

static std::int32_t rounded(double value)
{
    return round_half_even(value);
}

std::int32_t TPG_lineOBJ_List::FontHeight() const
{
    return FontHeightForSize(layoutFont ? layoutFont->size : 48);
}

// The resolution factor is cut to a whole number by integer division: 96 gives 133 here, while
// ScaleFactor works with 133.33, so the two are not interchangeable.
std::int32_t TPG_lineOBJ_List::StepsToPx(std::int32_t steps) const
{
    // The product is exact in doubles for every resolution and zoom a screen or printer uses, and
    // cannot overflow for the values a damaged file may hold.
    double const product = static_cast<double>(steps) * FontHeight()
        * static_cast<double>(static_cast<std::int64_t>(resolution) * 100 / 72) * zoom;
    return rounded(-(product * 0.0000094));
}

std::int32_t TPG_lineOBJ_List::TrackSpacing(std::int32_t index, std::int32_t track) const
{
    if (index < 0 || index >= Count())
        return 0;
    std::string const wanted = std::to_string(track);
    // Entries have the form track^steps, so "3^12" gives track 3 a spacing of 12. The first match
    // decides, and a missing entry or unreadable number means 0.
    for (auto const& entry : Item(index).trackSpacing) {
        std::string rest = entry;
        if (PopToken(rest, "^") != wanted)
            continue;
        std::int32_t steps = 0;
        return TryParseInt(rest, steps) ? steps : 0;
    }
    return 0;
}

std::int32_t TPG_lineOBJ_List::LineHeight(std::int32_t index, TNoteData const& document) const
{
    if (index < 0 || index >= Count())
        return 0;
    auto const& line = Item(index);
    std::int64_t height = 0;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        auto const& track = *document.Track(t);
        // A track drawn on the previous staff adds no height of its own, and neither does an
        // invisible one.
        if (track.Visible == 0 || track.OnPreviousStaff != 0)
            continue;
        std::string const name = std::to_string(t);
        if (std::find(line.hiddenTracks.begin(), line.hiddenTracks.end(), name) != line.hiddenTracks.end())
            continue;
        height += StepsToPx(TrackSpacing(index, t));
        // With the default 9 steps above and below, a staff takes 9 + 9 + 8 = 26 steps. Each part
        // is rounded to pixels before it is added.
        height += StepsToPx(static_cast<std::int32_t>(std::int64_t { track.SpaceAbove } + track.SpaceBelow + 8));
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, INT32_MIN, INT32_MAX));
}

std::int32_t TPG_pageOBJ_List::VertToPx(std::int32_t units) const
{
    // The product is formed in 64 bits, as two 32-bit factors could overflow. On a page 1123
    // pixels high, 5000 units are 561.5, rounded to 562.
    return rounded(static_cast<double>(static_cast<std::int64_t>(paperHeightPx) * units) / 10000);
}

std::int32_t TPG_pageOBJ_List::HorzToPx(std::int32_t units) const
{
    return rounded(static_cast<double>(static_cast<std::int64_t>(paperWidthPx) * units) / 10000);
}

// Without a paper size there is nothing to measure against; the conversions then answer 0.
std::int32_t TPG_pageOBJ_List::PxToVert(std::int32_t pixels) const
{
    if (paperHeightPx == 0)
        return 0;
    // Rounding makes this an approximate inverse of VertToPx: 562 pixels of 1123 give 5004, not
    // the original 5000.
    return rounded(static_cast<double>(pixels) * 10000 / paperHeightPx);
}

std::int32_t TPG_pageOBJ_List::PxToHorz(std::int32_t pixels) const
{
    if (paperWidthPx == 0)
        return 0;
    return rounded(static_cast<double>(pixels) * 10000 / paperWidthPx);
}

double TPG_pageOBJ_List::ScaleFactor() const
{
    // A resolution of 72 at zoom 100 gives exactly 100.
    return (resolution * 100 / 72.0) * zoom / 100.0;
}

double TPG_pageOBJ_List::LineUnit(std::int32_t n) const
{
    // Widened to 64 bits before multiplying, so a large font height and zoom cannot overflow.
    // Unlike StepsToPx, the result keeps its fraction, leaving the rounding to the caller.
    std::int64_t const height_zoom = static_cast<std::int64_t>(FontHeightForSize(layoutFont.size)) * zoom;
    return -((resolution * 100 / 72.0) * static_cast<double>(height_zoom) * n * 0.000011);
}

} // namespace nv
