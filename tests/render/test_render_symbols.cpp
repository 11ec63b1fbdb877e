// Symbols, ornaments, slurs and performance marks on the recording canvas, at 72 dpi and zoom
// 100: one staff step is 6 pixels, one point one pixel; the staff's top line is at y 100 and
// every kan of the line is 40 pixels wide, so kan k starts at x 40k.

#include "document/note_work.h"
#include "document/payload.h"
#include "platform/native/recording_canvas.h"
#include "render/note_cvs.h"
#include "render/test_line.h"
#include "support/any_kind.h"
#include "support/canvases.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nv {
namespace {

using platform::CanvasCall;
using platform::CanvasOp;
using platform::RecordingCanvas;

// Steps count upwards and step 38 is the top line, so a step lies at y = Top + 6 * (38 - step):
// step 30 gives 148, the bottom line, and step -2 gives 340.
constexpr std::int32_t Top = 100;

// A single track on one line, ready to draw into a recording canvas. The members depend on each
// other in declaration order: laid is built on cvs, track points into laid's document and events
// appends to that track, so reordering them would initialise one from another that does not exist
// yet.
struct SymbolFixture {
    RecordingCanvas canvas { nv::test::Canvases() };
    TNoteCvs cvs;
    test::TestLine laid { cvs };
    TNoteTrack* track { &laid.doc.AddTrack() };
    test::TrackBuilder events { *track, 1000 };

    // The canvas has to be attached and the music font selected before the last line, which
    // measures with whatever font the canvas holds at that moment.
    SymbolFixture()
    {
        cvs.canvas = &canvas;
        track->StaffTop = Top;
        track->StaffBottom = Top + 48;
        cvs.LineBox = { 0, 0, 1000, 300 };
        // Twelve equal kans, with the line box starting at x 0, let the tests write expected
        // positions as plain multiples of 40.
        laid.doc.Kans.assign(12, TKanObject { 40, 0 });
        cvs.UseMusicFont();
        cvs.StepSize = cvs.StepPx(1);
        // The head width is the width of glyph 0x43 less one pixel. Tests take it from here
        // instead of a literal because it depends on the font's measurements.
        cvs.HeadWidth = canvas.TextWidth("C") - 1;
    }

    // Appends an event of the kind with a zeroed payload of the size, in kan; returns its index.
    std::int32_t Add(test::AnyKind kind, std::size_t size, std::int16_t kan, std::int32_t id = test::NextId)
    {
        return events.kan(kan).id(id).add(kind, Bytes(size, 0)).last();
    }

    // A chord of one voice with one note; the voice gets the identifier voice_id.
    std::int32_t AddChord(std::int16_t kan, std::int32_t id, std::int32_t voice_id = 0)
    {
        // The note's step is fixed at 34. Ornaments and note marks find their chord through
        // voice_id, while trills, slurs, fermatas and dynamics refer to the event's id, so a test
        // passes whichever its object needs.
        return events.kan(kan)
            .id(id)
            .voices(EventKind::Chord, { { .notes = { { .step = 34 } }, .id = voice_id } })
            .last();
    }

    // A view into the event's own bytes, so writing through it changes what is drawn. The tests
    // take it after their last Add, so no view is held while the track grows. They fill fields
    // from byte 4 on and leave the rest zero.
    std::span<std::uint8_t> Payload(std::int32_t index) { return track->Event(index)->Data; }

    // Returns copies in drawing order, so a result stays usable while more is drawn or measured.
    // Calls gather over the fixture's whole life; nothing here clears them between two draws.
    std::vector<CanvasCall> Calls(CanvasOp op) const
    {
        std::vector<CanvasCall> out;
        for (auto const& call : canvas.Calls()) {
            if (call.op == op)
                out.push_back(call);
        }
        return out;
    }

    // The width of a text in the symbol font at the device size.
    std::int32_t SymbolWidth(std::string const& text, std::int32_t numerator = 1, std::int32_t denominator = 1)
    {
        // The fraction scales the font as the drawing code does for smaller text, such as 2 and 3
        // for tempo words. The music font is selected again before returning, because later
        // measurements rely on it being current.
        cvs.UseSymbolFont(numerator, denominator);
        std::int32_t const w = canvas.TextWidth(text);
        cvs.UseMusicFont();
        return w;
    }

