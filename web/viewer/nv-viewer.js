// <nv-viewer p1="score.nvd" p2="help.html" p3="1.36 notice" p4="">: the NV viewer as a custom
// element. A page imports this module and writes the element; the module finds nv-core.js,
// nv-core.wasm and the fonts next to itself. The control itself is C++ compiled to WebAssembly
// (src/control); this half shows its form in the element's shadow root, hands it the reader's
// clicks, and does what it asks of the page: fetch a score, show a message, start a timer, paint.
//
// Every widget carries data-nv="<component name>"; message boxes are <dialog data-nv="message">,
// the font dialog of the edit panel's font buttons is <dialog data-nv="font">, and the print
// dialog is <dialog data-nv="TFmNotePrint"> (nv-print.js).
//
// Playback goes to the built-in synthesizer; an element with midi-output="N" plays on the page's
// Nth Web MIDI output instead, once the reader allows the page to use MIDI.

import { bundled } from "./nv-files.js";
import { PLAYBAR_STYLE, PlayBar } from "./nv-playbar.js";
import { PRINT_STYLE, PrintDialog } from "./nv-print.js";
import { SCREEN_STYLE, Screen } from "./nv-screen.js";
import { PageSound } from "./nv-sound.js";
import { TOUCH_STYLE, Touch } from "./nv-touch.js";
import { colorOf, keyedWidget, makeWidget, nameElement, showWidget } from "./nv-widgets.js";

const base = new URL(".", import.meta.url);
let corePromise = null;
// The page's sound, shared by its elements like the core.
const sound = new PageSound(base);

// One core for the page: every element of the page shares its parameters, as the controls of one
// program do. Its script, its WebAssembly (compiled while it streams in), the music font and the
// list of faces are all fetched at once, as soon as the first element is on the page.
function loadCore() {
    if (!corePromise) {
        const wasm = bundled("nv-core.wasm", base);
        const streaming = fetch(wasm, { credentials: "same-origin" });
        corePromise = (async () => {
            const [{ default: createNvCore }] = await Promise.all([
                import(bundled("nv-core.js", base).href),
                loadMusicFont(),
                loadFaceList(),
            ]);
            return createNvCore({
                viewerPage,
                locateFile: (file) => bundled(file, base).href,
                instantiateWasm: (imports, done) => {
                    instantiateCore(streaming, wasm, imports).then((result) => done(result.instance, result.module));
                    return {};
                },
            });
        })();
    }
    return corePromise;
}

// Compiles the WebAssembly while its bytes arrive; a server that does not send it as
// application/wasm has it compiled once it is all in.
async function instantiateCore(streaming, address, imports) {
    try {
        return await WebAssembly.instantiateStreaming(streaming, imports);
    } catch (error) {
        console.warn("nv-viewer: the WebAssembly is compiled without streaming", error);
        const response = await fetch(address, { credentials: "same-origin" });
        return WebAssembly.instantiate(await response.arrayBuffer(), imports);
    }
}

async function loadMusicFont() {
    const music = new FontFace("ZuderurUzidA", `url(${bundled("fonts/ZuderurUzidA.woff2", base).href})`);
    try {
        document.fonts.add(await music.load());
    } catch (error) {
        console.warn("nv-viewer: the music font could not be loaded", error);
    }
}

// The text faces scores ask for (fonts/faces.json): each face of the list, cut into slices by
// Unicode range. A face's slices are registered with the page (the reader's own face of that
// name first) when a page first draws with the face, and the browser fetches only the slices
// holding characters the page draws. A page is shown only once the faces of its texts are in.
let faceList = null;
const faceFiles = new Map();
// The largest score the element fetches unless its max-bytes attribute says otherwise, and the
// longest pause in the arrival of a score's body.
const DefaultMaxBytes = 64 * 1024 * 1024;
const BodyStallMs = 10000;

// A reply the server refused, told by its status.
class FetchRefused extends Error {}

// The face names in the order of the list, which the font dialog offers.
const faceNames = [];
// name + variant -> the face's characters drawn so far (FaceNeed).
const faceNeeds = new Map();
const registered = new Set();
const VARIANTS = { regular: [false, false], bold: [true, false], italic: [false, true], bolditalic: [true, true] };
const faceKey = (name, bold, italic) => `${name}\u0000${bold ? 1 : 0}${italic ? 1 : 0}`;
// How long a page waits for a face slice before it is drawn with what has arrived.
const FACE_WAIT_MS = 8000;

async function loadFaceList() {
    try {
        const response = await fetch(bundled("fonts/faces.json", base));
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        faceList = await response.json();
    } catch (error) {
        console.warn("nv-viewer: no faces list; texts are drawn with the browser's fonts", error);
        return;
    }
    for (const face of faceList.faces) {
        for (const name of face.names) {
            if (!faceNames.includes(name)) faceNames.push(name);
            for (const [variant, slices] of Object.entries(face.slices)) {
                const [bold, italic] = VARIANTS[variant];
                faceFiles.set(faceKey(name, bold, italic), { name, bold, italic, slices });
            }
        }
    }
}

// A face's variant as the page draws it, and the characters drawn with it since the page last
// waited for its slices.
// Characters the face lacks are drawn by the browser with the fallback face, so they are
// gathered for that face instead.
class FaceNeed {
    constructor(font, files) {
        this.font = font;
        this.files = files;
        this.drawn = new Set();
        this.fresh = "";
    }

