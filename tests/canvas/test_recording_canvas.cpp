// The recording canvas keeps every call with the state it was made in, and writes them as the
// JSON trace of `nv render --trace`.

#include "canvas_test_support.h"
#include "platform/native/canvas_trace.h"
#include "platform/native/recording_canvas.h"

#include <gtest/gtest.h>

namespace nv::platform {
namespace {

using Json = nlohmann::ordered_json;

// Sends one fixed series of drawing calls to a canvas and checks what the recording canvas keeps
// of it, first as call records and then as JSON. Setting a pen, brush or font and moving the pen
// add no record; they show up as state in the calls that follow. Both tests address the ten
// records by position, so a call added or moved here shifts the indices in both. The last test
// records single texts to see how their bytes are written.
void draw_every_call(Canvas& canvas)
{
    canvas.SetPen({ MakeColor(1, 2, 3), 2, PenStyle::Dot, PenMode::Xor });
    canvas.SetBrush({ MakeColor(4, 5, 6), BrushStyle::Clear });
    canvas.MoveTo(1, 2);
    canvas.LineTo(3, 4);
    canvas.LineTo(5, 6);
    canvas.SetPen({});
    canvas.SetBrush({});
    canvas.Rectangle({ 10, 11, 12, 13 });
    canvas.RoundRect({ 14, 15, 16, 17 }, 8, 9);
    canvas.Ellipse({ 18, 19, 20, 21 });
    Point const triangle[] = { { 0, 0 }, { 5, 0 }, { 0, 5 } };
    canvas.Polygon(triangle);
    Point const curve[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 0 } };
    canvas.PolyBezier(curve);
    canvas.FloodFill(7, 8, MakeColor(0, 0, 255));
    RgbBitmap const picture { 2, 1, { 1, 2, 3, 4, 5, 6 } };
    canvas.StretchPicture({ 30, 31, 32, 33 }, picture, PictureMode::Alpha, 77, 0x00ff00);
    canvas.SetFont(canvas_test::Font("Times New Roman", 12));
    canvas.TextOut(40, 41, "");
}

TEST(RecordingCanvas, RecordsCallsWithTheirState)
{
    RecordingCanvas canvas { canvas_test::Factory() };
    draw_every_call(canvas);
    auto const& calls = canvas.Calls();
    // The count must be right before the records are indexed, so a mismatch ends the test here.
    ASSERT_EQ(calls.size(), 10u);
    // A line runs from the pen position; the next one starts where it ended.
    EXPECT_EQ(calls[0].op, CanvasOp::Line);
    EXPECT_EQ(calls[0].points, (std::vector<Point> { { 1, 2 }, { 3, 4 } }));
    EXPECT_EQ(calls[1].points, (std::vector<Point> { { 3, 4 }, { 5, 6 } }));
    EXPECT_EQ(calls[1].pen, (Pen { MakeColor(1, 2, 3), 2, PenStyle::Dot, PenMode::Xor }));
    EXPECT_EQ(calls[2].op, CanvasOp::Rectangle);
    // The pen is reset after the lines, so this shows that a record holds the state of its own
    // moment and the earlier lines keep their dotted pen.
    EXPECT_EQ(calls[2].pen, Pen {});
    EXPECT_EQ(calls[3].corner_height, 9);
    EXPECT_EQ(calls[6].op, CanvasOp::Bezier);
    EXPECT_EQ(calls[6].points.size(), 4u);
    EXPECT_EQ(calls[8].picture_width, 2);
    EXPECT_EQ(calls[9].op, CanvasOp::Text);
    EXPECT_EQ(calls[9].font.face, "Times New Roman");
    EXPECT_EQ(calls[9].width, 0);
    // An empty text is still recorded, with no width but the full height of the font's cell.
    EXPECT_EQ(calls[9].height, canvas.TextHeight(""));
    canvas.Clear();
    EXPECT_TRUE(canvas.Calls().empty());
}

TEST(RecordingCanvas, TraceHoldsEveryOpWithItsKeys)
{
    RecordingCanvas canvas { canvas_test::Factory() };
    draw_every_call(canvas);
    Json const trace = CanvasTraceJson(canvas.Calls());
    Json const pen = Json::parse(R"({"color":0,"width":1,"style":"solid","mode":"copy"})");
    Json const brush = Json::parse(R"({"color":16777215,"style":"solid"})");
    // Colours are numbers with red in the lowest byte: 1, 2, 3 gives 1 + 2 * 256 + 3 * 65536 =
    // 197121, and pure blue gives 16711680. The font's height of -16 is 12 points at 96 dots per
    // inch.
    Json expected = Json::parse(R"([
            {"op":"line","x1":1,"y1":2,"x2":3,"y2":4,"pen":{"color":197121,"width":2,"style":"dot","mode":"xor"}},
            {"op":"line","x1":3,"y1":4,"x2":5,"y2":6,"pen":{"color":197121,"width":2,"style":"dot","mode":"xor"}},
            {"op":"rect","x1":10,"y1":11,"x2":12,"y2":13},
            {"op":"roundrect","x1":14,"y1":15,"x2":16,"y2":17,"w":8,"h":9},
            {"op":"ellipse","x1":18,"y1":19,"x2":20,"y2":21},
            {"op":"polygon","points":[[0,0],[5,0],[0,5]]},
            {"op":"bezier","points":[[0,0],[1,1],[2,1],[3,0]]},
            {"op":"floodfill","x":7,"y":8,"border":16711680},
            {"op":"picture","x1":30,"y1":31,"x2":32,"y2":33,"mode":"alpha","alpha":77,"transparent":65280},
            {"op":"text","x":40,"y":41,"text":"","font":{"face":"Times New Roman","size":12,"height":-16,"color":0,"charset":0,"style":0}}
        ])");
    // Records 2 to 6 are the figures from rectangle to curve, drawn with the default pen; the
    // curve has no inside and so no brush. An ordered_json compares its keys in order, so pen must
    // be added before brush.
    for (std::size_t i = 2; i < 7; ++i) {
        expected[i]["pen"] = pen;
        if (expected[i]["op"] != "bezier")
            expected[i]["brush"] = brush;
    }
    // The fill and the text carry a brush but no pen, and the picture at index 8 carries neither.
    expected[7]["brush"] = brush;
    expected[9]["brush"] = brush;
    // Added last because the width follows the brush in the trace.
    expected[9]["width"] = 0;
    EXPECT_EQ(trace, expected) << trace.dump(1);
}

