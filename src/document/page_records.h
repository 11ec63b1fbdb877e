#pragma once

// The stored page layout of a document: the paper, the margins, the lines (systems) with their
// stored measure counts and spacing, and the page decorations. These are the document's data, read
// and written with the score; pagination (in layout) fills the computed fields.

#include "document/font_text.h"
#include "document/page_decorations.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nv {

class TNoteData;

struct TPG_lineOBJ {
    std::int32_t page { 0 };
    std::int32_t measureCount { 4 };
    std::int32_t firstMeasure { 1 };
    std::int32_t spaceAbove { 0 };
    std::int32_t indentLeft { 0 };
    std::int32_t indentRight { 0 };
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::int32_t right { 0 };
    std::int32_t bottom { 0 };
    std::uint8_t showClef { 1 };
    std::uint8_t showKey { 1 };
    std::uint8_t showTime { 0 };
    std::vector<std::string> hiddenTracks;
    std::vector<std::string> trackSpacing;
};

class TPG_lineOBJ_List {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(m_lines.size()); }
    TPG_lineOBJ& Item(std::int32_t index) { return m_lines.at(static_cast<std::size_t>(index)); }
    TPG_lineOBJ const& Item(std::int32_t index) const { return m_lines.at(static_cast<std::size_t>(index)); }
    // Appends a line with the defaults; the first line of an empty list gets spaceAbove 1000.
    std::int32_t AddLine();
    // Pixels of s staff steps at the list's resolution and zoom, for the layout font.
    std::int32_t StepsToPx(std::int32_t steps) const;
    // The pixel height of line index: the staves of the tracks shown on it with their spacing.
    std::int32_t LineHeight(std::int32_t index, TNoteData const& document) const;
    // Extra staff steps above track on line index, from the line's trackSpacing entries.
    std::int32_t TrackSpacing(std::int32_t index, std::int32_t track) const;
    // The layout font's height in the windowing convention (-64 for 48 points).
    std::int32_t FontHeight() const;
    void Delete(std::int32_t index);
    void Clear() { m_lines.clear(); }

    auto begin() { return m_lines.begin(); }
    auto end() { return m_lines.end(); }
    auto begin() const { return m_lines.begin(); }
    auto end() const { return m_lines.end(); }

    // Copies of the page layout's values, refreshed by pagination.
    std::int32_t resolution { 72 };
    std::int32_t zoom { 50 };
    TFontDesc const* layoutFont { nullptr };

private:
    std::vector<TPG_lineOBJ> m_lines;
};

// A page entry carries no data of its own; a page is its index.
struct TPG_pageOBJ { };

enum class Orientation : std::int32_t {
    Portrait = 0,
    Landscape = 1,
};

class TPG_pageOBJ_List {
public:
    std::string paperName;
    std::int32_t guideTop { 0 };
    std::int32_t guideBottom { 0 };
    std::int32_t guideLeft { 0 };
    std::int32_t guideRight { 0 };
    TPG_lineOBJ_List lines;
    TPageTextList pageTexts;
    TPageDohyungList pageDohyungs;
    TPageImgList pageImages;
    TPageShapeList pageShapes;
    std::int32_t marginTop { 800 };
    std::int32_t marginBottom { 800 };
    std::int32_t marginLeft { 1000 };
    std::int32_t marginRight { 1000 };
    std::int32_t resolution { 72 };
    std::int32_t zoom { 50 };
    std::int32_t pageOption { 1 };
    std::int32_t paperWidthMM { 0 };
    std::int32_t paperHeightMM { 0 };
    std::int32_t paperWidthPx { 0 };
    std::int32_t paperHeightPx { 0 };
    std::int32_t orientation { 0 };
    TFontDesc layoutFont { make_font("ZuderurUzidA", 48) };

    std::int32_t PageCount() const { return m_pageCount; }
    void AddPage() { ++m_pageCount; }
    void DeletePage()
    {
        if (m_pageCount > 0)
            --m_pageCount;
    }
    // Deletes all page entries.
    void Clear() { m_pageCount = 0; }
    void SetPageCount(std::int32_t count) { m_pageCount = count; }

    // Applies a paper text such as "A4용지 210X297(mm)": sets the paper size in millimetres
    // (after orientation) and in pixels at the current resolution, and paperName.
    void SetPaper(std::string const& text);

    std::int32_t VertToPx(std::int32_t units) const;
    std::int32_t HorzToPx(std::int32_t units) const;
    std::int32_t PxToVert(std::int32_t pixels) const;
    std::int32_t PxToHorz(std::int32_t pixels) const;
    double ScaleFactor() const;
    double LineUnit(std::int32_t n) const;

private:
    std::int32_t m_pageCount { 0 };
};

} // namespace nv