    add(text) {
        for (const ch of text) {
            if (this.drawn.has(ch)) continue;
            this.drawn.add(ch);
            if (covers(this.files, ch.codePointAt(0))) {
                this.fresh += ch;
                // The slice is asked for at once, so that it is on its way while the rest of
                // the page is measured and drawn; the paint then waits only for what is left.
                if (!document.fonts.check(this.font, ch)) document.fonts.load(this.font, ch).catch(() => null);
            } else if (this.files.name !== faceList.fallback) faceWanted(faceList.fallback, false, false)?.add(ch);
        }
    }
}

function cssRange(range) {
    return range
        .split(",")
        .map((part) => `U+${part}`)
        .join(", ");
}

// The face's characters as sorted runs [first, last], from the ranges of its slices.
function runsOf(files) {
    const runs = [];
    for (const [slice, , range] of files.slices) {
        for (const part of (range ?? faceList.ranges[slice]).split(",")) {
            const [first, last] = part.split("-").map((hex) => Number.parseInt(hex, 16));
            runs.push([first, last ?? first]);
        }
    }
    return runs.sort((a, b) => a[0] - b[0]);
}

function covers(files, code) {
    files.runs ??= runsOf(files);
    let low = 0;
    let high = files.runs.length - 1;
    while (low <= high) {
        const middle = (low + high) >> 1;
        const [first, last] = files.runs[middle];
        if (code < first) high = middle - 1;
        else if (code > last) low = middle + 1;
        else return true;
    }
    return false;
}

function registerFace(files) {
    const key = faceKey(files.name, files.bold, files.italic);
    if (registered.has(key)) return;
    registered.add(key);
    const descriptors = { weight: files.bold ? "700" : "400", style: files.italic ? "italic" : "normal" };
    for (const [slice, file, range] of files.slices) {
        const source = `local("${files.name}"), url(${new URL(`fonts/${file}`, base).href})`;
        const unicodeRange = cssRange(range ?? faceList.ranges[slice]);
        document.fonts.add(new FontFace(files.name, source, { ...descriptors, unicodeRange }));
    }
}

// Called by the canvas whenever it takes a text font: registers the face's slices on its first
// use and answers the FaceNeed that gathers the characters drawn with it. A face the list does
// not name is drawn with the fallback face.
function faceWanted(family, bold, italic) {
    if (!faceList) return null;
    const name = faceFiles.has(faceKey(family, false, false)) ? family : faceList.fallback;
    const files =
        faceFiles.get(faceKey(name, bold, italic)) ||
        faceFiles.get(faceKey(name, bold, false)) ||
        faceFiles.get(faceKey(name, false, false));
    if (!files) return null;
    registerFace(files);
    const key = faceKey(name, bold, italic);
    let need = faceNeeds.get(key);
    if (!need) {
        need = new FaceNeed(`${italic ? "italic " : ""}${bold ? "bold " : ""}16px "${name}"`, files);
        faceNeeds.set(key, need);
    }
    return need;
}

function withinTime(promise) {
    let timer = 0;
    const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error("no answer in time")), FACE_WAIT_MS);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Fetches the slices of a face holding the characters; when one cannot be fetched, the fallback
// face's slices for them, with which the browser then draws those characters.
async function loadFaceSlices(need, text) {
    try {
        await withinTime(document.fonts.load(need.font, text));
    } catch (error) {
        console.warn(`nv-viewer: a slice of ${need.font} could not be loaded; drawn with the fallback face`, error);
        const fallback = faceWanted(faceList.fallback, false, false);
        if (fallback && fallback !== need) await withinTime(document.fonts.load(fallback.font, text)).catch(() => null);
    }
}

// After a paint: settles when the slices of every character drawn for the first time are in,
// or answers null when they all were already.
function facesWaiting() {
    const loads = [];
    for (const need of faceNeeds.values()) {
        if (!need.fresh) continue;
        const text = need.fresh;
        need.fresh = "";
        if (!document.fonts.check(need.font, text)) loads.push(loadFaceSlices(need, text));
    }
    return loads.length ? Promise.all(loads) : null;
}

// What the core reaches of the page, handed to it when it is made (Module.viewerPage): the
// elements by the id of their viewer, and the one whose viewer is being made before its id is
// known; the canvases it draws on by id (paint boxes live in shadow roots, print sheets nowhere in
// the page); and the faces texts are drawn with.
const viewerPage = {
    viewers: new Map(),
    creating: null,
    canvases: new Map(),
    // The music font has only a symbol character map: its glyph codes are drawn as U+F0xx.
    symbolFamilies: new Set(["ZuderurUzidA"]),
    faceWanted,
    get faceFallback() {
        return faceList?.fallback;
    },
    viewer(id) {
        return this.viewers.get(id) || this.creating;
    },
};

