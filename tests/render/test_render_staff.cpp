// The staff-structure drawers on the recording canvas with exact coordinates: multi-measure rests,
// time signatures, barlines with their dots, braces and brackets, measure repeats, track names,
// and every clef with a key signature. 72 dpi and zoom 100: one staff step is 6 pixels, one point
// one pixel, the staff's top line at y 100.

#include "line_track_fixture.h"
#include "support/any_kind.h"

#include "document/payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nv {
namespace {

using namespace nv::test;

// A drawing call in short form: "L x,y x,y" a line, "R l,t r,b" a rectangle, "P x,y ..." a
// polygon, "B x,y ..." a Bézier outline, "F x,y" a flood fill, "T 0xNN x,y" a one-glyph text
// and "T 'text' x,y" any other text.
std::string describe(platform::CanvasCall const& call)
{
    auto points = [&call] {
        std::string out;
        for (auto const& p : call.points)
            out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        return out;
    };
    switch (call.op) {
    case CanvasOp::Line:
        return "L" + points();
    case CanvasOp::Rectangle:
        return "R" + points();
    case CanvasOp::Polygon:
        return "P" + points();
    case CanvasOp::Bezier:
        return "B" + points();
    case CanvasOp::FloodFill:
        return "F" + points();
    case CanvasOp::Text: {
        if (call.text.size() == 1 && static_cast<std::uint8_t>(call.text[0]) >= 0x80) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(call.text[0])));
            return std::string("T ") + code + points();
        }
        return "T '" + call.text + "'" + points();
    }
    default:
        return "?";
    }
}

std::vector<std::string> drawn_calls(RecordingCanvas const& canvas)
{
    std::vector<std::string> out;
    for (auto const& call : canvas.Calls())
        out.push_back(describe(call));
    return out;
}

std::string point_text(std::int32_t x, std::int32_t y)
{
    return " " + std::to_string(x) + "," + std::to_string(y);
}

// The width and cell height of a text in a font at its scaled size (72 dpi: the size in pixels).
std::pair<std::int32_t, std::int32_t> measure_text(TFontDesc const& font, std::string const& text)
{
    RecordingCanvas canvas { nv::test::Canvases() };
    canvas.SetFont(font);
    return { canvas.TextWidth(text), canvas.TextHeight(text) };
}

TEST(RenderStaffSigns, MultiMeasureRestRunsToItsClosingBarline)
{
    struct Case {
        char const* name;
        std::uint8_t style;
        std::int32_t startOffset;
        std::int32_t endOffset;
        bool lineEnd; // the closing barline is the line's last event
        std::vector<std::string> shapes;
    };
    // The rest stands in kan 1 (x 150); its closing barline in kan 3 (x 250). In the middle of
    // a line a chord follows the barline; at the line's end nothing does.
    Case const cases[] = {
        { "bar in the middle of a line, with offsets", 0, 4, -6, false,
            { "R 154,118 156,130", "R 154,120 244,128", "R 242,118 244,130" } },
        { "bar at the line's end", 0, 0, 0, true, { "R 150,118 152,130", "R 150,120 250,128", "R 248,118 250,130" } },
        { "two slanted bands at the line's end", 1, 0, 0, true,
            { "P 150,118 150,124 250,118 250,112", "P 150,130 150,136 250,130 250,124" } },
        { "one slanted band", 2, 0, 0, false, { "P 150,130 150,136 250,118 250,112" } },
        { "an unknown style draws only the number", 3, 0, 0, true, {} },
    };
    TFontDesc const number_font = make_font("Times New Roman", 14);
    auto const [w, h] = measure_text(number_font, "12");
    for (auto const& c : cases) {
        NotesFixture f;
        f.Add(20, 0, Bytes(5, 0));
        Bytes payload(133, 0);
        payload[4] = c.style;
        payload_set_i32(payload, 5, c.startOffset);
        payload_set_i32(payload, 9, c.endOffset);
        payload_set_i32(payload, 13, 12);
        std::int32_t const rest = f.Add(EventKind::MultiMeasureRest, 1, payload);
        f.Add(20, 3, Bytes(5, 0));
        if (!c.lineEnd)
            f.AddChord(4, { MakeVoice(960, { 34 }) });
        f.cvs.DrawMultiRest(0, rest, KanX(1));
        std::vector<std::string> expected = c.shapes;
        std::int32_t const x1 = KanX(1) + c.startOffset;
        std::int32_t const x2 = KanX(3) + c.endOffset;
        expected.push_back("T '12'" + point_text(x1 + (x2 - x1 - w) / 2, Top - h));
        EXPECT_EQ(drawn_calls(f.canvas), expected) << c.name;
        EXPECT_EQ(f.canvas.Calls().back().font.size, 14) << c.name;
    }
}

