#pragma once

// The bounds that loading and drawing put on values a score file may hold. Real scores stay far
// inside them; they exist so that a damaged or hostile file cannot make a page, a font or a loop
// so large that drawing, printing or playing it takes minutes or gigabytes. docs/dump-format.md
// lists them, because a dump shows the loaded (bounded) values.

#include <cstdint>

namespace nv::limits {

// The page layout, bounded when the page section is read.
inline constexpr std::int32_t MinZoom = 1; // percent, as `nv render --zoom` takes it
inline constexpr std::int32_t MaxZoom = 1000;
inline constexpr std::int32_t MinResolution = 1; // dots per inch, as `nv render --dpi` takes it
inline constexpr std::int32_t MaxResolution = 2400;
// Margins, line offsets and indents, in page units (1/10000 of the paper): at most one paper.
inline constexpr std::int32_t MaxPageOffset = 10000;
// Positions of page texts, pictures and shapes, in page units: a hundred papers either way.
inline constexpr std::int32_t MaxDecorationPosition = 1000000;
inline constexpr std::int32_t MaxLineMeasures = 1000; // measures of one stored line
inline constexpr std::int32_t MaxLines = 10000; // stored lines; more are dropped

// Paper sides in millimetres, bounded when the paper text is applied (A0 is 841 × 1189).
inline constexpr std::int32_t MinPaperMM = 1;
inline constexpr std::int32_t MaxPaperMM = 2000;

// Pages of a layout: lines that would start on a later page go on this last one.
inline constexpr std::int32_t MaxPages = 2000;

// A font size in points, bounded (keeping its sign) when a font text becomes a font.
inline constexpr std::int32_t MaxFontPoints = 1000;

} // namespace nv::limits