const STYLE = `
:host { font: 11px Tahoma, "DejaVu Sans", sans-serif;
  border: 1px solid #a0a0a0; background: #f0f0f0; color: #000; position: relative; box-sizing: border-box; }
* { box-sizing: border-box; }
[hidden] { display: none !important; }
.page { position: absolute; inset: 0; display: flex; flex-direction: column; }
.download { align-items: center; justify-content: center; }
.download button { width: 212px; height: 52px; font: inherit; font-size: 13px; }
.toolbar { display: flex; flex-wrap: wrap; align-items: center; gap: 4px; padding: 6px 8px; min-height: 66px;
  border-bottom: 1px solid #c8c8c8; }
.toolbar button { font: inherit; min-width: 26px; height: 25px; padding: 0 6px; }
button[aria-pressed="true"] { background: #c8d8f0; border: 1px inset #7a8aa8; }
.counter { min-width: 64px; text-align: center; }
.links { flex-basis: 100%; display: flex; justify-content: space-between; }
.link { cursor: pointer; font-weight: bold; font-family: "굴림체", monospace; font-size: 12px; }
.edit { display: flex; flex-direction: column; gap: 4px; padding: 4px 8px; height: 100px; border-bottom: 1px solid #c8c8c8; }
.row { display: flex; align-items: center; gap: 4px; }
.row button { font: inherit; height: 22px; min-width: 22px; }
fieldset { display: inline-flex; gap: 6px; padding: 0 6px; margin: 0; border: 1px solid #b0b0b0; }
legend { padding: 0 2px; }
.scroll { flex: 1; overflow: auto; padding: 8px 8px 10px 8px; outline: none; position: relative; }
.scroll:focus-visible { outline: 2px solid #4a7bd0; }
button:focus-visible, select:focus-visible, input:focus-visible, .link:focus-visible {
  outline: 2px solid #4a7bd0; outline-offset: 1px; }
canvas { display: block; background: #fff; box-shadow: 1px 1px 3px rgba(0, 0, 0, 0.3); }
.strip { min-height: 9px; border-top: 1px solid #a0a0a0; font-size: 11px; padding: 0 6px; }
dialog { max-width: 440px; font: 12px Tahoma, "DejaVu Sans", sans-serif; }
dialog p { white-space: pre-wrap; margin: 0 0 12px 0; }
dialog form { text-align: right; }
dialog form.font { display: grid; gap: 8px; text-align: left; min-width: 300px; }
dialog form.font fieldset { display: flex; flex-wrap: wrap; gap: 8px; padding: 4px 8px; }
dialog form.font [data-nv="font-sample"] { border: 1px solid #c8c8c8; background: #fff; padding: 6px; margin: 0;
  min-height: 40px; overflow: hidden; white-space: nowrap; }
dialog form.font .buttons { text-align: right; }
`;

// The widgets of a panel in rows, top to bottom, each row in the form's order: a widget whose middle
// lies more than half its height below the middle of the row's first widget starts the next row.
function rowsOf(widgets) {
    const rows = [];
    for (const w of widgets) {
        const middle = w.top + w.height / 2;
        const row = rows.at(-1);
        if (row && middle - row.middle <= w.height / 2) row.widgets.push(w);
        else rows.push({ middle, widgets: [w] });
    }
    return rows.map((row) => row.widgets);
}

class NvViewer extends HTMLElement {
    static get observedAttributes() {
        return ["p1", "p2", "p3", "p4"];
    }

    constructor() {
        super();
        this.attachShadow({ mode: "open" });
        this.core = null;
        this.id_ = 0;
        this.widgets = new Map();
        this.paintPending = false;
        this.formPending = false;
        this.ticker = 0;
        this.timing = { bytesAt: 0, firstPaintAt: 0, paintMs: 0 };
        this.print = new PrintDialog(this);
        this.playBar = new PlayBar(this);
        this.screen = new Screen(this);
        this.touch = new Touch(this);
    }

    connectedCallback() {
        if (this.connecting) return;
        this.fetchEarly();
        this.connecting = loadCore()
            .then((core) => this.start(core))
            .catch((error) => {
                console.error("nv-viewer: the viewer could not start", error);
                this.shadowRoot.textContent = "The viewer could not start: " + error;
            });
    }

    disconnectedCallback() {
        if (this.core && this.id_) {
            if (this.ticker) sound.silence(this.outputPort(-1));
            clearInterval(this.ticker);
            this.print.close();
            this.screen.stop();
            this.core._nv_destroy(this.id_);
            viewerPage.viewers.delete(this.id_);
            viewerPage.canvases.delete(`nv-paint-${this.id_}`);
            this.id_ = 0;
            this.connecting = null;
        }
    }

    attributeChangedCallback(name, _old, value) {
        if (name === "p1" && !this.core && this.isConnected) this.fetchEarly();
        this.setParam(name, value ?? "");
    }

    // The score of p1 is fetched while the core starts; the control's first fetch of that
    // address takes this reply.
    fetchEarly() {
        const score = this.getAttribute("p1");
        if (!score || !/\.nvd$/i.test(score) || this.early?.address === score) return;
        const reply = fetch(new URL(score, document.baseURI)).then(
            (response) => ({ response }),
            (failure) => ({ failure }),
        );
        this.early = { address: score, reply };
    }

    setParam(name, value) {
        const which = { p1: 1, p2: 2, p3: 3, p4: 4 }[name];
        if (!this.core || !this.id_ || !which) return;
        this.withString(value, (pointer) => this.core._nv_set_param(this.id_, which, pointer));
    }

    getParam(name) {
        const which = { p1: 1, p2: 2, p3: 3, p4: 4 }[name];
        if (!this.core || !this.id_) return this.getAttribute(name) ?? "";
        return this.core.UTF8ToString(this.core._nv_get_param(this.id_, which));
    }

    get p1() {
        return this.getParam("p1");
    }
    set p1(value) {
        this.setAttribute("p1", value);
    }
    get p2() {
        return this.getParam("p2");
    }
    set p2(value) {
        this.setAttribute("p2", value);
    }
    get p3() {
        return this.getParam("p3");
    }
    set p3(value) {
        this.setAttribute("p3", value);
    }
    get p4() {
        return this.getParam("p4");
    }
    set p4(value) {
        this.setAttribute("p4", value);
    }

    withString(text, use) {
        const core = this.core;
        const length = core.lengthBytesUTF8(text) + 1;
        const pointer = core._malloc(length);
        core.stringToUTF8(text, pointer, length);
        try {
            return use(pointer);
        } finally {
            core._free(pointer);
        }
    }

