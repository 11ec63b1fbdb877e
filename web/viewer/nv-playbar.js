// The viewer's play bar: following the play position, the speed, a loop of measures and the track
// list with mute and solo, and the mark over the kan being played. The viewer keeps the state
// (src/control/nv_follow.cpp); this half shows it and hands it the reader's choices.
//
// The mark is a translucent element over the canvas, so the page is never drawn again for it. The
// control reports each new position when its note is sent; the note is heard the output's latency
// later, and the mark moves in the first animation frame at or after that moment.

export const PLAYBAR_STYLE = `
.playbar { flex-basis: 100%; display: flex; align-items: center; gap: 6px; }
.playbar input[type="range"] { width: 110px; }
.playbar output { min-width: 40px; }
.play-mark { position: absolute; pointer-events: none; background: rgba(255, 200, 0, 0.35);
  border-left: 2px solid rgba(230, 140, 0, 0.9); display: none; }
.track-list { position: absolute; z-index: 2; background: #fff; border: 1px solid #808080; padding: 6px 8px;
  box-shadow: 2px 2px 6px rgba(0, 0, 0, 0.3); display: grid; grid-template-columns: auto auto auto; gap: 4px 10px; }
.track-list[hidden] { display: none; }
.play-position { margin-left: 12px; }
`;

export class PlayBar {
    constructor(viewer) {
        this.viewer = viewer;
        this.pending = null;
        this.queue = [];
        this.frame = 0;
        this.rect = null;
        // The lag between the moment a note is heard and the frame that moved the mark to it.
        this.lags = [];
        this.loopStart = 0;
        this.press = null;
    }

    get core() {
        return this.viewer.core;
    }

    get id() {
        return this.viewer.id_;
    }

    // ---- The controls ----

    build() {
        const bar = document.createElement("div");
        bar.className = "playbar";
        bar.dataset.nv = "play-bar";
        const follow = this.button("follow", "따라가기", "follow the music");
        follow.setAttribute("aria-pressed", "true");
        follow.addEventListener("click", () => {
            const on = follow.getAttribute("aria-pressed") !== "true";
            this.core._nv_follow(this.id, on ? 1 : 0);
            follow.setAttribute("aria-pressed", on ? "true" : "false");
            if (!on) this.show(null);
        });
        const label = document.createElement("label");
        label.textContent = "빠르기 ";
        const tempo = document.createElement("input");
        tempo.type = "range";
        tempo.min = "50";
        tempo.max = "200";
        tempo.step = "5";
        tempo.value = "100";
        tempo.dataset.nv = "tempo";
        tempo.setAttribute("aria-label", "빠르기 (tempo, percent of the written tempo)");
        const shown = document.createElement("output");
        shown.dataset.nv = "tempo-value";
        shown.textContent = "100%";
        tempo.addEventListener("input", () => {
            const taken = this.core._nv_speed(this.id, Number(tempo.value));
            shown.textContent = `${taken}%`;
            tempo.setAttribute("aria-valuetext", `${taken}%`);
        });
        label.append(tempo);
        const loop = this.button(
            "loop",
            "반복",
            "loop: Shift and click two measures, or drag over them; click to stop looping",
        );
        loop.setAttribute("aria-pressed", "false");
        loop.addEventListener("click", () => this.clearLoop());
        const tracks = this.button("tracks", "트랙", "tracks: mute and solo");
        tracks.setAttribute("aria-expanded", "false");
        tracks.addEventListener("click", () => this.toggleTracks());
        const list = document.createElement("div");
        list.className = "track-list";
        list.dataset.nv = "track-list";
        list.setAttribute("role", "group");
        list.setAttribute("aria-label", "트랙 (tracks)");
        list.hidden = true;
        bar.append(follow, label, shown, loop, tracks, list);
        Object.assign(this, {
            bar,
            followButton: follow,
            tempo,
            tempoShown: shown,
            loopButton: loop,
            tracksButton: tracks,
            trackList: list,
        });
        return bar;
    }

    button(name, caption, english) {
        const button = document.createElement("button");
        button.type = "button";
        button.dataset.nv = name;
        button.textContent = caption;
        button.setAttribute("aria-label", `${caption} (${english})`);
        return button;
    }

    buildMark() {
        this.markElement = document.createElement("div");
        this.markElement.className = "play-mark";
        this.markElement.dataset.nv = "play-mark";
        return this.markElement;
    }

    buildStatus() {
        this.status = document.createElement("span");
        this.status.className = "play-position";
        this.status.dataset.nv = "play-position";
        return this.status;
    }

    // ---- The mark ----

    // The control shows a column, or none. A column that comes with a position waits for the
    // moment its note is heard; one without (after a paint, or when playing stops) shows at once.
    mark(rect) {
        this.pending = { rect };
        queueMicrotask(() => {
            if (!this.pending) return;
            const { rect } = this.pending;
            this.pending = null;
            if (!rect) this.queue = [];
            this.show(rect);
        });
    }

    position(measure, page, heardAt) {
        const rect = this.pending ? this.pending.rect : this.rect;
        this.pending = null;
        this.queue.push({ rect, measure, page, heardAt });
        if (!this.frame) this.frame = requestAnimationFrame((now) => this.tick(now));
    }

