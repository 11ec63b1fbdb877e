// Words and decorations on the recording canvas: chord symbols, lyric verses and their commands,
// measure numbers, positioned text events and the page texts, pictures and rectangles.

#include "document/annotations.h"
#include "document/note_work.h"
#include "document/payload.h"
#include "document/track_queries.h"
#include "platform/native/recording_canvas.h"
#include "render/note_cvs.h"
#include "render/test_line.h"
#include "support/any_kind.h"
#include "support/canvases.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace nv {
namespace {

using platform::CanvasCall;
using platform::CanvasOp;
using platform::RecordingCanvas;

// One recorded text call reduced to what the tests compare: the string, its first point and the
// font size. Colour and the other font attributes are left out, so a test that cares about them
// has to look at the recorded call itself.
struct Drawn {
    std::string text;
    std::int32_t x;
    std::int32_t y;
    std::int32_t size;
    // With member-wise equality whole vectors can be compared, which also checks how many texts
    // were drawn and in which order.
    bool operator==(Drawn const&) const = default;
};

// Google Test finds this through the namespace of Drawn and prints readable texts when a
// comparison fails, so it has to stay beside the type.
std::ostream& operator<<(std::ostream& out, Drawn const& d)
{
    return out << '"' << d.text << "\" at " << d.x << ", " << d.y << " size " << d.size;
}

// Text measures in a given font, taken on a canvas of their own.
struct Measure {
    // Measuring sets fonts, and on the canvas under test that would upset the checks for the font
    // a drawing method leaves behind.
    RecordingCanvas canvas { nv::test::Canvases() };
    // The font is set anew for each measurement, so the order in which a test asks for widths and
    // heights does not matter.
    std::int32_t W(TFontDesc const& font, std::string const& text)
    {
        canvas.SetFont(font);
        return canvas.TextWidth(text);
    }
    // The default "1" serves where an expected position depends on a line height rather than on
    // one particular string, such as the rows of lyric verses.
    std::int32_t H(TFontDesc const& font, std::string const& text = "1")
    {
        canvas.SetFont(font);
        return canvas.TextHeight(text);
    }
};

// Takes the font by value, so the caller's font stays as it was and the other attributes carry
// over to the result.
TFontDesc sized(TFontDesc font, std::int32_t size)
{
    font.size = size;
    return font;
}

// A renderer at 72 dpi and zoom 100 (a point is a pixel, a staff step 6 pixels) with one line
// track whose top staff line is at y 100.
struct TextFixture {
    // The order of these members matters: laid is built from cvs, and cvs keeps a pointer to
    // canvas, so canvas is declared first and destroyed last.
    RecordingCanvas canvas { nv::test::Canvases() };
    TNoteCvs cvs;
    test::TestLine laid { cvs };
    TNoteTrack* track { nullptr };
    Measure m;

    TextFixture()
    {
        cvs.canvas = &canvas;
        track = &laid.doc.AddTrack();
        // The staff is 48 pixels high, which is eight steps of 6 pixels. The text block test puts
        // step 30 at y 148, so the top line at y 100 is step 38.
        track->StaffTop = 100;
        track->StaffBottom = 148;
        // A head of 10 pixels puts the centre of a single note drawn at x 200 at 205, the base of
        // the expected lyric positions.
        cvs.HeadWidth = 10;
        cvs.StepSize = cvs.StepPx(1);
        // Starting on the music font lets BackOnMusicFont hold also for a call that finds nothing
        // to draw.
        cvs.UseMusicFont();
    }

    // Text calls in the order they were recorded. The checked at(0) throws if a text call ever
    // carries no point, where plain indexing would read past the end.
    std::vector<Drawn> Texts() const
    {
        std::vector<Drawn> out;
        for (auto const& call : canvas.Calls()) {
            if (call.op == CanvasOp::Text)
                out.push_back({ call.text, call.points.at(0).x, call.points.at(0).y, call.font.size });
        }
        return out;
    }

    // The complement of Texts: frames, diamonds, anchors and pictures, kept as full calls because
    // the tests also look at their pens, brushes and corners.
    std::vector<CanvasCall> Figures() const
    {
        std::vector<CanvasCall> out;
        for (auto const& call : canvas.Calls()) {
            if (call.op != CanvasOp::Text)
                out.push_back(call);
        }
        return out;
    }

