// The renderer frame and the staff structure on the recording canvas: unit conversions, key
// signature steps, barline extents of joined staves and kan fitting.

#include "document/track_queries.h"
#include "platform/native/recording_canvas.h"
#include "render/note_cvs.h"
#include "render/test_line.h"
#include "support/any_kind.h"
#include "support/canvases.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using platform::CanvasOp;
using platform::RecordingCanvas;

// One resolution and zoom, with the pixel sizes expected of a number of staff steps and of a
// number of points.
struct UnitCase {
    std::int32_t resolution;
    std::int32_t zoom;
    std::int32_t steps;
    std::int32_t stepPx;
    std::int32_t points;
    std::int32_t ptPx;
};

TEST(RenderUnits, StepsAndPointsByResolution)
{
    UnitCase const cases[] = {
        { 72, 100, 1, 6, 12, 12 },
        { 96, 100, 1, 8, 3, 4 },
        { 72, 100, 8, 48, 0, 0 },
        { 96, 50, 1, 4, 12, 8 },
    };
    for (auto const& c : cases) {
        TNoteCvs cvs;
        test::TestLine laid { cvs };
        cvs.Zoom = c.zoom;
        // The ratio is a whole percentage: 96 dpi gives 9600 / 72 = 133. A 6-pixel step then comes
        // to 7.98 pixels, so the 8 expected in the table also checks that the result is rounded,
        // not cut off.
        cvs.DpiRatio = c.resolution * 100 / 72;
        EXPECT_EQ(cvs.StepPx(c.steps), c.stepPx) << c.resolution << " dpi, zoom " << c.zoom;
        EXPECT_EQ(cvs.PtToPx(c.points), c.ptPx) << c.resolution << " dpi, zoom " << c.zoom;
    }
}

// A renderer at 72 dpi and zoom 100 (one staff step is 6 pixels) with one line track.
struct StaffFixture {
    RecordingCanvas canvas { nv::test::Canvases() };
    TNoteCvs cvs;
    // Declared after cvs because its constructor stores the address of its line in cvs.Line.
    test::TestLine laid { cvs };
    TNoteTrack* track { nullptr };

    StaffFixture()
    {
        cvs.canvas = &canvas;
        track = &laid.doc.AddTrack();
        track->StaffTop = 100;
        // A staff of five lines is 8 steps high, and 8 * 6 = 48 pixels.
        track->StaffBottom = 148;
        cvs.UseMusicFont();
    }

    // The one-character texts in drawing order, as code and y. Longer texts and the x are dropped,
    // so a test that uses this checks heights and order only.
    std::vector<std::pair<std::uint8_t, std::int32_t>> Glyphs() const
    {
        std::vector<std::pair<std::uint8_t, std::int32_t>> out;
        for (auto const& call : canvas.Calls()) {
            if (call.op == CanvasOp::Text && call.text.size() == 1)
                out.emplace_back(static_cast<std::uint8_t>(call.text[0]), call.points.at(0).y);
        }
        return out;
    }
};

// The y of a glyph whose baseline sits on staff step s of a staff whose top line is at 100.
constexpr std::int32_t step_y(std::int32_t s)
{
    // Step 29 gives 100 and each step up takes off 6 pixels, so step 38 gives 100 - 54 = 46.
    return 100 + 6 * (29 - s);
}

// Signed counts of accidentals: sharps above zero, flats below. The glyphs are listed in drawing
// order.
struct KeyCase {
    std::int32_t from;
    std::int32_t to;
    std::vector<std::pair<std::uint8_t, std::int32_t>> glyphs;
};

TEST(RenderStaff, KeyChangesCancelAndDrawInTrebleClef)
{
    // Naturals (0x4A) come first, and only for accidentals the new key lacks. From 3 to 1 sharps,
    // steps 35 and 39 are cancelled and the sharp on 38 is drawn again. An unchanged key draws its
    // sharps with no naturals.
    KeyCase const cases[] = {
        { 3, 1, { { 0x4A, step_y(35) }, { 0x4A, step_y(39) }, { 0x4D, step_y(38) } } },
        { -2, 2, { { 0x4A, step_y(34) }, { 0x4A, step_y(37) }, { 0x4D, step_y(38) }, { 0x4D, step_y(35) } } },
        { 2, 2, { { 0x4D, step_y(38) }, { 0x4D, step_y(35) } } },
        { 0, -3, { { 0x4B, step_y(34) }, { 0x4B, step_y(37) }, { 0x4B, step_y(33) } } },
    };
    for (auto const& c : cases) {
        StaffFixture f;
        // DrawKeySignature gets only the track and an index, so the clef and the old key have to
        // stand in the track before the new one.
        InsertPlainEvent(*f.track, 0, EventKind::TrebleClef);
        InsertKeySignature(*f.track, 1, c.from);
        std::int32_t const index = InsertKeySignature(*f.track, 2, c.to);
        f.cvs.DrawKeySignature(*f.track, index, 200);
        EXPECT_EQ(f.Glyphs(), c.glyphs) << c.from << " to " << c.to;
    }
}

