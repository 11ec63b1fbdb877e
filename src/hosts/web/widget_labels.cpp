#include "hosts/web/widget_labels.h"

#include <array>
#include <span>
#include <string_view>

namespace nv::web {

namespace {

// The tables hold plain C strings: the browser's module carries every byte of them.
struct WidgetDescription {
    char const* widget;
    char const* english;
    // The label whose caption names the row of an arrow, or empty.
    char const* row;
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

// The parts widgets play in the element, and the keys that press them. The arrows turn pages, +
// (also = , on the key of +) and - zoom, Space plays and, while it plays, stops: of a group of
// buttons sharing a key, the key presses the one not down.
struct WidgetPart {
    char const* widget;
    char const* role;
    // Up to two keys; a missing one is null.
    char const* keys[2];
};

constexpr char const* EditButton = "sbtn_edit";

constexpr WidgetPart MainParts[] = {
    { "Panel1", "bars", {} },
    { "Panel2", "toolbar", {} },
    { "BitBtn6", "", { "ArrowLeft" } },
    { "st_page", "counter", {} },
    { "BitBtn7", "", { "ArrowRight" } },
    { "SpeedButton7", "", { "+", "=" } },
    { "SpeedButton8", "", { "-" } },
    { EditButton, "edit-toggle", {} },
    { "SpeedButton5", "play", { " " } },
    { "SpeedButton6", "stop", { " " } },
    { "Pnl_edit", "edit", {} },
    { "Panel3", "strip", {} },
};

// The print dialog: Escape presses its cancel button, and each label names the control beside it.
constexpr WidgetPart PrintParts[] = {
    { "FmNotePrint", "frame", {} },
    { "BitBtn2", "", { "Escape" } },
};

struct LabelledControl {
    char const* control;
    char const* label;
};

constexpr LabelledControl PrintLabels[] = {
    { "st_name", "Label1" },
    { "st_size", "Label2" },
    { "se_dpi", "Label3" },
    { "st_count", "Label4" },
    { "se_penwidth", "Label5" },
};

constexpr char const* PrintProgress = "ProgressBar1";
constexpr char const* PrintProgressName = "인쇄 진행 (pages printed)";

void TakePart(WidgetTraits& traits, std::span<WidgetPart const> parts, std::string const& widget)
{
    for (auto const& part : parts) {
        if (widget == part.widget) {
            traits.role = part.role;
            for (std::size_t i = 0; i < traits.keys.size(); ++i)
                traits.keys[i] = part.keys[i] ? part.keys[i] : "";
            return;
        }
    }
}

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
        if (widget.name != description.widget)
            continue;
        std::string name;
        if (*description.row) {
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

namespace nv::web {

NotebookPage const MainPages[2] = { { "DownLoadNoteData", "download" }, { "NView", "view" } };

WidgetTraits MainWidgetTraits(control::TFormModel const& form, control::TWidget const& widget, bool editMode)
{
    WidgetTraits traits;
    traits.label = AccessibleName(form, widget);
    TakePart(traits, MainParts, widget.name);
    // The buttons of a group stay down; the edit button shows whether the edit panel is open.
    if (widget.kind == control::WidgetKind::SpeedButton && widget.groupIndex != 0)
        traits.pressed = widget.down;
    else if (widget.name == EditButton)
        traits.pressed = editMode;
    return traits;
}

WidgetTraits PrintWidgetTraits(control::TFormModel const& /*form*/, control::TWidget const& widget, bool /*editMode*/)
{
    WidgetTraits traits;
    TakePart(traits, PrintParts, widget.name);
    for (auto const& labelled : PrintLabels) {
        if (labelled.control == widget.name)
            traits.labelledBy = labelled.label;
    }
    if (widget.name == PrintProgress)
        traits.label = PrintProgressName;
    return traits;
}

} // namespace nv::web
