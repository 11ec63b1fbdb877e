#include "platform/web/canvas_web.h"

#include <emscripten.h>

#include <map>
#include <tuple>
#include <vector>

// The JavaScript half keeps one drawing state on the module, Module.webCanvas: the context, the
// current styles and the outline drawn since the last closed figure or fill. What it needs of the
// page (the canvases of shadow roots by id, the faces) it finds in the registry the page hands to
// the module when it makes it, Module.viewerPage (web/viewer/nv-viewer.js); a page without one
// (the canvas test) draws on its own canvases with the browser's fonts.

// clang-format off
EM_JS(void, nv_web_init, (char const* id, int length, int* font_epoch), {
    // Elements in a shadow root register their canvases by id; a page's own are found in it.
    const name = UTF8ToString(id, length);
    const element = (Module.viewerPage && Module.viewerPage.canvases.get(name)) || document.getElementById(name);
    // The context's state is kept here too, so that a property is only set when it changes:
    // setting one parses its value again each time, and drawing sets them for every figure.
    // What the canvases keep of fonts is good until the page counts up the number here (faces
    // arrived: Module.webFontsChanged).
    Module.webFontEpoch = font_epoch;
    Module.webCanvas = { ctx: element.getContext("2d"), outline: [], closed: false, symbol: false, font: "",
        fill: null, stroke: null, width: 1, dot: false, xor: false, set: {} };
});

// Drawing switches fonts for nearly every figure (music, syllables, chord names), so what a font
// takes is kept per font, under the number the canvas gives it: its CSS text, whether it draws
// symbols, the face it needs and its metrics. The context's own font is set only when a text is
// measured or drawn with it, since setting it parses the CSS text again.
EM_JS(void, nv_web_font_define, (int number, char const* face, int length, int em, int bold, int italic, int symbol), {
    const fonts = Module.webFonts || (Module.webFonts = []);
    const family = Module.webDecoder().decode(HEAPU8.subarray(face, face + length));
    // A font whose only character map is the symbol one (the music font) keeps its glyphs at
    // U+F0xx whatever the charset of the font text says; the page names such families.
    const drawsSymbols = !!symbol || (!!Module.viewerPage && Module.viewerPage.symbolFamilies.has(family));
    // A text face the page does not have is drawn with the page's fallback face, which the page
    // names.
    const fallbackFace = Module.viewerPage && Module.viewerPage.faceFallback;
    const fallback = !drawsSymbols && fallbackFace ? ", \"" + fallbackFace + "\"" : "";
    fonts[number] = { family, bold, italic, symbol: drawsSymbols, need: null,
        css: (italic ? "italic " : "") + (bold ? "bold " : "") + em + "px \"" + family + "\"" + fallback };
});

// Makes font number the one texts are measured and drawn with.
EM_JS(void, nv_web_font_select, (int number), {
    Module.webSelectFont(Module.webCanvas, number);
});

// Selects font number and answers its ascent and descent. They depend on the faces the page has:
// they are kept with the widths, which the page drops when faces arrive.
EM_JS(void, nv_web_font_metrics, (int number, double* metrics), {
    const s = Module.webCanvas;
    Module.webSelectFont(s, number);
    const widths = Module.webWidths(s.font);
    if (widths.ascent === undefined) {
        Module.webSet(s, "font", s.font);
        const m = s.ctx.measureText("");
        widths.ascent = m.fontBoundingBoxAscent;
        widths.descent = m.fontBoundingBoxDescent;
    }
    HEAPF64[metrics >> 3] = widths.ascent;
    HEAPF64[(metrics >> 3) + 1] = widths.descent;
});

EM_JS(double, nv_web_text_width, (char const* bytes, int length), {
    const s = Module.webCanvas;
    const widths = Module.webWidths(s.font);
    const text = Module.webDecode(bytes, length);
    let width = widths.get(text);
    if (width === undefined) {
        if (s.need) s.need.add(text);
        Module.webSet(s, "font", s.font);
        width = s.ctx.measureText(text).width;
        if (widths.size < 20000) widths.set(text, width);
    }
    return width;
});

