// The viewer on every screen: the paint box's backing store in device pixels, the element sized by
// its page, the fit choices, and the folded toolbar of small screens.
//
// The control keeps every position in pixels of the page at the layout's resolution and draws the
// page at that resolution times its view scale: the device pixel ratio, times the stretch of a fit
// (src/control/nv_screen.cpp). Here the canvas gets as many backing pixels as the control draws
// and a CSS size of those over the device pixel ratio, and the reader's CSS pixels are turned into
// pixels of the page with the canvas's own proportion.

export const SCREEN_STYLE = `
:host { display: block; width: 100%; min-width: min(672px, 100%); height: 606px; min-height: 606px;
  container-type: inline-size; }
.fit-buttons { display: inline-flex; gap: 4px; }
.more { display: none; }
/* Small screens: the toolbar wraps into rows, the edit panel and the play bar fold behind "⋯". */
@container (max-width: 599px) {
  .toolbar { min-height: 0; }
  .more { display: inline-block; }
  .view:not([data-unfolded]) .edit-toggle, .view:not([data-unfolded]) .edit,
  .view:not([data-unfolded]) .playbar, .view:not([data-unfolded]) .links { display: none !important; }
  .edit { height: auto; flex-wrap: wrap; }
  .row, .playbar { flex-wrap: wrap; }
  .scroll { padding: 8px 8px 10px 8px; }
}
/* Touch targets: at least 40 CSS px on a coarse pointer or a small screen. */
@container (max-width: 599px) {
  button { min-width: 40px !important; min-height: 40px !important; }
  select, input[type="radio"] { min-height: 40px; }
}
@media (pointer: coarse) {
  button { min-width: 40px !important; min-height: 40px !important; }
}
`;

const FITS = [
    { name: "fit-width", caption: "폭 맞춤", english: "fit width", fit: 1 },
    { name: "fit-page", caption: "쪽 맞춤", english: "fit page", fit: 2 },
];
const FIT_ATTRIBUTE = { width: 1, page: 2 };
// The largest canvas browsers draw: 32767 pixels a side (Chromium, Firefox) and 268435456 pixels
// in all (Chromium; 16384 x 16384). A larger one stays blank or black, or takes the tab's memory.
const MAX_CANVAS_SIDE = 32767;
const MAX_CANVAS_AREA = 268435456;

export class Screen {
    constructor(viewer) {
        this.viewer = viewer;
        this.ratio = 0;
        this.media = null;
        this.fitButtons = new Map();
    }

    get core() {
        return this.viewer.core;
    }

    // ---- The toolbar ----

    // The fit buttons, placed after the zoom buttons.
    buildFitButtons() {
        const group = document.createElement("span");
        group.className = "fit-buttons";
        for (const { name, caption, english, fit } of FITS) {
            const button = document.createElement("button");
            button.type = "button";
            button.dataset.nv = name;
            button.textContent = caption;
            button.setAttribute("aria-label", `${caption} (${english})`);
            button.setAttribute("aria-pressed", "false");
            button.addEventListener("click", () => this.fit(fit));
            this.fitButtons.set(fit, button);
            group.append(button);
        }
        return group;
    }

    // "⋯": on a small screen, shows and hides the edit panel's button, the play bar and the links.
    buildMoreButton(view) {
        const button = document.createElement("button");
        button.type = "button";
        button.className = "more";
        button.dataset.nv = "more";
        button.textContent = "⋯";
        button.setAttribute("aria-label", "⋯ (more: edit panel and play bar)");
        button.setAttribute("aria-expanded", "false");
        button.addEventListener("click", () => {
            const open = !view.hasAttribute("data-unfolded");
            view.toggleAttribute("data-unfolded", open);
            button.setAttribute("aria-expanded", open ? "true" : "false");
        });
        return button;
    }

    fit(which) {
        if (this.viewer.id_) this.core._nv_fit(this.viewer.id_, which);
    }

    // ---- Start ----

    start() {
        this.watchRatio();
        const chosen = FIT_ATTRIBUTE[(this.viewer.getAttribute("fit") ?? "").trim().toLowerCase()];
        if (chosen) this.fit(chosen);
    }

