#include "hosts/web/widget_labels.h"

#include <string_view>

namespace nv::web {

namespace {

struct WidgetDescription {
    std::string_view widget;
    std::string_view english;
    // The label whose caption names the row of an arrow, or empty.
    std::string_view row;
};

// In the order the widgets appear on the form.
constexpr WidgetDescription Descriptions[] = {
    { "sbtn_DownLoadNoteData", "open the score", "" },
    { "BitBtn6", "previous page", "" },
    { "BitBtn7", "next page", "" },
    { "SpeedButton7", "zoom in", "" },
    { "SpeedButton8", "zoom out", "" },
    { "sbtn_edit", "edit panel", "" },
    { "sbtn_print", "print", "" },
    { "SpeedButton5", "play", "" },
    { "SpeedButton6", "stop", "" },
    { "Lbl_home", "the maker's site", "" },
    { "st_ver", "version", "" },
    { "cb_PrintPaper", "paper", "" },
    { "rg_Orientation", "orientation", "" },
    { "SpeedButton2", "chord font", "" },
    { "SpeedButton3", "lyric font", "" },
    { "SpeedButton4", "symbol font", "" },
    { "SpeedButton1", "help", "" },
    { "SpeedButton9", "transpose up", "Label1" },
    { "SpeedButton10", "transpose down", "Label1" },
    { "SpeedButton13", "larger notation", "Label2" },
    { "SpeedButton14", "smaller notation", "Label2" },
    { "SpeedButton15", "lyrics up", "Label3" },
    { "SpeedButton16", "lyrics down", "Label3" },
    { "SpeedButton17", "chord symbols up", "Label4" },
    { "SpeedButton18", "chord symbols down", "Label4" },
    { "SpeedButton21", "other marks up", "Label5" },
    { "SpeedButton22", "other marks down", "Label5" },
    { "SpeedButton23", "pedal marks up", "Label6" },
    { "SpeedButton24", "pedal marks down", "Label6" },
    { "SpeedButton11", "move a text", "" },
    { "SpeedButton12", "enter a text", "" },
    { "SpeedButton19", "change a text", "" },
    { "SpeedButton20", "delete a text", "" },
};

// The paper list has no caption of its own: it is named "용지" (paper).
constexpr std::string_view PaperList = "cb_PrintPaper";
constexpr std::string_view PaperCaption = "용지";

std::string Trimmed(std::string text)
{
    auto const first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string AccessibleName(control::TFormModel const& form, control::TWidget const& widget)
{
    for (auto const& description : Descriptions) {
        if (description.widget != widget.name)
            continue;
        std::string name;
        if (!description.row.empty()) {
            std::string const row(description.row);
            name = (form.Has(row) ? form[row].caption : std::string()) + " ";
        }
        name += widget.caption.empty() && widget.name == PaperList ? std::string(PaperCaption) : widget.caption;
        name += " (" + std::string(description.english) + ")";
        return Trimmed(std::move(name));
    }
    return {};
}

} // namespace nv::web
