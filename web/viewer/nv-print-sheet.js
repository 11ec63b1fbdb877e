// The sheets of a print job as vector drawings. The engine draws a sheet through the page's
// canvas calls (src/platform/web/canvas_web.cpp); a sheet hands it a stand-in for a canvas whose
// context records those calls instead of setting pixels. The record becomes an SVG drawing of the
// sheet, which the browser prints as vectors: sharp at any printer resolution, small and quick to
// make. Should the drawing fail, the same record is played onto a real canvas and the sheet is
// printed as a picture.
//
// Text is measured on a real canvas context with the same font, so the engine lays out a sheet
// exactly as it lays out the screen and the picture fallback.

// Coordinates to a hundredth of a pixel: at 300 dots per inch well below what a printer shows.
// Written short, as the sheets of a long score add up: no leading zero, no trailing ".0".
function num(value) {
    const rounded = Math.round(value * 100) / 100;
    const text = String(rounded === 0 ? 0 : rounded);
    return text.startsWith("0.") ? text.slice(1) : text.startsWith("-0.") ? `-${text.slice(2)}` : text;
}

// Numbers of path data: a minus sign separates them as well as a blank does.
function nums(...values) {
    let text = "";
    for (const value of values) {
        const written = num(value);
        text += text && !written.startsWith("-") ? ` ${written}` : written;
    }
    return text;
}

// A stand-in for Path2D that keeps its outline as SVG path data, which a real Path2D also takes.
// The data starts with an absolute move, so that outlines can be joined into one path; the rest
// is relative to the point before, kept as written (rounded) so that the rounding does not add up
// along an outline. The engine draws on whole pixels: the steps are mostly whole numbers.
export class VectorPath {
    constructor() {
        this.d = "";
        this.open = false;
        this.x = 0;
        this.y = 0;
        this.startX = 0;
        this.startY = 0;
    }

    // The step from the current point to (x, y), as written; the current point moves there.
    step(x, y) {
        const dx = Math.round((x - this.x) * 100) / 100;
        const dy = Math.round((y - this.y) * 100) / 100;
        this.x += dx;
        this.y += dy;
        return [dx, dy];
    }

    moveTo(x, y) {
        if (!this.d) {
            this.x = Math.round(x * 100) / 100;
            this.y = Math.round(y * 100) / 100;
            this.d = `M${nums(this.x, this.y)}`;
        } else {
            this.d += `m${nums(...this.step(x, y))}`;
        }
        this.startX = this.x;
        this.startY = this.y;
        this.open = true;
    }

    lineTo(x, y) {
        if (!this.open) {
            this.moveTo(x, y);
            return;
        }
        const [dx, dy] = this.step(x, y);
        this.d += dy === 0 ? `h${num(dx)}` : dx === 0 ? `v${num(dy)}` : `l${nums(dx, dy)}`;
    }

    bezierCurveTo(x1, y1, x2, y2, x, y) {
        const x0 = this.x;
        const y0 = this.y;
        const [dx, dy] = this.step(x, y);
        this.d += `c${nums(x1 - x0, y1 - y0, x2 - x0, y2 - y0, dx, dy)}`;
    }

    rect(x, y, width, height) {
        this.moveTo(x, y);
        this.d += `h${num(width)}v${num(height)}h${num(-width)}z`;
    }

    closePath() {
        this.d += "z";
        this.x = this.startX;
        this.y = this.startY;
    }

    // An arc of the ellipse from angle start to end, clockwise on the page as the canvas draws
    // it; a path that has a point already joins the arc's start with a line.
    ellipse(cx, cy, rx, ry, rotation, start, end) {
        const at = (angle) => [cx + rx * Math.cos(angle), cy + ry * Math.sin(angle)];
        const [sx, sy] = at(start);
        if (this.open) this.lineTo(sx, sy);
        else this.moveTo(sx, sy);
        const radii = `${nums(rx, ry)} 0`;
        if (end - start >= 2 * Math.PI - 1e-9) {
            // A whole ellipse: two halves, as one arc cannot end where it starts.
            const [hx, hy] = at(start + Math.PI);
            this.d += `a${radii} 1 1 ${nums(...this.step(hx, hy))}`;
            this.d += `a${radii} 1 1 ${nums(...this.step(sx, sy))}`;
            return;
        }
        const [ex, ey] = at(end);
        this.d += `a${radii} ${end - start > Math.PI ? 1 : 0} 1 ${nums(...this.step(ex, ey))}`;
    }

    addPath(other) {
        if (!other.d) return;
        this.d += other.d;
        this.open = this.open || other.open;
        this.x = other.x;
        this.y = other.y;
        this.startX = other.startX;
        this.startY = other.startY;
    }
}

let measuring = null;
const measured = new Map();