TEST(RecordingCanvas, TraceTextIsAStringOnlyWhenItDecodes)
{
    struct Case {
        std::string bytes;
        Json expected;
    };
    // Readable CP949 comes out as UTF-8 text, anything else as an object with the bytes in hex. A
    // zero byte also leads to hex; it needs the explicit length 3, as the string would otherwise
    // end at it. In 43 87 the second byte opens a two-byte character that never ends.
    Case const cases[] = {
        { "Allegro", "Allegro" },
        { "\xc7\xd1\xb1\xdb", "한글" },
        { std::string("a\0b", 3), Json { { "hex", "610062" } } },
        { "\x43\x87", Json { { "hex", "4387" } } }, // glyph codes of the music font
        { "\xff\xff", Json { { "hex", "ffff" } } },
    };
    for (Case const& c : cases) {
        RecordingCanvas canvas { canvas_test::Factory() };
        // The charset is left at 0, yet the face name and the Korean text are both decoded as
        // CP949.
        canvas.SetFont(canvas_test::Font("\xb1\xbc\xb8\xb2", 10));
        canvas.TextOut(0, 0, c.bytes);
        Json const trace = CanvasTraceJson(canvas.Calls());
        EXPECT_EQ(trace[0]["text"], c.expected) << c.expected.dump();
        EXPECT_EQ(trace[0]["font"]["face"], "굴림");
    }
}

} // namespace
} // namespace nv::platform