TEST(RenderStaffSigns, TimeSignaturesStandOnTheStaff)
{
    struct Case {
        test::AnyKind kind;
        std::int32_t numerator;
        std::int32_t denominator;
        bool onPreviousStaff;
        std::vector<std::string> drawn;
    };
    // Digits hang 7 and 3 steps above the top line; the C signs 3 steps.
    Case const cases[] = {
        { 100, 3, 4, false, { "T '3' 200,58", "T '4' 200,82" } },
        { 100, 12, 8, false, { "T '12' 200,58", "T '8' 200,82" } },
        { 101, 4, 4, false, { "T ':' 200,82" } },
        { 102, 2, 2, false, { "T ';' 200,82" } },
        { 100, 3, 4, true, {} },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        f.track->OnPreviousStaff = c.onPreviousStaff;
        std::int32_t const i = InsertTimeSignature(*f.track, 0, c.kind, c.numerator, c.denominator);
        f.cvs.DrawTimeSignature(*f.track, *f.track->Event(i), 200);
        EXPECT_EQ(drawn_calls(f.canvas), c.drawn) << int(c.kind) << " " << c.numerator << "/" << c.denominator;
    }
}

TEST(RenderStaffSigns, BarlinesWithTheirStrokesAndRepeatDots)
{
    struct Case {
        test::AnyKind kind;
        std::int32_t penWidth;
        std::vector<std::string> drawn;
    };
    // At x 200 on a staff from y 100 to 148; the repeat dots' cell top lies 5 steps above the top
    // line. Thick strokes are filled rectangles whose right edge takes the pen width.
    Case const cases[] = {
        { 21, 1, { "L 200,100 200,148", "L 206,100 206,148" } },
        { 22, 1, { "R 200,100 209,148", "L 212,100 212,148" } },
        { 23, 1, { "L 200,100 200,148", "R 204,100 213,148" } },
        { 23, 3, { "L 200,100 200,148", "R 204,100 215,148" } },
        { 55, 1, { "L 200,100 200,148", "L 206,100 206,148", "T 0x91 209,70" } },
        { 56, 1, { "T 0x91 200,70", "L 209,100 209,148", "L 215,100 215,148" } },
        { 57, 1, { "R 200,100 207,148", "L 209,100 209,148", "T 0x91 215,70" } },
        { 58, 1, { "T 0x91 200,70", "L 209,100 209,148", "R 212,100 219,148" } },
        { 58, 2, { "T 0x91 200,70", "L 209,100 209,148", "R 212,100 220,148" } },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        f.cvs.PenWidth = c.penWidth;
        std::int32_t const i = InsertBarline(*f.track, 0, c.kind);
        f.cvs.DrawBarline(0, i, 200, 40, 200);
        EXPECT_EQ(drawn_calls(f.canvas), c.drawn) << int(c.kind) << " with pen " << c.penWidth;
        for (auto const& call : f.canvas.Calls()) {
            if (call.op == CanvasOp::Rectangle) {
                EXPECT_EQ(call.brush, (Brush { call.pen.color, BrushStyle::Solid })) << int(c.kind);
            }
        }
    }
}

TEST(RenderStaffSigns, MeasureRepeatSignsBySign)
{
    struct Case {
        std::uint8_t sign;
        std::uint8_t step;
        std::vector<std::string> drawn;
    };
    // The sign's cell top lies 4 steps above its step.
    Case const cases[] = {
        { 1, 34, { "T 0xB7 200,100" } },
        { 2, 34, { "T 0xB8 200,100" } },
        { 3, 35, { "T 0xB9 200,94" } },
        { 4, 30, { "T 0xBA 200,124" } },
        { 0, 34, {} },
        { 5, 34, {} },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        Bytes payload(10, 0);
        payload[4] = c.sign;
        payload[5] = c.step;
        std::int32_t const i = f.Add(65, 2, payload);
        f.cvs.DrawMeasureRepeat(*f.track, *f.track->Event(i), 200);
        EXPECT_EQ(drawn_calls(f.canvas), c.drawn) << int(c.sign);
    }
}

// Two tracks of a line drawn whole: each track area is 16 steps high (4 above the staff, 4
// below), from y 50, so the staves run from 74 to 122 and from 169 to 217; the line starts at
// x 100.
struct GroupFixture {
    RecordingCanvas canvas { nv::test::Canvases() };
    TNoteCvs cvs;
    test::TestLine laid { cvs };