    // ---- Start ----

    start(core) {
        // An element taken out of the page before the viewer loaded does not start.
        if (!this.isConnected) {
            this.connecting = null;
            return;
        }
        this.core = core;
        // The control asks for its start-up timer while it is made, before its id is known here.
        viewerPage.creating = this;
        this.id_ = core._nv_create();
        viewerPage.creating = null;
        viewerPage.viewers.set(this.id_, this);
        this.buildDom(this.form());
        this.canvas.id = `nv-paint-${this.id_}`;
        viewerPage.canvases.set(this.canvas.id, this.canvas);
        // The parameters of the page, before the start-up 100 ms from now.
        for (const name of NvViewer.observedAttributes) {
            if (this.hasAttribute(name)) this.setParam(name, this.getAttribute(name));
        }
        this.screen.start();
        this.renderForm();
        this.dispatchEvent(new CustomEvent("nv-ready"));
    }

    // The element's widgets, made from the control's form: its pages, the toolbar's buttons, texts
    // and links in the form's order, and the edit panel's widgets in their rows.
    buildDom(form) {
        const root = this.shadowRoot;
        root.innerHTML = "";
        if (!this.keyboard) {
            this.keyboard = (event) => this.key(event);
            this.addEventListener("keydown", this.keyboard);
        }
        const style = document.createElement("style");
        style.textContent = STYLE + PRINT_STYLE + PLAYBAR_STYLE + SCREEN_STYLE + TOUCH_STYLE;
        root.append(style);

        const pages = new Map();
        for (const { name, role } of form.pages) {
            const page = this.div(`page ${role}`);
            page.dataset.nvPage = name;
            pages.set(name, page);
        }
        this.pages = pages;
        this.buildWidgets(form, pages);
        const view = this.part("view");
        this.viewPage = view;
        const toolbar = this.part("toolbar");
        toolbar.insertBefore(this.screen.buildFitButtons(), this.part("edit-toggle"));
        toolbar.append(this.screen.buildMoreButton(view));
        toolbar.append(toolbar.links, this.playBar.build());
        // A reader nearing the play button is likely to press it: its sound is fetched now.
        const play = this.part("play");
        play.addEventListener("pointerenter", () => this.prefetchSound());
        play.addEventListener("focus", () => this.prefetchSound());
        const counter = this.part("counter");
        counter.setAttribute("role", "status");
        counter.setAttribute("aria-live", "polite");

        const scroll = [...this.widgets.values()].find((element) => element.classList.contains("scroll"));
        scroll.tabIndex = 0;
        scroll.addEventListener("focus", () => this.core._nv_scroll_focus(this.id_, 1));
        scroll.addEventListener("blur", () => this.core._nv_scroll_focus(this.id_, 0));
        scroll.addEventListener(
            "wheel",
            (event) => {
                // A notch toward the reader scrolls down by 30 pixels.
                event.preventDefault();
                this.core._nv_wheel(this.id_, event.deltaY > 0 ? -120 : 120);
            },
            { passive: false },
        );
        const canvas = scroll.querySelector("canvas");
        canvas.setAttribute("role", "img");
        canvas.width = 1;
        canvas.height = 1;
        canvas.addEventListener("mousedown", (event) => this.mouse(0, event));
        canvas.addEventListener("mousemove", (event) => this.mouse(1, event));
        canvas.addEventListener("mouseup", (event) => this.mouse(2, event));
        scroll.append(this.playBar.buildMark());
        this.touch.attach(scroll, canvas);
        this.canvas = canvas;
        this.scroll = scroll;
        new ResizeObserver(
            () => this.core && this.id_ && this.core._nv_viewport(this.id_, scroll.clientWidth, scroll.clientHeight),
        ).observe(scroll);

        const strip = this.part("strip");
        const soundStatus = document.createElement("span");
        soundStatus.dataset.nv = "sound-status";
        soundStatus.setAttribute("role", "status");
        soundStatus.hidden = true;
        strip.append(soundStatus, this.playBar.buildStatus());
        this.soundStatus = soundStatus;

        const dialog = document.createElement("dialog");
        dialog.dataset.nv = "message";
        dialog.innerHTML = `<p></p><form method="dialog"><button value="ok">확인</button></form>`;
        this.dialog = dialog;
        this.messages = [];
        dialog.addEventListener("close", () => this.messageClosed());
        this.fontDialogElement = this.makeFontDialog();
        root.append(...pages.values(), dialog, this.fontDialogElement);
    }

    // Every widget of the form in its place: on a page of the notebook (whose own widget has no
    // element) or in its parent. A toolbar takes its links in a row of their own at its end, and
    // an edit panel lays its widgets out in rows.
    buildWidgets(form, pages) {
        this.widgets = new Map();
        this.roles = new Map();
        const models = new Map(form.widgets.map((w) => [w.name, w]));
        const on = {
            click: (name) => this.click(name),
            select: (name, index) => this.withString(name, (pointer) => this.core._nv_select(this.id_, pointer, index)),
            hover: (inside) => this.core._nv_link_hover(this.id_, inside ? 1 : 0),
        };
        for (const w of form.widgets) {
            const parent = pages.get(w.parent) ?? this.widgets.get(w.parent);
            if (!parent) continue;
            const element = makeWidget(w, { on, looks: { scrollbox: "scroll" }, scope: this.id_ });
            this.widgets.set(w.name, element);
            if (w.role) this.roles.set(w.role, w.name);
            const place = models.get(w.parent)?.role;
            if (place === "toolbar" && w.cursor === "pointer") {
                parent.links ??= this.div("links");
                parent.links.append(element);
            } else if (place !== "edit") {
                parent.append(element);
            }
        }
        for (const w of form.widgets) {
            if (w.role !== "edit") continue;
            const panel = this.widgets.get(w.name);
            for (const row of rowsOf(form.widgets.filter((child) => child.parent === w.name))) {
                const line = this.div("row");
                for (const child of row) line.append(this.widgets.get(child.name));
                panel.append(line);
            }
        }
    }

