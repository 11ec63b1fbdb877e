// The viewer's printing in the page: the print dialog, shown as <dialog data-nv="TFmNotePrint">
// whose controls carry their component names (data-nv), and the browser's printing under it.
//
// The dialog itself is C++ (src/print/note_print_form.cpp); this half shows its form, hands it
// the reader's input and draws nothing of its own. A print job draws every sheet on a sheet of
// its own at the job's size (the viewer's paper at the dialog's dots per inch), recorded as a
// vector drawing (nv-print-sheet.js); each sheet becomes an SVG drawing (a picture only when the
// drawing fails), and when the job is sent the sheets go into a print-only part of the document,
// with @page set to the paper and orientation and no margin, and the browser prints it once.

import { makeSheet, sheetToPicture, sheetToSvg } from "./nv-print-sheet.js";
import { makeWidget, showWidget } from "./nv-widgets.js";

export const PRINT_STYLE = `
dialog[data-nv="TFmNotePrint"] { max-width: none; padding: 0; border: 1px solid #808080; }
dialog[data-nv="TFmNotePrint"] h2 { margin: 0; padding: 4px 8px; font-size: 12px; background: #0a246a; color: #fff; }
.print-form { position: relative; width: 466px; height: 450px; font: 13px "굴림", "Gulim", sans-serif; }
.print-form > *, .print-form .print-panel > * { position: absolute; margin: 0; }
.print-form .sunken { border: 1px inset #a0a0a0; background: #fff; padding: 2px 4px; overflow: hidden; white-space: nowrap; }
.print-form .memo { border: 1px inset #a0a0a0; padding: 2px 4px; white-space: pre; overflow: auto; font-size: 12px; }
.print-form fieldset { display: flex; align-items: center; gap: 10px; padding: 0 8px; border: 1px solid #b0b0b0; }
.print-form fieldset label { white-space: nowrap; }
.print-form input[type="number"], .print-form input[type="text"] { font: inherit; }
.print-form button { font: inherit; }
.print-form progress { appearance: none; }
`;

// The style of the print-only part, in the document itself: on screen the part is hidden, in
// print everything else is.
function sheetStyle(widthMm, heightMm) {
    return `@media screen { [data-nv-print-sheets] { display: none !important; } }
@media print {
  html, body { margin: 0 !important; padding: 0 !important; background: #fff !important; }
  body > :not([data-nv-print-sheets]) { display: none !important; }
  [data-nv-print-sheets] { display: block !important; }
  [data-nv-print-sheets] > * { display: block; width: ${widthMm}mm; height: ${heightMm}mm; break-after: page; }
  [data-nv-print-sheets] > :last-child { break-after: auto; }
  [data-nv-print-sheets] text { white-space: pre; }
}
@page { size: ${widthMm}mm ${heightMm}mm; margin: 0; }`;
}

// The sheets of the page's last print, which stay until the next one or until the browser has
// printed them.
let printedPart = null;

function removePrintedPart() {
    if (!printedPart) return;
    for (const image of printedPart.images) if (image.src) URL.revokeObjectURL(image.src);
    printedPart.part.remove();
    printedPart.style.remove();
    printedPart = null;
}

export class PrintDialog {
    // viewer: the <nv-viewer> element; it holds the core and its host id.
    constructor(viewer) {
        this.viewer = viewer;
        this.element = null;
        this.controls = new Map();
        this.pending = false;
        this.jobs = new Map();
        // Settles when the job being sent has been handed to the browser's printing.
        this.printing = null;
    }

    get core() {
        return this.viewer.core;
    }

    get id() {
        return this.viewer.id_;
    }

    form() {
        const text = this.core.UTF8ToString(this.core._nv_print_form_json(this.id));
        return text ? JSON.parse(text) : null;
    }

    call(name, use) {
        this.viewer.withString(name, use);
    }

    // ---- The dialog ----

    open(root) {
        const form = this.form();
        if (!form) return;
        this.build(root, form);
        this.render(form);
        if (!this.element.open) this.element.showModal();
        this.viewer.raiseMessage();
    }

    close() {
        if (this.element?.open) this.element.close();
    }