    GroupFixture(std::uint8_t upper, std::uint8_t lower, std::int32_t pen_width)
    {
        cvs.canvas = &canvas;
        cvs.PenWidth = pen_width;
        cvs.LineBox = { 100, 50, 600, 400 };
        laid.doc.Kans = { { 250, 0 }, { 250, 0 } };
        for (std::uint8_t kind : { upper, lower }) {
            auto& track = laid.doc.AddTrack();
            track.SpaceAbove = 4;
            track.SpaceBelow = 4;
            track.GroupKind = kind;
            track.GroupNumber = 1;
        }
    }

    std::vector<std::string> Group() const
    {
        // The group's outlines are the only Bézier curves and flood fills, and its rectangle the
        // only one of the line.
        std::vector<std::string> out;
        for (auto const& call : canvas.Calls()) {
            bool const group = call.op == CanvasOp::Bezier || call.op == CanvasOp::FloodFill
                || call.op == CanvasOp::Rectangle || (call.op == CanvasOp::Line && call.points[0].x < 100);
            if (group)
                out.push_back(describe(call));
        }
        return out;
    }
};

TEST(RenderStaffSigns, BraceAndBracketOutlinesTakeThePenWidth)
{
    for (std::int32_t pen : { 1, 3 }) {
        // The brace between x 87 and 97 from the upper staff's top to the lower staff's bottom;
        // w = 3, d = 23, its middle at 143.
        GroupFixture brace(1, 2, pen);
        brace.laid.Place(brace.cvs);
        brace.cvs.DrawLine();
        EXPECT_EQ(brace.Group(),
            (std::vector<std::string> { "B 97,74 78,97 103,120 87,143 106,120 84,97 97,74", "F 91,97", "F 93,120",
                "B 87,143 103,166 78,189 97,212 84,189 106,166 87,143", "F 93,166", "F 91,189" }))
            << "pen " << pen;
        // The bracket between x 92 and 97, a step beyond both staves; w = 5, h = 2, q = 1.
        GroupFixture bracket(3, 3, pen);
        bracket.laid.Place(bracket.cvs);
        bracket.cvs.DrawLine();
        EXPECT_EQ(bracket.Group(),
            (std::vector<std::string> { "R 92,68 97,223", "B 92,66 97,66 102,63 107,61 102,67 97,68 92,73",
                "L 92,68 92,66", "F 94,67", "B 92,225 97,225 102,228 107,230 102,224 97,223 92,218", "L 92,223 92,225",
                "F 94,224" }))
            << "pen " << pen;
        for (auto* f : { &brace, &bracket }) {
            for (auto const& call : f->canvas.Calls()) {
                if (call.op == CanvasOp::Bezier) {
                    EXPECT_EQ(call.pen.width, pen) << "the outline is drawn with the page's pen";
                }
            }
        }
    }
}