    // The element of the widget that plays a part in the element.
    part(role) {
        return role === "view" || role === "download"
            ? [...this.pages.values()].find((page) => page.classList.contains(role))
            : this.widgets.get(this.roles.get(role));
    }

    div(className) {
        const element = document.createElement("div");
        element.className = className;
        return element;
    }

    // The keyboard, wherever the focus is in the viewer but in a text field or a dialog: the arrows
    // turn pages, Home and End go to the first and last page, + and - zoom, Space plays and stops.
    // Escape closes a dialog (the dialogs' own cancel).
    key(event) {
        if (!this.core || !this.id_ || event.ctrlKey || event.altKey || event.metaKey) return;
        const path = event.composedPath();
        const target = path[0];
        if (path.some((element) => element.tagName === "DIALOG")) return;
        if (target instanceof HTMLElement && /^(INPUT|SELECT|TEXTAREA)$/.test(target.tagName)) return;
        if (this.viewPage.hidden) return;
        if (event.key === "Home") this.core._nv_goto_page(this.id_, 1);
        else if (event.key === "End") this.core._nv_goto_page(this.id_, 1 << 30);
        // A focused button takes Space for itself.
        else if (event.key === " " && target instanceof HTMLElement && target.tagName === "BUTTON") return;
        else if (!this.pressKey(event.key)) return;
        event.preventDefault();
    }

    // Presses the button the form gives the key (the keys and the gestures press them so) when the
    // reader can reach it: shown and enabled. Answers whether the form gives the key a button.
    pressKey(key) {
        const w = this.lastForm && keyedWidget(this.lastForm, key);
        if (!w) return false;
        const element = this.widgets.get(w.name);
        if (element && !element.disabled && !element.hidden) this.click(w.name);
        return true;
    }

    click(name) {
        if (name === this.roles.get("play")) {
            this.play();
            return;
        }
        this.withString(name, (pointer) => this.core._nv_click(this.id_, pointer));
        // Stop is heard at once: what the output still has scheduled is dropped.
        if (name === this.roles.get("stop")) sound.silence(this.outputPort(-1));
    }

    // The port that the control's port means here: the built-in synthesizer, unless the page chose
    // a Web MIDI output for this element.
    outputPort(port) {
        const chosen = Number.parseInt(this.getAttribute("midi-output") ?? "", 10);
        return port < 0 && Number.isInteger(chosen) && chosen >= 0 ? chosen : port;
    }

    // The play button: the sound is made ready first (the parts of the soundfont the score plays,
    // unless they are here already), with the state shown in the status strip, and then the
    // control starts playing.
    async play() {
        if (this.starting || this.part("play").disabled) return;
        await this.startPlaying(() => this.core._nv_play(this.id_));
    }

    // The parts of the soundfont the open score plays: General MIDI program numbers and "drums".
    soundParts() {
        if (!this.core || !this.id_) return [];
        const used = JSON.parse(this.core.UTF8ToString(this.core._nv_sounds_json(this.id_)));
        return used.drums ? [...used.programs, "drums"] : used.programs;
    }

    // Starts fetching the score's sound, for the built-in synthesizer only.
    prefetchSound() {
        if (this.outputPort(-1) < 0) sound.prefetch(this.soundParts());
    }

    // Makes the sound ready (the parts of the soundfont the score plays are fetched if they are
    // not here yet; the play starts with the first of them), with the state shown in the status
    // strip, then starts the player with start and steps it. Parts that fail leave one notice in
    // the strip and are fetched again on the next play; the others play.
    async startPlaying(start) {
        if (this.starting) return;
        const button = this.part("play");
        const port = this.outputPort(-1);
        this.starting = true;
        if (port < 0) sound.wake();
        const status = this.soundStatus;
        const loading = setTimeout(() => {
            status.textContent =
                port < 0 ? "음원을 불러오는 중… (loading the sound)" : "MIDI 출력을 여는 중… (opening MIDI)";
            status.hidden = false;
            button.setAttribute("aria-busy", "true");
        }, 50);
        try {
            if (port < 0) {
                const { all } = await sound.prepareSynth(this.soundParts());
                all.then((errors) => {
                    if (errors.length === 0 || !this.id_) return;
                    status.textContent = `소리 일부를 낼 수 없습니다 (some sounds could not be loaded): ${errors.join("; ")}`;
                    status.hidden = false;
                });
            } else {
                await sound.prepareMidi();
            }
            status.hidden = true;
        } catch (error) {
            status.textContent = `소리를 낼 수 없습니다 (no sound): ${error.message}`;
            status.hidden = false;
        } finally {
            clearTimeout(loading);
            button.removeAttribute("aria-busy");
            this.starting = false;
        }
        if (!this.id_) return;
        // Every start maps the audio clock anew.
        if (port < 0) sound.mapClock();
        start();
        this.startTicker();
    }

    // The control asks to play from a point of the page: the sound first.
    playRequested(token) {
        this.startPlaying(() => this.core._nv_callback(this.id_, token));
    }

    playMark(rect) {
        this.playBar.mark(rect);
    }

