// The viewer by touch: a horizontal swipe over the page turns it as ◀ and ▶ do, two fingers pinch
// the page larger or smaller (shown at once by scaling the drawn page, then settled on the nearest
// step of + and -), and a tap is the click the browser makes of it. A drag of a finger moves
// margins, lines and texts only while the edit panel is open; otherwise it scrolls the page.

export const TOUCH_STYLE = `
.scroll { touch-action: pan-x pan-y; overscroll-behavior: contain; }
canvas { transform-origin: 0 0; }
`;

// A swipe: this far sideways, mostly sideways, and quick.
const SWIPE_DISTANCE = 50;
const SWIPE_SLANT = 2;
const SWIPE_MS = 1000;
// The + and - steps double and halve the resolution; a pinch settles on at most this many.
const MAX_PINCH_STEPS = 4;

export class Touch {
    constructor(viewer) {
        this.viewer = viewer;
        this.swipe = null;
        this.pinch = null;
        this.drag = false;
    }

    attach(scroll, canvas) {
        this.scroll = scroll;
        this.canvas = canvas;
        scroll.addEventListener("touchstart", (event) => this.start(event), { passive: false });
        scroll.addEventListener("touchmove", (event) => this.move(event), { passive: false });
        scroll.addEventListener("touchend", (event) => this.end(event));
        scroll.addEventListener("touchcancel", () => this.cancel());
    }

    editing() {
        return this.viewer.lastForm?.editMode === true;
    }

    // A touch's place on the canvas in CSS pixels.
    offset(touch) {
        const box = this.canvas.getBoundingClientRect();
        return { x: touch.clientX - box.left, y: touch.clientY - box.top };
    }

    start(event) {
        const touches = event.touches;
        if (touches.length === 2) {
            this.swipe = null;
            if (this.drag) this.endDrag(touches[0]);
            const [a, b] = [this.offset(touches[0]), this.offset(touches[1])];
            this.pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, factor: 1 };
            this.canvas.style.transformOrigin = `${(a.x + b.x) / 2}px ${(a.y + b.y) / 2}px`;
            event.preventDefault();
            return;
        }
        if (touches.length !== 1 || this.pinch) return;
        const touch = touches[0];
        this.swipe = { x: touch.clientX, y: touch.clientY, at: performance.now() };
        if (this.editing() && event.composedPath().includes(this.canvas)) {
            // The edit panel is open: the finger drags as the mouse does, and the page stays put.
            this.drag = true;
            this.swipe = null;
            this.viewer.touchMouse(0, this.offset(touch));
            event.preventDefault();
        }
    }

    move(event) {
        if (this.pinch && event.touches.length >= 2) {
            const [a, b] = [this.offset(event.touches[0]), this.offset(event.touches[1])];
            // The drawn page follows the fingers at once; the control draws it anew at the end.
            this.pinch.factor = Math.hypot(a.x - b.x, a.y - b.y) / this.pinch.distance;
            this.canvas.style.transform = `scale(${this.pinch.factor})`;
            event.preventDefault();
        } else if (this.drag && event.touches.length === 1) {
            this.viewer.touchMouse(1, this.offset(event.touches[0]));
            event.preventDefault();
        } else if (this.swipe && event.touches.length === 1 && event.cancelable && !this.pansSideways()) {
            // A sideways swipe is ours: the browser neither scrolls nor goes back in its history.
            const dx = event.touches[0].clientX - this.swipe.x;
            const dy = event.touches[0].clientY - this.swipe.y;
            if (Math.abs(dx) > SWIPE_SLANT * Math.abs(dy)) event.preventDefault();
        }
    }

    end(event) {
        if (this.pinch) {
            if (event.touches.length < 2) this.settle();
            return;
        }
        const touch = event.changedTouches[0];
        if (this.drag) {
            this.endDrag(touch);
            return;
        }
        const swipe = this.swipe;
        this.swipe = null;
        if (!swipe || !touch || event.touches.length > 0) return;
        const dx = touch.clientX - swipe.x;
        const dy = touch.clientY - swipe.y;
        if (Math.abs(dx) < SWIPE_DISTANCE || Math.abs(dx) < SWIPE_SLANT * Math.abs(dy)) return;
        if (performance.now() - swipe.at > SWIPE_MS) return;
        if (this.pansSideways()) return;
        // Right to left brings the next page, as ▶ does, with its rules.
        this.viewer.pressKey(dx < 0 ? "ArrowRight" : "ArrowLeft");
    }

    // A page wider than the box is panned sideways by the finger instead of turned.
    pansSideways() {
        return this.scroll.scrollWidth > this.scroll.clientWidth + 1;
    }

    endDrag(touch) {
        this.drag = false;
        if (touch) this.viewer.touchMouse(2, this.offset(touch));
    }

    cancel() {
        this.swipe = null;
        if (this.drag) this.endDrag(null);
        if (this.pinch) this.settle();
    }

    // The pinch ends: the resolution takes the + or - step nearest to the fingers' factor.
    settle() {
        const { factor } = this.pinch;
        this.pinch = null;
        const steps = Math.max(-MAX_PINCH_STEPS, Math.min(MAX_PINCH_STEPS, Math.round(Math.log2(factor))));
        const unscale = () => {
            this.canvas.style.transform = "";
        };
        if (steps === 0) {
            unscale();
            return;
        }
        // The scaled page stays until the page at the new resolution is painted.
        this.viewer.addEventListener("nv-paint", unscale, { once: true });
        for (let i = 0; i < Math.abs(steps); i++) this.viewer.pressKey(steps > 0 ? "+" : "-");
    }
}
