// The form model as the browser element reads it: every widget's fields under their names, texts
// in UTF-8 with invalid bytes replaced, and the sounds a score plays.

#include "hosts/web/form_json.h"
#include "hosts/web/widget_labels.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nv::web {
namespace {

using control::CursorKind;
using control::TFormModel;
using control::TWidget;
using control::WidgetKind;

TEST(FormJson, WidgetsCarryEveryFieldInTheFormsOrder)
{
    TFormModel form;
    form.Add({ .name = "Panel1", .kind = WidgetKind::Panel });
    TWidget button { .name = "SpeedButton5", .kind = WidgetKind::SpeedButton, .parent = "Panel1" };
    button.caption = "\xec\x95\x85\xeb\xb3\xb4"; // "악보" in UTF-8
    button.enabled = false;
    button.groupIndex = 2;
    button.down = true;
    button.fontColor = 0x0000ff;
    button.cursor = CursorKind::Hand;
    button.left = 3;
    button.top = 4;
    button.width = 25;
    button.height = 26;
    button.items = { "A4", "B5" };
    button.itemIndex = 1;
    button.value = 7;
    button.minValue = 1;
    button.maxValue = 9;
    button.hint = "tab\there";
    button.color = -1;
    form.Add(button);

    std::string const text = DumpJson(WidgetsJson(form));
    EXPECT_EQ(text.find("\"name\":\"Panel1\""), 2u); // the parent first, fields in a fixed order
    Json const widgets = Json::parse(text);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(widgets[0]["kind"], "panel");
    Json const expected = {
        { "name", "SpeedButton5" },
        { "kind", "speedbutton" },
        { "parent", "Panel1" },
        { "caption", "\xec\x95\x85\xeb\xb3\xb4" },
        { "visible", true },
        { "enabled", false },
        { "group", 2 },
        { "down", true },
        { "color", 0x0000ff },
        { "cursor", "pointer" },
        { "left", 3 },
        { "top", 4 },
        { "width", 25 },
        { "height", 26 },
        { "value", 7 },
        { "minValue", 1 },
        { "maxValue", 9 },
        { "background", -1 },
        { "hint", "tab\there" },
        { "itemIndex", 1 },
        { "items", { "A4", "B5" } },
    };
    EXPECT_EQ(widgets[1], expected);
    EXPECT_NE(text.find("\"hint\":\"tab\\there\""), std::string::npos) << text;
}

TEST(FormJson, InvalidUtf8IsReplacedNotPassedThrough)
{
    struct Case {
        char const* bytes;
        char const* shown; // UTF-8, U+FFFD for what was invalid
    };
    Case const cases[] = {
        // CP949 "악보" unconverted: its middle two bytes happen to form U+01FA.
        { "\xbe\xc7\xba\xb8", "\xef\xbf\xbd\xc7\xba\xef\xbf\xbd" }, { "ok\xff", "ok\xef\xbf\xbd" },
        { "\xec\x95", "\xef\xbf\xbd" }, // a sequence cut short
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // a UTF-16 surrogate
        { "\xec\x95\x85", "\xec\x95\x85" }, // valid text stays as it is
    };
    for (auto const& c : cases) {
        TFormModel form;
        TWidget label { .name = "Label1", .kind = WidgetKind::Label };
        label.caption = c.bytes;
        label.hint = c.bytes;
        label.items = { c.bytes };
        form.Add(label);
        std::string const text = DumpJson({ { "widgets", WidgetsJson(form) } });
        Json const parsed = Json::parse(text); // raises on invalid UTF-8
        Json const& widget = parsed["widgets"][0];
        EXPECT_EQ(widget["caption"].get<std::string>(), c.shown) << text;
        EXPECT_EQ(widget["hint"].get<std::string>(), c.shown) << text;
        EXPECT_EQ(widget["items"][0].get<std::string>(), c.shown) << text;
    }
}

TEST(FormJson, SoundsListTheProgramsInOrder)
{
    playback::TUsedSounds used;
    EXPECT_EQ(DumpJson(SoundsJson(used)), R"({"programs":[],"drums":false})");
    used.programs.set(73);
    used.programs.set(0);
    used.programs.set(127);
    used.drums = true;
    EXPECT_EQ(DumpJson(SoundsJson(used)), R"({"programs":[0,73,127],"drums":true})");
}

TEST(FormJson, EveryKindHasItsOwnName)
{
    std::set<std::string> names;
    for (int kind = 0; kind <= static_cast<int>(WidgetKind::ProgressBar); ++kind)
        names.insert(WidgetKindName(static_cast<WidgetKind>(kind)));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(WidgetKind::ProgressBar) + 1);
    EXPECT_STREQ(WidgetKindName(WidgetKind::RadioGroup), "radiogroup");
}

TEST(FormJson, AccessibleNamesAddWhatAWidgetDoes)
{
    TFormModel form;
    form.Add({ .name = "Label1", .kind = WidgetKind::Label, .caption = "조옮김" });
    form.Add({ .name = "SpeedButton9", .kind = WidgetKind::SpeedButton, .caption = "▲" });
    form.Add({ .name = "cb_PrintPaper", .kind = WidgetKind::ComboBox });
    form.Add({ .name = "BitBtn7", .kind = WidgetKind::BitButton, .caption = "▶" });
    form.Add({ .name = "Panel2", .kind = WidgetKind::Panel });
    EXPECT_EQ(AccessibleName(form, form["SpeedButton9"]), "조옮김 ▲ (transpose up)");
    EXPECT_EQ(AccessibleName(form, form["cb_PrintPaper"]), "용지 (paper)");
    EXPECT_EQ(AccessibleName(form, form["BitBtn7"]), "▶ (next page)");
    EXPECT_EQ(AccessibleName(form, form["Panel2"]), "");
    EXPECT_EQ(AccessibleName(form, form["Label1"]), "");
}

} // namespace
} // namespace nv::web
