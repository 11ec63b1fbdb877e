// The edit panel's buttons on the shown score: transposition, the notation size and position
// groups, and the three font buttons with their dialog.

#include "control/display_options.h"
#include "control/transposition.h"
#include "control_fixture.h"
#include "document/annotations.h"
#include "fileio/score_file.h"

#include <algorithm>
#include <functional>

namespace nv::control::testing {
namespace {

class EditPanelTest : public ControlTest {
protected:
    // Opens the example through the server and shows the edit panel. The score must be put on the
    // server before Start, which already fetches it. The closing paint uses up the pending request
    // and fills host.lastPaint, which a test can compare with the page after its click.
    std::unique_ptr<TNV_ActiveFormX> OpenWithPanel(std::string const& example = "korean_lead_sheet")
    {
        server.Put("/song.nvd", ExampleScore(example));
        auto control = Start(server.Url("/song.nvd"));
        EXPECT_TRUE(host.messages.empty());
        control->Click("sbtn_edit");
        EXPECT_TRUE(control->Form()["Pnl_edit"].visible);
        Paint(*control);
        return control;
    }
};

// Serialises a document so that two of them can be compared byte by byte, over everything
// WriteSections writes.
Bytes stored(TNoteData const& document)
{
    Bytes bytes;
    WriteSections(document, bytes);
    return bytes;
}

// Each button is checked against the operation it stands for, called directly on a copy of the
// document. The changes add up from case to case: the view's document is not restored, so the copy
// is taken anew each time and SpeedButton10 transposes down what SpeedButton9 has just transposed
// up.
TEST_F(EditPanelTest, EachButtonChangesTheViewDocumentAsItsOperationDoes)
{
    struct Case {
        char const* button;
        std::function<void(TNoteData&, Canvas&)> operation;
    };
    auto display = [](DisplayButton button) {
        return [button](TNoteData& document, Canvas&) { ClickDisplayButton(document, button); };
    };
    Case const cases[] = {
        { "SpeedButton9", [](TNoteData& document, Canvas& canvas) { TransposeScoreUp(document, canvas); } },
        { "SpeedButton10", [](TNoteData& document, Canvas& canvas) { TransposeScoreDown(document, canvas); } },
        { "SpeedButton13", display(DisplayButton::NotationLarger) },
        { "SpeedButton14", display(DisplayButton::NotationSmaller) },
        { "SpeedButton15", display(DisplayButton::LyricsUp) },
        { "SpeedButton16", display(DisplayButton::LyricsDown) },
        { "SpeedButton17", display(DisplayButton::ChordsUp) },
        { "SpeedButton18", display(DisplayButton::ChordsDown) },
        { "SpeedButton21", display(DisplayButton::MarksUp) },
        { "SpeedButton22", display(DisplayButton::MarksDown) },
        { "SpeedButton23", display(DisplayButton::PedalUp) },
        { "SpeedButton24", display(DisplayButton::PedalDown) },
    };
    // A score with chord symbols, pedal marks, navigation marks and an octave line.
    auto control = OpenWithPanel("clefs_and_signs");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.button);
        TNoteData expected;
        CopyFrom(expected, control->NoteData1());
        // Taken from the copy before the operation changes it, so it also stands for the view's
        // document before the click.
        Bytes const before = stored(expected);
        c.operation(expected, host.overlay);
        // Any earlier request is dropped here, so a pending paint after the click can only come
        // from the click.
        host.paintPending = false;
        control->Click(c.button);
        Bytes const after = stored(control->NoteData1());
        // Without this check a button that does nothing would pass whenever its operation did
        // nothing to this score either.
        EXPECT_NE(after, before);
        EXPECT_EQ(after, stored(expected));
        EXPECT_TRUE(host.paintPending);
        // The page shown is drawn from the changed document.
        Paint(*control);
    }
}

// Pairs a button with the document field it edits, as a member pointer, so that one loop can set,
// read and compare whichever of the three texts is meant.
struct FontButtonCase {
    char const* button;
    std::string TNoteData::*text;
};