    playPosition(measure, page, heardAt) {
        this.playBar.position(measure, page, heardAt);
    }

    midiOpen(port) {
        sound.open(this.outputPort(port));
    }

    midiMessage(port, packed, at) {
        sound.send(this.outputPort(port), packed, at);
    }

    midiReset(port) {
        // The output closes: what it still has scheduled plays out first.
        const output = this.outputPort(port);
        setTimeout(() => sound.silence(output), 100);
    }

    // The page's sound, for tests and the timing page.
    static get sound() {
        return sound;
    }

    mouse(kind, event) {
        // Shift with a click or a drag chooses measures to loop.
        if (this.playBar.loopMouse(kind, event)) return;
        if (kind === 0) this.canvas.focus?.();
        const { x, y } = this.pagePoint(event);
        this.core._nv_mouse(this.id_, kind, x, y);
    }

    // A finger on the page while the edit panel is open, at a point of the canvas in CSS pixels.
    touchMouse(kind, offset) {
        const { x, y } = this.screen.toPage(this.canvas, offset.x, offset.y);
        this.core._nv_mouse(this.id_, kind, x, y);
    }

    // The point of a mouse event on the canvas in pixels of the page.
    pagePoint(event) {
        return this.screen.toPage(this.canvas, event.offsetX, event.offsetY);
    }

    // CSS pixels per pixel of the page.
    get pageScale() {
        return this.screen.pageScale(this.lastForm ?? { viewScale: 1 });
    }

    // Steps the player now, so that the notes due at the start go out at once, and then every
    // 10 ms while it plays; the outputs place each message at its own time.
    startTicker() {
        clearInterval(this.ticker);
        if (!this.core._nv_player_tick(this.id_)) return;
        this.ticker = setInterval(() => {
            if (!this.core._nv_player_tick(this.id_)) {
                clearInterval(this.ticker);
                this.ticker = 0;
            }
        }, 10);
    }

    // ---- The form ----

    form() {
        return JSON.parse(this.core.UTF8ToString(this.core._nv_form_json(this.id_)));
    }

    renderForm() {
        this.formPending = false;
        const form = this.form();
        this.lastForm = form;
        for (const [name, page] of this.pages) page.hidden = form.page !== name;
        for (const w of form.widgets) {
            const element = this.widgets.get(w.name);
            if (!element) continue;
            showWidget(element, w);
            if (w.kind === "paintbox") {
                element.style.cursor = w.cursor;
                if (this.screen.sizePaintBox(element, form, w)) this.invalidate();
            }
        }
        const counter = form.widgets.find((w) => w.role === "counter");
        const score = (this.getAttribute("p1") ?? "").split("/").pop();
        const [shown, count] = (counter?.caption ?? "").split(" / ");
        nameElement(this.canvas, `악보 ${score}, ${shown} / ${count} 쪽 (score ${score}, page ${shown} of ${count})`);
        this.scroll.style.background = colorOf(form.scrollColor);
        const scrollTop = Math.round(form.scrollTop * this.pageScale);
        if (this.scroll.scrollTop !== scrollTop) this.scroll.scrollTop = scrollTop;
    }

    // ---- What the control asks of the page (web_host.cpp) ----

    formChanged() {
        if (this.formPending) return;
        this.formPending = true;
        queueMicrotask(() => this.id_ && this.renderForm());
    }

    invalidate() {
        if (this.paintPending) return;
        this.paintPending = true;
        requestAnimationFrame(async () => {
            // The pictures of a score just opened are decoded before its first paint.
            if (this.preparing) await this.preparing;
            this.paintPending = false;
            if (!this.id_) return;
            if (this.formPending) this.renderForm();
            // A page larger than a canvas holds is not drawn; the paint box says so instead.
            if (this.screen.refused) return;
            const started = performance.now();
            this.core._nv_paint(this.id_);
            const waiting = facesWaiting();
            if (waiting) {
                // Texts whose faces are not in yet: this drawing is wiped before the browser
                // shows it, and the page is measured and drawn again once they have arrived, so
                // the reader sees it once, with the right faces.
                const context = this.canvas.getContext("2d");
                context.save();
                context.setTransform(1, 0, 0, 1, 0, 0);
                context.clearRect(0, 0, this.canvas.width, this.canvas.height);
                context.restore();
                // Asks to paint meanwhile are answered by the drawing after the wait.
                this.paintPending = true;
                await waiting;
                this.paintPending = false;
                this.core.webFontsChanged?.();
                if (this.id_) this.core._nv_redraw(this.id_);
                return;
            }
            const ended = performance.now();
            this.paints = (this.paints || 0) + 1;
            // For the timing page: how long the last paint took, and when the first paint after
            // a score's bytes arrived ended.
            this.timing.paintMs = ended - started;
            if (this.timing.bytesAt && !this.timing.firstPaintAt) {
                this.timing.firstPaintAt = ended;
                // Once the page is idle after a score's first paint, its sound is fetched.
                const idle = globalThis.requestIdleCallback || ((run) => setTimeout(run, 200));
                idle(() => this.id_ && this.prefetchSound(), { timeout: 2000 });
            }
            this.renderForm();
            this.dispatchEvent(new CustomEvent("nv-paint"));
        });
    }