EM_JS(void, nv_web_text, (int x, int y, char const* bytes, int length, int color, int cell, int width, int height,
                          double ascent, double underline, double strikeout, double thickness), {
    const s = Module.webCanvas;
    const ctx = s.ctx;
    Module.webSet(s, "globalCompositeOperation", "source-over");
    if (cell >= 0) {
        Module.webSet(s, "fillStyle", Module.webColor(cell));
        ctx.fillRect(x, y, width, height);
    }
    // The browser"s "top" baseline follows other metrics than our text cell, so the alphabetic
    // baseline goes at the cell"s ascent instead.
    Module.webSet(s, "textBaseline", "alphabetic");
    Module.webSet(s, "fillStyle", Module.webColor(color));
    Module.webSet(s, "font", s.font);
    const text = Module.webDecode(bytes, length);
    if (s.need) s.need.add(text);
    ctx.fillText(text, x, y + ascent);
    for (const offset of [underline, strikeout]) {
        if (offset == offset)
            ctx.fillRect(x, Math.round(y + ascent + offset - thickness / 2), width, Math.max(1, Math.round(thickness)));
    }
});

EM_JS(void, nv_web_style, (int pen_color, int pen_width, int pen_style, int xor_mode, int brush_color, int brush_solid), {
    const s = Module.webCanvas;
    s.stroke = pen_style == 2 ? null : Module.webColor(pen_color);
    s.width = Math.max(1, pen_width);
    s.dot = pen_style == 1 && pen_width <= 1;
    s.xor = !!xor_mode;
    s.fill = brush_solid ? Module.webColor(brush_color) : null;
});

// kind: 0 line, 1 rectangle, 2 round rectangle, 3 ellipse, 4 polygon, 5 Bézier curve.
EM_JS(void, nv_web_figure, (int kind, int const* data, int count), {
    const s = Module.webCanvas;
    const ctx = s.ctx;
    const v = HEAP32.subarray(data >> 2, (data >> 2) + count);
    // A context that is not the browser's own (the print job's vector sheet) brings its own paths.
    const Path = ctx.Path2D || Path2D;
    const path = new Path();
    let fill = null;
    if (kind == 0) {
        path.moveTo(v[0] + 0.5, v[1] + 0.5);
        path.lineTo(v[2] + 0.5, v[3] + 0.5);
    } else if (kind == 1) {
        path.rect(v[0] + 0.5, v[1] + 0.5, v[2] - v[0] - 1, v[3] - v[1] - 1);
        fill = new Path();
        const inset = s.stroke ? 1 : 0;
        fill.rect(v[0] + inset, v[1] + inset, v[2] - v[0] - 1 - inset, v[3] - v[1] - 1 - inset);
    } else if (kind == 2 || kind == 3) {
        const l = v[0] + 0.5, t = v[1] + 0.5, r = v[2] - 0.5, b = v[3] - 0.5;
        const rx = kind == 3 ? (r - l) / 2 : Math.min(Math.abs(v[4]) / 2, (r - l) / 2);
        const ry = kind == 3 ? (b - t) / 2 : Math.min(Math.abs(v[5]) / 2, (b - t) / 2);
        if (kind == 3) {
            path.ellipse(l + rx, t + ry, Math.max(rx, 0), Math.max(ry, 0), 0, 0, 2 * Math.PI);
        } else {
            path.moveTo(l + rx, t);
            path.lineTo(r - rx, t);
            path.ellipse(r - rx, t + ry, rx, ry, 0, -Math.PI / 2, 0);
            path.lineTo(r, b - ry);
            path.ellipse(r - rx, b - ry, rx, ry, 0, 0, Math.PI / 2);
            path.lineTo(l + rx, b);
            path.ellipse(l + rx, b - ry, rx, ry, 0, Math.PI / 2, Math.PI);
            path.lineTo(l, t + ry);
            path.ellipse(l + rx, t + ry, rx, ry, 0, Math.PI, 3 * Math.PI / 2);
        }
        path.closePath();
    } else if (kind == 4) {
        path.moveTo(v[0] + 0.5, v[1] + 0.5);
        for (let i = 2; i + 1 < count; i += 2)
            path.lineTo(v[i] + 0.5, v[i + 1] + 0.5);
        path.closePath();
    } else {
        path.moveTo(v[0] + 0.5, v[1] + 0.5);
        for (let i = 2; i + 5 < count; i += 6)
            path.bezierCurveTo(v[i] + 0.5, v[i + 1] + 0.5, v[i + 2] + 0.5, v[i + 3] + 0.5, v[i + 4] + 0.5, v[i + 5] + 0.5);
    }
    Module.webSet(s, "globalCompositeOperation", s.xor ? "difference" : "source-over");
    if (kind >= 1 && kind <= 4 && s.fill) {
        Module.webSet(s, "fillStyle", s.fill);
        ctx.fill(fill || path, "evenodd");
    }
    if (s.stroke) {
        Module.webSet(s, "strokeStyle", s.stroke);
        Module.webSet(s, "lineWidth", s.width);
        Module.webSet(s, "lineCap", s.width > 1 ? "round" : "butt");
        Module.webSet(s, "lineJoin", s.width > 1 ? "round" : "miter");
        if (s.set.dash !== s.dot) {
            ctx.setLineDash(s.dot ? [3, 3] : []);
            s.set.dash = s.dot;
        }
        ctx.stroke(path);
    }
    // A closed figure starts a new outline; lines and curves add to it, and the first of them
    // ends the closed figure's part in it: its inside was filled by its own brush or is meant to
    // stay empty, and a flood fill of the curves after it (a brace after the paper's background)
    // must not fill it. The pieces are joined only when a flood fill asks for the outline.
    if (kind >= 1 && kind <= 4) {
        s.outline = [path];
        s.closed = true;
        return;
    }
    if (s.closed) {
        s.outline = [];
        s.closed = false;
    }
    s.outline.push(path);
});

