// The edit panel's buttons on the shown score: the three font buttons and their dialog.

#include "control_fixture.h"
#include "document/annotations.h"

#include <algorithm>

namespace nv::control::testing {
namespace {

class EditPanelTest : public ControlTest {
protected:
    std::unique_ptr<TNV_ActiveFormX> OpenWithPanel()
    {
        server.Put("/song.nvd", ExampleScore("korean_lead_sheet"));
        auto control = Start(server.Url("/song.nvd"));
        EXPECT_TRUE(host.messages.empty());
        control->Click("sbtn_edit");
        EXPECT_TRUE(control->Form()["Pnl_edit"].visible);
        Paint(*control);
        return control;
    }
};

struct FontButtonCase {
    char const* button;
    std::string TNoteData::*text;
};

TEST_F(EditPanelTest, EachFontButtonEditsItsOwnFontText)
{
    auto control = OpenWithPanel();
    TFontDesc answer = make_font("Arial", 14);
    answer.color = 0x0000FF;
    answer.style = static_cast<std::uint8_t>(FontStyle::Bold) | static_cast<std::uint8_t>(FontStyle::Italic);
    for (auto const& [button, text] : { FontButtonCase { "SpeedButton2", &TNoteData::ChordFontText },
             FontButtonCase { "SpeedButton3", &TNoteData::LyricFontText },
             FontButtonCase { "SpeedButton4", &TNoteData::SymbolFontText } }) {
        SCOPED_TRACE(button);
        TNoteData& document = control->NoteData1();
        std::string const before[3] = { document.ChordFontText, document.LyricFontText, document.SymbolFontText };
        document.*text = "Courier New:9:65280:1:4";
        host.fontDialogs.clear();
        host.fontAnswer = answer;
        host.paintPending = false;
        control->Click(button);
        host.Pump();
        // The dialog opened on the document's font ...
        ASSERT_EQ(host.fontDialogs.size(), 1u);
        EXPECT_EQ(host.fontDialogs[0].face, "Courier New");
        EXPECT_EQ(host.fontDialogs[0].size, 9);
        EXPECT_EQ(host.fontDialogs[0].color, 65280);
        EXPECT_EQ(host.fontDialogs[0].style, static_cast<std::uint8_t>(FontStyle::Underline));
        // ... and the reader's choice replaced that text alone.
        EXPECT_EQ(document.*text, "Arial:14:255:1:3");
        EXPECT_TRUE(host.paintPending);
        std::string TNoteData::*const all[3]
            = { &TNoteData::ChordFontText, &TNoteData::LyricFontText, &TNoteData::SymbolFontText };
        for (int i = 0; i < 3; ++i) {
            if (all[i] != text)
                EXPECT_EQ(document.*all[i], before[i]);
        }
    }
}

TEST_F(EditPanelTest, TheChosenChordFontIsDrawn)
{
    auto control = OpenWithPanel();
    auto chord_texts_in = [](TFontDesc const& font, platform::RecordingCanvas const& canvas) {
        return std::count_if(canvas.Calls().begin(), canvas.Calls().end(), [&](platform::CanvasCall const& call) {
            // Sizes are scaled with the page's zoom; the face is the reader's choice.
            return call.op == platform::CanvasOp::Text && call.font.face == font.face;
        });
    };
    TFontDesc chosen = make_font("DejaVu Serif", 23);
    ASSERT_EQ(chord_texts_in(chosen, *host.lastPaint), 0);
    host.fontAnswer = chosen;
    control->Click("SpeedButton2");
    host.Pump();
    Paint(*control);
    // Every chord symbol of the page is drawn with it.
    std::size_t chords = 0;
    for (std::int32_t track = 0; track < control->NoteData1().TrackCount(); ++track)
        chords += static_cast<std::size_t>(control->NoteData1().Track(track)->Chords.Count());
    ASSERT_GT(chords, 0u);
    EXPECT_GE(static_cast<std::size_t>(chord_texts_in(chosen, *host.lastPaint)), chords);
}

TEST_F(EditPanelTest, CancellingTheDialogChangesNothing)
{
    auto control = OpenWithPanel();
    control->NoteData1().ChordFontText = "Arial:12:0:1:0";
    host.fontAnswer.reset();
    host.paintPending = false;
    control->Click("SpeedButton2");
    host.Pump();
    EXPECT_EQ(host.fontDialogs.size(), 1u);
    EXPECT_EQ(control->NoteData1().ChordFontText, "Arial:12:0:1:0");
    EXPECT_FALSE(host.paintPending);
}

TEST_F(EditPanelTest, AnEmptyFontTextOpensOnTheLastChoiceAndWritesAllFiveFields)
{
    auto control = OpenWithPanel();
    control->NoteData1().LyricFontText = "";
    host.fontAnswer.reset();
    control->Click("SpeedButton3");
    host.Pump();
    // The dialog's own font at first: the program's text face.
    ASSERT_EQ(host.fontDialogs.size(), 1u);
    EXPECT_EQ(host.fontDialogs[0], make_font(faces::Gulim, 10));

    TFontDesc chosen = make_font("Arial", 11);
    host.fontAnswer = chosen;
    control->Click("SpeedButton3");
    host.Pump();
    EXPECT_EQ(control->NoteData1().LyricFontText, "Arial:11:0:1:0");

    // Another empty text opens on that choice, which the dialog keeps.
    control->NoteData1().ChordFontText = "";
    control->Click("SpeedButton2");
    host.Pump();
    EXPECT_EQ(host.fontDialogs.back(), chosen);
    EXPECT_EQ(control->NoteData1().ChordFontText, "Arial:11:0:1:0");
}

TEST_F(EditPanelTest, ABadColourStopsWithTheConversionError)
{
    auto control = OpenWithPanel();
    control->NoteData1().SymbolFontText = "Arial:12:red:1:0";
    host.fontAnswer = make_font("Arial", 20);
    control->Click("SpeedButton4");
    host.Pump();
    EXPECT_TRUE(host.fontDialogs.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "'red' is not a valid integer value");
    EXPECT_EQ(control->NoteData1().SymbolFontText, "Arial:12:red:1:0");
}

} // namespace
} // namespace nv::control::testing