    // Decodes the pictures of the score just opened with the browser's decoder and hands their
    // pixels to the control. A picture the browser cannot decode stays blank.
    decodePictures() {
        const core = this.core;
        const id = this.id_;
        const wanted = [];
        for (let index = 0; index < core._nv_picture_count(id); index++) {
            const size = core._nv_picture_size(id, index);
            if (size > 0) {
                const at = core._nv_picture_jpeg(id, index);
                wanted.push({ index, bytes: core.HEAPU8.slice(at, at + size) });
            }
        }
        if (wanted.length === 0) return;
        const decoding = Promise.all(
            wanted.map(async ({ index, bytes }) => {
                try {
                    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/jpeg" }));
                    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
                    const context = canvas.getContext("2d");
                    context.drawImage(bitmap, 0, 0);
                    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
                    if (this.id_ !== id) return;
                    const pointer = core._malloc(pixels.length);
                    core.HEAPU8.set(pixels, pointer);
                    core._nv_picture_set(id, index, bitmap.width, bitmap.height, pointer);
                    core._free(pointer);
                } catch (error) {
                    console.warn(`nv-viewer: picture ${index} could not be decoded`, error);
                }
            }),
        ).then(() => {
            if (this.preparing === decoding) this.preparing = null;
            if (this.id_ === id) this.core._nv_redraw(id);
        });
        this.preparing = decoding;
    }

    focusScrollBox() {
        this.scroll.focus({ preventScroll: true });
    }

    timer(token, ms) {
        setTimeout(() => this.id_ && this.core._nv_callback(this.id_, token), ms);
    }

    // The new window gets neither a handle on this page nor its address.
    openWindow(address) {
        window.open(address, "_blank", "noopener,noreferrer");
    }

    message(token, text) {
        this.messages.push({ token, text });
        if (this.messages.length === 1) this.showMessage();
    }

    // A message waits while the pages of a print job are handed to the browser's printing: the
    // reader sees "done" after the browser's print dialog, not under it.
    showMessage() {
        const printing = this.print.printing;
        if (printing) {
            printing.then(() => this.id_ && this.messages.length > 0 && this.showMessage());
            return;
        }
        const { text } = this.messages[0];
        this.dialog.querySelector("p").textContent = text.replace(/\r\n?/g, "\n");
        if (!this.dialog.open) this.dialog.showModal();
    }

    // A message shown before a dialog opened over it comes back on top.
    raiseMessage() {
        if (!this.dialog.open) return;
        this.dialog.close();
        this.dialog.showModal();
    }

    messageClosed() {
        // Closed only to be shown again on top.
        if (this.dialog.open) return;
        const done = this.messages.shift();
        if (this.messages.length > 0) this.showMessage();
        if (done && this.id_) this.core._nv_callback(this.id_, done.token);
    }

    // The font dialog: face, size, style and colour. The faces offered are those the page can
    // draw (fonts/faces.json), plus the face the dialog opens on.
    makeFontDialog() {
        const dialog = document.createElement("dialog");
        dialog.dataset.nv = "font";
        dialog.innerHTML = `<form method="dialog" class="font">
<label>글꼴 <select data-nv="font-face"></select></label>
<label>크기 <input data-nv="font-size" type="number" min="1" max="500" step="1" required></label>
<fieldset><legend>글꼴 스타일</legend>
<label><input data-nv="font-bold" type="checkbox"> 굵게</label>
<label><input data-nv="font-italic" type="checkbox"> 기울임꼴</label>
<label><input data-nv="font-underline" type="checkbox"> 밑줄</label>
<label><input data-nv="font-strikeout" type="checkbox"> 취소선</label></fieldset>
<label>색 <input data-nv="font-color" type="color"></label>
<p data-nv="font-sample">가나다 AaBbYyZz</p>
<div class="buttons"><button value="ok" data-nv="font-ok">확인</button> <button value="cancel" data-nv="font-cancel" formnovalidate>취소</button></div>
</form>`;
        const field = (name) => dialog.querySelector(`[data-nv="font-${name}"]`);
        const sample = field("sample");
        const showSample = () => {
            sample.style.fontFamily = `"${field("face").value}"`;
            sample.style.fontSize = `${Math.min(Number(field("size").value) || 10, 48)}pt`;
            sample.style.fontWeight = field("bold").checked ? "700" : "400";
            sample.style.fontStyle = field("italic").checked ? "italic" : "normal";
            sample.style.textDecoration =
                [field("underline").checked ? "underline" : "", field("strikeout").checked ? "line-through" : ""]
                    .join(" ")
                    .trim() || "none";
            sample.style.color = field("color").value;
        };
        dialog.addEventListener("input", showSample);
        dialog.addEventListener("change", showSample);
        dialog.showSample = showSample;
        dialog.addEventListener("close", () => this.fontDialogClosed());
        return dialog;
    }

    fontDialog(token, face, size, color, style) {
        const dialog = this.fontDialogElement;
        const field = (name) => dialog.querySelector(`[data-nv="font-${name}"]`);
        const select = field("face");
        select.replaceChildren(
            ...[...new Set([face, ...faceNames])]
                .filter((name) => name !== "")
                .map((name) => {
                    const option = document.createElement("option");
                    option.value = name;
                    option.textContent = name;
                    return option;
                }),
        );
        select.value = face;
        field("size").value = String(size);
        field("bold").checked = (style & 1) !== 0;
        field("italic").checked = (style & 2) !== 0;
        field("underline").checked = (style & 4) !== 0;
        field("strikeout").checked = (style & 8) !== 0;
        // Colours are stored with red in the low byte.
        const hex = (value) => value.toString(16).padStart(2, "0");
        field("color").value = `#${hex(color & 0xff)}${hex((color >> 8) & 0xff)}${hex((color >> 16) & 0xff)}`;
        dialog.returnValue = "";
        dialog.token = token;
        dialog.showSample();
        dialog.showModal();
    }