// A flood fill from the seed (x, y) to the border: the pieces of the outline whose inside holds
// the seed. A seed outside all of them fills nothing, where a fill of pixels would run over the
// whole page (a figure cut by the paper's edge, a curve too small to enclose its seed).
EM_JS(void, nv_web_flood, (int x, int y, int color), {
    const s = Module.webCanvas;
    const outline = new (s.ctx.Path2D || Path2D)();
    // The seed is tested on a canvas of its own, in the figures' own coordinates: the drawing
    // context may be scaled, or be the print job's stand-in, whose paths keep SVG path data.
    const probe = Module.floodProbe || (Module.floodProbe = new OffscreenCanvas(1, 1).getContext("2d"));
    let found = false;
    for (const piece of s.outline) {
        const shape = piece instanceof Path2D ? piece : new Path2D(piece.d);
        if (probe.isPointInPath(shape, x + 0.5, y + 0.5, "evenodd")) {
            outline.addPath(piece);
            found = true;
        }
    }
    s.outline = [];
    s.closed = false;
    if (!found)
        return;
    Module.webSet(s, "globalCompositeOperation", "source-over");
    Module.webSet(s, "fillStyle", Module.webColor(color));
    s.ctx.fill(outline, "evenodd");
});

EM_JS(void, nv_web_picture, (int left, int top, int right, int bottom, unsigned char const* rgb, int width, int height,
                             int mode, int alpha, int transparent), {
    const s = Module.webCanvas;
    const ctx = s.ctx;
    const image = new ImageData(width, height);
    const key = [transparent & 255, (transparent >> 8) & 255, (transparent >> 16) & 255];
    for (let i = 0, o = 0; i < width * height * 3; i += 3, o += 4) {
        const r = HEAPU8[rgb + i], g = HEAPU8[rgb + i + 1], b = HEAPU8[rgb + i + 2];
        image.data[o] = r;
        image.data[o + 1] = g;
        image.data[o + 2] = b;
        image.data[o + 3] = (mode == 1 && r == key[0] && g == key[1] && b == key[2]) ? 0 : 255;
    }
    const source = new OffscreenCanvas(width, height);
    source.getContext("2d").putImageData(image, 0, 0);
    Module.webSet(s, "globalCompositeOperation", "source-over");
    ctx.globalAlpha = mode == 2 ? alpha / 255 : 1;
    ctx.imageSmoothingEnabled = mode != 1 && (Math.abs(right - left) < width || Math.abs(bottom - top) < height);
    ctx.drawImage(source, left, top, right - left, bottom - top);
    ctx.globalAlpha = 1;
});
// Helpers the functions above share, defined again whenever a canvas is made.
EM_JS(void, nv_web_helpers, (), {
    Module.webColor = function(c) { return "rgb(" + (c & 255) + "," + ((c >> 8) & 255) + "," + ((c >> 16) & 255) + ")"; };
    Module.webSet = function(s, name, value) {
        if (s.set[name] !== value) {
            s.ctx[name] = value;
            s.set[name] = value;
        }
    };
    Module.webSelectFont = function(s, number) {
        const font = Module.webFonts[number];
        s.symbol = font.symbol;
        // The page gathers the characters drawn with each face (need.add), to fetch their slices;
        // it knows the faces once its list of them has arrived.
        if (!font.need && !font.symbol && Module.viewerPage)
            font.need = Module.viewerPage.faceWanted(font.family, font.bold, font.italic);
        s.need = font.need;
        s.font = font.css;
    };
    // Faces arrived: the widths and metrics measured before are dropped, here and in the canvases.
    Module.webFontsChanged = function() {
        if (Module.textWidths) Module.textWidths.clear();
        if (Module.webFontEpoch) HEAP32[Module.webFontEpoch >> 2]++;
    };
    // Scores repeat their texts (syllables, chord names, numbers): widths are kept per font.
    Module.webWidths = function(font) {
        const cache = Module.textWidths || (Module.textWidths = new Map());
        let widths = cache.get(font);
        if (!widths) {
            if (cache.size > 64) cache.clear();
            widths = new Map();
            cache.set(font, widths);
        }
        return widths;
    };
    Module.webDecoder = function() {
        return Module.eucKr || (Module.eucKr = new TextDecoder("euc-kr"));
    };
    Module.webDecode = function(bytes, length) {
        const data = HEAPU8.subarray(bytes, bytes + length);
        if (Module.webCanvas.symbol) {
            // Mostly one glyph at a time: no array made for it.
            let text = "";
            for (let i = 0; i < length; i++) text += String.fromCharCode(0xf000 + data[i]);
            return text;
        }
        // Most texts of a score are plain ASCII (numbers, chord names, tempo words).
        let ascii = true;
        for (let i = 0; i < length && ascii; i++) ascii = data[i] < 0x80;
        return ascii ? String.fromCharCode.apply(null, data) : Module.webDecoder().decode(data);
    };
});
// clang-format on

