#include "hosts/web/form_json.h"

namespace nv::web {

namespace {

char const* CursorName(control::CursorKind cursor)
{
    switch (cursor) {
    case control::CursorKind::Cross:
        return "crosshair";
    case control::CursorKind::Hand:
        return "pointer";
    default:
        return "default";
    }
}

} // namespace

char const* WidgetKindName(control::WidgetKind kind)
{
    using K = control::WidgetKind;
    switch (kind) {
    case K::Panel:
        return "panel";
    case K::Notebook:
        return "notebook";
    case K::SpeedButton:
        return "speedbutton";
    case K::BitButton:
        return "bitbutton";
    case K::StaticText:
        return "statictext";
    case K::Label:
        return "label";
    case K::ComboBox:
        return "combobox";
    case K::RadioGroup:
        return "radiogroup";
    case K::ScrollBox:
        return "scrollbox";
    case K::PaintBox:
        return "paintbox";
    case K::SpinEdit:
        return "spinedit";
    case K::Edit:
        return "edit";
    case K::Memo:
        return "memo";
    case K::ProgressBar:
        return "progressbar";
    }
    return "panel";
}

Json WidgetsJson(control::TFormModel const& form)
{
    Json widgets = Json::array();
    for (auto const& w : form.Widgets()) {
        widgets.push_back({
            { "name", w.name },
            { "kind", WidgetKindName(w.kind) },
            { "parent", w.parent },
            { "caption", w.caption },
            { "visible", w.visible },
            { "enabled", w.enabled },
            { "group", w.groupIndex },
            { "down", w.down },
            { "color", w.fontColor },
            { "cursor", CursorName(w.cursor) },
            { "left", w.left },
            { "top", w.top },
            { "width", w.width },
            { "height", w.height },
            { "value", w.value },
            { "minValue", w.minValue },
            { "maxValue", w.maxValue },
            { "background", w.color },
            { "hint", w.hint },
            { "itemIndex", w.itemIndex },
            { "items", w.items },
        });
    }
    return widgets;
}

Json SoundsJson(playback::TUsedSounds const& used)
{
    Json programs = Json::array();
    for (std::size_t program = 0; program < used.programs.size(); ++program) {
        if (used.programs.test(program))
            programs.push_back(program);
    }
    return { { "programs", std::move(programs) }, { "drums", used.drums } };
}

std::string DumpJson(Json const& value)
{
    // No indent, non-ASCII as it stands, and invalid UTF-8 as U+FFFD instead of an exception.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace nv::web