TEST(RenderStaffSigns, TrackNamesStandLeftOfTheLine)
{
    std::string const font_text = "Times New Roman:12:0:0:0";
    TFontDesc const font = make_font("Times New Roman", 12);
    struct Case {
        char const* name;
        std::uint8_t upperKind;
        std::uint8_t lowerKind;
        std::uint8_t sharedName;
        std::string upperName;
        std::string lowerName;
        // Expected: which lines are drawn and whether as the group's name.
        std::vector<std::string> lines;
        bool groupName;
    };
    Case const cases[] = {
        { "own names", 0, 0, 0, "Flute", "Oboe", { "Flute", "Oboe" }, false },
        { "a name of two lines", 0, 0, 0, "Violin;I", "", { "Violin", "I" }, false },
        { "a braced pair sharing the upper name", 1, 2, 1, "Piano", "Left", { "Piano" }, true },
        { "a braced pair with names of their own", 1, 2, 0, "Right", "Left", { "Right", "Left" }, false },
        { "bracket members keep their own names", 3, 3, 1, "S", "A", { "S", "A" }, false },
    };
    for (auto const& c : cases) {
        GroupFixture f(c.upperKind, c.lowerKind, 1);
        for (std::int32_t t = 0; t < 2; ++t) {
            auto& track = *f.laid.doc.Track(t);
            track.SharedName = c.sharedName;
            std::string const& name = t == 0 ? c.upperName : c.lowerName;
            track.TrackName = name.empty() ? "" : name + "\t" + font_text;
        }
        f.laid.Place(f.cvs);
        f.cvs.DrawLine();
        std::vector<std::string> texts;
        for (auto const& call : f.canvas.Calls()) {
            if (call.op == CanvasOp::Text && call.font.face == "Times New Roman")
                texts.push_back(describe(call));
        }
        std::vector<std::string> expected;
        if (c.groupName) {
            // Centred on the middle between the upper staff's top and the lower staff's bottom.
            auto const [w, h] = measure_text(font, c.lines[0]);
            expected.push_back("T '" + c.lines[0] + "'" + point_text(100 - w - 20, 74 + (217 - 74) / 2 - h / 2));
        } else if (c.lines.size() == 2 && c.lowerName.empty()) {
            // One name in two lines, left-aligned under each other and centred on the staff.
            auto const [w1, h1] = measure_text(font, c.lines[0]);
            auto const [w2, h2] = measure_text(font, c.lines[1]);
            std::int32_t const x = 100 - std::max(w1, w2) - 15;
            std::int32_t const y = 74 + (48 - h1 - h2) / 2;
            expected
                = { "T '" + c.lines[0] + "'" + point_text(x, y), "T '" + c.lines[1] + "'" + point_text(x, y + h1) };
        } else {
            std::int32_t const tops[] = { 74, 169 };
            for (std::size_t t = 0; t < c.lines.size(); ++t) {
                auto const [w, h] = measure_text(font, c.lines[t]);
                expected.push_back("T '" + c.lines[t] + "'" + point_text(100 - w - 15, tops[t] + (48 - h) / 2));
            }
        }
        EXPECT_EQ(texts, expected) << c.name;
    }
}

TEST(RenderStaffSigns, EveryClefWithAKeyChangeFromTwoSharpsToTwoFlats)
{
    struct Case {
        test::AnyKind clef;
        std::uint8_t glyph;
        std::int32_t clefY;
        std::int32_t sharps[2]; // the steps of the first two sharps, cancelled by naturals
        std::int32_t flats[2]; // the steps of the first two flats
    };
    Case const cases[] = {
        { 4, 0x89, 70, { 37, 34 }, { 33, 36 } },
        { 5, 0x89, 58, { 32, 36 }, { 35, 38 } },
        { 6, 0x88, 58, { 36, 33 }, { 32, 35 } },
        { 7, 0x8E, 70, { 38, 35 }, { 34, 37 } },
        { 8, 0x8A, 82, { 38, 35 }, { 34, 37 } },
        { 9, 0x8B, 58, { 36, 33 }, { 32, 35 } },
        { 10, 0x88, 70, { 34, 31 }, { 37, 33 } },
        { 11, 0x87, 94, { 36, 33 }, { 32, 35 } },
        { 12, 0x89, 46, { 34, 31 }, { 37, 33 } },
        { 13, 0x89, 82, { 35, 32 }, { 38, 34 } },
        { 14, 0x89, 94, { 33, 30 }, { 36, 32 } },
        { 15, 0x90, 70, { 38, 35 }, { 34, 37 } },
        { 16, 0x8C, 82, { 38, 35 }, { 34, 37 } },
        { 17, 0x8D, 58, { 36, 33 }, { 32, 35 } },
        { 18, 0x8F, 70, { 38, 35 }, { 30, 33 } },
        { 19, 0x87, 82, { 38, 35 }, { 34, 37 } },
    };
    NotesFixture measure;
    std::int32_t const natural = measure.canvas.TextWidth("\x4A") + 2;
    std::int32_t const flat = measure.canvas.TextWidth("\x4B");
    for (auto const& c : cases) {
        NotesFixture f;
        std::int32_t const clef = InsertPlainEvent(*f.track, 0, c.clef);
        InsertKeySignature(*f.track, 1, 2);
        std::int32_t const key = InsertKeySignature(*f.track, 2, -2);
        f.cvs.DrawClef(*f.track, *f.track->Event(clef), 120);
        f.cvs.DrawKeySignature(*f.track, key, 200);
        std::vector<Glyph> const expected { { c.glyph, 120, c.clefY }, { 0x4A, 200, StepY(c.sharps[0]) },
            { 0x4A, 200 + natural, StepY(c.sharps[1]) }, { 0x4B, 200 + 2 * natural, StepY(c.flats[0]) },
            { 0x4B, 200 + 2 * natural + flat, StepY(c.flats[1]) } };
        EXPECT_EQ(f.Glyphs(), expected) << "clef kind " << int(c.clef);
    }
}

} // namespace
} // namespace nv