    std::int32_t MusicWidth(std::uint8_t code)
    {
        // Leaves the music font selected. The code goes through char because the glyphs sit above
        // 0x7F in a one-byte string.
        cvs.UseMusicFont();
        return canvas.TextWidth(std::string(1, static_cast<char>(code)));
    }
};

// The order of the two ends matters: the recorded points are compared one by one, so a line drawn
// from the other end would not match.
std::vector<Point> line_points(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    return { { x0, y0 }, { x1, y1 } };
}

// Each case puts a text symbol at kan 2 between two neighbours and checks four things: the diamond
// on the anchor, the dotted leader from the anchor to the text's left edge, the text itself and
// the font left behind.
TEST(RenderSymbols, TextTermsArePlacedAgainstTheirNeighbours)
{
    struct PlacementCase {
        std::uint8_t kind;
        std::uint8_t placement;
        // Signed, since a symbol may hang far below the staff; -2 is stored in the payload as the
        // byte 254 and has to be read back as -2.
        std::int8_t step;
        std::string text;
        // The left x by the measured width w, the anchor at x 80, the previous kan at 40 and the
        // next at 120.
        std::int32_t (*left)(std::int32_t w);
    };
    // Placements 0 and 1 refer to the previous kan (centred in it, or at its start), 2 to 4 to the
    // anchor (left edge, centre, right edge) and 5 and 6 to the next kan. The 9 stands for a value
    // outside that range, which is expected to behave like 2.
    PlacementCase const cases[] = {
        { 27, 0, 30, "f", [](std::int32_t w) { return 40 + 20 - w / 2; } },
        { 27, 1, 30, "f", [](std::int32_t) { return 40; } },
        { 70, 2, 30, "Dolce", [](std::int32_t) { return 80; } },
        { 70, 3, 42, "Dolce", [](std::int32_t w) { return 80 - w / 2; } },
        { 96, 4, 30, "rit.", [](std::int32_t w) { return 80 - w; } },
        { 34, 5, -2, "Cresc.", [](std::int32_t) { return 120; } },
        { 40, 6, 30, "sfz.", [](std::int32_t w) { return 120 + 20 - w / 2; } },
        { 25, 9, 30, "fff", [](std::int32_t) { return 80; } },
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        // The events at kans 1 and 3 supply the neighbours at x 40 and 120; without them the outer
        // placements would have nothing to refer to.
        f.Add(104, 7, 1);
        std::int32_t const index = f.Add(c.kind, 18, 2);
        f.Add(104, 7, 3);
        f.Payload(index)[4] = c.placement;
        // The step's place depends on the kind: byte 6 from kind 92 upwards, here only kind 96,
        // and byte 5 for the others.
        f.Payload(index)[c.kind >= 92 ? 6 : 5] = static_cast<std::uint8_t>(c.step);
        std::int32_t const w = f.SymbolWidth(c.text);
        f.cvs.DrawSymbolEvent(0, index, 80);

        std::int32_t const anchor_y = Top + f.cvs.StepPx(38 - c.step);
        std::int32_t const left = c.left(w);
        auto const diamonds = f.Calls(CanvasOp::Polygon);
        ASSERT_EQ(diamonds.size(), 1u) << c.text;
        EXPECT_EQ(diamonds[0].points,
            (std::vector<Point> { { 74, anchor_y }, { 80, anchor_y - 6 }, { 86, anchor_y }, { 80, anchor_y + 6 } }));
        EXPECT_EQ(diamonds[0].brush.color, 0xC0C0C0);
        auto const leaders = f.Calls(CanvasOp::Line);
        // One leader is expected even when the text starts at the anchor, as with placement 2,
        // where the line runs from x 80 to x 80.
        ASSERT_EQ(leaders.size(), 1u) << c.text;
        EXPECT_EQ(leaders[0].points, line_points(80, anchor_y, left, anchor_y)) << c.text;
        EXPECT_EQ(leaders[0].pen.style, PenStyle::Dot);
        EXPECT_EQ(leaders[0].pen.color, 0xC0C0C0);
        auto const texts = f.Calls(CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        // The text's top lies five steps above the anchor, hence 33 in place of 38: for step 30
        // the anchor is at 148 and the text at 118.
        EXPECT_EQ(texts[0].points[0], (Point { left, Top + f.cvs.StepPx(33 - c.step) })) << c.text;
        EXPECT_EQ(texts[0].font.size, 16);
        // The text was drawn in the symbol font, so this checks that the music font is current
        // again for whatever is drawn next.
        EXPECT_EQ(f.canvas.Font().face, f.cvs.MusicFont.face);
    }
}

TEST(RenderSymbols, PlacementAtALineEndFallsBackToTheAnchor)
{
    SymbolFixture f;
    std::int32_t const index = f.Add(30, 18, 0);
    f.Payload(index)[4] = 0; // centred on the previous event, which does not exist
    f.Payload(index)[5] = 30;
    // With marks off the diamond disappears while the text stays, which is why no polygon is
    // expected below.
    f.cvs.ShowMarks = false;
    f.cvs.DrawSymbolEvent(0, index, 0);
    EXPECT_TRUE(f.Calls(CanvasOp::Polygon).empty());
    ASSERT_EQ(f.Calls(CanvasOp::Text).size(), 1u);
    // The y is 100 + 6 * (33 - 30). The x is the anchor's own 0, without the half kan that
    // centring on a previous event would add.
    EXPECT_EQ(f.Calls(CanvasOp::Text)[0].points[0], (Point { 0, Top + 18 }));
}

// Style 0 has a left hook and a top line, style 1 adds a right hook, and style 2 has the top line
// and the right hook without the left one. The label starts with a space, then each chosen pass
// with a full stop; with no passes the space alone is drawn.
TEST(RenderSymbols, VoltaBracketsAndTheirPassLabels)
{
    struct VoltaCase {
        std::uint8_t style;
        std::vector<std::uint8_t> passes; // 1 to 8
        std::uint8_t barlines;
        std::uint8_t hidden;
        std::string label;
        std::vector<std::vector<Point>> lines;
    };
    // xs = 40 + 5, yt = 100 - 30, yb = yt + 15; the first barline after the event is at kan 3
    // (x 120), the second at kan 6 (x 240), the end offset is -4.
    VoltaCase const cases[] = {
        { 0, { 1, 2 }, 1, 0, " 1.2.", { line_points(45, 85, 45, 70), line_points(45, 70, 116, 70) } },
        { 1, {}, 1, 0, " ",
            { line_points(45, 85, 45, 70), line_points(45, 70, 116, 70), line_points(116, 70, 116, 85) } },
        { 2, { 3 }, 2, 0, " 3.", { line_points(45, 70, 236, 70), line_points(236, 70, 236, 85) } },
        { 2, { 3 }, 9, 0, " 3.", { line_points(45, 70, 316, 70), line_points(316, 70, 316, 85) } },
        { 0, { 1 }, 1, 1, "", {} },
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        std::int32_t const index = f.Add(EventKind::Ending, 29, 1);
        f.Add(20, 5, 3);
        f.Add(20, 5, 6);
        // An event that is not a barline ends the line at x 320. The case asking for nine barlines
        // finds two and runs on to this last event, so its bracket ends at 320 - 4 = 316.
        f.Add(104, 7, 8);
        auto p = f.Payload(index);
        payload_set_i32(p, 4, 5);
        payload_set_i32(p, 8, -4);
        payload_set_i32(p, 12, -30);
        p[16] = c.style;
        // Passes 1 to 8 occupy one byte each, 17 to 24, directly before the hook height in byte
        // 25.
        for (std::uint8_t pass : c.passes)
            p[16 + pass] = 1;
        p[25] = 15;
        p[27] = c.barlines;
        p[28] = c.hidden;
        f.cvs.DrawSymbolEvent(0, index, 40);

        std::vector<std::vector<Point>> lines;
        for (auto const& call : f.Calls(CanvasOp::Line))
            lines.push_back(call.points);
        EXPECT_EQ(lines, c.lines) << c.label;
        auto const texts = f.Calls(CanvasOp::Text);
        // A hidden bracket draws neither lines nor label, so the checks on the text are skipped.
        if (c.hidden) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.label);
        EXPECT_EQ(texts[0].points[0], (Point { 45, 70 }));
    }
}

// The outline is one stroke through three points: the upper end of the opening, the tip, then the
// lower end. Kind 36 has its tip on the left and kind 37 on the right. The tip sits halfway down
// the opening, at 160 + 12 / 2 = 166.
TEST(RenderSymbols, HairpinsOpenTowardsTheirWideEnd)
{
    struct HairpinCase {
        std::uint8_t kind;
        std::vector<std::vector<Point>> lines;
    };
    // xs = 40 + 3, xe = the kan x two events later (120) - 2, yt = 100 + 60, opening 12.
    HairpinCase const cases[] = {
        { 36, { line_points(118, 160, 43, 166), line_points(43, 166, 118, 172) } },
        { 37, { line_points(43, 160, 118, 166), line_points(118, 166, 43, 172) } },
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        std::int32_t const index = f.Add(c.kind, 25, 1);
        f.AddChord(2, 50);
        f.AddChord(3, 51);
        auto p = f.Payload(index);
        payload_set_i32(p, 5, 3);
        payload_set_i32(p, 9, -2);
        payload_set_i32(p, 13, 60);
        // The span counts events after the hairpin: two on is the chord in kan 3, whose x 120 less
        // the end offset of 2 gives 118.
        payload_set_i32(p, 17, 2);
        payload_set_i32(p, 21, 12);
        f.cvs.DrawSymbolEvent(0, index, 40);
        std::vector<std::vector<Point>> lines;
        for (auto const& call : f.Calls(CanvasOp::Line))
            lines.push_back(call.points);
        EXPECT_EQ(lines, c.lines) << int(c.kind);
    }
}

// Of the styles tried, 0 runs above the notes, with the text at the upper edge and the hook going
// down; 1 and 3 run below, with the text's bottom on the lower edge and the hook starting at the
// top. Both dashed runs follow the text's measured size, so the expected lines are built from it.
TEST(RenderSymbols, OctaveLinesDashToTheLastCoveredChord)
{
    for (std::uint8_t style : { 0, 1, 3 }) {
        SymbolFixture f;
        std::int32_t const index = f.Add(111, 129, 1);
        f.AddChord(2, 50);
        f.Add(2, 0, 3); // a grace event does not count
        f.AddChord(4, 51);
        f.AddChord(5, 52);
        auto p = f.Payload(index);
        payload_set_i32(p, 4, 2); // xs = 42
        payload_set_i32(p, 8, 10); // xe = kan 4 (160) + 10
        payload_set_i32(p, 12, -40); // y0 = 60
        p[16] = style;
        payload_set_i32(p, 17, 20); // y1 = 80
        // Two chords are covered. The one in kan 2 counts, the grace event in kan 3 is passed over
        // and the one in kan 4 is the second, so the chord in kan 5 stays outside.
        payload_set_i32(p, 21, 2);
        f.cvs.DrawSymbolEvent(0, index, 40);

        std::string const text = style < 2 ? "8va" : "coll` 8va";
        // Drawing leaves another font selected, so the symbol font has to be chosen again before
        // the text is measured for the expected positions.
        f.cvs.UseSymbolFont();
        std::int32_t const h = f.canvas.TextHeight("8");
        std::int32_t const w = f.canvas.TextWidth(text);
        bool const above = style == 0;
        std::int32_t const dash_y = above ? 60 + h / 2 : 80 - h / 2;
        // Dashes of 10 with gaps of 5 from xs + w to xe, then the hook at xe.
        std::vector<std::vector<Point>> expected;
        // A dash that would pass the end is cut there: one starting at 165 stops at 170 and is 5
        // long.
        for (std::int32_t x = 42 + w; x < 170; x += 15)
            expected.push_back(line_points(x, dash_y, std::min(x + 10, 170), dash_y));
        // The hook's dashes run downwards whichever side the line is on, so its two ends are
        // sorted first; the last dash is cut at the lower one.
        std::int32_t const hook_from = std::min(above ? 80 : 60, dash_y);
        std::int32_t const hook_to = std::max(above ? 80 : 60, dash_y);
        for (std::int32_t y = hook_from; y < hook_to; y += 15)
            expected.push_back(line_points(170, y, 170, std::min(y + 10, hook_to)));
        std::vector<std::vector<Point>> lines;
        for (auto const& call : f.Calls(CanvasOp::Line))
            lines.push_back(call.points);
        EXPECT_EQ(lines, expected) << int(style);
        auto const texts = f.Calls(CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, text);
        EXPECT_EQ(texts[0].points[0], (Point { 42, above ? 60 : 80 - h }));
    }
}

// A mark is built from left to right: the word with an opening bracket, the beat unit as a small
// note, then the number. Each part starts where the one before it ends, so the expected x is
// carried along in the same way.
TEST(RenderSymbols, TempoMarksShowTheirBeatUnit)
{
    struct TempoCase {
        std::string word;
        std::uint8_t unit;
        std::vector<std::uint8_t> glyphs;
        bool stem;
    };
    // The unit picks the head and what follows it: 0x96 or 0x97 after the head in units 6 and 7,
    // and 0x48 in units 1 and 7. Unit 0 has a head without a stem. Unit 12 names no note, so the
    // number follows the word directly.
    TempoCase const cases[] = {
        { "Allegro", 4, { 0x43 }, true },
        { "", 6, { 0x43, 0x96 }, true },
        { "Lento", 1, { 0x42, 0x48 }, true },
        { "", 0, { 0x41 }, false },
        { "", 7, { 0x43, 0x97, 0x48 }, true },
        { "Vivo", 12, {}, false },
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        std::int32_t const index = f.Add(EventKind::TempoMark, 271, 1);
        auto p = f.Payload(index);
        p[5] = 40; // y = 100 + 6 * (33 - 40) = 58
        p[6] = c.unit;
        payload_set_i32(p, 7, 96);
        // The word is stored as a four-byte length at 11 and its characters from 15 on, without a
        // terminator. A length of 0 drops the word and both brackets.
        payload_set_i32(p, 11, static_cast<std::int32_t>(c.word.size()));
        std::copy(c.word.begin(), c.word.end(), p.begin() + 15);
        f.cvs.ShowMarks = false;
        f.cvs.DrawSymbolEvent(0, index, 40);

        std::int32_t x = 40;
        auto const texts = f.Calls(CanvasOp::Text);
        std::size_t next = 0;
        if (!c.word.empty()) {
            ASSERT_GE(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, c.word + " (");
            EXPECT_EQ(texts[0].points[0], (Point { 40, 58 }));
            EXPECT_EQ(texts[0].font.size, 10); // 16 div 3 * 2
            x += f.SymbolWidth(c.word + " (", 2, 3);
            next = 1;
        }
        // The total is the optional word, the note's glyphs and the number: 1 + 1 + 1 for
        // "Allegro" and 0 + 1 + 1 for the stemless unit 0.
        ASSERT_EQ(texts.size(), next + c.glyphs.size() + 1) << int(c.unit);
        // The note is drawn at half the music font's size, two steps above the text's top.
        for (std::size_t g = 0; g < c.glyphs.size(); ++g) {
            EXPECT_EQ(static_cast<std::uint8_t>(texts[next + g].text[0]), c.glyphs[g]) << int(c.unit);
            EXPECT_EQ(texts[next + g].font.size, 24);
        }
        std::int32_t end = x;
        if (!c.glyphs.empty()) {
            EXPECT_EQ(texts[next].points[0], (Point { x, 46 }));
            // Halving must come after scaling, on a copy, to measure with the same 24 pixel font
            // the note was drawn in.
            TFontDesc small = f.cvs.Scaled(f.cvs.MusicFont);
            small.size /= 2;
            f.canvas.SetFont(small);
            std::int32_t const head = f.canvas.TextWidth(std::string(1, static_cast<char>(c.glyphs[0])));
            // A stem stands on the last pixel column of the head, one less than its width; the
            // stemless head counts in full. The number then follows one small 0x43 glyph further
            // right.
            std::int32_t const stem_x = c.unit == 0 ? x + head : x + head - 1;
            end = stem_x + f.canvas.TextWidth("C");
            auto const lines = f.Calls(CanvasOp::Line);
            if (c.stem) {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].points, line_points(stem_x, 46, stem_x, 70));
            } else {
                EXPECT_TRUE(lines.empty());
            }
        }
        CanvasCall const& number = texts.back();
        // The closing bracket appears together with the word, which brought the opening one.
        EXPECT_EQ(number.text, c.word.empty() ? "= 96" : "= 96)");
        EXPECT_EQ(number.points[0], (Point { end, 58 })) << int(c.unit);
    }
}

