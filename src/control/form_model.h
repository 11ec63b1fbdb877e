#pragma once

// The viewer's form as data: every widget under its component name with what a reader sees of it
// (caption, shown or hidden, enabled, pressed, text colour, cursor, position and size). The
// viewer changes this model and nothing else of the screen; a host (the web element, a test)
// shows it with its own toolkit and reports clicks back by component name.

#include "platform/interfaces/canvas.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nv::control {

enum class CursorKind : std::uint8_t {
    Default, // the arrow
    Cross,
    Hand,
};

enum class WidgetKind : std::uint8_t {
    Panel,
    Notebook,
    SpeedButton, // may stay down, alone in its group
    BitButton,
    StaticText,
    Label,
    ComboBox,
    RadioGroup,
    ScrollBox,
    PaintBox,
    SpinEdit, // a number within minValue..maxValue
    Edit, // a line of text, in caption
    Memo, // lines of text, in items
    ProgressBar, // value out of maxValue
};

struct TWidget {
    std::string name;
    WidgetKind kind { WidgetKind::Panel };
    std::string parent;
    std::string caption; // UTF-8
    bool visible { true };
    bool enabled { true };
    // Speed buttons of a group other than 0: exactly one of the group is down.
    std::int32_t groupIndex { 0 };
    bool down { false };
    Color fontColor { Black };
    CursorKind cursor { CursorKind::Default };
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    // Combo boxes and radio groups: the items (UTF-8) and the selected one, -1 for none.
    std::vector<std::string> items;
    std::int32_t itemIndex { -1 };
    // Spin edits and progress bars: the value and its range.
    std::int32_t value { 0 };
    std::int32_t minValue { 0 };
    std::int32_t maxValue { 0 };
    // Edits: the hint shown while the mouse rests on it (UTF-8).
    std::string hint;
    // The background colour; -1 takes the parent's.
    Color color { -1 };
};

class TFormModel {
public:
    TWidget& Add(TWidget widget);
    // The widget of that component name; raises std::out_of_range for a name the form lacks.
    TWidget& operator[](std::string const& name);
    TWidget const& operator[](std::string const& name) const;
    bool Has(std::string const& name) const { return m_index.count(name) != 0; }
    // The widgets in the order they were added (parents before their children).
    std::vector<TWidget> const& Widgets() const { return m_widgets; }

    // Puts a speed button of a group down and raises the others of its group.
    void PutDown(std::string const& name);

    // The page the notebook shows: "DownLoadNoteData" or "NView".
    std::string notebookPage;

private:
    std::vector<TWidget> m_widgets;
    std::map<std::string, std::size_t> m_index;
};

} // namespace nv::control
