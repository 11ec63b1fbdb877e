// The sound of the viewer's page: the built-in General MIDI synthesizer (port -1), an AudioWorklet
// (nv-synth-processor.js) with the soundfont served beside the bundle, and the page's Web MIDI
// outputs (ports 0 and up) when the reader allows them. Every element of the page shares one
// sound.
//
// The soundfont is served in parts, one per General MIDI program and one with the drum kits; the
// page fetches only the parts its scores play, when it is idle after the first paint or when the
// reader comes near the play button, so that a click finds them there. A play that comes earlier
// starts as soon as the first part it needs is in; the others join as they arrive.
//
// Messages come with the time on the page's clock (performance.now()) at which they must sound.
// The synthesizer gets them stamped with the audio clock's time and places each on its exact
// sample; Web MIDI outputs get them with the same time as their timestamp.

import { bundled } from "./nv-files.js";

// The one place that names the files of the synthesizer: the processor, and the parts of the
// soundfont as web/synth/split-soundfont.mjs writes them. A part is a program number or "drums".
const ProcessorFile = "nv-synth-processor.js";
export function soundfontFile(part) {
    return part === "drums" ? "soundfont/drums.sf2" : `soundfont/program-${String(part).padStart(3, "0")}.sf2`;
}

// A part that has not arrived after this long has failed, so that nothing stays "loading".
const PartTimeoutMs = 30000;
// The page hands every message over the device latency (40 ms) before it must be heard, so that
// a message a late timer step passes on still lands on its sample. The synthesizer on the audio
// thread needs less: a render quantum (3 ms) and the page timer's 10 ms step, with room to spare.
// Its messages sound this much earlier than the page asked, so a start is heard sooner.
const SynthEarlierMs = 20;
const ResumeWaitMs = 1000;

export class PageSound {
    constructor(base) {
        this.base = base;
        this.context = null;
        this.node = null;
        this.synthReady = null;
        // The processor's script, fetched ahead so that a click does not wait for it.
        this.processorScript = null;
        this.midiAccess = null;
        this.midiReady = null;
        // Seconds to add to a time on the page's clock to get the audio clock's time.
        this.offset = null;
        this.pending = [];
        this.requests = new Map();
        this.nextRequest = 1;
        // Every part of the soundfont asked for: { state: "fetching" | "fetched" | "adding" |
        // "ready" | "failed", bytes, error, waiters }.
        this.parts = new Map();
    }

    // An audio context made outside a click stays suspended until one starts it.
    makeContext() {
        if (this.context) return;
        this.context = new AudioContext({ latencyHint: "interactive" });
        // The audio clock stands still while the context is suspended: it is mapped anew when the
        // context runs again.
        this.context.addEventListener("statechange", () => {
            if (this.context.state === "running") this.mapClock();
        });
    }

    // Called from the reader's click: an audio context may only start from one.
    wake() {
        this.makeContext();
        if (this.context.state !== "running") this.context.resume();
    }

    // Takes the offset between the page's clock and the audio clock now: at every start of
    // playback and whenever the audio context starts running again, so that the slow drift
    // between the two clocks, and the time the audio clock stood still, never carry over.
    mapClock() {
        if (this.context) this.offset = this.context.currentTime - performance.now() / 1000;
    }

    // Starts fetching the processor and the parts of the soundfont that are not here yet, and
    // makes the synthesizer ready with them on a suspended audio context, without waiting: for the
    // page when it is idle, and when the reader nears the play button.
    prefetch(parts) {
        this.fetchProcessor();
        for (const part of parts) {
            if (!this.parts.has(part)) this.fetchPart(part);
        }
        this.makeContext();
        // A failure shows when the reader plays.
        this.startSynth().catch(() => null);
    }

    fetchProcessor() {
        if (!this.processorScript) {
            this.processorScript = fetch(bundled(ProcessorFile, this.base)).then((response) => {
                if (!response.ok) throw new Error(`${ProcessorFile}: HTTP ${response.status}`);
                return response.blob();
            });
            this.processorScript.catch(() => {
                this.processorScript = null;
            });
        }
    }

    fetchPart(part) {
        const entry = this.parts.get(part) || { waiters: [] };
        entry.state = "fetching";
        entry.error = "";
        this.parts.set(part, entry);
        const file = soundfontFile(part);
        const abort = new AbortController();
        const timer = setTimeout(() => abort.abort(), PartTimeoutMs);
        fetch(bundled(file, this.base), { signal: abort.signal })
            .then((response) => {
                if (!response.ok) throw new Error(`HTTP ${response.status}`);
                return response.arrayBuffer();
            })
            .then((bytes) => {
                entry.bytes = bytes;
                entry.state = "fetched";
                this.addPart(part);
            })
            .catch((error) =>
                this.partSettled(
                    part,
                    abort.signal.aborted ? `no answer within ${PartTimeoutMs / 1000} s` : error.message,
                ),
            )
            .finally(() => clearTimeout(timer));
    }

    // Hands a fetched part to the synthesizer, once there is one.
    addPart(part) {
        const entry = this.parts.get(part);
        if (!this.node || entry.state !== "fetched") return;
        entry.state = "adding";
        const bytes = entry.bytes;
        entry.bytes = null;
        this.node.port.postMessage({ type: "bank", part, buffer: bytes }, [bytes]);
    }

    // A part is in the synthesizer (no error) or failed (its error, for the notice).
    partSettled(part, error) {
        const entry = this.parts.get(part);
        entry.state = error ? "failed" : "ready";
        entry.error = error ? `${soundfontFile(part)}: ${error}` : "";
        for (const waiter of entry.waiters.splice(0)) waiter();
    }