function measuringContext() {
    if (!measuring) measuring = new OffscreenCanvas(1, 1).getContext("2d");
    return measuring;
}

// The context the engine draws a sheet on. Properties the engine sets (fillStyle, lineWidth ...)
// are plain fields; every drawing call records what it drew with the style it drew it in.
export class SheetContext {
    constructor(width, height) {
        this.width = width;
        this.height = height;
        this.ops = [];
        this.Path2D = VectorPath;
        this.font = "10px sans-serif";
        this.fillStyle = "#000";
        this.strokeStyle = "#000";
        this.lineWidth = 1;
        this.lineCap = "butt";
        this.lineJoin = "miter";
        this.textBaseline = "alphabetic";
        this.globalCompositeOperation = "source-over";
        this.globalAlpha = 1;
        this.imageSmoothingEnabled = true;
        this.dash = [];
    }

    // The engine asks for the metrics of every font it sets, a great many times over a long
    // score: the answers are kept per font.
    measureText(text) {
        let known = measured.get(this.font);
        if (!known) {
            if (measured.size > 64) measured.clear();
            known = new Map();
            measured.set(this.font, known);
        }
        let metrics = known.get(text);
        if (!metrics) {
            const context = measuringContext();
            if (context.font !== this.font) context.font = this.font;
            metrics = context.measureText(text);
            if (known.size < 20000) known.set(text, metrics);
        }
        return metrics;
    }

    setLineDash(dash) {
        this.dash = [...dash];
    }

    fillRect(x, y, width, height) {
        this.ops.push({ op: "rect", x, y, width, height, fill: this.fillStyle });
    }

    fillText(text, x, y) {
        this.ops.push({ op: "text", text, x, y, font: this.font, fill: this.fillStyle });
    }

    fill(path, rule = "nonzero") {
        this.ops.push({ op: "fill", d: path.d, fill: this.fillStyle, rule });
    }

    stroke(path) {
        this.ops.push({
            op: "stroke",
            d: path.d,
            stroke: this.strokeStyle,
            width: this.lineWidth,
            cap: this.lineCap,
            join: this.lineJoin,
            dash: this.dash.join(" "),
        });
    }

    drawImage(source, x, y, width, height) {
        this.ops.push({
            op: "image",
            source,
            x,
            y,
            width,
            height,
            alpha: this.globalAlpha,
            smooth: this.imageSmoothingEnabled,
        });
    }
}

// A sheet of widthPx x heightPx as the engine sees a canvas element.
export function makeSheet(widthPx, heightPx) {
    const context = new SheetContext(Math.max(1, widthPx), Math.max(1, heightPx));
    return { context, getContext: () => context };
}

function pictureUrl(source) {
    const canvas = document.createElement("canvas");
    canvas.width = source.width;
    canvas.height = source.height;
    canvas.getContext("2d").drawImage(source, 0, 0);
    return canvas.toDataURL("image/png");
}

const ESCAPED = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