namespace nv::platform {

namespace {

constexpr std::uint8_t SymbolCharset = 2;

double NaN()
{
    return __builtin_nan("");
}

} // namespace

WebCanvas* WebCanvas::s_current = nullptr;
int WebCanvas::s_page_font = -1;
std::int32_t WebCanvas::s_font_epoch = 0;

WebCanvas::WebCanvas(std::string const& element_id)
    : m_element_id(element_id)
{
    MakeCurrent();
}

WebCanvas::~WebCanvas()
{
    if (s_current == this)
        s_current = nullptr;
}

void WebCanvas::MakeCurrent()
{
    if (s_current == this)
        return;
    // The page keeps one drawing state: a canvas that was not the last to draw binds it to its
    // element again and hands over its font, pen and brush anew.
    nv_web_helpers();
    nv_web_init(m_element_id.data(), static_cast<int>(m_element_id.size()), &s_font_epoch);
    s_page_font = -1;
    s_current = this;
    m_applied_font.reset();
    m_applied_pen.reset();
    m_applied_brush.reset();
}

int WebCanvas::FontNumber(std::string const& face, int em, bool bold, bool italic, bool symbol)
{
    // Every canvas of the module shares the page's list of fonts. A score names its fonts, so the
    // list is bounded: past its bound it starts again, and the page's entries are replaced.
    static std::map<std::tuple<std::string, int, bool, bool, bool>, int> numbers;
    constexpr std::size_t MostFonts = 256;
    auto key = std::make_tuple(face, em, bold, italic, symbol);
    if (auto const found = numbers.find(key); found != numbers.end())
        return found->second;
    if (numbers.size() >= MostFonts) {
        numbers.clear();
        // The numbers are given anew: what canvases keep under the old ones is stale.
        ++s_font_epoch;
        s_page_font = -1;
    }
    int const number = static_cast<int>(numbers.size());
    nv_web_font_define(number, face.data(), static_cast<int>(face.size()), em, bold, italic, symbol);
    numbers.emplace(std::move(key), number);
    return number;
}

void WebCanvas::ApplyFont()
{
    MakeCurrent();
    TFontDesc const& font = Font();
    if (m_metrics_epoch != s_font_epoch) {
        m_known_metrics.clear();
        m_metrics_epoch = s_font_epoch;
        m_applied_font.reset();
    }
    if (m_applied_font == font)
        return;
    m_font_number = FontNumber(font.face, -FontHeight(), font.has(FontStyle::Bold), font.has(FontStyle::Italic),
        font.charset == SymbolCharset);
    auto const index = static_cast<std::size_t>(m_font_number);
    if (index < m_known_metrics.size() && m_known_metrics[index].known) {
        m_metrics[0] = m_known_metrics[index].ascent;
        m_metrics[1] = m_known_metrics[index].descent;
    } else {
        nv_web_font_metrics(m_font_number, m_metrics);
        s_page_font = m_font_number;
        if (index >= m_known_metrics.size())
            m_known_metrics.resize(index + 1);
        m_known_metrics[index] = { true, m_metrics[0], m_metrics[1] };
    }
    m_applied_font = font;
}

void WebCanvas::SelectFont()
{
    ApplyFont();
    if (s_page_font != m_font_number) {
        nv_web_font_select(m_font_number);
        s_page_font = m_font_number;
    }
}

void WebCanvas::ApplyPenAndBrush()
{
    MakeCurrent();
    Pen const& pen = GetPen();
    Brush const& brush = GetBrush();
    if (m_applied_pen == pen && m_applied_brush == brush)
        return;
    nv_web_style(pen.color, pen.width, static_cast<int>(pen.style), pen.mode == PenMode::Xor, brush.color,
        brush.style == BrushStyle::Solid);
    m_applied_pen = pen;
    m_applied_brush = brush;
}

std::int32_t WebCanvas::TextWidth(std::string const& text)
{
    SelectFont();
    return static_cast<std::int32_t>(nv_web_text_width(text.data(), static_cast<int>(text.size())) + 0.5);
}

std::int32_t WebCanvas::FontAscent()
{
    ApplyFont();
    return static_cast<std::int32_t>(m_metrics[0] + 0.5);
}

std::int32_t WebCanvas::TextHeight(std::string const&)
{
    ApplyFont();
    return static_cast<std::int32_t>(m_metrics[0] + 0.5) + static_cast<std::int32_t>(m_metrics[1] + 0.5);
}

void WebCanvas::TextOut(std::int32_t x, std::int32_t y, std::string const& text)
{
    std::int32_t const width = TextWidth(text);
    std::int32_t const height = TextHeight(text);
    double const ascent = m_metrics[0];
    double const em = -FontHeight();
    // The browser does not tell a font's line positions; these are the usual ones.
    double const underline = Font().has(FontStyle::Underline) ? em * 0.1 : NaN();
    double const strikeout = Font().has(FontStyle::StrikeOut) ? -em * 0.25 : NaN();
    int const cell = GetBrush().style == BrushStyle::Solid ? GetBrush().color : -1;
    SelectFont();
    nv_web_text(x, y, text.data(), static_cast<int>(text.size()), Font().color, cell, width, height, ascent, underline,
        strikeout, em / 16);
}

void WebCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    int const data[] = { m_position.x, m_position.y, x, y };
    m_position = { x, y };
    ApplyPenAndBrush();
    nv_web_figure(0, data, 4);
}