    // Loads the worklet, once, and the parts of the soundfont the play needs; a part that failed
    // before is fetched again. Settles when the first of them is in the synthesizer (or at once
    // when the play needs none), with `all`, which settles when every part is in or failed and
    // answers the errors of those that failed. Fails when the synthesizer cannot start or when
    // every part failed.
    async prepareSynth(parts = []) {
        this.wake();
        await this.startSynth();
        // The audio clock is mapped once it runs; a context the browser keeps from starting does
        // not hold the play up for long.
        if (this.context.state !== "running") {
            await Promise.race([this.context.resume(), new Promise((resolve) => setTimeout(resolve, ResumeWaitMs))]);
        }
        for (const part of parts) {
            const entry = this.parts.get(part);
            if (!entry || entry.state === "failed") this.fetchPart(part);
            else this.addPart(part);
        }
        const settled = parts.map(
            (part) =>
                new Promise((resolve) => {
                    const entry = this.parts.get(part);
                    if (entry.state === "ready" || entry.state === "failed") resolve();
                    else entry.waiters.push(resolve);
                }),
        );
        const all = Promise.all(settled).then(() =>
            parts.map((part) => this.parts.get(part).error).filter((error) => error),
        );
        if (parts.length > 0) {
            const first = parts.map((part, index) =>
                settled[index].then(() => {
                    if (this.parts.get(part).state !== "ready") throw new Error(this.parts.get(part).error);
                }),
            );
            try {
                await Promise.any(first);
            } catch {
                throw new Error((await all).join("; "));
            }
        }
        return { all };
    }

    startSynth() {
        if (!this.synthReady) {
            this.synthReady = (async () => {
                this.fetchProcessor();
                const script = await this.processorScript;
                const address = URL.createObjectURL(script);
                try {
                    await this.context.audioWorklet.addModule(address);
                } finally {
                    URL.revokeObjectURL(address);
                }
                const node = new AudioWorkletNode(this.context, "nv-synth", {
                    numberOfInputs: 0,
                    outputChannelCount: [2],
                });
                node.connect(this.context.destination);
                node.port.onmessage = (event) => {
                    const data = event.data;
                    if (data.type === "part-ready") this.partSettled(data.part, "");
                    else if (data.type === "part-error") this.partSettled(data.part, data.message);
                    else if (data.type === "stats") this.requests.get(data.id)?.(data);
                };
                this.node = node;
                for (const part of this.parts.keys()) this.addPart(part);
            })();
            // A failed start may be tried again on the next play.
            this.synthReady.catch(() => {
                this.synthReady = null;
            });
        }
        return this.synthReady;
    }

    prepareMidi() {
        if (!this.midiReady) {
            this.midiReady = navigator.requestMIDIAccess
                ? navigator.requestMIDIAccess().then((access) => {
                      this.midiAccess = access;
                  })
                : Promise.reject(new Error("this browser has no Web MIDI"));
            this.midiReady.catch(() => {
                this.midiReady = null;
            });
        }
        return this.midiReady;
    }

    midiOutputs() {
        return this.midiAccess ? [...this.midiAccess.outputs.values()] : [];
    }

    // A port opens when a score is loaded; the clock is mapped at each start (mapClock).
    open(port) {
        if (port < 0) this.offset = null;
    }

    send(port, packed, atMs) {
        const bytes = [packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff];
        const length = (bytes[0] & 0xf0) === 0xc0 || (bytes[0] & 0xf0) === 0xd0 ? 2 : 3;
        if (port >= 0) {
            this.midiOutputs()[port]?.send(bytes.slice(0, length), atMs);
            return;
        }
        if (!this.node) return;
        if (this.offset === null) this.mapClock();
        this.pending.push({ bytes: bytes.slice(0, length), at: (atMs - SynthEarlierMs) / 1000 + this.offset });
        // The messages of one timer step travel to the audio thread together.
        if (this.pending.length === 1) {
            queueMicrotask(() => {
                this.node.port.postMessage({ type: "midi", messages: this.pending });
                this.pending = [];
            });
        }
    }

    // Stops every sound of the port now: what is still scheduled is dropped.
    silence(port) {
        if (port >= 0) {
            for (const output of this.midiOutputs()) {
                output.clear?.();
                for (let channel = 0; channel < 16; channel++) {
                    output.send([0xb0 | channel, 123, 0]);
                    output.send([0xb0 | channel, 121, 0]);
                }
            }
            return;
        }
        this.pending = [];
        this.node?.port.postMessage({ type: "silence" });
    }

    // What the synthesizer has rendered: messages, note-ons, notes left out for want of their
    // part, onset errors in seconds, the peak level since the last silence, the voices sounding,
    // and the audio time of the first note (firstNoteTime; pageTime() turns it into a time on the
    // page's clock). For tests and the timing page.
    stats() {
        if (!this.node) return Promise.resolve(null);
        const id = this.nextRequest++;
        return new Promise((resolve) => {
            this.requests.set(id, (data) => {
                this.requests.delete(id);
                resolve(data);
            });
            this.node.port.postMessage({ type: "stats", id });
        });
    }

    // The time on the page's clock at which the synthesizer plays a time of the audio clock, by
    // the mapping of the current play.
    pageTime(audioSeconds) {
        return this.offset === null ? NaN : (audioSeconds - this.offset) * 1000;
    }

    // The audio time at which a time on the page's clock plays, by the same mapping.
    audioTime(pageMs) {
        return this.offset === null ? NaN : (pageMs - SynthEarlierMs) / 1000 + this.offset;
    }

    clearStats() {
        this.node?.port.postMessage({ type: "clear-stats" });
    }
}
