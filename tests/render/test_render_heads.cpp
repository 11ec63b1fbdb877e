// Heads and what hangs on them, on the recording canvas with exact coordinates: augmentation
// dots, head shapes and fret numbers, voice and head sizes, voices that collide, stem tremolos,
// ties that arrive after a repeat or end at a repeat end, and the ledger lines and stems of
// graces. 72 dpi and zoom 100: one staff step is 6 pixels, one point one pixel, the staff's top
// line at y 100.

#include "line_track_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace nv {
namespace {

using namespace nv::test;

std::int32_t round_px(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// The texts drawn, as (text, x, y).
struct Text {
    std::string text;
    std::int32_t x;
    std::int32_t y;
    std::int32_t size;
    bool operator==(Text const&) const = default;
};

std::ostream& operator<<(std::ostream& os, Text const& t)
{
    os << "{";
    for (char c : t.text)
        os << "\\x" << std::hex << int(static_cast<std::uint8_t>(c)) << std::dec;
    return os << ", " << t.x << ", " << t.y << ", size " << t.size << "}";
}

std::vector<Text> texts_of(RecordingCanvas const& canvas)
{
    std::vector<Text> out;
    for (auto const& call : canvas.Calls()) {
        if (call.op == CanvasOp::Text)
            out.push_back({ call.text, call.points.at(0).x, call.points.at(0).y, call.font.size });
    }
    return out;
}

TEST(RenderHeads, DotsFollowTheirHeadsColumn)
{
    struct Case {
        char const* name;
        std::uint16_t duration;
        std::uint8_t dots;
        std::vector<std::uint8_t> steps;
        // Per head in drawing order: its step and column (0 left, 1 right).
        std::vector<std::pair<std::uint8_t, int>> heads;
        std::uint8_t glyph;
    };
    Case const cases[] = {
        { "one dot on a space", 960, 1, { 34 }, { { 34, 0 } }, 0x43 },
        { "two dots on a line", 1920, 2, { 35 }, { { 35, 0 } }, 0x42 },
        { "a second: each head's dot after its own column", 960, 1, { 30, 29 }, { { 29, 0 }, { 30, 1 } }, 0x43 },
        { "a dotted whole note", 3840, 1, { 34 }, { { 34, 0 } }, 0x41 },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(c.duration, c.steps, 2);
        v.Dots = c.dots;
        f.Draw(f.AddChord(2, { v }));
        std::int32_t const advance = f.canvas.TextWidth("\x48") + 2;
        std::vector<Glyph> expected;
        for (auto const& [step, column] : c.heads) {
            std::int32_t const x = KanX(2) + column * f.hw;
            expected.push_back({ c.glyph, x, StepY(step) });
            for (int d = 0; d < c.dots; ++d)
                expected.push_back({ 0x48, x + f.hw + 4 + d * advance, StepY(step) });
        }
        std::vector<Glyph> drawn = f.Glyphs();
        std::erase_if(drawn, [](Glyph const& g) { return g.code != 0x48 && (g.code < 0x41 || g.code > 0x43); });
        EXPECT_EQ(drawn, expected) << c.name;
    }
}

TEST(RenderHeads, HeadShapesAndFretNumbers)
{
    struct Case {
        std::uint8_t headKind;
        std::uint16_t duration;
        std::string text; // glyph codes
        bool centred; // fret numbers are centred on the head
    };
    Case const cases[] = {
        { 0, 3840, "\x41", false },
        { 0, 1920, "\x42", false },
        { 0, 480, "\x43", false },
        { 1, 960, "\xC0", false },
        { 2, 960, "\xC1", false },
        { 3, 960, "\xC2", false },
        { 4, 960, "\xC3", false },
        { 5, 960, "\xC4", false },
        { 6, 960, "\xC5", false },
        { 7, 960, "\xC6", false },
        { 8, 960, "\xC7", false },
        { 9, 1920, "\xC8", false },
        { 50, 960, "\xD4", true },
        { 53, 960, "\xD7", true },
        { 62, 960, "\xD5\xD6", true },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(c.duration, { 34 }, 0);
        v.Notes[0].HeadKind = c.headKind;
        f.Draw(f.AddChord(2, { v }));
        std::int32_t const x = c.centred ? KanX(2) + (f.hw - f.canvas.TextWidth(c.text)) / 2 : KanX(2);
        EXPECT_EQ(texts_of(f.canvas), (std::vector<Text> { { c.text, x, StepY(34), 48 } })) << int(c.headKind);
    }
}

// A voice of a given size scales its heads and moves them down and, with the stem on the right,
// right; a head of a given size does the same for itself alone. The dot keeps its distance.
TEST(RenderHeads, VoiceAndHeadSizes)
{
    NotesFixture measure;
    std::int32_t const natural_height = measure.canvas.TextHeight("\x4A");
    std::int32_t const filled_height = measure.canvas.TextHeight("\x43");
    std::int32_t const hw = measure.hw;
    struct Case {
        char const* name;
        std::uint8_t voiceSize;
        std::uint8_t headSize;
        std::uint8_t stem;
        std::int32_t dx;
        std::int32_t dy;
        std::int32_t dotX; // from the kan's x
        std::int32_t fontSize;
    };
    Case const cases[] = {
        { "voice at 50 %, stem up", 50, 0, 2, hw - round_px(hw * 0.5), round_px(natural_height * 0.25) + 3, hw + 4,
            24 },
        { "voice at 50 %, stem down", 50, 0, 1, 0, round_px(natural_height * 0.25) + 3, round_px(hw * 0.5) + 4, 24 },
        { "voice at 150 %, stem up", 150, 0, 2, hw - round_px(hw * 1.5), round_px(natural_height * -0.25) - 3, hw + 4,
            72 },
        { "head at 50 %, stem up", 100, 50, 2, round_px(hw * 0.5), round_px(filled_height * 0.25) + 3,
            round_px((hw + 4) * 0.5) + round_px(hw * 0.5), 24 },
        { "head at 100 % is a normal head", 100, 100, 2, 0, 0, hw + 4, 48 },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(960, { 34 }, c.stem);
        v.SizePercent = c.voiceSize;
        v.Notes[0].byte9 = c.headSize;
        v.Dots = 1;
        f.Draw(f.AddChord(2, { v }));
        std::vector<Text> texts = texts_of(f.canvas);
        ASSERT_GE(texts.size(), 2u) << c.name;
        texts.resize(2);
        std::int32_t const y = StepY(34) + c.dy;
        EXPECT_EQ(texts,
            (std::vector<Text> {
                { "\x43", KanX(2) + c.dx, y, c.fontSize }, { "\x48", KanX(2) + c.dotX, y, c.fontSize } }))
            << c.name;
    }
}

// Two voices collide when they differ in value and share a step: the later voice's stem and
// centre move right past the earlier one, further for its dots and its second.
TEST(RenderHeads, CollidingVoicesMoveTheLaterStemAndCentre)
{
    struct Case {
        char const* name;
        std::uint16_t upperDuration;
        std::uint8_t upperDots;
        std::vector<std::uint8_t> upperSteps;
        std::int32_t shift; // in head widths
    };
    Case const cases[] = {
        { "a half and a quarter on one step", 1920, 0, { 34 }, 1 },
        { "a dotted half", 1920, 1, { 34 }, 2 },
        { "a double-dotted half", 1920, 2, { 34 }, 3 },
        { "a half with a second", 1920, 0, { 35, 34 }, 2 },
        { "the same value: no collision", 960, 0, { 34 }, 0 },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice upper = MakeVoice(c.upperDuration, c.upperSteps, 2);
        upper.Dots = c.upperDots;
        TVoice const lower = MakeVoice(960, { 34 }, 1);
        f.Draw(f.AddChord(2, { upper, lower }));
        EXPECT_EQ(f.cvs.StemX(1), KanX(2) + c.shift * f.hw) << c.name;
        EXPECT_EQ(f.cvs.VoiceCentreX(1), KanX(2) + f.hw / 2 + c.shift * f.hw) << c.name;
        EXPECT_EQ(f.cvs.StemX(0), KanX(2) + f.hw) << c.name << ": the first voice stays";
    }
}

TEST(RenderHeads, StemTremoloMarks)
{
    NotesFixture measure;
    std::int32_t const hw = measure.hw;
    std::int32_t const dots_w = measure.canvas.TextWidth("\xB3");
    struct Case {
        char const* name;
        std::uint16_t duration;
        std::uint8_t stem;
        std::uint8_t strokes;
        std::vector<Glyph> marks; // x from the kan's x
    };
    // Step 34: stems up hang their strokes from y 58 and their dots at 94; stems down from 106 and
    // 70. Strokes stand half a head left of the stem, dots 9 points left of the voice's centre.
    Case const cases[] = {
        { "stem up, two dots", 960, 2, 1, { { 0xB3, hw / 2 - 9, 94 }, { 0xB3, hw / 2 - 9 + dots_w, 94 } } },
        { "stem up, one stroke", 960, 2, 2, { { 0xB4, hw - hw / 2, 58 } } },
        { "stem up, two strokes", 480, 2, 3, { { 0xB5, hw - hw / 2, 58 } } },
        { "stem up, three strokes", 960, 2, 4, { { 0xB6, hw - hw / 2, 58 } } },
        { "stem down, two dots", 960, 1, 1, { { 0xB3, hw / 2 - 9, 70 }, { 0xB3, hw / 2 - 9 + dots_w, 70 } } },
        { "stem down, three strokes", 960, 1, 4, { { 0xB6, -(hw / 2), 106 } } },
        { "whole note: strokes after the head", 3840, 2, 3, { { 0xB5, hw / 4, 58 } } },
        { "whole note: dots 7 points left of its centre", 3840, 2, 1,
            { { 0xB3, hw / 2 - 7, 94 }, { 0xB3, hw / 2 - 7 + dots_w, 94 } } },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(c.duration, { 34 }, c.stem);
        v.TremoloStrokes = c.strokes;
        f.Draw(f.AddChord(2, { v }));
        std::vector<Glyph> marks;
        for (auto const& g : f.Glyphs()) {
            if (g.code >= 0xB3 && g.code <= 0xB6)
                marks.push_back({ g.code, g.x - KanX(2), g.y });
        }
        EXPECT_EQ(marks, c.marks) << c.name;
    }
}

// A note that a tie reaches after a repeat draws it from 20 points after the barline before it;
// only a tie that would run backwards is cut to 10 points before the note.
TEST(RenderHeads, TieArrivingAfterARepeatStartsBehindTheBarline)
{
    struct Case {
        char const* name;
        bool barline;
        std::int32_t barlineKanWidth; // kan 1 holds the barline
        std::int16_t noteKan;
        std::uint8_t tieIn;
        std::int32_t x1;
        std::int32_t x2;
    };
    Case const cases[] = {
        { "above, well behind the barline", true, 50, 3, 1, 170, 250 },
        { "below, well behind the barline", true, 50, 3, 2, 170, 250 },
        { "a short tie close behind the barline", true, 25, 2, 1, 170, 175 },
        { "the note before the tie's start: 10 points", true, 10, 2, 1, 150, 160 },
        { "the note just at the tie's start: 10 points", true, 20, 2, 1, 160, 170 },
        { "no barline: 20 points before the note", false, 50, 3, 1, 230, 250 },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        f.laid.doc.Kans[1].Width = c.barlineKanWidth;
        if (c.barline)
            f.Add(56, 1, Bytes(16, 0));
        TVoice v = MakeVoice(960, { 34 }, 2);
        v.Notes[0].TieIn = c.tieIn;
        std::int32_t const i = f.AddChord(c.noteKan, { v });
        f.cvs.DrawChord(0, i, f.cvs.KanX(c.noteKan));
        bool const above = c.tieIn == 1;
        std::int32_t const yt = StepY(34) + (above ? 42 : 60);
        EXPECT_EQ(f.Ties(), (std::vector<TieDrawn> { { { c.x1, yt }, { c.x2, yt }, above ? Bow::Above : Bow::Below } }))
            << c.name;
    }
}

TEST(RenderHeads, TiesEndAtARepeatEndBeforeTheirNote)
{
    struct Case {
        std::uint8_t between; // the kind of the event in kan 3
        std::int16_t endKan;
    };
    Case const cases[] = { { 56, 3 }, { 58, 3 }, { 20, 5 }, { 23, 5 } };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(960, { 34 }, 2);
        v.Notes[0].Tie = 1;
        std::int32_t const i = f.AddChord(1, { v });
        f.Add(c.between, 3, Bytes(16, 0));
        f.AddChord(5, { MakeVoice(960, { 34 }, 2) });
        f.Draw(i);
        std::int32_t const yt = StepY(34) + 42;
        EXPECT_EQ(
            f.Ties(), (std::vector<TieDrawn> { { { KanX(1) + f.hw / 2, yt }, { KanX(c.endKan), yt }, Bow::Above } }))
            << int(c.between);
    }
}

// Graces keep the ledger overhang of a full-size head, and an x head moves their stem's start by
// a whole staff step, as it does for a full-size note. Other shapes are drawn round on graces
// and leave the stem where it is.
TEST(RenderHeads, GraceLedgerLinesAndStemEnds)
{
    struct Case {
        char const* name;
        std::uint8_t step;
        std::uint8_t stem;
        std::uint8_t headKind;
        std::vector<std::int32_t> ledgers; // the ys of the ledger lines
        std::int32_t stemTop;
        std::int32_t stemBottom;
    };
    // A half-length stem is 15 pixels; step 34 lies at y 124, step 27 at 166.
    Case const cases[] = {
        { "below the staff, stem up", 27, 2, 0, { 160 }, 166 - 15, 166 },
        { "above the staff, stem down", 41, 1, 0, { 88 }, 82, 82 + 15 },
        { "x head, stem up", 34, 2, 1, {}, 124 - 15, 124 - 6 },
        { "x head, stem down", 34, 1, 1, {}, 124 + 6, 124 + 15 },
        { "a triangle is drawn round", 34, 2, 3, {}, 124 - 15, 124 },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(480, { c.step }, c.stem);
        v.Notes[0].HeadKind = c.headKind;
        f.Draw(f.AddChord(2, { v }, EventKind::Grace));
        std::int32_t const x0 = KanX(2);
        std::int32_t const half = f.hw / 2;
        std::int32_t const overhang = f.cvs.LedgerOverhang;
        ASSERT_EQ(overhang, f.hw / 4) << "the overhang of a full-size head";
        std::vector<Segment> expected;
        for (std::int32_t y : c.ledgers)
            expected.push_back({ { x0 - overhang, y }, { x0 + half + overhang, y } });
        std::int32_t const stem_x = c.stem == 2 ? x0 + half : x0;
        expected.push_back({ { stem_x, c.stemTop }, { stem_x, c.stemBottom } });
        EXPECT_EQ(f.Lines(), expected) << c.name;
        std::vector<Glyph> const glyphs = f.Glyphs();
        ASSERT_FALSE(glyphs.empty()) << c.name;
        EXPECT_EQ(glyphs[0].code, c.headKind == 1 ? 0x44 : 0x43) << c.name;
    }
}

} // namespace
} // namespace nv