void WebCanvas::Rectangle(Rect const& box)
{
    int const data[] = { box.left, box.top, box.right, box.bottom };
    ApplyPenAndBrush();
    nv_web_figure(1, data, 4);
}

void WebCanvas::RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height)
{
    int const data[] = { box.left, box.top, box.right, box.bottom, corner_width, corner_height };
    ApplyPenAndBrush();
    nv_web_figure(2, data, 6);
}

void WebCanvas::Ellipse(Rect const& box)
{
    int const data[] = { box.left, box.top, box.right, box.bottom };
    ApplyPenAndBrush();
    nv_web_figure(3, data, 4);
}

void WebCanvas::Polygon(std::span<Point const> points)
{
    std::vector<int> data;
    for (Point const& p : points) {
        data.push_back(p.x);
        data.push_back(p.y);
    }
    ApplyPenAndBrush();
    nv_web_figure(4, data.data(), static_cast<int>(data.size()));
}

void WebCanvas::PolyBezier(std::span<Point const> points)
{
    std::vector<int> data;
    for (Point const& p : points) {
        data.push_back(p.x);
        data.push_back(p.y);
    }
    ApplyPenAndBrush();
    nv_web_figure(5, data.data(), static_cast<int>(data.size()));
}

void WebCanvas::FloodFill(std::int32_t x, std::int32_t y, Color)
{
    MakeCurrent();
    if (GetBrush().style == BrushStyle::Solid)
        nv_web_flood(x, y, GetBrush().color);
}

void WebCanvas::StretchPicture(
    Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent)
{
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
        return;
    MakeCurrent();
    nv_web_picture(box.left, box.top, box.right, box.bottom, picture.pixels.data(), picture.width, picture.height,
        static_cast<int>(mode), alpha, transparent);
}

} // namespace nv::platform