// The symbol stands at the later position, x 120, and its beams reach back to the chord in kan 1,
// starting two head widths and 20 pixels right of that kan. Each beam is 4 pixels thick and the
// next lies 8 lower, so the left ends are at 208 and 216.
TEST(RenderSymbols, TwoNoteTremoloBeamsRunFromTheEarlierChord)
{
    SymbolFixture f;
    f.AddChord(1, 50);
    f.laid.doc.Kans[1].HasSeconds = 1;
    std::int32_t const index = f.Add(64, 8, 3);
    auto p = f.Payload(index);
    p[5] = 2;
    // Both heights count from step 48, ten steps below the usual origin of 38, so step 30 lands at
    // 208 and not at 148.
    p[6] = 30; // y2 = 100 + 6 * 18 = 208
    p[7] = 32; // y1 = 100 + 6 * 16 = 196
    // The anchor's diamond is a polygon too and would be counted among the beams.
    f.cvs.ShowMarks = false;
    f.cvs.DrawSymbolEvent(0, index, 120);
    std::int32_t const x2 = 40 + 2 * f.cvs.HeadWidth + 20;
    auto const beams = f.Calls(CanvasOp::Polygon);
    ASSERT_EQ(beams.size(), 2u);
    EXPECT_EQ(beams[0].points, (std::vector<Point> { { x2, 208 }, { x2, 212 }, { 120, 200 }, { 120, 196 } }));
    EXPECT_EQ(beams[1].points, (std::vector<Point> { { x2, 216 }, { x2, 220 }, { 120, 208 }, { 120, 204 } }));
    EXPECT_EQ(beams[0].brush.style, BrushStyle::Solid);
    // The beams need a solid brush; afterwards the brush has to be clear again, or later closed
    // shapes would be filled.
    EXPECT_EQ(f.canvas.GetBrush().style, BrushStyle::Clear);

    SymbolFixture alone; // no chord before it: only the diamond
    std::int32_t const lone = alone.Add(64, 8, 3);
    alone.Payload(lone)[5] = 2;
    // Marks are left on here, so the single polygon is the diamond, although two beams were asked
    // for.
    alone.cvs.DrawSymbolEvent(0, lone, 120);
    EXPECT_EQ(alone.Calls(CanvasOp::Polygon).size(), 1u);
}