    tick(now) {
        this.frame = 0;
        let due = null;
        while (this.queue.length > 0 && this.queue[0].heardAt <= now) due = this.queue.shift();
        if (due) {
            this.lags.push(now - due.heardAt);
            if (this.lags.length > 2000) this.lags.shift();
            this.show(due.rect);
            this.status.textContent = `마디 ${due.measure} · ${due.page}쪽 (measure ${due.measure}, page ${due.page})`;
            this.markElement.dataset.measure = String(due.measure);
            this.markElement.dataset.page = String(due.page);
        }
        if (this.queue.length > 0) this.frame = requestAnimationFrame((next) => this.tick(next));
    }

    show(rect) {
        this.rect = rect;
        const element = this.markElement;
        if (!rect) {
            element.style.display = "none";
            this.status.textContent = "";
            return;
        }
        const canvas = this.viewer.canvas;
        // The column is in pixels of the page.
        const scale = this.viewer.pageScale;
        Object.assign(element.style, {
            display: "block",
            left: `${canvas.offsetLeft + rect.left * scale}px`,
            top: `${canvas.offsetTop + rect.top * scale}px`,
            width: `${Math.max(2, (rect.right - rect.left) * scale)}px`,
            height: `${Math.max(2, (rect.bottom - rect.top) * scale)}px`,
        });
    }

    // ---- The loop ----

    // Shift with a click on two measures, or a drag over them, loops them and plays the loop.
    // Answers whether the mouse event was taken for that.
    loopMouse(kind, event) {
        if (kind === 1) return this.press !== null;
        if (kind === 0) {
            if (!event.shiftKey) return false;
            const { x, y } = this.viewer.pagePoint(event);
            this.press = this.core._nv_measure_at(this.id, x, y);
            return true;
        }
        if (this.press === null) return false;
        const first = this.press;
        this.press = null;
        const point = this.viewer.pagePoint(event);
        const last = this.core._nv_measure_at(this.id, point.x, point.y);
        if (first <= 0 || last <= 0) return true;
        if (first === last && !this.loopStart) {
            this.loopStart = first;
            this.loopButton.textContent = `반복 ${first}–`;
            return true;
        }
        const from = Math.min(this.loopStart || first, last);
        const to = Math.max(this.loopStart || first, last);
        this.loopStart = 0;
        this.setLoop(from, to);
        return true;
    }

    setLoop(first, last) {
        if (!this.core._nv_loop(this.id, first, last)) {
            this.clearLoop();
            return false;
        }
        this.loopButton.textContent = `반복 ${first}–${last}`;
        this.loopButton.setAttribute("aria-pressed", "true");
        this.loopButton.dataset.loop = `${first}-${last}`;
        this.viewer.startPlaying(() => this.core._nv_play_from(this.id, first));
        return true;
    }

    clearLoop() {
        this.loopStart = 0;
        this.core._nv_loop_clear(this.id);
        this.loopButton.textContent = "반복";
        this.loopButton.setAttribute("aria-pressed", "false");
        delete this.loopButton.dataset.loop;
    }

    // ---- Tracks ----

    toggleTracks() {
        const list = this.trackList;
        if (!list.hidden) {
            list.hidden = true;
            this.tracksButton.setAttribute("aria-expanded", "false");
            return;
        }
        list.replaceChildren();
        const count = this.core._nv_track_count(this.id);
        for (let track = 0; track < count; track++) {
            const name = document.createElement("span");
            // A name of several lines shows on one; a track without a name shows its number.
            const stored = this.core
                .UTF8ToString(this.core._nv_track_name(this.id, track))
                .replace(/\s*\r?\n\s*/g, " ");
            name.textContent = stored.trim() || `트랙 ${track + 1} (track ${track + 1})`;
            list.append(
                name,
                this.trackBox(track, "mute", "음소거", "mute", 1),
                this.trackBox(track, "solo", "솔로", "solo", 2),
            );
        }
        this.refreshTracks();
        const button = this.tracksButton;
        list.style.left = `${button.offsetLeft}px`;
        list.style.top = `${button.offsetTop + button.offsetHeight + 2}px`;
        list.hidden = false;
        button.setAttribute("aria-expanded", "true");
    }

    trackBox(track, kind, caption, english, bit) {
        const label = document.createElement("label");
        const box = document.createElement("input");
        box.type = "checkbox";
        box.dataset.nv = `${kind}-${track}`;
        box.dataset.bit = String(bit);
        box.setAttribute("aria-label", `${caption} ${track + 1} (${english} track ${track + 1})`);
        box.addEventListener("change", () => {
            if (kind === "mute") this.core._nv_track_mute(this.id, track, box.checked ? 1 : 0);
            else this.core._nv_track_solo(this.id, track, box.checked ? 1 : 0);
            this.refreshTracks();
        });
        label.append(box, ` ${caption}`);
        return label;
    }

    refreshTracks() {
        this.trackList.querySelectorAll("input").forEach((box) => {
            const track = Number(box.dataset.nv.split("-")[1]);
            const state = this.core._nv_track_state(this.id, track);
            box.checked = (state & Number(box.dataset.bit)) !== 0;
        });
    }
}
