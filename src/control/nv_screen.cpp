// The screen the view is shown on: its pixel density and fitting the page to the scroll box.

#include "control/nv_active_form.h"

#include <algorithm>
#include <cmath>

namespace nv::control {

namespace {

// The bounds of a fitted resolution: those of the + and - steps.
constexpr std::int32_t MinFitResolution = 1;
constexpr std::int32_t MaxFitResolution = 1200;
// Screens have from under one to a few device pixels to a CSS pixel; a ratio outside this is a
// mistake of the host and is bounded rather than drawn.
constexpr double MinDeviceRatio = 0.25;
constexpr double MaxDeviceRatio = 8.0;
// The paint box sits this far in from the scroll box's left and top, with this room below it.
constexpr std::int32_t PaintBoxInset = 8;
constexpr std::int32_t RoomBelow = 10;
constexpr double MillimetresPerInch = 25.4;

// The largest resolution at which millimetres of paper take at most available pixels.
std::int32_t ResolutionFor(std::int32_t millimetres, std::int32_t available)
{
    if (millimetres <= 0 || available <= 0)
        return 0;
    double const resolution = std::floor(available * MillimetresPerInch / millimetres);
    return static_cast<std::int32_t>(std::clamp(resolution, double { MinFitResolution }, double { MaxFitResolution }));
}

} // namespace

void TNV_ActiveFormX::SetDeviceRatio(double ratio)
{
    double const bounded = ratio == ratio ? std::clamp(ratio, MinDeviceRatio, MaxDeviceRatio) : 1.0;
    if (bounded == m_device_ratio)
        return;
    m_device_ratio = bounded;
    m_host.FormChanged();
    Redraw();
}

double TNV_ActiveFormX::ViewScale() const
{
    return m_device_ratio * m_fit_stretch;
}

PixelSize TNV_ActiveFormX::DrawnPaperSize() const
{
    auto const& paint_box = m_form["PaintBox_PrintPaper"];
    return { ScaledPx(paint_box.width, ViewScale()), ScaledPx(paint_box.height, ViewScale()) };
}

void TNV_ActiveFormX::FitView(ViewFit fit)
{
    m_fit = fit;
    m_fit_stretch = 1.0;
    if (!CurNoteData)
        return;
    ApplyPaper();
    m_host.FormChanged();
    Redraw();
}

bool TNV_ActiveFormX::ApplyFit()
{
    if (m_fit == ViewFit::None || !CurNoteData)
        return false;
    auto& pages = Layout();
    std::int32_t const width = m_viewport_width - 2 * PaintBoxInset;
    std::int32_t const height = m_viewport_height - PaintBoxInset - RoomBelow;
    std::int32_t resolution = ResolutionFor(pages.paperWidthMM, width);
    if (m_fit == ViewFit::Page) {
        std::int32_t const by_height = ResolutionFor(pages.paperHeightMM, height);
        resolution = resolution > 0 && by_height > 0 ? std::min(resolution, by_height) : 0;
    }
    // A scroll box not measured yet, or a paper without a size, keeps the resolution it has.
    if (resolution <= 0)
        return false;
    bool const changed = resolution != pages.resolution;
    pages.resolution = resolution;
    // Whole resolutions leave up to one resolution step of the box empty: the drawing is
    // stretched by what remains, so that the paper fills the box to the pixel.
    double const paper_width = std::round(resolution * pages.paperWidthMM / MillimetresPerInch);
    double const paper_height = std::round(resolution * pages.paperHeightMM / MillimetresPerInch);
    double stretch = paper_width > 0 ? width / paper_width : 1.0;
    if (m_fit == ViewFit::Page && paper_height > 0)
        stretch = std::min(stretch, height / paper_height);
    m_fit_stretch = std::clamp(stretch, 0.5, 2.0);
    return changed;
}

} // namespace nv::control
