// The form model as the browser element reads it: every widget's fields under their names, texts
// in UTF-8 with invalid bytes replaced, and the sounds a score plays.

#include "hosts/web/form_json.h"
#include "hosts/web/widget_labels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nv::web {
namespace {

using Json = nlohmann::ordered_json;
using control::CursorKind;
using control::TFormModel;
using control::TWidget;
using control::WidgetKind;

// The button gets values that differ from one another wherever it can, so two swapped fields show
// up in the comparison.
TEST(FormJson, WidgetsCarryEveryFieldInTheFormsOrder)
{
    TFormModel form;
    form.Add({ .name = "Panel1", .kind = WidgetKind::Panel });
    TWidget button { .name = "SpeedButton5", .kind = WidgetKind::SpeedButton, .parent = "Panel1" };
    button.caption = "\xec\x95\x85\xeb\xb3\xb4"; // "악보" in UTF-8
    button.enabled = false;
    // This is written as "color", while the widget's own color below is written as "background".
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

    std::string const text = WidgetsJson(form);
    // Position 2 is right after "[{", so this also rules out white space and any field before the
    // name.
    EXPECT_EQ(text.find("\"name\":\"Panel1\""), 2u); // the parent first, fields in a fixed order
    Json const widgets = Json::parse(text);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(widgets[0]["kind"], "panel");
    // An ordered_json object compares its members in order, so the sequence of this list is
    // checked along with the values. "visible" was not set above; true is the default of the
    // widget.
    Json const expected = {
        { "name", "SpeedButton5" },
        { "kind", "speedbutton" },
        { "parent", "Panel1" },
        { "caption", "\xec\x95\x85\xeb\xb3\xb4" },
        { "visible", true },
        { "enabled", false },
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
    // Parsing turns the escape back into a tab, so only the raw text can show that the tab was
    // written as a backslash and a t.
    EXPECT_NE(text.find("\"hint\":\"tab\\there\""), std::string::npos) << text;
}

TEST(FormJson, InvalidUtf8IsReplacedNotPassedThrough)
{
    struct Case {
        char const* bytes;
        char const* shown; // UTF-8, U+FFFD for what was invalid
    };
    // A run of bytes that could have begun a valid character is replaced by one mark, and a byte
    // that could not by a mark of its own. So "\xec\x95" gives one mark, but "\xed\xa0\x80" gives
    // three, because a0 may not follow ed.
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
        // The same bytes go into the caption, the hint and an item, since each of these texts has
        // to be converted on its way out.
        label.caption = c.bytes;
        label.hint = c.bytes;
        label.items = { c.bytes };
        form.Add(label);
        // The array must also be usable as a value inside a larger object.
        std::string const text = "{\"widgets\":" + WidgetsJson(form) + "}";
        Json const parsed = Json::parse(text); // raises on invalid UTF-8
        Json const& widget = parsed["widgets"][0];
        EXPECT_EQ(widget["caption"].get<std::string>(), c.shown) << text;
        EXPECT_EQ(widget["hint"].get<std::string>(), c.shown) << text;
        EXPECT_EQ(widget["items"][0].get<std::string>(), c.shown) << text;
    }
}

TEST(FormJson, TheWriterEscapesTextsAndNestsValues)
{
    // Every text comes back as it went in once a JSON reader has read it.
    for (std::string const text : { std::string("say \"hi\" \\ bye"), std::string("line\nnext\r\ttab"),
             std::string("\x01\x1f\x7f", 3), std::string("\0zero", 5), std::string("\xf0\x9d\x84\x9e clef") }) {
        // The samples with control bytes pass their length where a zero byte occurs, as a string
        // built from the bare literal would end there and test nothing.
        JsonWriter out;
        out.BeginObject().Field("text", text).EndObject();
        EXPECT_EQ(Json::parse(out.Text())["text"].get<std::string>(), text) << out.Text();
    }
    JsonWriter out;
    // JSON has no infinity, so 1.0 / 0.0 must become null. 0.1 is written with 17 significant
    // digits, enough to read back the same double, while 2.5 stays short. The commas come from the
    // writer, also after an empty or closed nested value.
    out.BeginArray().Int(-3).Number(0.1).Number(1.0 / 0.0).BeginObject().EndObject().BeginArray().Bool(true).EndArray();
    out.BeginObject().Field("a", 1).Field("b", 2.5).EndObject().EndArray();
    EXPECT_EQ(out.Text(), R"([-3,0.10000000000000001,null,{},[true],{"a":1,"b":2.5}])");
}

TEST(FormJson, SoundsListTheProgramsInOrder)
{
    playback::TUsedSounds used;
    EXPECT_EQ(SoundsJson(used), R"({"programs":[],"drums":false})");
    // Set out of order and including both ends, 0 and 127, to show that the list follows the
    // program numbers and not the order of the calls.
    used.programs.set(73);
    used.programs.set(0);
    used.programs.set(127);
    used.drums = true;
    EXPECT_EQ(SoundsJson(used), R"({"programs":[0,73,127],"drums":true})");
}

TEST(FormJson, EveryKindHasItsOwnName)
{
    // A set drops duplicates, so its size equals the number of kinds only if no two share a name.
    std::set<std::string> names;
    // Relies on the kinds being numbered from 0 without gaps and on ProgressBar being the last. A
    // kind added after it would be left out of both the loop and the expected count.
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
    // Three parts are joined: the caption of Label1, the button's own caption and what pressing it
    // does.
    EXPECT_EQ(AccessibleName(form, form["SpeedButton9"]), "조옮김 ▲ (transpose up)");
    // This box has no caption and the form holds no label for it, so both words are supplied for
    // its name.
    EXPECT_EQ(AccessibleName(form, form["cb_PrintPaper"]), "용지 (paper)");
    EXPECT_EQ(AccessibleName(form, form["BitBtn7"]), "▶ (next page)");
    // A widget with nothing to add gives an empty string, even a label that has a caption of its
    // own.
    EXPECT_EQ(AccessibleName(form, form["Panel2"]), "");
    EXPECT_EQ(AccessibleName(form, form["Label1"]), "");
}

TEST(FormJson, TraitsAreWrittenOnlyWhereSet)
{
    TFormModel form;
    form.Add({ .name = "Panel2", .kind = WidgetKind::Panel });
    form.Add({ .name = "Label1", .kind = WidgetKind::Label });
    // The callback is asked once for each widget and its answer decides which extra fields are
    // written. Label1 gets the default traits and must come out with none of them.
    Json const widgets = Json::parse(WidgetsJson(form, [](TFormModel const&, TWidget const& w, bool) {
        WidgetTraits traits;
        if (w.name == "Panel2") {
            traits = { .label = "bar", .role = "toolbar", .keys = { " ", "+" }, .labelledBy = "Label1" };
            // A false that was set is not the same as no value: it must be written, because the
            // presence of the field marks a button that toggles.
            traits.pressed = false;
        }
        return traits;
    }));
    EXPECT_EQ(widgets[0]["label"], "bar");
    EXPECT_EQ(widgets[0]["role"], "toolbar");
    EXPECT_EQ(widgets[0]["keys"], Json::array({ " ", "+" }));
    EXPECT_EQ(widgets[0]["labelledBy"], "Label1");
    EXPECT_EQ(widgets[0]["pressed"], false);
    for (char const* field : { "label", "role", "keys", "labelledBy", "pressed" })
        EXPECT_FALSE(widgets[1].contains(field)) << field;
}

// The main form as the element reads it: the parts it places by role, the keys that press buttons
// and the buttons that toggle. The element holds no component name of its own, so each of these
// must come from here.
TEST(FormJson, TheMainFormSaysWhatTheElementDoesWithEachWidget)
{
    TFormModel form;
    // Only the first pair names its type. The list takes its element type from it, and the other
    // braces are converted to that type.
    for (auto const& [name, kind] : { std::pair { "Panel1", WidgetKind::Panel }, { "Panel2", WidgetKind::Panel },
             { "BitBtn6", WidgetKind::BitButton }, { "st_page", WidgetKind::StaticText },
             { "BitBtn7", WidgetKind::BitButton }, { "SpeedButton7", WidgetKind::SpeedButton },
             { "SpeedButton8", WidgetKind::SpeedButton }, { "sbtn_edit", WidgetKind::SpeedButton },
             { "sbtn_print", WidgetKind::SpeedButton }, { "SpeedButton5", WidgetKind::SpeedButton },
             { "SpeedButton6", WidgetKind::SpeedButton }, { "Pnl_edit", WidgetKind::Panel },
             { "Panel3", WidgetKind::Panel } })
        form.Add({ .name = name, .kind = kind });
    // Both buttons get the same group before one is put down; the checks on "pressed" below depend
    // on this state.
    form["SpeedButton5"].groupIndex = form["SpeedButton6"].groupIndex = 1;
    form.PutDown("SpeedButton5");
    // Writes the form anew for each call and files the widgets by name, so the checks do not
    // depend on their order in the form.
    auto const json = [&](bool edit_mode) {
        Json widgets = Json::parse(WidgetsJson(form, MainWidgetTraits, edit_mode));
        std::map<std::string, Json> named;
        for (auto& w : widgets)
            named[w["name"]] = w;
        return named;
    };
    auto const named = json(true);
    // Each key presses the buttons that do what the key promises, as their accessible names say,
    // and each part of the element is played by one widget.
    std::map<std::string, std::vector<std::string>> pressed_by;
    std::map<std::string, std::string> played_by;
    // The map is walked in order of widget names, which fixes the order of the labels under a key:
    // for the space, SpeedButton5 (play) comes before SpeedButton6 (stop).
    for (auto const& [name, w] : named) {
        // A widget without keys adds nothing, and one with keys but no label is listed by its
        // component name, which then shows up in the comparison.
        for (auto const& key : w.value("keys", std::vector<std::string> {}))
            pressed_by[key].push_back(w.value("label", name));
        // emplace reports false when the role is already taken, so a second widget with the same
        // role fails here by name.
        if (w.contains("role"))
            EXPECT_TRUE(played_by.emplace(w["role"], name).second) << name;
    }
    std::map<std::string, std::vector<std::string>> const keys {
        { " ", { "(play)", "(stop)" } },
        { "+", { "(zoom in)" } },
        { "-", { "(zoom out)" } },
        { "=", { "(zoom in)" } },
        { "ArrowLeft", { "(previous page)" } },
        { "ArrowRight", { "(next page)" } },
    };
    EXPECT_EQ(pressed_by, keys);
    // Whole maps are compared, so a role given to one of the five widgets not named here, such as
    // BitBtn7, fails as well.
    std::map<std::string, std::string> const parts { { "bars", "Panel1" }, { "toolbar", "Panel2" },
        { "counter", "st_page" }, { "edit-toggle", "sbtn_edit" }, { "play", "SpeedButton5" },
        { "stop", "SpeedButton6" }, { "edit", "Pnl_edit" }, { "strip", "Panel3" } };
    EXPECT_EQ(played_by, parts);
    // Space presses whichever of play and stop is not down: the two toggle, and so does the edit
    // button with the edit panel; the other buttons do not.
    EXPECT_EQ(named.at("SpeedButton5")["pressed"], true);
    // The button that is up still carries the field, with false.
    EXPECT_EQ(named.at("SpeedButton6")["pressed"], false);
    EXPECT_EQ(named.at("sbtn_edit")["pressed"], true);
    // The form is the same in both calls, so the state of the edit button comes from the argument
    // alone.
    EXPECT_EQ(json(false).at("sbtn_edit")["pressed"], false);
    EXPECT_FALSE(named.at("BitBtn7").contains("pressed"));
    EXPECT_EQ(named.at("BitBtn7")["label"], "(next page)");
    // The notebook's pages, each with its part.
    EXPECT_EQ(MainPages[0].name, "DownLoadNoteData");
    // The order counts: the pages are found by index, the download page at 0 and the view at 1.
    EXPECT_EQ(MainPages[0].role, "download");
    EXPECT_EQ(MainPages[1].name, "NView");
    EXPECT_EQ(MainPages[1].role, "view");
}

TEST(FormJson, ThePrintDialogNamesItsControlsAndItsCancelKey)
{
    struct Case {
        char const* widget;
        WidgetKind kind;
        char const* role;
        char const* labelledBy;
        char const* label;
        std::vector<std::string> keys;
    };
    // An empty string or list stands for a trait that must not be set. Of the two buttons only
    // BitBtn2 has a key, so Escape can press nothing else.
    Case const cases[] = {
        { "FmNotePrint", WidgetKind::Panel, "frame", "", "", {} },
        { "st_name", WidgetKind::StaticText, "", "Label1", "", {} },
        { "st_size", WidgetKind::StaticText, "", "Label2", "", {} },
        { "se_dpi", WidgetKind::SpinEdit, "", "Label3", "", {} },
        { "st_count", WidgetKind::SpinEdit, "", "Label4", "", {} },
        { "se_penwidth", WidgetKind::SpinEdit, "", "Label5", "", {} },
        { "BitBtn1", WidgetKind::BitButton, "", "", "", {} },
        { "BitBtn2", WidgetKind::BitButton, "", "", "", { "Escape" } },
        { "ProgressBar1", WidgetKind::ProgressBar, "", "", "인쇄 진행 (pages printed)", {} },
    };
    for (auto const& c : cases) {
        TWidget widget { .name = c.widget, .kind = c.kind };
        // The form passed in is empty, so the names of the labels must come from the widget's own
        // name and not from a search of the form.
        WidgetTraits const traits = PrintWidgetTraits(TFormModel {}, widget, false);
        EXPECT_EQ(traits.role, c.role) << c.widget;
        EXPECT_EQ(traits.labelledBy, c.labelledBy) << c.widget;
        EXPECT_EQ(traits.label, c.label) << c.widget;
        std::vector<std::string> keys;
        for (auto const key : traits.keys) {
            // Unused entries of the keys are empty and are skipped, leaving the keys that were
            // really given.
            if (!key.empty())
                keys.emplace_back(key);
        }
        EXPECT_EQ(keys, c.keys) << c.widget;
        EXPECT_FALSE(traits.pressed) << c.widget;
    }
}

} // namespace
} // namespace nv::web