TEST(RenderStaff, ClefsSitOnTheirLines)
{
    struct ClefCase {
        test::AnyKind kind;
        std::uint8_t glyph;
        std::int32_t y;
    };
    ClefCase const cases[]
        = { { 3, 0x87, 100 - 18 }, { 6, 0x88, 100 - 42 }, { 4, 0x89, 100 - 30 }, { 18, 0x8F, 100 - 30 } };
    for (auto const& c : cases) {
        StaffFixture f;
        InsertPlainEvent(*f.track, 0, c.kind);
        f.cvs.DrawClef(*f.track, *f.track->Event(0), 50);
        // Stops the test before the index below if nothing was drawn.
        ASSERT_EQ(f.Glyphs().size(), 1u);
        EXPECT_EQ(f.Glyphs()[0], std::make_pair(c.glyph, c.y)) << int(c.kind);
    }
}

// The staves run from 100 to 148 and from 214 to 262, and their areas meet at 160. Joined barlines
// both reach 160 and leave no gap.
TEST(RenderStaff, BraceBarlinesJoinTheAreasUnlessSeparate)
{
    struct JoinCase {
        std::uint8_t separate;
        std::int32_t upperBottom;
        std::int32_t lowerTop;
    };
    // The flag is set on the upper track alone: its barline then ends at its own staff bottom,
    // 148, while the lower one still starts at 160.
    JoinCase const cases[] = { { 0, 160, 160 }, { 1, 148, 160 } };
    for (auto const& c : cases) {
        StaffFixture f;
        f.track->GroupKind = 1;
        f.track->SeparateBarlines = c.separate;
        auto& lower = f.laid.doc.AddTrack();
        lower.GroupKind = 2;
        lower.StaffTop = 214;
        lower.StaffBottom = 262;
        InsertBarline(*f.track, 0, EventKind::SingleBarline);
        InsertBarline(lower, 0, EventKind::SingleBarline);
        f.cvs.DrawBarline(0, 0, 300, 40, 160);
        f.cvs.DrawBarline(1, 0, 300, 160, 280);
        auto const& calls = f.canvas.Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].points.at(0).y, 100);
        EXPECT_EQ(calls[0].points.at(1).y, c.upperBottom);
        EXPECT_EQ(calls[1].points.at(0).y, c.lowerTop);
        EXPECT_EQ(calls[1].points.at(1).y, 262);
    }
}

TEST(RenderFrame, FitKansStretchesTheFreeKansToTheLineWidth)
{
    StaffFixture f;
    // The last kan stays out of the fit. The other three add up to 100, so a line of 200 stretches
    // them to 200 percent and the last keeps its 10.
    f.laid.doc.Kans = { { 20, 0 }, { 30, 0 }, { 50, 0 }, { 10, 0 } };
    f.cvs.FitKans(f.laid.doc, 200);
    EXPECT_EQ(f.cvs.StretchPercent, 200);
    std::int32_t const widths[] = { 40, 60, 100, 10 };
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(f.laid.doc.Kans[k].Width, widths[k]) << k;
    // The start of kan 3 is the sum of the widths before it, 40 + 60 + 100.
    EXPECT_EQ(f.cvs.KanX(3), 200);
    // Index 4 is one past the last kan and yields this fixed value instead of a stored width.
    EXPECT_EQ(f.cvs.KanWidth(4), 65535);
}

TEST(RenderFrame, FitKansWithOnlyFixedKansKeepsTheirWidths)
{
    StaffFixture f;
    InsertPlainEvent(*f.track, 0, EventKind::TrebleClef);
    InsertKeySignature(*f.track, 1, 0);
    // The clef and the key signature make kans 0 and 1 fixed; in the test above no event stands in
    // the kans, and they stretch.
    f.track->Event(0)->Kan = 0;
    f.track->Event(1)->Kan = 1;
    f.laid.doc.Kans = { { 20, 0 }, { 30, 0 }, { 10, 0 } };
    f.cvs.FitKans(f.laid.doc, 100);
    EXPECT_EQ(f.cvs.StretchPercent, 100);
    EXPECT_EQ(f.laid.doc.Kans[0].Width, 20);
    // With nothing to stretch, the percentage stays at 100 and the last kan before the closing one
    // takes what is left: 100 - 20 = 80 instead of its own 30.
    EXPECT_EQ(f.laid.doc.Kans[1].Width, 80);
}

} // namespace
} // namespace nv