TEST_F(EditPanelTest, EachFontButtonEditsItsOwnFontText)
{
    auto control = OpenWithPanel();
    // The text written for this answer shows the order of the fields: face, size, colour,
    // character set, style. Colour 0x0000FF is written in decimal as 255, and bold with italic
    // gives style 3, hence \"Arial:14:255:1:3\" below.
    TFontDesc answer = make_font("Arial", 14);
    answer.color = 0x0000FF;
    answer.style = static_cast<std::uint8_t>(FontStyle::Bold) | static_cast<std::uint8_t>(FontStyle::Italic);
    for (auto const& [button, text] : { FontButtonCase { "SpeedButton2", &TNoteData::ChordFontText },
             FontButtonCase { "SpeedButton3", &TNoteData::LyricFontText },
             FontButtonCase { "SpeedButton4", &TNoteData::SymbolFontText } }) {
        SCOPED_TRACE(button);
        TNoteData& document = control->NoteData1();
        // All three texts are saved before the tested one is overwritten. The loop at the end
        // skips that one by comparing member pointers, so the other two must still be as they were
        // saved.
        std::string const before[3] = { document.ChordFontText, document.LyricFontText, document.SymbolFontText };
        document.*text = "Courier New:9:65280:1:4";
        host.fontDialogs.clear();
        host.fontAnswer = answer;
        host.paintPending = false;
        control->Click(button);
        // The click only opens the dialog; the host posts the answer, and the document changes
        // when Pump delivers it.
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
    // Counts the text calls on a canvas that use the face of the given font.
    auto chord_texts_in = [](TFontDesc const& font, platform::RecordingCanvas const& canvas) {
        return std::count_if(canvas.Calls().begin(), canvas.Calls().end(), [&](platform::CanvasCall const& call) {
            // Sizes are scaled with the page's zoom; the face is the reader's choice.
            return call.op == platform::CanvasOp::Text && call.font.face == font.face;
        });
    };
    TFontDesc chosen = make_font("DejaVu Serif", 23);
    // The face must be absent from the page at first, or the count after the click would prove
    // nothing about the choice.
    ASSERT_EQ(chord_texts_in(chosen, *host.lastPaint), 0);
    host.fontAnswer = chosen;
    control->Click("SpeedButton2");
    host.Pump();
    Paint(*control);
    // Every chord symbol of the page is drawn with it.
    std::size_t chords = 0;
    // The chords are summed over every track of the document while the canvas holds one painted
    // page, so the final check relies on an example whose chords all fall on that page. It is a
    // lower bound: a chord drawn with several text calls passes too.
    for (std::int32_t track = 0; track < control->NoteData1().TrackCount(); ++track)
        chords += static_cast<std::size_t>(control->NoteData1().Track(track)->Chords.Count());
    ASSERT_GT(chords, 0u);
    EXPECT_GE(static_cast<std::size_t>(chord_texts_in(chosen, *host.lastPaint)), chords);
}

TEST_F(EditPanelTest, CancellingTheDialogChangesNothing)
{
    auto control = OpenWithPanel();
    control->NoteData1().ChordFontText = "Arial:12:0:1:0";
    // An empty answer is what the host passes on when the reader cancels.
    host.fontAnswer.reset();
    host.paintPending = false;
    control->Click("SpeedButton2");
    host.Pump();
    // Shows that the dialog did open, so the unchanged text comes from the cancel and not from a
    // click without effect.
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
    // The first click was cancelled, so no choice has been made yet and the dialog still shows the
    // font it started with.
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
    // This is the third dialog of the test, hence back(). The answer is still the chosen font, so
    // confirming also writes it to the chord text, which was empty until now.
    EXPECT_EQ(host.fontDialogs.back(), chosen);
    EXPECT_EQ(control->NoteData1().ChordFontText, "Arial:11:0:1:0");
}

// Each case runs two clicks: the first brings the dialog to a known font, the second opens it on
// the text under test. For \"Batang\" only the face comes from the text; colour 0, character set 1
// and style 0 stay from the Arial choice, and the reader's size 12 replaces 9, which gives
// \"Batang:12:0:1:0\".
TEST_F(EditPanelTest, TheDialogTakesWhatTheTextGivesAndAConfirmedChoiceWritesAllFields)
{
    struct Case {
        char const* name;
        std::string text;
        bool confirm;
        std::string expected;
    };
    // The dialog keeps its font between clicks: here a face and size from an earlier choice.
    Case const cases[] = {
        // An empty text leaves the dialog's font; confirming writes all five fields.
        { "empty, confirmed", "", true, "Arial:12:0:1:0" },
        { "confirmed", "Gulim:14:255:129:2", true, "Gulim:12:255:129:2" },
        { "cancelled", "Gulim:14:255:129:2", false, "Gulim:14:255:129:2" },
        { "face only, confirmed", "Batang", true, "Batang:12:0:1:0" },
    };
    auto control = OpenWithPanel();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier choice of Arial 9 leaves the dialog on it.
        host.fontReader = {};
        host.fontAnswer = make_font("Arial", 9);
        // The text must be empty for this click, so that the dialog opens on its own font.
        // Repeating it in every case matters because the confirmed Gulim choice would otherwise
        // leave its colour 255 and style 2 for the cases after it.
        control->NoteData1().LyricFontText = "";
        control->Click("SpeedButton3");
        host.Pump();

        control->NoteData1().LyricFontText = c.text;
        std::string const chord = control->NoteData1().ChordFontText;
        // The reader picks size 12.
        host.fontReader = [&](TFontDesc const& font) -> std::optional<TFontDesc> {
            if (!c.confirm)
                return std::nullopt;
            // Starting from the font the dialog opened on, and changing the size alone, lets the
            // expected text reveal what the dialog took from the document.
            TFontDesc chosen = font;
            chosen.size = 12;
            return chosen;
        };
        // The first click has already added a dialog to the record, so the check is on the
        // increase and not on the total.
        std::size_t const shown = host.fontDialogs.size();
        control->Click("SpeedButton3");
        host.Pump();
        EXPECT_EQ(host.fontDialogs.size(), shown + 1);
        EXPECT_EQ(control->NoteData1().LyricFontText, c.expected);
        EXPECT_EQ(control->NoteData1().ChordFontText, chord);
    }
}

TEST_F(EditPanelTest, ABadColourStopsWithTheConversionError)
{
    auto control = OpenWithPanel();
    // With this answer ready, a dialog that opened in spite of the bad text would replace it, and
    // the last check of the loop would fail.
    host.fontAnswer = make_font("Arial", 20);
    // The message box is closed by a posted task that Pump runs, so none is left open when the
    // second text is tried.
    host.closeMessagesAtOnce = true;
    // A bad colour, and a bad character set.
    for (auto const& [bad, message] : { std::pair { "Arial:12:red:1:0", "'red' is not a valid integer value" },
             std::pair { "Arial:12:255:latin:0", "'latin' is not a valid integer value" } }) {
        SCOPED_TRACE(bad);
        control->NoteData1().SymbolFontText = bad;
        host.messages.clear();
        control->Click("SpeedButton4");
        host.Pump();
        // The record of dialogs is not cleared between the two texts, so this holds for both: the
        // conversion fails before the host is asked for a font.
        EXPECT_TRUE(host.fontDialogs.empty());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], message);
        EXPECT_EQ(control->NoteData1().SymbolFontText, bad);
    }
}

} // namespace
} // namespace nv::control::testing