    // Compares with the scaled music font, since that is what the canvas receives. It fails when a
    // drawing method leaves its own text font selected.
    bool BackOnMusicFont() { return canvas.Font() == cvs.Scaled(cvs.MusicFont); }
};

// A quarter chord of one voice on the steps; the voice and its notes keep identifier 0.
Bytes quarter_chord_payload(std::vector<std::uint8_t> const& steps)
{
    test::VoiceWanted voice { .sounding = true, .id = 0 };
    for (std::uint8_t step : steps)
        voice.notes.push_back({ .step = step, .id = 0 });
    std::int32_t unused = 0;
    return test::chord_payload({ voice }, unused);
}

// Appends a chord and returns its index. Annotations are tied to the chord by its EventId, which
// callers look up through this index. The default step 34 lies four steps below the top line, on
// the middle line of the staff.
std::int32_t add_chord(TNoteTrack& track, std::vector<std::uint8_t> const& steps = { 34 })
{
    std::int32_t const index = InsertPlainEvent(track, track.EventCount(), EventKind::Chord);
    track.Event(index)->SetData(quarter_chord_payload(steps));
    return index;
}

// Writes no terminating zero and checks no bounds: the payload must already be long enough, and
// the text ends at whatever byte follows it there.
void put_text(Bytes& payload, std::size_t offset, std::string const& text)
{
    std::copy(text.begin(), text.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Follows one symbol through the root, the seventh, two stacked alterations and a bass part, which
// between them use the full size and the stacked size of the chord font.
TEST(RenderChordSymbols, AlterationsStackOverTheSevenAndTheBassFollowsTheWidest)
{
    TextFixture f;
    std::int32_t const chord = add_chord(*f.track);
    auto& symbol = f.track->Chords.Item(f.track->Chords.AddNew());
    // The symbol belongs to the chord through this identifier, not through its position in the
    // list.
    symbol.EventId = f.track->Event(chord)->EventId;
    symbol.Text = "G7(b9,#11)/B";
    symbol.X = 5;
    f.cvs.DrawChordSymbols(0, chord, 200);

    TFontDesc const font = f.cvs.Scaled(f.cvs.ChordFont); // size 18: small 14, raised 10, stacked 9
    std::int32_t const y = 100 - 40; // Y 0 plus the list's offset of -40
    // The chord is drawn at x 200 and the symbol's X of 5 shifts it, so the root starts at 205 and
    // the seventh one root width later.
    std::int32_t const seven = 205 + f.m.W(font, "G");
    std::int32_t const anchor = seven + f.m.W(font, "7");
    TFontDesc const half = sized(font, 9);
    // The stack's foot lies one raised-text height above the symbol's foot. Two alterations of
    // size 9 pile up from there, so the upper one starts two of their heights higher.
    std::int32_t const upper = y - f.m.H(sized(font, 10)) - 2 * f.m.H(half);
    // Both alterations start at the same x, so the bass part has to clear the wider one. The
    // anchor itself is among the candidates as the least possible position.
    std::int32_t const slash = std::max({ anchor, anchor + f.m.W(half, "(b9)"), anchor + f.m.W(half, "(#11)") });
    // Full-size parts share the foot y, so each one's top is y less its own height. The alteration
    // written first is the upper one.
    std::vector<Drawn> const expected {
        { "G", 205, y - f.m.H(font, "G"), 18 },
        { "7", seven, y - f.m.H(font, "7"), 18 },
        { "(b9)", anchor, upper, 9 },
        { "(#11)", anchor, upper + f.m.H(half, "(b9)"), 9 },
        { "/", slash, y - f.m.H(font, "/"), 18 },
        { "B", slash + f.m.W(font, "/"), y - f.m.H(font, "B"), 18 },
    };
    EXPECT_EQ(f.Texts(), expected);
    EXPECT_TRUE(f.BackOnMusicFont());
}

TEST(RenderChordSymbols, MarkupModesAndBrackets)
{
    struct MarkupCase {
        std::string text;
        // A function rather than a list, because the positions depend on text widths and heights
        // that are known only once a canvas can measure them.
        std::function<std::vector<Drawn>(Measure&, TFontDesc const&)> expected;
    };
    // Symbols drawn at (300, 80) in an 18-pixel font.
    MarkupCase const cases[] = {
        // An alteration after a group in angle brackets stands over the group's start.
        { "C<maj>(9)",
            [](Measure& m, TFontDesc const& f) {
                // The end of the root is both the start of the small group and the anchor the
                // later alteration returns to.
                std::int32_t const a = 300 + m.W(f, "C");
                TFontDesc const small = sized(f, 14);
                std::vector<Drawn> out { { "C", 300, 80 - m.H(f, "C"), 18 } };
                // The group is drawn letter by letter. This x moves on by each letter's width in
                // the small font, while the anchor stays put.
                std::int32_t c = a;
                for (char const* letter : { "m", "a", "j" }) {
                    out.push_back({ letter, c, 80 - m.H(small, letter), 14 });
                    c += m.W(small, letter);
                }
                // A single alteration lies one stacked height above the raised foot, where two
                // would need twice that.
                out.push_back({ "(9)", a, 80 - m.H(sized(f, 10)) - m.H(sized(f, 9)), 9 });
                return out;
            } },
        // Raised text stands two raised-text heights above the foot, at four fifths of the size.
        { "F[4]",
            [](Measure& m, TFontDesc const& f) {
                return std::vector<Drawn> { { "F", 300, 80 - m.H(f, "F"), 18 },
                    { "4", 300 + m.W(f, "F"), 80 - 2 * m.H(sized(f, 10), "4"), 14 } };
            } },
        // A "/" inside parentheses belongs to the alteration and starts no bass part.
        { "C(6/9)",
            [](Measure& m, TFontDesc const& f) {
                // The slash and both digits come out as one text of size 9, so the parentheses are
                // matched before a bass part is looked for.
                return std::vector<Drawn> { { "C", 300, 80 - m.H(f, "C"), 18 },
                    { "(6/9)", 300 + m.W(f, "C"), 80 - m.H(sized(f, 10)) - m.H(sized(f, 9)), 9 } };
            } },
        // "없음" (no chord) draws nothing, also when it stands before a bass part.
        { "\xbe\xf8\xc0\xbd", [](Measure&, TFontDesc const&) { return std::vector<Drawn> {}; } },
        // A double-byte character (도, the root in solfège) is drawn whole.
        { "\xb5\xb5m",
            [](Measure& m, TFontDesc const& f) {
                // Splitting the root after its first byte would give two broken characters and a
                // wrong start for the "m".
                return std::vector<Drawn> { { "\xb5\xb5", 300, 80 - m.H(f, "\xb5\xb5"), 18 },
                    { "m", 300 + m.W(f, "\xb5\xb5"), 80 - m.H(f, "m"), 18 } };
            } },
        { "/E",
            [](Measure& m, TFontDesc const& f) {
                // With no root before it, the slash starts at the given x itself and the bass
                // follows by the slash's width.
                return std::vector<Drawn> { { "/", 300, 80 - m.H(f, "/"), 18 },
                    { "E", 300 + m.W(f, "/"), 80 - m.H(f, "E"), 18 } };
            } },
    };
    for (auto const& c : cases) {
        // A new fixture for each case keeps the calls recorded for one symbol out of the next
        // comparison.
        TextFixture f;
        TFontDesc const font = f.cvs.Scaled(f.cvs.ChordFont);
        // DrawChordText is called directly here, so the test chooses the chord font that
        // DrawChordSymbols would otherwise have selected.
        f.canvas.SetFont(font);
        f.cvs.DrawChordText(300, 80, c.text);
        EXPECT_EQ(f.Texts(), c.expected(f.m, font)) << c.text;
        // After switching to smaller sizes the method must return to the font it was given. Going
        // back to the music font is left to DrawChordSymbols.
        EXPECT_EQ(f.canvas.Font(), font) << c.text;
    }
}

// The result is where the next part may start: the start x itself for empty markup, the end of the
// small text for a lone alteration, and the summed widths of the single letters for "Am".
TEST(RenderChordSymbols, MarkupAnswersTheRightmostX)
{
    TextFixture f;
    TFontDesc const font = f.cvs.Scaled(f.cvs.ChordFont);
    f.canvas.SetFont(font);
    EXPECT_EQ(f.cvs.DrawChordMarkup(40, 80, ""), 40);
    EXPECT_EQ(f.cvs.DrawChordMarkup(40, 80, "(b9)"), 40 + f.m.W(sized(font, 9), "(b9)"));
    EXPECT_EQ(f.cvs.DrawChordMarkup(40, 80, "Am"), 40 + f.m.W(font, "A") + f.m.W(font, "m"));
}

// A syllable may begin with a command ended by a semicolon. The cases cover which character is
// centred on the note, shifts in pixels, incomplete commands and unknown ones.
TEST(RenderLyrics, CommandsPlaceTheSyllableAroundTheNote)
{
    struct LyricCase {
        std::string text;
        std::vector<std::uint8_t> steps;
        // Expected texts, given the measures in the lyric font and the note's centre.
        std::function<std::vector<Drawn>(Measure&, TFontDesc const&, std::int32_t)> expected;
    };
    std::int32_t const y = 100 + 80; // the document's LyricY of 80 points
    LyricCase const cases[] = {
        { "abc", { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                return std::vector<Drawn> { { "abc", xc - m.W(f, "abc") / 2, y, 20 } };
            } },
        // Two heads a step apart put the syllable's centre a whole head to the right.
        { "abc", { 34, 35 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                return std::vector<Drawn> { { "abc", xc - m.W(f, "abc") / 2, y, 20 } };
            } },
        { "R;abc", { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                // With R the last character sits centred on the note and the rest ends where that
                // character begins, so the word is drawn as two texts.
                std::int32_t const left = xc - m.W(f, "c") / 2;
                return std::vector<Drawn> { { "ab", left - m.W(f, "ab"), y, 20 }, { "c", left, y, 20 } };
            } },
        { "r;\xb0\xa1\xb3\xaa\xb4\xd9", // 가나다: the last Korean character is centred
            { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                // The centred character is the last two bytes. Taking one byte would cut the
                // character in half. The lower-case command works like the upper-case one.
                std::int32_t const left = xc - m.W(f, "\xb4\xd9") / 2;
                return std::vector<Drawn> { { "\xb0\xa1\xb3\xaa", left - m.W(f, "\xb0\xa1\xb3\xaa"), y, 20 },
                    { "\xb4\xd9", left, y, 20 } };
            } },
        { "L;abc", { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                // With L the first letter is centred on the note. The word can stay one text,
                // because only its start has to be moved.
                return std::vector<Drawn> { { "abc", xc - m.W(f, "a") / 2, y, 20 } };
            } },
        { "XY;10,-5;word", { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                // The two numbers are added to the centred position: 10 to the right and 5 up. The
                // word itself is still centred by its own width.
                return std::vector<Drawn> { { "word", xc - m.W(f, "word") / 2 + 10, y - 5, 20 } };
            } },
        { "xy;ten,3;word", { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                // A number that cannot be read counts as 0, so "ten" leaves x alone while the 3
                // still moves the word down.
                return std::vector<Drawn> { { "word", xc - m.W(f, "word") / 2, y + 3, 20 } };
            } },
        { "XY;10", { 34 }, [](Measure&, TFontDesc const&, std::int32_t) { return std::vector<Drawn> {}; } },
        { "X;abc", { 34 }, [](Measure&, TFontDesc const&, std::int32_t) { return std::vector<Drawn> {}; } },
        { "Q;abc", { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                // An unknown command letter is not swallowed: the part before the semicolon is
                // drawn as the syllable and the part after it is dropped.
                return std::vector<Drawn> { { "Q", xc - m.W(f, "Q") / 2, y, 20 } };
            } },
        { "{hidden}a_", { 34 },
            [y](Measure& m, TFontDesc const& f, std::int32_t xc) {
                // Neither the part in braces nor the trailing underscore is drawn, and neither
                // counts in the width used for centring.
                return std::vector<Drawn> { { "a", xc - m.W(f, "a") / 2, y, 20 } };
            } },
    };
    for (auto const& c : cases) {
        TextFixture f;
        std::int32_t const chord = add_chord(*f.track, c.steps);
        auto& verse = f.track->Lyrics[0];
        auto& lyric = verse.Item(verse.AddNew());
        lyric.EventId = f.track->Event(chord)->EventId;
        lyric.Text = c.text;
        f.cvs.DrawLyrics(0, chord, 200);
        // A single head has its centre half a head width, 5 pixels, from the chord's x. The
        // two-note case is the one that needs the whole 10.
        std::int32_t const xc = 200 + (c.steps.size() > 1 ? 10 : 5);
        EXPECT_EQ(f.Texts(), c.expected(f.m, f.cvs.Scaled(f.cvs.LyricFont), xc)) << c.text;
        EXPECT_TRUE(f.BackOnMusicFont()) << c.text;
    }
}

// Verse 2 has nothing for this chord, yet verse 3 must not move up into its place, or the verses
// would no longer line up along the staff.
TEST(RenderLyrics, EmptyVersesKeepTheirRows)
{
    TextFixture f;
    f.laid.doc.LyricY = 60;
    std::int32_t const chord = add_chord(*f.track);
    std::int32_t const other = add_chord(*f.track);
    // Ties a syllable to an event in the given verse. Adding two for the same event is allowed and
    // used below.
    auto add = [&](int verse, std::int32_t event, std::string const& text) {
        auto& list = f.track->Lyrics[static_cast<std::size_t>(verse)];
        auto& lyric = list.Item(list.AddNew());
        lyric.EventId = f.track->Event(event)->EventId;
        lyric.Text = text;
    };
    add(0, chord, "a");
    add(1, other, "x"); // verse 2 has a syllable, but not for this chord
    add(2, chord, "c");
    add(2, chord, "second"); // only the first syllable of a verse for the chord is drawn
    f.track->Lyrics[1].LineOffset = 4;
    f.cvs.DrawLyrics(0, chord, 200);
    TFontDesc const font = f.cvs.Scaled(f.cvs.LyricFont);
    std::int32_t const row = f.m.H(font);
    // Verse 1 stands at 100 + 60 = 160. Passing verse 2 adds a row and its own offset of 4, and
    // both still count for verse 3, which lies one more row down.
    std::vector<Drawn> const expected { { "a", 205 - f.m.W(font, "a") / 2, 160, 20 },
        { "c", 205 - f.m.W(font, "c") / 2, 160 + row + 4 + row, 20 } };
    EXPECT_EQ(f.Texts(), expected);
}

TEST(RenderMeasureNumbers, NumbersCentreOverTheBarlineInTheirFrames)
{
    struct NumberCase {
        test::AnyKind kind;
        std::int32_t number;
        std::int32_t frame;
        std::string text;
        std::int32_t half; // half the barline's width
        CanvasOp frameOp; // Text when there is no frame
    };
    // The cases vary the barline kind together with the frame. A Number of -1 means counted
    // automatically, any other value here is shown as it is, and frame 9 draws the number without
    // a frame.
    NumberCase const cases[] = {
        { 20, -1, 0, "5", 0, CanvasOp::Text }, // index 4 from StartNumber 1
        { 21, 12, 1, "12", 3, CanvasOp::Ellipse },
        { 22, 7, 2, "7", 6, CanvasOp::Rectangle },
        { 56, 7, 9, "7", 6, CanvasOp::Text },
        { 57, 30, 3, "30", 8, CanvasOp::RoundRect },
    };
    for (auto const& c : cases) {
        TextFixture f;
        auto& list = f.track->MeasureNumbers;
        // Moves the numbers' base line from the staff top at 100 to 90, the value the expected top
        // starts from.
        list.int20 = -10;
        list.int28 = c.frame;
        list.Font.color = 0x0000ff;
        std::int32_t bar = 0;
        // The track starts empty, so the five barlines get the indices 0 to 4 and bar ends up as
        // the last one.
        for (int i = 0; i < 5; ++i)
            bar = InsertBarline(*f.track, f.track->EventCount(), c.kind);
        for (int i = 0; i < 5; ++i) {
            auto& number = list.Item(list.AddNew());
            number.EventId = f.track->Event(i)->EventId;
            // Without this flag the number would not be drawn, as the test for hidden numbers
            // shows.
            number.int8 = 1;
        }
        auto& number = list.Item(4);
        number.Number = c.number;
        number.X = 2;
        number.Y = -4;
        f.cvs.DrawMeasureNumber(0, bar, 300);

        TFontDesc const font = f.cvs.Scaled(list.Font);
        std::int32_t const w = f.m.W(font, c.text);
        // The box is the text plus 3 pixels on either side, centred over the middle of the barline
        // and then moved by X. For the barline kind 21 that is 300 + 3 - w / 2 - 3 + 2.
        std::int32_t const left = 300 + c.half - w / 2 - 3 + 2;
        std::int32_t const top = 90 - f.m.H(font) - 6 - 4;
        ASSERT_EQ(f.Texts().size(), 1u) << int(c.kind);
        // The text keeps its 3-pixel inset also when no frame is drawn, so turning a frame on or
        // off does not move the number.
        EXPECT_EQ(f.Texts()[0], (Drawn { c.text, left + 3, top + 3, 18 })) << int(c.kind);
        auto const figures = f.Figures();
        if (c.frameOp == CanvasOp::Text) {
            EXPECT_TRUE(figures.empty()) << int(c.kind);
        } else {
            ASSERT_EQ(figures.size(), 1u) << int(c.kind);
            EXPECT_EQ(figures[0].op, c.frameOp);
            EXPECT_EQ(figures[0].points, (std::vector<Point> { { left, top }, { left + w + 6, 86 } }));
            // The frame takes its colour from the numbers' font, and the clear brush keeps it from
            // covering what lies behind.
            EXPECT_EQ(figures[0].pen.color, 0x0000ff);
            EXPECT_EQ(figures[0].brush.style, BrushStyle::Clear);
            if (c.frameOp == CanvasOp::RoundRect) {
                EXPECT_EQ(figures[0].corner_width, 8);
            }
        }
        // The frame changed the pen's colour, so it must be set back along with the font before
        // other symbols are drawn.
        EXPECT_EQ(f.canvas.GetPen().color, f.cvs.MusicFont.color);
        EXPECT_TRUE(f.BackOnMusicFont());
    }
}

TEST(RenderMeasureNumbers, HiddenOrMissingNumbersDrawNothing)
{
    // Three ways to have no number: the int8 flag off, the int12 flag on, and a barline without
    // any number object.
    for (int hidden = 0; hidden < 3; ++hidden) {
        TextFixture f;
        std::int32_t const bar = InsertBarline(*f.track, 0, EventKind::SingleBarline);
        auto& list = f.track->MeasureNumbers;
        if (hidden < 2) {
            auto& number = list.Item(list.AddNew());
            number.EventId = f.track->Event(bar)->EventId;
            number.int8 = hidden == 0 ? 0 : 1;
            number.int12 = hidden == 1 ? 1 : 0;
        }
        f.cvs.DrawMeasureNumber(0, bar, 300);
        EXPECT_TRUE(f.canvas.Calls().empty()) << hidden;
        EXPECT_TRUE(f.BackOnMusicFont());
    }
}

TEST(RenderMeasureNumbers, LineStartNumberShowsTheMeasureThatOpensTheLine)
{
    struct StartCase {
        EventKind content; // the event of the line's first measure
        std::int32_t afterKey; // list integer 36
        std::int32_t numbers; // measure number objects before the line's first barline's one
        bool drawn;
    };
    // The number needs an object before that of the line's first barline. With none there is
    // nothing to show, and a line opening with a multi-measure rest shows none either.
    StartCase const cases[] = {
        { EventKind::Chord, 0, 2, true },
        { EventKind::Grace, 1, 2, true },
        { EventKind::MultiMeasureRest, 0, 2, false },
        { EventKind::Chord, 0, 0, false },
    };
    for (auto const& c : cases) {
        TextFixture f;
        TNoteTrack& t = *f.track;
        // spacer, clef, key, time, spacer, the measure's content, its closing barline
        for (EventKind kind : { EventKind::Spacer, EventKind::TrebleClef, EventKind::KeySignature,
                 EventKind::CommonTime, EventKind::Spacer })
            InsertPlainEvent(t, t.EventCount(), kind);
        // A chord is added with note data, while the other kinds are inserted as plain events.
        if (c.content == EventKind::Chord)
            add_chord(t);
        else
            InsertPlainEvent(t, t.EventCount(), c.content);
        std::int32_t const bar = InsertBarline(t, t.EventCount(), EventKind::SingleBarline);
        // Each event gets a column of its own, so its width can be read from the same position in
        // the list of columns below.
        for (std::int32_t i = 0; i < t.EventCount(); ++i)
            t.Event(i)->Kan = static_cast<std::int16_t>(i);
        // The first number of each pair is the column's width. The spacer, clef and key take 10,
        // 20 and 30 pixels, which moves a number placed after the key from 50 to 110.
        f.laid.doc.Kans = { { 10, 0 }, { 20, 0 }, { 30, 0 }, { 25, 0 }, { 5, 0 }, { 40, 0 }, { 10, 0 } };
        f.cvs.LineBox = { 50, 0, 500, 300 };
        f.cvs.LineLeft = 50;
        auto& list = t.MeasureNumbers;
        list.StartNumber = 3;
        list.int36 = c.afterKey;
        for (int i = 0; i < c.numbers; ++i) {
            auto& number = list.Item(list.AddNew());
            number.EventId = 1000 + i; // barlines of earlier lines
            number.int8 = 1;
        }
        auto& closing = list.Item(list.AddNew());
        closing.EventId = t.Event(bar)->EventId;
        closing.int8 = 1;
        f.cvs.DrawLineStartNumber(0, 50);

        if (!c.drawn) {
            EXPECT_TRUE(f.canvas.Calls().empty()) << int(KindByte(c.content));
            continue;
        }
        TFontDesc const font = f.cvs.Scaled(list.Font);
        std::string const text = std::to_string(3 + c.numbers - 1); // the object before the barline's
        // At the line start the box is centred over the left edge. After the key it begins at the
        // end of that column instead, with no centring.
        std::int32_t const left = c.afterKey ? 50 + 10 + 20 + 30 : 50 - f.m.W(font, text) / 2 - 3;
        std::int32_t const top = 100 - f.m.H(font) - 6;
        ASSERT_EQ(f.Texts().size(), 1u);
        EXPECT_EQ(f.Texts()[0], (Drawn { text, left + 3, top + 3, 18 })) << int(c.content);
        EXPECT_TRUE(f.BackOnMusicFont());
    }
}

TEST(RenderTextEvents, TextBlockStandsAtItsStepWithItsDiamond)
{
    for (bool marks : { true, false }) {
        TextFixture f;
        f.cvs.ShowMarks = marks;
        std::int32_t const index = InsertPlainEvent(*f.track, 0, EventKind::TextBlock);
        // The zero bytes end both the font text at 10 and the text at 114, which are shorter than
        // the room they have.
        Bytes payload(370, 0);
        payload[5] = 30; // staff step 30: eight steps below the top line
        put_text(payload, 10, "Arial:12:255:0:1");
        put_text(payload, 114, "one\r\ntwo");
        f.track->Event(index)->SetData(payload);
        f.cvs.DrawPlacedText(0, index, 200);

        TFontDesc font = TNoteCvs::DefaultTextFont();
        TextToFont("Arial:12:255:0:1", font);
        // The line break separates two texts, and the second one stands one height of the first
        // line lower.
        std::int32_t const h = f.m.H(font, "one");
        EXPECT_EQ(f.Texts(), (std::vector<Drawn> { { "one", 200, 148, 12 }, { "two", 200, 148 + h, 12 } }));
        // The colour comes from the third field of the font text. Drawn does not hold it, so it is
        // checked on the recorded call.
        EXPECT_EQ(f.canvas.Calls().back().font.color, 255);
        auto const figures = f.Figures();
        if (marks) {
            ASSERT_EQ(figures.size(), 1u);
            // The diamond is centred on the text's position, (200, 148), with its corners 6 pixels
            // away. It is an editing mark and appears only while ShowMarks is set.
            EXPECT_EQ(
                figures[0].points, (std::vector<Point> { { 194, 148 }, { 200, 142 }, { 206, 148 }, { 200, 154 } }));
            EXPECT_EQ(figures[0].brush, (Brush { 0xC0C0C0, BrushStyle::Solid }));
            EXPECT_EQ(f.canvas.GetBrush().style, BrushStyle::Clear);
        } else {
            EXPECT_TRUE(figures.empty());
        }
        EXPECT_TRUE(f.BackOnMusicFont());
    }
}

TEST(RenderTextEvents, PlacedTextsReadTheirKindsOffsets)
{
    struct PlacedCase {
        test::AnyKind kind;
        std::size_t size;
        std::size_t fontText;
        std::size_t text;
    };
    // The kinds differ in where their buffers start, but the layout from there on is shared: 100
    // bytes of font text, a 4-byte length and 256 bytes of text, as in 16 + 104 = 120 and 120 +
    // 256 = 376.
    PlacedCase const cases[]
        = { { 109, 376, 16, 120 }, { 112, 411, 51, 155 }, { 113, 411, 51, 155 }, { 114, 415, 55, 159 } };
    for (auto const& c : cases) {
        TextFixture f;
        std::int32_t const index = InsertPlainEvent(*f.track, 0, c.kind);
        // Both buffers are full, without a zero byte: each text ends at its buffer's end. The
        // length field after the font text would spoil its size field if it were read on.
        Bytes payload(c.size + 8, 'y');
        // The offsets are read from bytes 4 and 8 for all these kinds: 200 + 7 = 207 and 100 - 20
        // = 80.
        payload_set_i32(payload, 4, 7);
        payload_set_i32(payload, 8, -20);
        // The spaces fill the font text up to its full 100 bytes, right up to the length field.
        put_text(payload, c.fontText, "Arial:14" + std::string(92, ' '));
        put_text(payload, c.text, std::string(256, 'x'));
        f.track->Event(index)->SetData(payload);
        f.cvs.DrawPlacedText(0, index, 200);
        EXPECT_EQ(f.Texts(), (std::vector<Drawn> { { std::string(256, 'x'), 207, 80, 14 } })) << int(c.kind);
        EXPECT_TRUE(f.BackOnMusicFont());
    }
}

// A drawn document with an A4-like paper of 1000 by 1400 pixels.
struct PageFixture : TextFixture {
    // The document whose pages are drawn. It is separate from the one laid out by the test line,
    // and the renderer only gets a pointer to it.
    TNoteData drawn;
    std::vector<CentredText> centred;

    PageFixture()
    {
        // With this paper 1000 page units are 100 pixels across and 140 pixels down, which is the
        // conversion behind the expected positions.
        drawn.Pages.paperWidthPx = 1000;
        drawn.Pages.paperHeightPx = 1400;
        Configure();
    }

    // Sets where the page lies on the canvas. The origin less the device offset, 20 - 4 across and
    // 30 - 6 down, gives the shift of 16 and 24 seen in the picture and rectangle tests.
    void Configure()
    {
        cvs.Document = &drawn;
        cvs.page.centredTexts = &centred;
        cvs.page.originX = 20;
        cvs.page.originY = 30;
        cvs.page.deviceOffsetX = 4;
        cvs.page.deviceOffsetY = 6;
        cvs.page.pageWidth = 900;
        cvs.page.pageHeight = 1400;
        cvs.page.visibleBottom = 1400;
    }
};

TEST(RenderPageTexts, AlignmentsAnchorsAndTheCentredXWrittenBack)
{
    PageFixture f;
    f.cvs.page.showTextAnchors = MarkDisplay::Shown;
    auto add = [&](std::string const& text, std::int32_t alignment, std::int32_t page, std::string const& font) {
        auto& item = f.drawn.Pages.pageTexts.Item(f.drawn.Pages.pageTexts.AddNew());
        item.Text = text;
        item.Alignment = alignment;
        item.Page = page;
        item.FontText = font;
        item.X = 5000;
        item.Y = 1000;
    };
    // Alignment 1 centres each line by itself within the page width, so the X of 5000 plays no
    // part in where it lands.
    add("Title\r\nA longer second line", 1, 1, "Arial:20:0:0:1");
    add("elsewhere", 0, 2, "Arial:30");
    // The line break at the end must not add an empty second text.
    add("Right\r\n", 2, 1, ":16");
    add("Left", 0, 1, "");
    f.cvs.DrawPageTexts(1);

    TFontDesc first = TNoteCvs::DefaultTextFont();
    TextToFont("Arial:20:0:0:1", first);
    TFontDesc const right = sized(first, 16); // empty fields keep the previous text's values
    std::int32_t const x1 = (900 - f.m.W(first, "Title")) / 2;
    std::int32_t const x2 = (900 - f.m.W(first, "A longer second line")) / 2;
    std::int32_t const y = 140 - 6; // VertToPx(1000) less the device offset
    // The device offset of 4 is taken off x for the left-aligned text only. The right-aligned one
    // ends at 20 + 500. In y the offset of 6 applies to all of them.
    std::vector<Drawn> const expected {
        { "Title", 20 + x1, 30 + y, 20 },
        { "A longer second line", 20 + x2, 30 + y + f.m.H(first, "Title"), 20 },
        { "Right", 20 + 500 - f.m.W(right, "Right"), 30 + y, 16 },
        { "Left", 20 + 500 - 4, 30 + y, 16 },
    };
    EXPECT_EQ(f.Texts(), expected);
    // Only the first line's x of the centred text is handed back, in page units; the drawn
    // document is not touched.
    ASSERT_EQ(f.centred.size(), 1u);
    EXPECT_EQ(f.centred[0].index, 0);
    // The x handed back is measured from the page's left edge, without the origin of 20, so it
    // does not depend on where the page is shown.
    EXPECT_EQ(f.centred[0].x, f.drawn.Pages.PxToHorz(x1));
    EXPECT_EQ(f.drawn.Pages.pageTexts.Item(0).X, 5000);

    std::vector<Point> anchors;
    for (auto const& figure : f.Figures()) {
        EXPECT_EQ(figure.op, CanvasOp::Rectangle);
        // An anchor square starts 5 pixels left of and above its point, so adding 5 recovers the
        // point.
        anchors.push_back({ figure.points[0].x + 5, figure.points[0].y + 5 });
    }
    // One anchor for each text on the page, not for each line: the two-line title has a single one
    // at its first line.
    EXPECT_EQ(anchors, (std::vector<Point> { { 20 + x1, 30 + y }, { 20 + 496, 30 + y }, { 20 + 496, 30 + y } }));
    EXPECT_TRUE(f.BackOnMusicFont());
}

TEST(RenderPageTexts, LinesOutsideTheVisibleBandAreSkipped)
{
    PageFixture f;
    f.cvs.page.originY = -200; // scrolled: the page starts above the visible band
    f.cvs.page.visibleTop = 0;
    auto& item = f.drawn.Pages.pageTexts.Item(f.drawn.Pages.pageTexts.AddNew());
    item.Text = "hidden\r\nshown";
    item.Page = 1;
    // The first line starts at 134 - 200 = -66, above the band. At this size one line height is
    // enough to bring the second line back into it.
    item.FontText = "Arial:150";
    item.Y = 1000; // 134 pixels down the page: the first line lies above the band
    f.cvs.DrawPageTexts(1);
    ASSERT_EQ(f.Texts().size(), 1u);
    EXPECT_EQ(f.Texts()[0].text, "shown");
}

TEST(RenderPageDecorations, PicturesByModeLayerAndPage)
{
    struct PictureCase {
        std::int32_t mode;
        std::int32_t alpha;
        std::int32_t layer;
        std::string pages;
        bool drawn;
        PictureMode canvasMode;
        std::uint8_t canvasAlpha;
    };
    // Modes 0 and 1 ignore the stored alpha and draw at 255, while mode 2 uses its low byte, so
    // 0x180 becomes 0x80. The last three cases draw nothing because of an unknown mode, another
    // layer and another page.
    PictureCase const cases[] = {
        { 0, 0, 1, "ALL", true, PictureMode::Transparent, 255 },
        { 1, 0, 1, "2, 1", true, PictureMode::Plain, 255 },
        { 2, 255, 1, "1", true, PictureMode::Alpha, 255 },
        { 2, 0x180, 1, "1", true, PictureMode::Alpha, 0x80 },
        { 2, 0, 1, "1", true, PictureMode::Alpha, 0 },
        { 3, 0, 1, "1", false, PictureMode::Plain, 0 },
        { 1, 0, 0, "1", false, PictureMode::Plain, 0 },
        { 1, 0, 1, "2", false, PictureMode::Plain, 0 },
    };
    auto bitmap = std::make_shared<RgbBitmap>();
    bitmap->width = 2;
    bitmap->height = 3;
    // Two by three pixels with three bytes each make 18 bytes.
    bitmap->pixels.assign(18, 0);
    for (auto const& c : cases) {
        PageFixture f;
        auto& picture = f.drawn.Pages.pageImages.Item(f.drawn.Pages.pageImages.AddNew());
        picture.DrawMode = c.mode;
        picture.Alpha = c.alpha;
        picture.Layer = c.layer;
        picture.PageList = c.pages;
        picture.TransparentColor = 0x00ff00;
        picture.Left = 1000;
        picture.Top = 500;
        picture.Right = 3000;
        picture.Bottom = 1500;
        picture.Picture.bitmap = bitmap;
        f.cvs.DrawPageImages(1, 1);
        auto const& calls = f.canvas.Calls();
        if (!c.drawn) {
            EXPECT_TRUE(calls.empty()) << c.mode << " " << c.pages;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, CanvasOp::Picture);
        // The corners are converted separately: 1000 and 3000 across give 100 and 300, 500 and
        // 1500 down give 70 and 210, and then the page's shift is added.
        EXPECT_EQ(calls[0].points, (std::vector<Point> { { 100 + 16, 70 + 24 }, { 300 + 16, 210 + 24 } }));
        EXPECT_EQ(calls[0].picture_mode, c.canvasMode);
        EXPECT_EQ(calls[0].alpha, c.canvasAlpha);
        // The transparent colour is passed on in every drawn mode, also where the canvas mode does
        // not call for one.
        EXPECT_EQ(calls[0].transparent, 0x00ff00);
        EXPECT_EQ(calls[0].picture_width, 2);
    }
}

TEST(RenderPageDecorations, RectanglesByKind)
{
    struct ShapeCase {
        std::int32_t kind;
        CanvasOp op;
        BrushStyle brush;
        std::int32_t corner;
    };
    // Kinds 1 and 2 have square corners, 3 and 4 round ones, and the even kinds are filled. For
    // the kinds outside 1 to 4 the text operation stands for nothing drawn.
    ShapeCase const cases[] = {
        { 1, CanvasOp::Rectangle, BrushStyle::Clear, 0 },
        { 2, CanvasOp::Rectangle, BrushStyle::Solid, 0 },
        { 3, CanvasOp::RoundRect, BrushStyle::Clear, 20 },
        { 4, CanvasOp::RoundRect, BrushStyle::Solid, 20 },
        { 0, CanvasOp::Text, BrushStyle::Clear, 0 },
        { 5, CanvasOp::Text, BrushStyle::Clear, 0 },
    };
    for (auto const& c : cases) {
        PageFixture f;
        auto& shape = f.drawn.Pages.pageShapes.Item(f.drawn.Pages.pageShapes.AddNew());
        shape.Page = 1;
        shape.Layer = 0;
        shape.ShapeKind = c.kind;
        shape.PenColor = 0x123456;
        shape.FillColor = 0x654321;
        shape.X1 = Extended::from_double(999.5); // rounds to 1000: 100 pixels
        shape.Y1 = Extended::from_double(500);
        shape.X2 = Extended::from_double(2000);
        shape.Y2 = Extended::from_double(1000);
        // Set for all kinds, so the square ones also prove that they ignore it. For the round ones
        // 200 units across are 20 pixels and 100 units down are 14.
        shape.CornerWidth = Extended::from_double(200);
        shape.CornerHeight = Extended::from_double(c.corner == 0 ? 0 : 100);
        // A pen that differs from the shape's in colour and has a width of 3 shows two things:
        // only the colour is replaced while drawing, and the whole pen is put back afterwards.
        Pen const pen { 0x111111, 3, PenStyle::Solid };
        f.canvas.SetPen(pen);
        f.cvs.DrawPageShapes(1, 1); // the other pass draws nothing
        f.cvs.DrawPageShapes(1, 0);
        auto const& calls = f.canvas.Calls();
        if (c.op == CanvasOp::Text) {
            EXPECT_TRUE(calls.empty()) << c.kind;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << c.kind;
        EXPECT_EQ(calls[0].op, c.op) << c.kind;
        EXPECT_EQ(calls[0].points, (std::vector<Point> { { 116, 94 }, { 216, 164 } }));
        EXPECT_EQ(calls[0].pen, (Pen { 0x123456, 3, PenStyle::Solid }));
        EXPECT_EQ(calls[0].brush.style, c.brush) << c.kind;
        if (c.brush == BrushStyle::Solid) {
            EXPECT_EQ(calls[0].brush.color, 0x654321);
        }
        EXPECT_EQ(calls[0].corner_width, c.corner);
        EXPECT_EQ(calls[0].corner_height, c.corner == 0 ? 0 : 14);
        EXPECT_EQ(f.canvas.GetPen(), pen);
    }
}

// Missing corner sizes do not turn kind 3 into an ordinary rectangle: the call stays a rounded one
// with corners of 0.
TEST(RenderPageDecorations, RoundedRectangleWithoutCornersIsAPlainOutline)
{
    PageFixture f;
    auto& shape = f.drawn.Pages.pageShapes.Item(f.drawn.Pages.pageShapes.AddNew());
    shape.Page = 1;
    // Layer is left at its initial value, and the shape is drawn in the pass for layer 0.
    shape.ShapeKind = 3;
    shape.X1 = Extended::from_double(1000);
    shape.Y1 = Extended::from_double(1000);
    shape.X2 = Extended::from_double(2000);
    shape.Y2 = Extended::from_double(2000);
    f.cvs.DrawPageShapes(1, 0);
    ASSERT_EQ(f.canvas.Calls().size(), 1u);
    EXPECT_EQ(f.canvas.Calls()[0].op, CanvasOp::RoundRect);
    EXPECT_EQ(f.canvas.Calls()[0].corner_width, 0);
    EXPECT_EQ(f.canvas.Calls()[0].corner_height, 0);
}

} // namespace
} // namespace nv
