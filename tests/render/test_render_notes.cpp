// Chords, rests, stems, beams, ties, tuplet brackets and graces on the recording canvas, at 72 dpi
// and zoom 100: one staff step is 6 pixels, one point one pixel, the staff's top line at y 100.

#include "line_track_fixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace nv {
namespace {

using namespace nv::test;

// Puts voices with chosen steps, durations and stems into a one-line track, draws a single event,
// and compares the glyphs, lines, polygons and curves on the recording canvas with expected
// coordinates. The comparisons include drawing order, so a reordered or extra call fails as well
// as a misplaced one. Events must be added before the draw, since rests, beams, ties and tuplets
// look at their neighbours. Two tests also attach a separate score, from which the drawing learns
// what precedes the line. A fixture that draws repeatedly has its canvas cleared in between,
// because recorded calls accumulate.
TEST(RenderNotes, SecondsTakeTwoColumnsAroundTheStem)
{
    // For a second, the lower head takes the left column and the upper the right, whichever way
    // the stem points. Heads are drawn from the stem's far end: lowest first with the stem up,
    // highest first with it down.
    struct Case {
        char const* name;
        // Passed on to MakeVoice: 2 is a stem up, 1 a stem down; other tests pass 0 for a voice
        // without a stem.
        std::uint8_t stem;
        std::uint8_t kanSeconds;
        // Order in which the voice holds its steps. The first two cases differ only here and
        // expect the same picture, so drawing may not depend on storage order.
        std::vector<std::uint8_t> stored;
        // Head columns (0 left, 1 right) of steps 30 and 29 in drawing order, and the stem.
        std::vector<std::pair<std::uint8_t, int>> heads;
        // With a second the stem stands between the columns, so it is 1 even for the stem down,
        // which a chord without a second has at x0.
        int stemColumn;
        std::int32_t stemTop;
        std::int32_t stemBottom;
    };
    // Stem length 30 pixels; step 30 lies at y 148, step 29 at 154.
    Case const cases[] = {
        { "C-D stem up", 2, 0, { 30, 29 }, { { 29, 0 }, { 30, 1 } }, 1, 148 - 30, 154 },
        { "C-D stored lowest first", 2, 0, { 29, 30 }, { { 29, 0 }, { 30, 1 } }, 1, 148 - 30, 154 },
        { "stem down in a kan with a second", 1, 1, { 30, 29 }, { { 30, 1 }, { 29, 0 } }, 1, 148, 154 + 30 },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        f.laid.doc.VoiceColors[0] = 0x0000FF;
        f.laid.doc.Kans[2].HasSeconds = c.kanSeconds;
        std::int32_t const i = f.AddChord(2, { MakeVoice(960, c.stored, c.stem) });
        f.Draw(i);
        std::int32_t const x0 = KanX(2);
        std::vector<Glyph> expected;
        for (auto const& [step, column] : c.heads)
            expected.push_back({ 0x43, x0 + column * f.hw, StepY(step) });
        EXPECT_EQ(f.Glyphs(), expected) << c.name;
        std::int32_t const sx = x0 + c.stemColumn * f.hw;
        EXPECT_EQ(f.Lines(), (std::vector<Segment> { { { sx, c.stemTop }, { sx, c.stemBottom } } })) << c.name;
        // Glyphs take their colour from the font and lines from the pen, so both must be set from
        // the voice; checking every call catches a head or stem left in the default colour.
        for (auto const& call : f.canvas.Calls()) {
            Color const colour = call.op == CanvasOp::Text ? call.font.color : call.pen.color;
            EXPECT_EQ(colour, 0x0000FF) << c.name << ": the voice's colour";
        }
    }
}

// Accidentals are placed in note order, each in the nearest column where nothing collides. In the
// first case steps 36 and 34 are too close to step 38 and move out to columns 2 and 3, while step
// 33, five steps or 30 pixels lower, fits under the first sharp in column 1.
TEST(RenderNotes, AccidentalsFillColumnsAndReuseThem)
{
    struct Case {
        char const* name;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> notes; // step, accidental
        std::vector<std::pair<std::uint8_t, int>> expected; // glyph, column from the right (1 = nearest)
    };
    // The double flat on step 38 fills columns 1 and 2, so its left edge is at column 2 and the
    // sharp on step 36 must go to column 3. The flat on step 30 lies far enough below to return to
    // column 1.
    Case const cases[] = {
        { "three sharps, the fourth reuses column 1", { { 38, 4 }, { 36, 4 }, { 34, 4 }, { 33, 4 } },
            { { 0x4D, 1 }, { 0x4D, 2 }, { 0x4D, 3 }, { 0x4D, 1 } } },
        { "a double flat takes two columns", { { 38, 3 }, { 36, 4 }, { 30, 1 } },
            { { 0x4C, 2 }, { 0x4D, 3 }, { 0x4A, 1 } } },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        std::vector<std::uint8_t> steps;
        for (auto const& n : c.notes)
            steps.push_back(n.first);
        TVoice v = MakeVoice(1920, steps, 0);
        // Pairs accidentals with notes by index, which relies on MakeVoice keeping the steps in
        // the order given.
        for (std::size_t n = 0; n < c.notes.size(); ++n)
            v.Notes[n].Accidental = c.notes[n].second;
        std::int32_t const i = f.AddChord(3, { v });
        // TextWidth measures with the selected font, so the music font has to be chosen before the
        // column width is taken.
        f.cvs.UseMusicFont();
        // A column is as wide as a sharp plus one pixel of air; columns are counted leftwards from
        // the kan's x.
        std::int32_t const column = f.canvas.TextWidth("\x4D") + 1;
        f.Draw(i);
        std::vector<Glyph> accidentals;
        // The note heads are recorded as glyphs too, so only the codes of the accidentals are
        // kept.
        for (auto const& g : f.Glyphs()) {
            if (g.code >= 0x4A && g.code <= 0x4E)
                accidentals.push_back(g);
        }
        std::vector<Glyph> expected;
        for (std::size_t n = 0; n < c.expected.size(); ++n)
            expected.push_back(
                { c.expected[n].first, KanX(3) - c.expected[n].second * column, StepY(c.notes[n].first) });
        EXPECT_EQ(accidentals, expected) << c.name;
    }
}

// The rest's own kan has no influence on its x: in the first case it stands at kan 4 but is
// centred between kans 1 and 6. Whatever opens the measure, such as a clef's spacer or a time
// signature, moves the left edge to the right.
TEST(RenderNotes, WholeMeasureRestIsCentredBetweenItsBarlines)
{
    struct Case {
        char const* name;
        std::vector<std::pair<std::uint8_t, std::int16_t>> before; // kind, kan
        std::int16_t restKan;
        std::int16_t barKan;
        // Left edge of the free space. In the last case this is kan 2, the one after the time
        // signature at kan 1, although no event stands there.
        std::int32_t left;
    };
    Case const cases[] = {
        { "between two barlines", { { 104, 0 }, { 20, 1 } }, 4, 6, KanX(1) },
        { "first measure of a line: from the spacer after the clef", { { 104, 0 }, { 3, 1 }, { 104, 2 } }, 3, 6,
            KanX(2) },
        { "after a time signature that opens the measure", { { 20, 0 }, { 101, 1 } }, 3, 6, KanX(2) },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        for (auto const& [kind, kan] : c.before)
            f.Add(kind, kan, Bytes(7, 0));
        TVoice rest = MakeVoice(3840, { 36 }, 2);
        // Clearing Sounding turns the voice into a rest; its step 36 then sets only the height.
        rest.Sounding = 0;
        rest.Dots = 0;
        std::int32_t const i = f.AddChord(c.restKan, { rest });
        f.Add(20, c.barKan, Bytes(5, 0));
        // A further event behind the barline, so that the test notices if the right edge is taken
        // from the end of the line and not from the barline that closes the measure.
        f.Add(23, c.barKan + 1, Bytes(5, 0));
        f.cvs.UseMusicFont();
        std::int32_t const width = f.canvas.TextWidth("\x61");
        f.Draw(i);
        std::int32_t const right = KanX(c.barKan);
        // The glyph's width is taken off before halving, so its middle and not its left edge is
        // centred. The height is 100 - 36 - 12 = 52, two steps above the 64 that the formula for
        // shorter rests would give for step 36.
        EXPECT_EQ(f.Glyphs(),
            (std::vector<Glyph> { { 0x61, c.left + (right - c.left - width) / 2, Top + 6 * (30 - 36) - 12 } }))
            << c.name;
    }
}

// A duration without a glyph of its own takes that of the next shorter value: 700 is drawn like
// 480. Below 30 there is none left, so 20 draws nothing, not even its dot.
TEST(RenderNotes, RestGlyphsByDuration)
{
    struct Case {
        std::uint16_t duration;
        std::uint8_t dots;
        std::vector<std::uint8_t> heads;
        std::vector<std::uint8_t> glyphs;
        std::int32_t step; // where the rest is drawn
    };
    Case const cases[] = {
        { 1920, 0, { 34 }, { 0x62 }, 34 },
        { 960, 1, { 34 }, { 0x63, 0x48 }, 34 },
        { 700, 0, { 34 }, { 0x64 }, 34 },
        { 240, 2, { 34 }, { 0x65, 0x48, 0x48 }, 34 },
        { 30, 0, { 34 }, { 0x68 }, 34 },
        { 20, 1, { 34 }, {}, 34 },
        { 1920, 0, {}, { 0x62 }, 35 }, // written without a head: on the middle line
        { 480, 0, {}, { 0x64 }, 35 },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice rest = MakeVoice(c.duration, c.heads, 2);
        rest.Sounding = 0;
        rest.Dots = c.dots;
        f.Draw(f.AddChord(2, { rest }));
        std::vector<std::uint8_t> codes;
        for (auto const& g : f.Glyphs())
            codes.push_back(g.code);
        EXPECT_EQ(codes, c.glyphs) << c.duration;
        // A rest that draws nothing has no first glyph to index. For step 34 the expected y is 100
        // - 24 = 76, and for a rest without a head 100 - 30 = 70.
        if (!codes.empty())
            EXPECT_EQ(f.Glyphs()[0], (Glyph { c.glyphs[0], KanX(2), Top + 6 * (30 - c.step) })) << c.duration;
        // Dots start 4 pixels right of a head's width and one step above the rest's y. Only the
        // first one's place is checked; a second is covered by the list of codes.
        if (c.dots > 0 && !codes.empty())
            EXPECT_EQ(f.Glyphs().at(1), (Glyph { 0x48, KanX(2) + f.hw + 4, Top + 6 * (30 - c.step) - 6 }))
                << c.duration;
    }
}

// Flag codes go up by one with each halving of the duration, from 0x96 at 480 for stems up and
// from 0x9B for stems down: 120 is two halvings, hence 0x9D. Unlike a rest, a duration between the
// values, such as 360, gets no flag instead of the nearest one.
TEST(RenderNotes, FlagsByDurationAndStemDirection)
{
    struct Case {
        std::uint16_t duration;
        std::uint8_t stem;
        std::uint8_t head;
        std::uint8_t flag; // 0: none
        bool stem_drawn;
    };
    Case const cases[] = {
        { 480, 2, 0x43, 0x96, true },
        { 240, 2, 0x43, 0x97, true },
        { 30, 2, 0x43, 0x9A, true },
        { 480, 1, 0x43, 0x9B, true },
        { 120, 1, 0x43, 0x9D, true },
        { 960, 2, 0x43, 0, true },
        { 360, 2, 0x43, 0, true },
        { 1920, 1, 0x42, 0, true },
        { 3840, 2, 0x41, 0, false },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        f.Draw(f.AddChord(2, { MakeVoice(c.duration, { 34 }, c.stem) }));
        std::int32_t const x0 = KanX(2);
        std::vector<Glyph> expected { { c.head, x0, StepY(34) } };
        // Step 34 lies at y 124; the stem is 30 pixels long.
        std::int32_t const sx = c.stem == 2 ? x0 + f.hw : x0;
        // A flag's y is the top of its glyph cell, so it is offset from the stem's end: 94 - 48 =
        // 46 with the stem up, 154 - 60 = 94 with it down. The head must come first in the list.
        if (c.flag != 0)
            expected.push_back({ c.flag, sx, c.stem == 2 ? 124 - 30 - 48 : 124 + 30 - 60 });
        EXPECT_EQ(f.Glyphs(), expected) << c.duration << " stem " << int(c.stem);
        std::vector<Segment> stem;
        if (c.stem_drawn)
            stem.push_back(c.stem == 2 ? Segment { { sx, 94 }, { sx, 124 } } : Segment { { sx, 124 }, { sx, 154 } });
        EXPECT_EQ(f.Lines(), stem) << c.duration << " stem " << int(c.stem);
    }
}

// Only even steps beyond the staff carry a line, so step 41 needs just the one at step 40 (y 88),
// and steps 39 and 29, which touch the staff's outer lines, need none. Lines run from the staff
// outwards. The voices have no stem, which would otherwise appear among the lines.
TEST(RenderNotes, LedgerLinesAboveAndBelowTheStaff)
{
    struct Case {
        std::uint8_t step;
        std::uint16_t duration;
        std::vector<std::int32_t> ys;
    };
    Case const cases[] = {
        { 42, 960, { 88, 76 } },
        { 41, 960, { 88 } },
        { 39, 960, {} },
        { 29, 960, {} },
        { 26, 960, { 160, 172 } },
        { 28, 3840, { 160 } },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        f.Draw(f.AddChord(2, { MakeVoice(c.duration, { c.step }, 0) }));
        std::int32_t const x0 = KanX(2);
        std::int32_t const over = f.cvs.LedgerOverhang;
        // The wider head of a whole note needs 4 more pixels, added on the right only because the
        // head grows from x0.
        std::int32_t const right = x0 + f.hw + over + (c.duration >= 3840 ? 4 : 0);
        std::vector<Segment> expected;
        for (std::int32_t y : c.ys)
            expected.push_back({ { x0 - over, y }, { right, y } });
        EXPECT_EQ(f.Lines(), expected) << int(c.step);
    }
}

// A beam's slope comes from the outer notes alone; an inner note that would get too short a stem
// lifts the whole line without changing the slope.
TEST(RenderNotes, BeamLineRisesAndMovesParallelForAHighMiddleNote)
{
    NotesFixture f;
    // Eighths with stems up on steps 30, 40 and 36: stem ends at 118, 58 and 82.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> const notes { { 30, 2 }, { 40, 3 }, { 36, 1 } };
    // Keeps the track indexes that AddChord returns, for asking about the group by its first note
    // and drawing its middle one.
    std::vector<std::int32_t> events;
    for (std::size_t n = 0; n < notes.size(); ++n) {
        TVoice v = MakeVoice(480, { notes[n].first }, 2);
        v.BeamState = notes[n].second;
        events.push_back(f.AddChord(static_cast<std::int16_t>(1 + n), { v }));
    }
    // The line through the outer stem ends, at the stem side of their kans ...
    std::int32_t const l = KanX(1) + f.hw;
    std::int32_t const m = KanX(3) + f.hw;
    std::int32_t const dy = 82 - 118;
    std::int32_t const dx = m - l;
    // Multiplies before dividing, and truncates. The steps must stay in this order, since another
    // rounding could shift an expected point by a pixel.
    auto at = [&](std::int32_t x, std::int32_t c) { return x * dy / dx + c; };
    // If kan 2 lay exactly halfway, this line would pass it at y 100, 42 pixels below the middle
    // note's stem end at 58; the correction then brings the left end from 118 to 76.
    std::int32_t c = 118 - l * dy / dx;
    // ... moved up until the middle stem, at its kan x + the head width, has its full length.
    c -= at(KanX(2) + f.hw, c) - 58;

    auto const line = f.cvs.BeamLine(events[0], 0, 2);
    // Dereferencing an empty optional is undefined, so the test has to stop here if no line was
    // found.
    ASSERT_TRUE(line.has_value());
    for (std::int32_t x : { l, KanX(2) + f.hw, m })
        EXPECT_EQ(line->At(x), at(x, c)) << x;
    EXPECT_EQ(line->At(KanX(2) + f.hw), 58);
    EXPECT_LT(line->At(l), 118);

    // Drawing the middle note alone shows that each note draws the beams on both of its sides, and
    // that its stem ends on the shared line.
    f.Draw(events[1]);
    std::int32_t const sx = KanX(2) + f.hw;
    EXPECT_EQ(f.Lines().back(), (Segment { { sx, 58 }, { sx, StepLine(40) } })) << "after its ledger line";
    auto const beams = f.Shapes(CanvasOp::Polygon);
    ASSERT_EQ(beams.size(), 2u);
    // Towards the next note first, then towards the previous one; bands 4 pixels under the line.
    std::vector<Point> const to_next { { sx, at(sx, c) }, { m, at(m, c) }, { m, at(m, c) + 4 }, { sx, at(sx, c) + 4 } };
    std::vector<Point> const to_previous { { l, at(l, c) }, { sx, at(sx, c) }, { sx, at(sx, c) + 4 },
        { l, at(l, c) + 4 } };
    EXPECT_EQ(beams[0], to_next);
    EXPECT_EQ(beams[1], to_previous);
}

// A beam section between two notes is drawn by both of them: the one from kan 1 to kan 2 appears
// for event 0 and again for event 1. A beam that the neighbour lacks becomes a 10-pixel stub on
// the side of the group.
TEST(RenderNotes, SixteenthAfterEighthsGetsAShortBeamPointingLeft)
{
    NotesFixture f;
    std::vector<std::tuple<std::uint16_t, std::uint8_t>> const notes { { 480, 2 }, { 480, 3 }, { 240, 1 } };
    for (std::size_t n = 0; n < notes.size(); ++n) {
        TVoice v = MakeVoice(std::get<0>(notes[n]), { 34 }, 1);
        v.BeamState = std::get<1>(notes[n]);
        f.AddChord(static_cast<std::int16_t>(1 + n), { v });
    }
    f.Add(20, 4, Bytes(5, 0));
    // Stems down from step 34 (y 124): the level line lies at 154; beams are 4 pixels thick
    // above it and the second one 8 pixels higher.
    struct Case {
        // Index in the track; the chords are the first events added, so they are 0, 1 and 2.
        std::int32_t event;
        std::vector<std::vector<Point>> beams;
    };
    // With stems down the line is the lower edge and the band grows up towards the heads, so the
    // points start at y - 4.
    auto band = [](std::int32_t x1, std::int32_t x2, std::int32_t y) {
        return std::vector<Point> { { x1, y - 4 }, { x2, y - 4 }, { x2, y }, { x1, y } };
    };
    Case const cases[] = {
        { 0, { band(KanX(1), KanX(2), 154) } },
        { 1, { band(KanX(2), KanX(3), 154), band(KanX(1), KanX(2), 154) } },
        { 2, { band(KanX(2), KanX(3), 154), band(KanX(3) - 10, KanX(3), 146) } },
    };
    for (auto const& c : cases) {
        // Without this the polygons of the previous case would still be recorded and be counted
        // again.
        f.canvas.Clear();
        f.Draw(c.event);
        EXPECT_EQ(f.Shapes(CanvasOp::Polygon), c.beams) << c.event;
        EXPECT_TRUE(f.Glyphs().size() == 1) << "beamed notes draw no flag";
    }
    // These counts remain from the last event drawn, so they hold only while the sixteenth is the
    // last case: one beam on the eighth before it, two of its own, and none after it.
    EXPECT_EQ(f.cvs.prevBeams[0], 1);
    EXPECT_EQ(f.cvs.currentBeams[0], 2);
    EXPECT_EQ(f.cvs.nextBeams[0], 0);
}

// When the group's start is not on this line, the shared beam runs level from the line's left edge
// to the stem, and the beam count of the missing neighbour is read from the score.
TEST(RenderNotes, GroupContinuedFromTheLineBeforeBeamsFromTheLineStart)
{
    NotesFixture f;
    // In the score the group's first note stands just before the note that opens this line.
    TNoteData score;
    TNoteTrack& source = score.AddTrack();
    TVoice opening = MakeVoice(480, { 34 }, 2);
    opening.BeamState = 2;
    test::TrackBuilder { source }.id(60).voices_of(EventKind::Chord, { opening });
    // The canvas is given a pointer to the local score, which therefore has to live until drawing
    // is done.
    f.cvs.Document = &score;

    f.Add(104, 0, Bytes(7, 0));
    // The opening note has id 60 in the score, so the line's note takes 61, the id its copy there
    // will share.
    f.events.ids_from(61);
    TVoice last = MakeVoice(240, { 34 }, 2);
    last.BeamState = 1;
    std::int32_t const i = f.AddChord(2, { last });
    // Index 1 puts the copy directly behind the opening note, making that note its predecessor in
    // the score.
    source.InsertEvent(1, *f.track->Event(i));
    f.Draw(i);
    // One beam shared with the eighth before the line, one short beam of the sixteenth's own;
    // the stem keeps its length (its end at 94).
    std::int32_t const sx = KanX(2) + f.hw;
    auto band = [](std::int32_t x1, std::int32_t x2, std::int32_t y) {
        return std::vector<Point> { { x1, y }, { x2, y }, { x2, y + 4 }, { x1, y + 4 } };
    };
    // The shared beam lies at 94 to 98. With the stem up, the second one is 8 pixels lower, nearer
    // the head, and only 10 pixels long because the eighth has no second beam.
    EXPECT_EQ(f.Shapes(CanvasOp::Polygon),
        (std::vector<std::vector<Point>> { band(LineLeft, sx, 94), band(sx - 10, sx, 102) }));
    EXPECT_EQ(f.Lines(), (std::vector<Segment> { { { sx, 94 }, { sx, 124 } } }));
}

// BeamState 1 ends a group, so such a note must not connect forwards, even when the very next note
// starts a group of its own. With nothing before it either, it falls back to its flag.
TEST(RenderNotes, LoneNotesOfABeamGroupKeepTheirFlags)
{
    NotesFixture f;
    // A last note without its group, followed by another group's first note: a flagged eighth.
    TVoice orphan = MakeVoice(480, { 34 }, 2);
    orphan.BeamState = 1;
    TVoice first = orphan;
    first.BeamState = 2;
    TVoice last = orphan;
    last.BeamState = 1;
    std::int32_t const i = f.AddChord(1, { orphan });
    f.AddChord(2, { first });
    f.AddChord(3, { last });
    f.Draw(i);
    EXPECT_EQ(f.Glyphs().back().code, 0x96);
    EXPECT_TRUE(f.Shapes(CanvasOp::Polygon).empty());
}

// Tie 1 bows above, 2 below, and 3 picks the side away from the stem. The chord at kan 2 is on
// step 36 and has to be skipped: only a head on the same step can receive the tie.
TEST(RenderNotes, TiesToTheNextHeadAndToTheLineEnd)
{
    struct Case {
        char const* name;
        std::uint8_t tie;
        std::uint8_t stem;
        bool nextHead;
        bool above;
    };
    Case const cases[] = {
        { "above, to the next head", 1, 2, true, true },
        { "automatic with stem up: below", 3, 2, true, false },
        { "above, to the line end", 1, 2, false, true },
        { "below, to the line end", 2, 1, false, false },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(960, { 34 }, c.stem);
        v.Notes[0].Tie = c.tie;
        std::int32_t const i = f.AddChord(1, { v });
        f.AddChord(2, { MakeVoice(960, { 36 }, 2) });
        if (c.nextHead)
            f.AddChord(4, { MakeVoice(960, { 34 }, 2) });
        f.Draw(i);
        std::int32_t const x1 = KanX(1) + f.hw / 2;
        std::int32_t const y1 = StepY(34) + (c.above ? 42 : 60);
        std::int32_t const x2 = c.nextHead ? KanX(4) : KanX(9);
        // A tie to a head ends level. One that runs off the line ends 6 pixels further from the
        // notes, showing that the curve goes on.
        std::int32_t const y2 = c.nextHead ? y1 : (c.above ? y1 - 6 : y1 + 6);
        EXPECT_EQ(f.Ties(), (std::vector<TieDrawn> { { { x1, y1 }, { x2, y2 }, c.above ? Bow::Above : Bow::Below } }))
            << c.name;
    }
}

// The tied note is not on this line, so the arriving half can only be found through the score,
// looking back past the barline in between.
TEST(RenderNotes, TieArrivesFromTheLineBeforeThroughTheScore)
{
    NotesFixture f;
    // The score: a tied note, a barline, the note it is tied to (which opens the next line).
    TNoteData score;
    TNoteTrack& source = score.AddTrack();
    TVoice tied = MakeVoice(960, { 34 }, 2);
    tied.Notes[0].Tie = 1;
    test::TrackBuilder { source, 50 }.voices_of(EventKind::Chord, { tied }).barline();
    f.cvs.Document = &score;

    f.Add(104, 0, Bytes(7, 0));
    // The score's tied note and barline hold ids 50 and 51; the line's first chord continues with
    // 52 and shares it with the copy inserted below.
    f.events.ids_from(52);
    std::int32_t const i = f.AddChord(2, { MakeVoice(960, { 34 }, 2) });
    f.AddChord(3, { MakeVoice(960, { 34 }, 2) });
    TNoteEvent copy = *f.track->Event(i);
    source.InsertEvent(2, copy);
    f.Draw(i);
    std::int32_t const x2 = KanX(2) + f.hw / 2;
    std::int32_t const y2 = StepY(34) + 42;
    auto const curves = f.Shapes(CanvasOp::Bezier);
    ASSERT_EQ(curves.size(), 1u);
    // The arriving curve starts one head width left of the kan and 3 pixels higher, then comes
    // down to the head's middle. Points 0 and 3 are the ends of a cubic Bézier; the two between
    // only shape it.
    EXPECT_EQ(curves[0].front(), (Point { KanX(2) - f.hw, y2 - 3 }));
    EXPECT_EQ(curves[0].at(3), (Point { x2, y2 }));

    // The second note on the same step of this line receives none.
    f.canvas.Clear();
    // Its predecessor on step 34 is the note just drawn, which has no tie, so the search must stop
    // there and not go back to the tied note in the score.
    f.Draw(i + 1);
    EXPECT_TRUE(f.Shapes(CanvasOp::Bezier).empty());
}

// The tuplet's first note draws the bracket or number for the whole group, so drawing that one
// event is enough. Where a beam already joins the notes, the bracket is left out and only the
// number remains.
TEST(RenderNotes, TupletBracketWithHooksOrOnlyItsNumber)
{
    struct Case {
        char const* name;
        std::uint8_t stem;
        std::uint8_t side;
        std::uint16_t duration;
        bool beamed;
    };
    Case const cases[] = {
        { "quarters, stems up, bracket above", 2, 1, 960, false },
        { "beamed eighths, stems down, number below", 1, 2, 480, true },
    };
    for (auto const& c : cases) {
        NotesFixture f;
        std::int32_t first = -1;
        for (int n = 0; n < 3; ++n) {
            TVoice v = MakeVoice(c.duration, { 34 }, c.stem);
            v.TupletKind = 3;
            // Positions run 1, 2, 3 through the group.
            v.TupletPosition = static_cast<std::uint8_t>(n == 0 ? 1 : (n == 2 ? 3 : 2));
            v.TupletSide = c.side;
            if (c.beamed)
                v.BeamState = static_cast<std::uint8_t>(n == 0 ? 2 : (n == 2 ? 1 : 3));
            std::int32_t const i = f.AddChord(static_cast<std::int16_t>(1 + n), { v });
            if (n == 0)
                first = i;
        }
        f.Draw(first);
        // Measuring on a second canvas keeps the tested one free of extra calls and of a changed
        // font.
        RecordingCanvas measure { nv::test::Canvases() };
        TFontDesc font = f.cvs.Scaled(f.cvs.SymbolFont);
        measure.SetFont(font);
        std::int32_t const w = measure.TextWidth("3");
        std::int32_t const h = measure.TextHeight("3");
        std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> texts;
        for (auto const& call : f.canvas.Calls()) {
            if (call.op == CanvasOp::Text && call.text == "3")
                texts.emplace_back(call.text, call.points[0].x, call.points[0].y);
        }
        auto const polygons = f.Shapes(CanvasOp::Polygon);
        if (!c.beamed) {
            // Stem ends at 94; the band lies 12 to 16 pixels above, broken around the number.
            std::int32_t const x1 = KanX(1) + f.hw;
            std::int32_t const x2 = KanX(3) + f.hw;
            // Each half of the band stops so that a gap of two number widths remains. With a span
            // of 120 and a number 10 wide, m is 50, the gap runs from 50 to 70 and the number from
            // 55 to 65.
            std::int32_t const m = (x2 - x1 - 2 * w) / 2;
            EXPECT_EQ(polygons,
                (std::vector<std::vector<Point>> { { { x1, 78 }, { x1 + m, 78 }, { x1 + m, 82 }, { x1, 82 } },
                    { { x2 - m, 78 }, { x2, 78 }, { x2, 82 }, { x2 - m, 82 } } }))
                << c.name;
            auto const lines = f.Lines();
            ASSERT_GE(lines.size(), 2u);
            // The hooks are the last two lines recorded, after the note's stem, and point 12
            // pixels down from the band's top towards the notes.
            EXPECT_EQ(lines[lines.size() - 2], (Segment { { x1, 78 }, { x1, 90 } })) << c.name;
            EXPECT_EQ(lines.back(), (Segment { { x2, 78 }, { x2, 90 } })) << c.name;
            EXPECT_EQ(texts,
                (std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> { { "3", x1 + m + w / 2, 94 - h } }))
                << c.name;
        } else {
            // Stem ends at 154; the line falls 12 more and the number's top lies 12 above it.
            std::int32_t const x1 = KanX(1);
            std::int32_t const x2 = KanX(3);
            std::int32_t const m = (x2 - x1 - 2 * w) / 2;
            EXPECT_EQ(texts,
                (std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> { { "3", x1 + m + w / 2, 154 } }))
                << c.name;
            EXPECT_EQ(polygons.size(), 1u) << c.name << ": only the beam towards the next note";
        }
    }
}

// A grace is drawn at half scale throughout: head width, stem, flag offset and font. Styles 1 and
// 4 add a slash, style 2 does not.
TEST(RenderNotes, GracesAreHalfSizeWithTheSlashForSomeStyles)
{
    struct Case {
        std::uint8_t style;
        bool slash;
    };
    Case const cases[] = { { 1, true }, { 2, false }, { 4, true } };
    for (auto const& c : cases) {
        NotesFixture f;
        TVoice v = MakeVoice(480, { 34 }, 2);
        v.GraceStyle = c.style;
        // Styles from 4 upwards belong to the second event kind, so the test covers both kinds.
        std::int32_t const i = f.AddChord(2, { v }, c.style >= 4 ? EventKind::GraceSecondKind : EventKind::Grace);
        f.Draw(i);
        std::int32_t const half = f.hw / 2;
        std::int32_t const x0 = KanX(2);
        // The head's cell top keeps the half-size glyph on step 34; the stem is 15 pixels long.
        std::vector<Glyph> expected { { 0x43, x0, Top + 6 * (33 - 34) + 3 }, { 0x96, x0 + half, 109 - 24 } };
        // The slash comes after the flag, a quarter of a full head's width right of the stem and 6
        // pixels above its end: 109 - 6 = 103.
        if (c.slash)
            expected.push_back({ 0xA0, x0 + half + half / 2, 109 - 6 });
        EXPECT_EQ(f.Glyphs(), expected) << int(c.style);
        EXPECT_EQ(f.Lines(), (std::vector<Segment> { { { x0 + half, 109 }, { x0 + half, 124 } } })) << int(c.style);
        for (auto const& call : f.canvas.Calls()) {
            if (call.op == CanvasOp::Text)
                EXPECT_EQ(call.font.size, 24) << "half of the 48-point music font";
        }
        // Drawing a grace halves this width for a while; if it stayed halved, the stems and second
        // columns of later normal notes would sit too far left.
        EXPECT_EQ(f.cvs.HeadWidth, f.hw) << "the head width returns";
    }
}

} // namespace
} // namespace nv
