#include "document/note_data.h"
#include "layout/page_layout.h"
#include "layout/track_queries.h"
#include "platform/interfaces/canvas.h"

#include <algorithm>

namespace nv {

namespace {

constexpr std::int32_t MaxAddedLines = 10000;

std::int32_t rounded(double value)
{
    return round_half_even(value);
}

// Stored margins and indents are added as 32-bit values, wrapping as the file's arithmetic does.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t clamped(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

std::int32_t TPG_lineOBJ_List::FontHeight() const
{
    return FontHeightForSize(layoutFont ? layoutFont->size : 48);
}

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
        if (track.Visible == 0 || track.OnPreviousStaff != 0)
            continue;
        std::string const name = std::to_string(t);
        if (std::find(line.hiddenTracks.begin(), line.hiddenTracks.end(), name) != line.hiddenTracks.end())
            continue;
        height += StepsToPx(TrackSpacing(index, t));
        height += StepsToPx(static_cast<std::int32_t>(std::int64_t { track.SpaceAbove } + track.SpaceBelow + 8));
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, INT32_MIN, INT32_MAX));
}

std::int32_t TPG_pageOBJ_List::VertToPx(std::int32_t units) const
{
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
    return (resolution * 100 / 72.0) * zoom / 100.0;
}

double TPG_pageOBJ_List::LineUnit(std::int32_t n) const
{
    std::int64_t const height_zoom = static_cast<std::int64_t>(FontHeightForSize(layoutFont.size)) * zoom;
    return -((resolution * 100 / 72.0) * static_cast<double>(height_zoom) * n * 0.000011);
}

std::int32_t ScoreMeasureCount(TNoteData const& document)
{
    std::int32_t largest = 0;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        largest = std::max(largest, TrackMeasureCount(*document.Track(t)));
    return largest;
}

void TPG_pageOBJ_List::Paginate(TNoteData const& document)
{
    lines.resolution = resolution;
    lines.zoom = zoom;
    lines.layoutFont = &layoutFont;

    std::int32_t const measures = ScoreMeasureCount(document);

    std::int64_t total = 0;
    for (auto& line : lines) {
        line.firstMeasure = static_cast<std::int32_t>(total + 1);
        total += line.measureCount;
    }
    if (total < measures) {
        // A file can claim any number of measures (a multi-measure rest of two billion bars);
        // the layout stops adding lines at a bound no real score reaches.
        while (total < measures && lines.Count() < MaxAddedLines) {
            std::int32_t const index = lines.AddLine();
            auto& line = lines.Item(index);
            line.firstMeasure = static_cast<std::int32_t>(total + 1);
            line.measureCount = 4;
            line.showClef = 1;
            line.showKey = 1;
            line.showTime = index == 0 ? 1 : 0;
            total += 4;
        }
    } else {
        while (total > measures && lines.Count() > 0) {
            total -= lines.Item(lines.Count() - 1).measureCount;
            if (total < measures)
                break;
            lines.Delete(lines.Count() - 1);
        }
    }

    std::int32_t const top_margin = VertToPx(marginTop);
    std::int32_t const bottom_margin = VertToPx(marginBottom);
    std::int64_t const usable = static_cast<std::int64_t>(paperHeightPx) - bottom_margin - top_margin;

    std::int64_t counted = 0;
    std::int64_t y = 0;
    for (std::int32_t i = 0; i < lines.Count() && counted < measures; ++i) {
        auto& line = lines.Item(i);
        y += VertToPx(line.spaceAbove);
        // With no usable height the pages cannot be cut: the whole strip stays on the first page.
        std::int64_t const page = std::clamp<std::int64_t>(usable > 0 ? y / usable : 0, INT32_MIN, INT32_MAX - 1);
        // Pages carry no data of their own, so reaching page P only raises the count.
        if (page >= PageCount())
            SetPageCount(static_cast<std::int32_t>(page + 1));
        line.page = static_cast<std::int32_t>(page);
        line.left = HorzToPx(wrapping_add(line.indentLeft, marginLeft));
        line.right
            = clamped(static_cast<std::int64_t>(paperWidthPx) - HorzToPx(wrapping_add(line.indentRight, marginRight)));
        std::int64_t const page_offset = usable > 0 ? page * usable : 0;
        line.top = clamped(top_margin + y - page_offset);
        counted += line.measureCount;
        y += lines.LineHeight(i, document);
        line.bottom = clamped(top_margin + y - page_offset);
    }

    std::int32_t const last_page = lines.Count() > 0 ? lines.Item(lines.Count() - 1).page : 0;
    if (PageCount() > last_page + 1)
        SetPageCount(std::max(last_page + 1, 0));
}

} // namespace nv