function escape(text) {
    return text.replace(/[&<>"]/g, (found) => ESCAPED[found]);
}

// "rgb(r,g,b)" of the engine as #rrggbb, shorter and the same colour.
function hex(colour) {
    const parts = /^rgb\((\d+),\s*(\d+),\s*(\d+)\)$/.exec(colour);
    if (!parts) return colour;
    const value = parts
        .slice(1)
        .map((part) => Number(part).toString(16).padStart(2, "0"))
        .join("");
    return value === "000000" ? "#000" : value === "ffffff" ? "#fff" : `#${value}`;
}

// The drawing of one colour between two changes of colour (or pictures). Opaque paint of a single
// colour covers the same pixels in whatever order it is laid down, so within such a run the
// strokes of one pen become one path and the texts of one font one element: a page of music is
// mostly one run of black. A character alone (a glyph of the music font, a letter of a chord
// name) goes into a list of positions, each character placed where the engine put it.
class Run {
    constructor(colour) {
        this.colour = colour;
        this.rects = "";
        this.fills = [];
        this.strokes = new Map();
        this.texts = new Map();
    }

    text(op) {
        let texts = this.texts.get(op.font);
        if (!texts) {
            texts = { x: [], y: [], glyphs: "", whole: "" };
            this.texts.set(op.font, texts);
        }
        if (op.text.length === 1 && op.text.trim()) {
            texts.x.push(num(op.x));
            texts.y.push(num(op.y));
            texts.glyphs += op.text;
        } else if (op.text.trim()) {
            texts.whole += `<text x="${num(op.x)}" y="${num(op.y)}">${escape(op.text)}</text>`;
        }
    }

    stroke(op) {
        const key = `${num(op.width)}|${op.cap}|${op.join}|${op.dash}`;
        const joined = this.strokes.get(key);
        this.strokes.set(key, joined ? { ...joined, d: joined.d + op.d } : { op, d: op.d });
    }

    markup() {
        let out = `<g fill="${hex(this.colour)}">`;
        if (this.rects) out += `<path d="${this.rects}"/>`;
        for (const fill of this.fills)
            out += `<path${fill.rule === "evenodd" ? ' fill-rule="evenodd"' : ""} d="${fill.d}"/>`;
        for (const { op, d } of this.strokes.values()) {
            let attributes = ` fill="none" stroke="${hex(this.colour)}" stroke-width="${num(op.width)}"`;
            if (op.cap !== "butt") attributes += ` stroke-linecap="${op.cap}"`;
            if (op.join !== "miter") attributes += ` stroke-linejoin="${op.join}"`;
            if (op.dash) attributes += ` stroke-dasharray="${op.dash}"`;
            out += `<path${attributes} d="${d}"/>`;
        }
        for (const [font, texts] of this.texts) {
            out += `<g style="font:${escape(font)}">`;
            if (texts.glyphs)
                out += `<text x="${texts.x.join(" ")}" y="${texts.y.join(" ")}">${escape(texts.glyphs)}</text>`;
            out += `${texts.whole}</g>`;
        }
        return `${out}</g>`;
    }
}

function colourOf(op) {
    return op.op === "stroke" ? op.stroke : op.op === "image" ? null : op.fill;
}

// The sheet as the markup of an <svg> of widthMm x heightMm whose user units are the sheet's
// pixels: one string, which the page parses once, rather than an element made per drawing call.
export function sheetToSvg(context, widthMm, heightMm) {
    let out =
        `<svg xmlns="http://www.w3.org/2000/svg" width="${widthMm}mm" height="${heightMm}mm" ` +
        `viewBox="0 0 ${context.width} ${context.height}">`;
    let run = null;
    for (const op of context.ops) {
        const colour = colourOf(op);
        if (run && run.colour !== colour) {
            out += run.markup();
            run = null;
        }
        if (op.op === "image") {
            let attributes =
                ` href="${pictureUrl(op.source)}" x="${num(op.x)}" y="${num(op.y)}" width="${num(op.width)}"` +
                ` height="${num(op.height)}" preserveAspectRatio="none"`;
            if (op.alpha !== 1) attributes += ` opacity="${num(op.alpha)}"`;
            if (!op.smooth) attributes += ' style="image-rendering:pixelated"';
            out += `<image${attributes}/>`;
            continue;
        }
        run ??= new Run(colour);
        switch (op.op) {
            case "rect": {
                // Clockwise whatever the signs of the sizes, so that rectangles joined in one path
                // add up rather than cut holes in each other.
                const x = Math.min(op.x, op.x + op.width);
                const y = Math.min(op.y, op.y + op.height);
                const width = Math.abs(op.width);
                const height = Math.abs(op.height);
                run.rects += `M${nums(x, y)}h${num(width)}v${num(height)}h${num(-width)}z`;
                break;
            }
            case "fill":
                run.fills.push(op);
                break;
            case "stroke":
                run.stroke(op);
                break;
            case "text":
                run.text(op);
                break;
        }
    }
    if (run) out += run.markup();
    return `${out}</svg>`;
}

// The sheet played onto a real canvas, as a PNG picture.
export function sheetToPicture(context) {
    const canvas = document.createElement("canvas");
    canvas.width = context.width;
    canvas.height = context.height;
    const c = canvas.getContext("2d");
    c.fillStyle = "#fff";
    c.fillRect(0, 0, canvas.width, canvas.height);
    for (const op of context.ops) {
        switch (op.op) {
            case "rect":
                c.fillStyle = op.fill;
                c.fillRect(op.x, op.y, op.width, op.height);
                break;
            case "fill":
                c.fillStyle = op.fill;
                c.fill(new Path2D(op.d), op.rule);
                break;
            case "stroke":
                Object.assign(c, { strokeStyle: op.stroke, lineWidth: op.width, lineCap: op.cap, lineJoin: op.join });
                c.setLineDash(op.dash ? op.dash.split(" ").map(Number) : []);
                c.stroke(new Path2D(op.d));
                break;
            case "text":
                Object.assign(c, { font: op.font, fillStyle: op.fill, textBaseline: "alphabetic" });
                c.fillText(op.text, op.x, op.y);
                break;
            case "image":
                c.globalAlpha = op.alpha;
                c.imageSmoothingEnabled = op.smooth;
                c.drawImage(op.source, op.x, op.y, op.width, op.height);
                c.globalAlpha = 1;
                break;
        }
    }
    return new Promise((resolve) =>
        canvas.toBlob((blob) => {
            canvas.width = 0;
            canvas.height = 0;
            resolve(blob);
        }, "image/png"),
    );
}