    // The dialog: its frame's caption as the title, and every other widget at its place in its
    // parent, made by the renderer of the main form (nv-widgets.js).
    build(root, form) {
        if (this.element) this.element.remove();
        const dialog = document.createElement("dialog");
        dialog.dataset.nv = "TFmNotePrint";
        this.controls = new Map();
        const frame = form.widgets.find((w) => w.role === "frame");
        const title = document.createElement("h2");
        title.textContent = frame?.caption ?? "";
        title.id = `nv-print-title-${this.id}`;
        dialog.setAttribute("aria-labelledby", title.id);
        const body = document.createElement("div");
        body.className = "print-form";
        body.dataset.nv = frame?.name ?? "";
        dialog.append(title, body);
        const on = {
            click: (name) => this.call(name, (pointer) => this.core._nv_print_click(this.id, pointer)),
            select: (name, index) => this.call(name, (pointer) => this.core._nv_print_select(this.id, pointer, index)),
            value: (name, value) => this.call(name, (pointer) => this.core._nv_print_value(this.id, pointer, value)),
            text: (name, text) =>
                this.call(name, (pointer) =>
                    this.viewer.withString(text, (value) => this.core._nv_print_text(this.id, pointer, value)),
                ),
        };
        const looks = { panel: "print-panel", statictext: "sunken", memo: "memo" };
        for (const w of form.widgets) {
            if (w === frame) continue;
            const element = makeWidget(w, { on, looks, scope: this.id });
            Object.assign(element.style, {
                left: `${w.left}px`,
                top: `${w.top}px`,
                width: `${w.width}px`,
                height: `${w.height}px`,
            });
            (this.controls.get(w.parent) ?? body).append(element);
            this.controls.set(w.name, element);
        }
        // The labels that name the control beside them.
        for (const w of form.widgets) {
            const label = w.labelledBy && this.controls.get(w.labelledBy);
            if (!label) continue;
            label.id = `nv-print-${w.labelledBy}-${this.id}`;
            this.controls.get(w.name).setAttribute("aria-labelledby", label.id);
        }
        // Escape presses the button the dialog gives it (cancel); while a job runs the dialog stays.
        const escape = form.widgets.find((w) => w.keys?.includes("Escape"));
        dialog.addEventListener("cancel", (event) => {
            event.preventDefault();
            if (escape) on.click(escape.name);
        });
        root.append(dialog);
        this.element = dialog;
    }

    render(form = this.form()) {
        this.pending = false;
        if (!form || !this.element) return;
        this.element.setAttribute("aria-busy", form.busy ? "true" : "false");
        for (const w of form.widgets) {
            const element = this.controls.get(w.name);
            if (element) showWidget(element, w, form.busy);
        }
    }

    changed() {
        if (this.pending) return;
        this.pending = true;
        queueMicrotask(() => this.viewer.id_ && this.render());
    }

    focus(name) {
        this.controls.get(name)?.focus();
    }

    // ---- The browser's printing ----

    begin(job, widthPx, heightPx, widthMm, heightMm, landscape) {
        this.jobs.set(job, { widthPx, heightPx, widthMm, heightMm, landscape, sheet: null, pictures: [] });
    }

    sheet(job, index, canvasId) {
        const record = this.jobs.get(job);
        if (!record) return;
        this.takeSheet(record);
        const sheet = makeSheet(record.widthPx, record.heightPx);
        this.viewer.core.viewerPage.canvases.set(canvasId, sheet);
        record.sheet = { sheet, canvasId, index };
    }

    // The sheet just drawn, as the markup of an SVG drawing; as a picture when the drawing cannot
    // be made.
    takeSheet(record) {
        const sheet = record.sheet;
        if (!sheet) return;
        record.sheet = null;
        this.viewer.core.viewerPage.canvases.delete(sheet.canvasId);
        const context = sheet.sheet.context;
        try {
            record.pictures.push(Promise.resolve(sheetToSvg(context, record.widthMm, record.heightMm)));
        } catch (error) {
            console.error("nv-viewer: a sheet is printed as a picture", error);
            record.pictures.push(
                sheetToPicture(context).then((blob) => {
                    if (!blob) return null;
                    const image = document.createElement("img");
                    image.alt = "";
                    image.src = URL.createObjectURL(blob);
                    return image;
                }),
            );
        }
    }

    finish(job, send) {
        const record = this.jobs.get(job);
        if (!record) return;
        this.jobs.delete(job);
        this.takeSheet(record);
        if (!send) return;
        const previous = this.printing ?? Promise.resolve();
        this.printing = previous
            .then(() => this.send(record))
            .catch((error) => {
                console.error("nv-viewer: the pages could not be printed", error);
            });
        const printing = this.printing;
        printing.then(() => {
            if (this.printing === printing) this.printing = null;
        });
    }

    async send(record) {
        const sheets = (await Promise.all(record.pictures)).filter((sheet) => sheet);
        removePrintedPart();
        const part = document.createElement("div");
        part.dataset.nvPrintSheets = String(sheets.length);
        // The SVG sheets come as markup: the browser parses each run of them at once.
        let markup = "";
        for (const sheet of sheets) {
            if (typeof sheet === "string") {
                markup += sheet;
                continue;
            }
            part.insertAdjacentHTML("beforeend", markup);
            markup = "";
            part.append(sheet);
        }
        part.insertAdjacentHTML("beforeend", markup);
        const images = sheets.filter((sheet) => sheet instanceof HTMLImageElement);
        const style = document.createElement("style");
        style.dataset.nvPrintStyle = "";
        style.textContent = sheetStyle(record.widthMm, record.heightMm);
        document.head.append(style);
        document.body.append(part);
        await Promise.all(images.map((image) => image.decode().catch(() => null)));
        printedPart = { part, style, images };
        part.dataset.nvPrintReady = "true";
        // The part goes once the browser printed it; a browser whose print() returns at once
        // reports that with afterprint.
        window.addEventListener(
            "afterprint",
            () => {
                if (printedPart?.part === part) removePrintedPart();
            },
            { once: true },
        );
        window.print();
    }
}