    // Hands the device pixel ratio to the control, and again whenever it changes: the browser's
    // zoom, or the window moved to another screen.
    watchRatio() {
        const ratio = globalThis.devicePixelRatio || 1;
        if (ratio !== this.ratio) {
            this.ratio = ratio;
            if (this.viewer.id_) this.core._nv_device_ratio(this.viewer.id_, ratio);
        }
        this.media?.removeEventListener("change", this.onRatio);
        this.onRatio = () => this.viewer.id_ && this.watchRatio();
        this.media = matchMedia(`(resolution: ${ratio}dppx)`);
        this.media.addEventListener("change", this.onRatio, { once: true });
    }

    stop() {
        this.media?.removeEventListener("change", this.onRatio);
        this.media = null;
    }

    // ---- The form ----

    // Sizes the canvas for the page the control draws: its backing store in device pixels, its CSS
    // size in CSS pixels. Answers whether the backing store changed (and so was cleared).
    sizePaintBox(canvas, form, box) {
        // The paint box's width in pixels of the page.
        this.pageWidth = box.width;
        const width = Math.max(1, form.drawWidth);
        const height = Math.max(1, form.drawHeight);
        const ratio = this.ratio || 1;
        this.refused = width > MAX_CANVAS_SIDE || height > MAX_CANVAS_SIDE || width * height > MAX_CANVAS_AREA;
        this.showRefusal(canvas, width, height);
        if (this.refused) {
            // The page is not drawn at all: the canvas gives up its pixels until the page fits.
            canvas.width = 1;
            canvas.height = 1;
            return false;
        }
        const cssWidth = `${width / ratio}px`;
        const cssHeight = `${height / ratio}px`;
        if (canvas.style.width !== cssWidth) canvas.style.width = cssWidth;
        if (canvas.style.height !== cssHeight) canvas.style.height = cssHeight;
        for (const [fit, button] of this.fitButtons)
            button.setAttribute("aria-pressed", form.fit === fit ? "true" : "false");
        if (canvas.width === width && canvas.height === height) return false;
        canvas.width = width;
        canvas.height = height;
        this.sizeHost(height / ratio);
        return true;
    }

    // The message in place of a page too large for a canvas: its size, and what makes it fit.
    showRefusal(canvas, width, height) {
        if (!this.notice) {
            if (!this.refused) return;
            this.notice = document.createElement("p");
            this.notice.dataset.nv = "page-too-large";
            this.notice.setAttribute("role", "alert");
            this.notice.style.cssText =
                "margin: 8px 0; padding: 8px; background: #fff; border: 1px solid #c8c8c8; max-width: 600px;";
            canvas.before(this.notice);
        }
        this.notice.hidden = !this.refused;
        // The element's style makes canvases blocks, which would outweigh the hidden attribute.
        canvas.style.display = this.refused ? "none" : "";
        if (this.refused) {
            this.notice.textContent =
                `쪽이 너무 커서 그릴 수 없습니다. 축소 하세요 ! (the page would be ${width} × ${height} pixels, ` +
                `more than a browser canvas holds: ${MAX_CANVAS_SIDE} a side, ${MAX_CANVAS_AREA} in all; zoom out with −)`;
        }
    }

    // visible-pages="N": the element is as high as the toolbar, N pages and the status strip.
    sizeHost(pageHeight) {
        const pages = Number.parseFloat(this.viewer.getAttribute("visible-pages") ?? "");
        if (!(pages > 0 && pages <= 100)) return;
        const scroll = this.viewer.scroll;
        const chrome = this.viewer.getBoundingClientRect().height - scroll.clientHeight;
        this.viewer.style.height = `${Math.ceil(chrome + pages * (pageHeight + 8) + 10)}px`;
    }

    // CSS pixels per pixel of the page.
    pageScale(form) {
        return form.viewScale / (this.ratio || 1);
    }

    // A point of the canvas in CSS pixels (an event's offset) in pixels of the page.
    toPage(canvas, x, y) {
        const scale = canvas.clientWidth > 0 && this.pageWidth > 0 ? this.pageWidth / canvas.clientWidth : 1;
        return { x: Math.round(x * scale), y: Math.round(y * scale) };
    }
}
