/*
 * Decides whether a picture appears on a page by walking the comma-separated items of its page
 * list.
 */
#include "document/page_decorations.h"

#include <string_view>

namespace nv {

static std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool ShownOnPage(TPageImgObject const& picture, std::int32_t page)
{
    std::string const page_text = std::to_string(page);
    std::string_view rest = picture.PageList;
    while (true) {
        rest = trim_blanks(rest);
        if (rest.empty())
            return false;
        auto const comma = rest.find(',');
        std::string_view item = trim_blanks(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view {} : rest.substr(comma + 1);
        // Items are compared as text: "1, 3" names page 3, but "03" and "2-4" do not, and "all" in
        // small letters matches nothing. An empty item is passed over.
        if (item == page_text || item == "ALL")
            return true;
    }
}

} // namespace nv
