/*
 * Turns recorded drawing calls into ordered JSON. CanvasTraceJson walks the calls in sequence, and
 * for each one call_json picks the fields its operation uses, leaving pens, brushes, fonts, points
 * and texts to small helpers. The ordered type keeps keys as they were inserted, so the order of
 * the assignments is the order in the output. Nothing is kept between calls.
 */
#include "platform/native/canvas_trace.h"

#include "platform/native/text_codec_iconv.h"

namespace nv::platform {

namespace {

using Json = nlohmann::ordered_json;

// A CP949 text as the dumps write texts: a string when it decodes and holds no zero byte,
// else the bytes in hexadecimal.
Json text_json(std::string const& bytes)
{
    // A zero byte sends the text to the hexadecimal form even if it would decode: the bytes 41 00
    // become {"hex": "4100"}.
    if (bytes.find('\0') == std::string::npos) {
        if (auto utf8 = IconvTextCodec {}.Cp949ToUtf8(bytes))
            return *utf8;
    }
    static char const digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A plain char may be signed, and a byte such as 0xb0 would then give a negative index
        // into the digits.
        auto const b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return Json { { "hex", hex } };
}

Json pen_json(Pen const& pen)
{
    // A style other than solid and dot is written as clear.
    char const* style = pen.style == PenStyle::Solid ? "solid" : pen.style == PenStyle::Dot ? "dot" : "clear";
    return Json { { "color", pen.color }, { "width", pen.width }, { "style", style },
        { "mode", pen.mode == PenMode::Xor ? "xor" : "copy" } };
}

Json brush_json(Brush const& brush)
{
    return Json { { "color", brush.color }, { "style", brush.style == BrushStyle::Solid ? "solid" : "clear" } };
}

Json font_json(TFontDesc const& font)
{
    // The height is not recorded but worked out from the size as the trace is written.
    return Json { { "face", text_json(font.face) }, { "size", font.size }, { "height", FontHeightForSize(font.size) },
        { "color", font.color }, { "charset", font.charset }, { "style", font.style } };
}

Json points_json(std::vector<Point> const& points)
{
    Json out = Json::array();
    for (Point const& p : points)
        out.push_back(Json::array({ p.x, p.y }));
    return out;
}

void corners(Json& out, CanvasCall const& call)
{
    // A call with fewer than two points throws std::out_of_range here instead of reading past the
    // end.
    out["x1"] = call.points.at(0).x;
    out["y1"] = call.points.at(0).y;
    out["x2"] = call.points.at(1).x;
    out["y2"] = call.points.at(1).y;
}

Json call_json(CanvasCall const& call)
{
    // The value starts as null and becomes an object with the first key assigned.
    Json out;
    switch (call.op) {
    case CanvasOp::Text:
        out["op"] = "text";
        out["x"] = call.points.at(0).x;
        out["y"] = call.points.at(0).y;
        out["text"] = text_json(call.text);
        out["font"] = font_json(call.font);
        out["brush"] = brush_json(call.brush);
        out["width"] = call.width;
        break;
    case CanvasOp::Line:
        out["op"] = "line";
        corners(out, call);
        out["pen"] = pen_json(call.pen);
        break;
    case CanvasOp::Rectangle:
    case CanvasOp::Ellipse:
    case CanvasOp::RoundRect:
        out["op"] = call.op == CanvasOp::Rectangle ? "rect" : call.op == CanvasOp::Ellipse ? "ellipse" : "roundrect";
        corners(out, call);
        // The corner sizes are written for rounded rectangles alone; the other fields are common
        // to the three shapes.
        if (call.op == CanvasOp::RoundRect) {
            out["w"] = call.corner_width;
            out["h"] = call.corner_height;
        }
        out["pen"] = pen_json(call.pen);
        out["brush"] = brush_json(call.brush);
        break;
    case CanvasOp::Polygon:
        out["op"] = "polygon";
        out["points"] = points_json(call.points);
        out["pen"] = pen_json(call.pen);
        out["brush"] = brush_json(call.brush);
        break;
    case CanvasOp::Bezier:
        out["op"] = "bezier";
        out["points"] = points_json(call.points);
        out["pen"] = pen_json(call.pen);
        break;
    case CanvasOp::FloodFill:
        out["op"] = "floodfill";
        out["x"] = call.points.at(0).x;
        out["y"] = call.points.at(0).y;
        out["border"] = call.border;
        out["brush"] = brush_json(call.brush);
        break;
    case CanvasOp::Picture:
        out["op"] = "picture";
        corners(out, call);
        out["mode"] = call.picture_mode == PictureMode::Plain ? "plain"
            : call.picture_mode == PictureMode::Transparent   ? "transparent"
                                                              : "alpha";
        // Alpha and the transparent colour are written in every mode, so all picture objects have
        // the same keys.
        out["alpha"] = call.alpha;
        out["transparent"] = call.transparent;
        break;
    }
    return out;
}

} // namespace

nlohmann::ordered_json CanvasTraceJson(std::span<CanvasCall const> calls)
{
    // Starting from an explicit array makes an empty record come out as [] and not as null.
    Json out = Json::array();
    for (CanvasCall const& call : calls)
        out.push_back(call_json(call));
    return out;
}

} // namespace nv::platform