// The line used by the slur cases: chords with identifiers 10, 11 and 12 at kans 1, 2 and 3, and
// a closing barline at kan 5 (x 200).
struct SlurCase {
    char const* name;
    // Event identifiers, not indices. The cases use 99 for an end that is not on this line.
    std::int32_t start;
    std::int32_t end;
    std::int32_t drawnAt; // index of the event drawn
    std::int32_t raise; // track integer 3119
    double startDy, ctrl2Dy;
    // The expected outline from x0 .. y3; the way back follows from them. Empty: nothing drawn.
    std::vector<Point> points;
};

// A slur with both ends on the line is drawn when its start event is drawn, and one that began
// earlier when its end event is. An end missing from the line moves to the line's edge and its
// height is pulled towards the nearer inner point.
TEST(RenderSymbols, SlursAcrossLineBreaks)
{
    // StartDX 2, EndDX -3, controls at 25 % and 75 %, StartDY, Ctrl1DY 30, Ctrl2DY, EndDY 60.
    SymbolFixture probe;
    std::int32_t const hw = probe.cvs.HeadWidth;
    // In the first case x runs from 40 + 2 to 120 - 3, a width of 75; a quarter of it gives 60.75,
    // cut to 60, and three quarters 98.25, cut to 98. An end beyond the line takes the last
    // event's x 200 without the end offset.
    SlurCase const cases[] = {
        { "on the line", 10, 12, 0, 0, 50, 20, { { 42, 150 }, { 60, 130 }, { 98, 120 }, { 117, 160 } } },
        { "drawn once, at its start", 10, 12, 2, 0, 50, 20, {} },
        // x3 is the last event; y3 rises two thirds of the way to the second inner point.
        { "end above", 10, 99, 0, 0, 50, 20, { { 42, 150 }, { 81, 130 }, { 160, 120 }, { 200, 133 } } },
        // The second inner point below the end: the end sinks one third of the way.
        { "end below", 10, 99, 0, 0, 50, 70, { { 42, 150 }, { 81, 130 }, { 160, 170 }, { 200, 163 } } },
        // The start is on an earlier line: one head width before the first chord, y0 a third of
        // the way down from y1.
        { "start before", 99, 11, 1, 0, 50, 20,
            { { 42 - hw, 136 }, { 42 - hw + (80 + hw - 42 + hw) * 25 / 100, 130 },
                { 42 - hw + (80 + hw - 42 + hw) * 75 / 100, 120 }, { 80 + hw, 160 } } },
        // Raised by rnd(-(10 * -64 * 100 * 100 * 0.0000109) / 2) = 35 pixels.
        { "raised", 10, 12, 0, 10, 50, 20, { { 42, 115 }, { 60, 95 }, { 98, 85 }, { 117, 125 } } },
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        f.AddChord(1, 10);
        f.AddChord(2, 11);
        f.AddChord(3, 12);
        f.Add(20, 5, 5);
        f.track->int3119 = c.raise;
        auto& slur = f.track->Slurs.Item(f.track->Slurs.AddNew());
        slur.StartEventId = c.start;
        slur.EndEventId = c.end;
        slur.StartDX = Extended::from_double(2);
        slur.StartDY = Extended::from_double(c.startDy);
        slur.Ctrl1XPercent = Extended::from_double(25);
        slur.Ctrl1DY = Extended::from_double(30);
        slur.Ctrl2XPercent = Extended::from_double(75);
        slur.Ctrl2DY = Extended::from_double(c.ctrl2Dy);
        slur.EndDX = Extended::from_double(-3);
        slur.EndDY = Extended::from_double(60);
        // The chords have indices 0 to 2 and stand in kans 1 to 3, so the x passed for index i is
        // 40 * (i + 1).
        f.cvs.DrawSlurs(0, c.drawnAt, 40 * (c.drawnAt + 1));
        auto const curves = f.Calls(CanvasOp::Bezier);
        if (c.points.empty()) {
            EXPECT_TRUE(curves.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(curves.size(), 1u) << c.name;
        auto const& p = c.points;
        // Two curves joined at the end point make a closed shape of seven points. The inner points
        // of the way back lie one pixel lower, so the slur is thin at its ends and thicker in the
        // middle.
        std::vector<Point> const outline { p[0], p[1], p[2], p[3], { p[2].x, p[2].y + 1 }, { p[1].x, p[1].y + 1 },
            p[0] };
        EXPECT_EQ(curves[0].points, outline) << c.name;
    }
}

// Neither end is on the line, so the whole document has to tell that the line falls between them:
// it holds 5, 10, 11, 20 while the line holds 10 and 11. Such a slur is drawn once, at the line's
// first chord.
TEST(RenderSymbols, ASlurOverAWholeLineIsDrawnOnIt)
{
    SymbolFixture f;
    TNoteData whole;
    auto& full = whole.AddTrack();
    for (std::int32_t id : { 5, 10, 11, 20 }) {
        TNoteEvent event;
        event.Kind = EventKind::Chord;
        event.EventId = id;
        full.events().push_back(event);
    }
    f.cvs.Document = &whole;
    f.AddChord(1, 10);
    f.AddChord(2, 11);
    f.Add(20, 5, 5);
    auto& slur = f.track->Slurs.Item(f.track->Slurs.AddNew());
    slur.StartEventId = 5;
    slur.EndEventId = 20;
    slur.StartDY = Extended::from_double(30);
    slur.Ctrl1DY = Extended::from_double(0);
    slur.Ctrl2DY = Extended::from_double(0);
    slur.EndDY = Extended::from_double(30);
    slur.Ctrl1XPercent = Extended::from_double(50);
    slur.Ctrl2XPercent = Extended::from_double(50);
    f.cvs.DrawSlurs(0, 1, 80); // not the line's first chord
    EXPECT_TRUE(f.Calls(CanvasOp::Bezier).empty());
    f.cvs.DrawSlurs(0, 0, 40);
    auto const curves = f.Calls(CanvasOp::Bezier);
    ASSERT_EQ(curves.size(), 1u);
    // Both edge rules apply together: the start is one head width before the first chord and the
    // end at the last event, x 200. With ends 30 below the inner points, both heights come to 110:
    // a third of the way from 100 on the left, two thirds up from 130 on the right.
    std::int32_t const x0 = 40 - f.cvs.HeadWidth;
    std::int32_t const xm = x0 + (200 - x0) / 2;
    EXPECT_EQ(curves[0].points,
        (std::vector<Point> {
            { x0, 110 }, { xm, 100 }, { xm, 100 }, { 200, 110 }, { xm, 101 }, { xm, 101 }, { x0, 110 } }));
}

TEST(RenderSymbols, TrillWavesRunToTheirEnd)
{
    struct TrillCase {
        std::uint8_t glyph;
        std::uint8_t wavy;
        std::int32_t span;
        std::int32_t endOffset;
    };
    TrillCase const cases[] = {
        { 0, 1, 3, 0 }, // to kan 4 (x 160)
        { 1, 1, 1, -40 }, // ends left of the glyph's end: no waves
        { 0, 0, 3, 0 }, // no continuation
        { 5, 1, 2, 0 }, // no glyph, but the waves
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        std::int32_t const index = f.AddChord(1, 10, 7);
        f.Add(104, 7, 2);
        f.Add(104, 7, 3);
        f.Add(20, 5, 4);
        auto& trill = f.track->Trills.Item(f.track->Trills.AddNew());
        trill.StartEventId = 10;
        trill.X = 2;
        trill.Y = -30;
        trill.byte24 = c.glyph;
        trill.byte25 = c.wavy;
        trill.SpanEvents = c.span;
        trill.int20 = c.endOffset;
        f.cvs.DrawChordMarks(0, index, 40);

        std::vector<std::pair<std::uint8_t, Point>> expected;
        if (c.glyph <= 1)
            expected.push_back({ c.glyph == 0 ? 0xA3 : 0xA4, { 42, 70 } });
        if (c.wavy == 1) {
            // The span counts events from the chord, and here they fill consecutive kans, so span
            // 3 ends at x 160. With span 1 and offset -40 the end is x 40, left of where the waves
            // would start, and none are drawn.
            std::int32_t const xe = 40 * (1 + c.span) + c.endOffset;
            std::int32_t const wave = f.MusicWidth(0xA5);
            // The waves start after the width of glyph 0xA3 even when 0xA4 or no glyph is drawn. A
            // wave has to end strictly before xe, so the last one is left out instead of
            // overrunning.
            for (std::int32_t x = 42 + f.MusicWidth(0xA3); x + wave < xe; x += wave)
                expected.push_back({ 0xA5, { x, 70 } });
        }
        std::vector<std::pair<std::uint8_t, Point>> drawn;
        for (auto const& call : f.Calls(CanvasOp::Text))
            drawn.push_back({ static_cast<std::uint8_t>(call.text.at(0)), call.points[0] });
        EXPECT_EQ(drawn, expected) << int(c.glyph) << " " << c.span;
        // Guards against an empty check: if the measured waves were too wide to fit, expected and
        // drawn would still agree without any waves.
        if (c.span == 3 && c.wavy == 1)
            EXPECT_GT(drawn.size(), 2u);
    }
}

// The glyphs come in the order upper accidental, sign, lower accidental, all at the same point: 40
// + 3 and 100 - 12. An accidental of 0 draws nothing, an unknown sign such as 4 draws nothing
// either, and an ornament whose voice is not in the chord is skipped with its accidentals.
TEST(RenderSymbols, TurnsAndMordentsStackTheirAccidentalsInTheVoiceColour)
{
    struct OrnamentCase {
        bool mordent;
        std::uint8_t above, sign, below;
        std::int32_t voice;
        std::vector<std::uint8_t> glyphs;
    };
    OrnamentCase const cases[] = {
        { false, 1, 0, 2, 7, { 0x6B, 0x69, 0x6E } }, { false, 2, 1, 1, 7, { 0x6D, 0x6A, 0x6C } },
        { false, 0, 4, 0, 7, {} }, { true, 0, 1, 0, 7, { 0x70 } }, { true, 1, 0, 0, 7, { 0x6B, 0x6F } },
        { false, 1, 0, 2, 8, {} }, // a voice that is not in the chord
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        // The colour belongs to the voice's position in the chord, the first here, and not to its
        // identifier 7.
        f.laid.doc.VoiceColors[0] = 0x0000FF;
        std::int32_t const index = f.AddChord(1, 10, 7);
        if (c.mordent) {
            auto& m = f.track->Mordents.Item(f.track->Mordents.AddNew());
            m.VoiceId = c.voice;
            m.X = 3;
            m.Y = -12;
            m.byte16 = c.above;
            m.byte17 = c.sign;
            m.byte18 = c.below;
        } else {
            auto& t = f.track->Turns.Item(f.track->Turns.AddNew());
            t.VoiceId = c.voice;
            t.X = 3;
            t.Y = -12;
            t.byte16 = c.above;
            t.TurnKind = c.sign;
            t.byte18 = c.below;
        }
        f.cvs.DrawChordMarks(0, index, 40);
        auto const texts = f.Calls(CanvasOp::Text);
        ASSERT_EQ(texts.size(), c.glyphs.size());
        for (std::size_t g = 0; g < texts.size(); ++g) {
            EXPECT_EQ(static_cast<std::uint8_t>(texts[g].text.at(0)), c.glyphs[g]);
            EXPECT_EQ(texts[g].points[0], (Point { 43, 88 }));
            EXPECT_EQ(texts[g].font.color, 0x0000FF);
        }
    }
}

TEST(RenderSymbols, ObjectsOfAnEventSitAtTheirOffsets)
{
    SymbolFixture f;
    std::int32_t const index = f.AddChord(1, 10, 7);
    // Returns a reference to the new entry. Each entry is filled before the next one is added to
    // the same list, so no reference is used after its list has grown.
    auto add = [](auto& list) -> auto&
    {
        return list.Item(list.AddNew());
    };
    auto& breath = add(f.track->Breaths);
    breath = { "ignored", 10, 4, -20, 0 };
    auto& above = add(f.track->Fermatas);
    above = { "", 10, 0, -40, 1 };
    auto& below = add(f.track->Fermatas);
    below = { "", 10, 0, 60, 0 };
    auto& dynamic = add(f.track->Dynamics);
    dynamic = { "mp", 10, -10, 70, 64 };
    auto& other = add(f.track->Dynamics);
    // Belongs to event 11, so it must not show up when event 10 is drawn.
    other = { "ff", 11, 0, 0, 64 };
    auto& mark = add(f.track->NoteMarks);
    mark.Text = "\x50";
    mark.VoiceId = 7;
    mark.Y = 30;
    auto& number = add(f.track->ClassicNums);
    number.EventId = 10;
    number.FontText = "Arial:12:255:0:0";
    number.Text = "3";
    number.Y = -50;
    f.cvs.DrawEventAttachments(0, index, 40);
    f.cvs.DrawChordMarks(0, index, 40);

    std::vector<std::pair<std::string, Point>> drawn;
    for (auto const& call : f.Calls(CanvasOp::Text))
        drawn.push_back({ call.text, call.points[0] });
    // The order is that of the two draw calls, with each entry at its own offsets from x 40 and y
    // 100. The breath is drawn as its glyph and its text is ignored; the last field of a fermata
    // chooses between 0xA9 for 1 and 0xAA for 0.
    std::vector<std::pair<std::string, Point>> const expected { { "\xAD", { 44, 80 } }, { "\xA9", { 40, 60 } },
        { "\xAA", { 40, 160 } }, { "mp", { 30, 170 } }, { "\x50", { 40, 130 } }, { "3", { 40, 50 } } };
    EXPECT_EQ(drawn, expected);
    auto const texts = f.Calls(CanvasOp::Text);
    EXPECT_EQ(texts[3].font.face, f.cvs.SymbolFont.face);
    // The number carries its own font as text: face, size and colour come from the first three
    // fields of "Arial:12:255:0:0".
    EXPECT_EQ(texts[5].font.face, "Arial");
    EXPECT_EQ(texts[5].font.size, 12);
    EXPECT_EQ(texts[5].font.color, 255);
    EXPECT_EQ(f.canvas.Font().face, f.cvs.MusicFont.face);
}

TEST(RenderSymbols, GlyphSymbolsHangFromTheirAnchor)
{
    struct GlyphCase {
        std::uint8_t kind;
        std::size_t size;
        // Offset and value pairs, because the layouts differ: kind 91 has its placement in byte 4
        // and its step in byte 6, kinds 105 and 106 have the step in byte 4 and the placement in
        // byte 5.
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        std::uint8_t glyph;
        std::int32_t step;
        bool placed_right; // placement 4: the glyph's right edge at the anchor
    };
    GlyphCase const cases[] = {
        { 90, 8, { { 6, 34 } }, 0xAD, 34, false },
        { 91, 8, { { 4, 2 }, { 5, 1 }, { 6, 40 } }, 0xA9, 40, false },
        { 91, 8, { { 4, 4 }, { 5, 0 }, { 6, 26 } }, 0xAA, 26, true },
        { 105, 6, { { 4, 24 }, { 5, 2 } }, 0xAB, 24, false },
        { 106, 6, { { 4, 24 }, { 5, 4 } }, 0xAC, 24, true },
    };
    for (auto const& c : cases) {
        SymbolFixture f;
        std::int32_t const index = f.Add(c.kind, c.size, 2);
        for (auto const& [offset, value] : c.bytes)
            f.Payload(index)[offset] = value;
        // For kind 91 the right-aligned position is worked out from the width of 0xA9, even when
        // 0xAA is the glyph drawn.
        std::int32_t const w = f.MusicWidth(c.kind == 91 ? 0xA9 : c.glyph);
        f.cvs.DrawSymbolEvent(0, index, 80);
        auto const texts = f.Calls(CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(static_cast<std::uint8_t>(texts[0].text.at(0)), c.glyph);
        std::int32_t const anchor_y = Top + 6 * (38 - c.step);
        // The glyph's cell starts nine steps, 54 pixels, above the anchor: step 24 has its anchor
        // at 184 and the glyph at 130.
        EXPECT_EQ(texts[0].points[0], (Point { c.placed_right ? 80 - w : 80, anchor_y - 54 })) << int(c.kind);
        ASSERT_EQ(f.Calls(CanvasOp::Polygon).size(), 1u);
        EXPECT_EQ(f.Calls(CanvasOp::Polygon)[0].points[0], (Point { 74, anchor_y }));
    }
}

// Byte 6 gives the number of segments, stacked one step apart from 54 pixels above the anchor: 46,
// 52 and 58. The arrow head is two strokes that leave the same point and rise 6 pixels to either
// side.
TEST(RenderSymbols, ArpeggioSegmentsAndArrow)
{
    SymbolFixture f;
    std::int32_t const index = f.Add(63, 10, 2);
    auto p = f.Payload(index);
    p[4] = 1;
    p[5] = 38; // anchor y 100
    p[6] = 3;
    f.cvs.DrawSymbolEvent(0, index, 80);
    auto const texts = f.Calls(CanvasOp::Text);
    ASSERT_EQ(texts.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_EQ(texts[n].points[0], (Point { 80, 46 + 6 * static_cast<std::int32_t>(n) }));
    std::int32_t const hw = f.cvs.HeadWidth;
    // Below the last segment (y 64) by nine steps: the arrow's point at 118.
    auto const lines = f.Calls(CanvasOp::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, line_points(80 + hw / 4, 118, 80 - hw / 2, 112));
    EXPECT_EQ(lines[1].points, line_points(80 + hw / 4, 118, 80 + hw - hw / 4, 112));
}

// Kinds 41 and 42 are glyphs of the music font, 43 and 53 words in the symbol font. All stand at
// the payload's offsets: 80 + 6 and 100 - 45.
TEST(RenderSymbols, JumpMarks)
{
    struct JumpCase {
        std::uint8_t kind;
        std::string text;
        bool music;
    };
    JumpCase const cases[] = { { 41, "\xB0", true }, { 42, "\xAF", true }, { 43, "D.C.", false },
        { 53, "D.S. al Coda", false }, { 45, "", false }, { 50, "", false } };
    for (auto const& c : cases) {
        SymbolFixture f;
        std::int32_t const index = f.Add(c.kind, 16, 2);
        payload_set_i32(f.Payload(index), 4, 6);
        payload_set_i32(f.Payload(index), 8, -45);
        f.cvs.DrawSymbolEvent(0, index, 80);
        auto const texts = f.Calls(CanvasOp::Text);
        if (c.text.empty()) {
            // Checks every recorded call and not just the texts: kinds 45 and 50 leave no diamond
            // or line either, although marks are on.
            EXPECT_TRUE(f.canvas.Calls().empty()) << int(c.kind);
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].points[0], (Point { 86, 55 }));
        EXPECT_EQ(texts[0].font.face, c.music ? f.cvs.MusicFont.face : f.cvs.SymbolFont.face);
    }
}

} // namespace
} // namespace nv
