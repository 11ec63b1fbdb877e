// The sheets of a print job as vector drawings. The engine draws a sheet through the page's
// canvas calls (src/platform/web/canvas_web.cpp); a sheet hands it a stand-in for a canvas whose
// context records those calls instead of setting pixels. The record becomes an SVG drawing of the
// sheet, which the browser prints as vectors: sharp at any printer resolution, small and quick to
// make. Should the drawing fail, the same record is played onto a real canvas and the sheet is
// printed as a picture.
//
// Text is measured on a real canvas context with the same font, so the engine lays out a sheet
// exactly as it lays out the screen and the picture fallback.

const SVG = "http://www.w3.org/2000/svg";

// Coordinates to a hundredth of a pixel: at 300 dots per inch well below what a printer shows.
function num(value) {
    return String(Math.round(value * 100) / 100);
}

// A stand-in for Path2D that keeps its outline as SVG path data, which a real Path2D also takes.
export class VectorPath {
    constructor() {
        this.d = "";
        this.open = false;
    }

    moveTo(x, y) {
        this.d += `M${num(x)} ${num(y)}`;
        this.open = true;
    }

    lineTo(x, y) {
        this.d += `${this.open ? "L" : "M"}${num(x)} ${num(y)}`;
        this.open = true;
    }

    bezierCurveTo(x1, y1, x2, y2, x, y) {
        this.d += `C${num(x1)} ${num(y1)} ${num(x2)} ${num(y2)} ${num(x)} ${num(y)}`;
    }

    rect(x, y, width, height) {
        this.d += `M${num(x)} ${num(y)}h${num(width)}v${num(height)}h${num(-width)}Z`;
        this.open = true;
    }

    closePath() {
        this.d += "Z";
    }

    // An arc of the ellipse from angle start to end, clockwise on the page as the canvas draws
    // it; a path that has a point already joins the arc's start with a line.
    ellipse(cx, cy, rx, ry, rotation, start, end) {
        const at = (angle) => [cx + rx * Math.cos(angle), cy + ry * Math.sin(angle)];
        const [sx, sy] = at(start);
        this.d += `${this.open ? "L" : "M"}${num(sx)} ${num(sy)}`;
        this.open = true;
        const radii = `${num(rx)} ${num(ry)} 0`;
        if (end - start >= 2 * Math.PI - 1e-9) {
            // A whole ellipse: two halves, as one arc cannot end where it starts.
            const [hx, hy] = at(start + Math.PI);
            this.d += `A${radii} 1 1 ${num(hx)} ${num(hy)}A${radii} 1 1 ${num(sx)} ${num(sy)}`;
            return;
        }
        const [ex, ey] = at(end);
        this.d += `A${radii} ${end - start > Math.PI ? 1 : 0} 1 ${num(ex)} ${num(ey)}`;
    }

    addPath(other) {
        this.d += other.d;
        this.open = this.open || other.open;
    }
}

let measuring = null;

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

    measureText(text) {
        const context = measuringContext();
        if (context.font !== this.font) context.font = this.font;
        return context.measureText(text);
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
        this.ops.push({ op: "stroke", d: path.d, stroke: this.strokeStyle, width: this.lineWidth, cap: this.lineCap,
            join: this.lineJoin, dash: this.dash.join(" ") });
    }

    drawImage(source, x, y, width, height) {
        this.ops.push({ op: "image", source, x, y, width, height, alpha: this.globalAlpha, smooth: this.imageSmoothingEnabled });
    }
}

// A sheet of widthPx x heightPx as the engine sees a canvas element.
export function makeSheet(widthPx, heightPx) {
    const context = new SheetContext(Math.max(1, widthPx), Math.max(1, heightPx));
    return { context, getContext: () => context };
}

function element(name, attributes) {
    const node = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    return node;
}

function pictureUrl(source) {
    const canvas = document.createElement("canvas");
    canvas.width = source.width;
    canvas.height = source.height;
    canvas.getContext("2d").drawImage(source, 0, 0);
    return canvas.toDataURL("image/png");
}

// The sheet as an <svg> of widthMm x heightMm whose user units are the sheet's pixels.
export function sheetToSvg(context, widthMm, heightMm) {
    const svg = element("svg", { width: `${widthMm}mm`, height: `${heightMm}mm`,
        viewBox: `0 0 ${context.width} ${context.height}` });
    // Strokes in one style follow each other (staff lines, stems, beams' edges): one path holds
    // them all. Fills are kept apart, as even-odd filling of joined outlines would cut holes.
    // Texts in one font and colour (the glyphs of the music font) share a group with them.
    let strokes = null;
    let strokeKey = "";
    let texts = null;
    let textKey = "";
    const flush = () => {
        if (strokes) strokes.node.setAttribute("d", strokes.d);
        strokes = null;
        strokeKey = "";
        texts = null;
        textKey = "";
    };
    for (const op of context.ops) {
        if (op.op === "text") {
            const key = `${op.font}|${op.fill}`;
            if (key !== textKey) {
                flush();
                texts = element("g", { fill: op.fill, style: `font:${op.font}` });
                textKey = key;
                svg.append(texts);
            }
            const text = element("text", { x: num(op.x), y: num(op.y) });
            text.textContent = op.text;
            texts.append(text);
            continue;
        }
        if (op.op === "stroke") {
            const key = `${op.stroke}|${op.width}|${op.cap}|${op.join}|${op.dash}`;
            if (key === strokeKey) {
                strokes.d += op.d;
                continue;
            }
            flush();
            const attributes = { fill: "none", stroke: op.stroke, "stroke-width": num(op.width) };
            if (op.cap !== "butt") attributes["stroke-linecap"] = op.cap;
            if (op.join !== "miter") attributes["stroke-linejoin"] = op.join;
            if (op.dash) attributes["stroke-dasharray"] = op.dash;
            strokes = { node: element("path", attributes), d: op.d };
            strokeKey = key;
            svg.append(strokes.node);
            continue;
        }
        flush();
        switch (op.op) {
        case "rect":
            svg.append(element("rect", { x: num(op.x), y: num(op.y), width: num(op.width), height: num(op.height), fill: op.fill }));
            break;
        case "fill": {
            const attributes = { d: op.d, fill: op.fill };
            if (op.rule === "evenodd") attributes["fill-rule"] = "evenodd";
            svg.append(element("path", attributes));
            break;
        }
        case "image": {
            const attributes = { href: pictureUrl(op.source), x: num(op.x), y: num(op.y), width: num(op.width),
                height: num(op.height), preserveAspectRatio: "none" };
            if (op.alpha !== 1) attributes.opacity = num(op.alpha);
            if (!op.smooth) attributes.style = "image-rendering:pixelated";
            svg.append(element("image", attributes));
            break;
        }
        }
    }
    flush();
    return svg;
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
    return new Promise((resolve) => canvas.toBlob((blob) => {
        canvas.width = 0;
        canvas.height = 0;
        resolve(blob);
    }, "image/png"));
}
