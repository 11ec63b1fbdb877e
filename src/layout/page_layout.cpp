/*
 * Grows and shrinks the list of lines and turns a paper description into sizes in millimetres and
 * pixels. SetPaper reads orientation and resolution as they stand, so both must be set before it
 * is called.
 */
#include "layout/page_layout.h"

#include "document/extended.h"

namespace nv {

std::int32_t TPG_lineOBJ_List::AddLine()
{
    TPG_lineOBJ line;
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
    if (i == text.size())
        return fallback;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        value = value * 10 + (text[i] - '0');
        // Testing after each digit ends the loop long before the 64-bit value could overflow.
        if (value > INT32_MAX)
            return fallback;
    }
    return static_cast<std::int32_t>(text[0] == '-' ? -value : value);
}

void TPG_pageOBJ_List::SetPaper(std::string const& text)
{
    std::string rest = text;
    PopToken(rest, " ");
    std::string const first = PopToken(rest, "X");
    std::string const second = PopToken(rest, "(");
    // The swap comes before the defaults, so unreadable sizes give 210 by 297 in every
    // orientation.
    std::string const& width_text = orientation == 0 ? first : second;
    std::string const& height_text = orientation == 0 ? second : first;
    paperWidthMM = paper_size(width_text, 210);
    paperHeightMM = paper_size(height_text, 297);
    // At resolution 96, a width of 210 mm gives 793.7, stored as 794.
    paperWidthPx = round_half_even(static_cast<double>(resolution) * paperWidthMM / 25.4);
    paperHeightPx = round_half_even(static_cast<double>(resolution) * paperHeightMM / 25.4);
    paperName = text;
}

} // namespace nv