    fontDialogClosed() {
        const dialog = this.fontDialogElement;
        const token = dialog.token;
        dialog.token = undefined;
        if (token === undefined || !this.id_) return;
        const field = (name) => dialog.querySelector(`[data-nv="font-${name}"]`);
        const confirmed = dialog.returnValue === "ok";
        const rgb = field("color").value.match(/^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i);
        const color = rgb
            ? Number.parseInt(rgb[1], 16) | (Number.parseInt(rgb[2], 16) << 8) | (Number.parseInt(rgb[3], 16) << 16)
            : 0;
        const style =
            (field("bold").checked ? 1 : 0) |
            (field("italic").checked ? 2 : 0) |
            (field("underline").checked ? 4 : 0) |
            (field("strikeout").checked ? 8 : 0);
        const size = Math.round(Number(field("size").value)) || 0;
        this.withString(field("face").value, (face) =>
            this.core._nv_font_done(this.id_, token, confirmed ? 1 : 0, face, size, color, style),
        );
    }

    // ---- The print dialog and the browser's printing (nv-print.js) ----

    printDialog(open) {
        if (open) this.print.open(this.shadowRoot);
        else this.print.close();
    }

    printFormChanged() {
        this.print.changed();
    }

    printFocus(name) {
        this.print.focus(name);
    }

    printBegin(job, widthPx, heightPx, widthMm, heightMm, landscape) {
        this.print.begin(job, widthPx, heightPx, widthMm, heightMm, landscape);
    }

    printSheet(job, sheet, canvasId) {
        this.print.sheet(job, sheet, canvasId);
    }

    printFinish(job, send) {
        this.print.finish(job, send);
    }

    // The largest score the element fetches: the max-bytes attribute, else 64 MiB.
    maxBytes() {
        const given = Number(this.getAttribute("max-bytes"));
        return Number.isSafeInteger(given) && given > 0 ? given : DefaultMaxBytes;
    }

    // Fetches a score for the engine and always answers it: the body, or an error text the engine
    // shows in its message box before it offers "다시 시도 하기". The reply must start within the
    // engine's time limit, the body must keep coming (no pause of BodyStallMs), and it may not grow
    // past maxBytes: a server that trickles or answers without end cannot hold the page.
    async fetch(request, address, timeout) {
        const id = this.id_;
        let body = null;
        let error = "";
        const early = this.early && this.early.address === address ? this.early.reply : null;
        this.early = null;
        try {
            body = await this.fetchBody(address, timeout, this.maxBytes(), early);
        } catch (failure) {
            error = failure instanceof FetchRefused ? failure.message : `HTTP: ${address}: ${failure.message}`;
        }
        if (!this.id_ || this.id_ !== id) return;
        const core = this.core;
        if (body) this.timing = { bytesAt: performance.now(), firstPaintAt: 0, paintMs: 0 };
        let length = body ? body.length : 0;
        let pointer = core._malloc(Math.max(1, length));
        if (!pointer && length > 0) {
            error = `HTTP: ${address}: ${length} bytes do not fit in memory`;
            length = 0;
            pointer = core._malloc(1);
        }
        if (pointer && length > 0) core.HEAPU8.set(body, pointer);
        body = null;
        try {
            this.withString(error, (text) => core._nv_fetch_done(id, request, pointer, length, text));
        } finally {
            if (pointer) core._free(pointer);
        }
        this.decodePictures();
    }

    // early: the reply of the fetch started with the element (fetchEarly), or null.
    async fetchBody(address, timeout, maxBytes, early) {
        const abort = new AbortController();
        // A stop also ends a wait on a reply that this fetch did not start (the early one).
        const stopped = new Promise((_, reject) =>
            abort.signal.addEventListener("abort", () => reject(new Error("aborted"))),
        );
        stopped.catch(() => {});
        let why = "";
        const stop = (reason) => {
            why = reason;
            abort.abort();
        };
        let timer = setTimeout(() => stop(`no answer within ${timeout} ms`), timeout);
        let reader = null;
        try {
            let response;
            if (early) {
                const reply = await Promise.race([early, stopped]);
                if (reply.failure) throw reply.failure;
                response = reply.response;
            } else {
                response = await fetch(new URL(address, document.baseURI), { signal: abort.signal });
            }
            if (!response.ok) {
                abort.abort();
                throw new FetchRefused(`HTTP ${response.status} ${response.statusText}`.trim() + `: ${address}`);
            }
            const declared = Number(response.headers.get("Content-Length"));
            if (declared > maxBytes) throw new Error(`the score is ${declared} bytes, more than ${maxBytes}`);
            reader = response.body.getReader();
            const chunks = [];
            let total = 0;
            while (true) {
                clearTimeout(timer);
                timer = setTimeout(() => stop(`no data for ${BodyStallMs / 1000} s`), BodyStallMs);
                const { done, value } = await Promise.race([reader.read(), stopped]);
                if (done) break;
                total += value.length;
                if (total > maxBytes) {
                    reader.cancel().catch(() => {});
                    throw new Error(`the score is more than ${maxBytes} bytes`);
                }
                chunks.push(value);
            }
            const body = new Uint8Array(total);
            let at = 0;
            for (const chunk of chunks) {
                body.set(chunk, at);
                at += chunk.length;
            }
            return body;
        } catch (failure) {
            reader?.cancel().catch(() => {});
            if (why) throw new Error(why);
            throw failure;
        } finally {
            clearTimeout(timer);
        }
    }
}

if (!customElements.get("nv-viewer")) customElements.define("nv-viewer", NvViewer);
