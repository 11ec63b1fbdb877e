// The sound of the viewer's page: the built-in General MIDI synthesizer (port -1), an AudioWorklet
// (nv-synth-processor.js) with the soundfont served beside the bundle, and the page's Web MIDI
// outputs (ports 0 and up) when the reader allows them. Every element of the page shares one
// sound; the module is loaded on the first play.
//
// Messages come with the time on the page's clock (performance.now()) at which they must sound.
// The synthesizer gets them stamped with the audio clock's time and places each on its exact
// sample; Web MIDI outputs get them with the same time as their timestamp.

import { bundled } from "./nv-files.js";

const SoundfontFile = "soundfont/gm.sf2";

export class PageSound {
    constructor(base) {
        this.base = base;
        this.context = null;
        this.node = null;
        this.synthReady = null;
        this.midiAccess = null;
        this.midiReady = null;
        // Seconds to add to a time on the page's clock to get the audio clock's time.
        this.offset = null;
        this.pending = [];
        this.requests = new Map();
        this.nextRequest = 1;
    }

    // Called from the reader's click: an audio context may only start from one.
    wake() {
        if (!this.context) this.context = new AudioContext({ latencyHint: "interactive" });
        if (this.context.state !== "running") this.context.resume();
    }

    // Loads the worklet and the soundfont, once. onState("loading"), then onState("") or
    // onState("error", message).
    prepareSynth() {
        if (!this.synthReady) {
            this.synthReady = (async () => {
                this.wake();
                const [, bank] = await Promise.all([
                    this.context.audioWorklet.addModule(bundled("nv-synth-processor.js", this.base).href),
                    fetch(bundled(SoundfontFile, this.base)).then((response) => {
                        if (!response.ok) throw new Error(`${SoundfontFile}: HTTP ${response.status}`);
                        return response.arrayBuffer();
                    }),
                ]);
                const node = new AudioWorkletNode(this.context, "nv-synth", { numberOfInputs: 0, outputChannelCount: [2] });
                node.connect(this.context.destination);
                const ready = new Promise((resolve, reject) => {
                    node.port.onmessage = (event) => {
                        const data = event.data;
                        if (data.type === "ready") resolve();
                        else if (data.type === "error") reject(new Error(data.message));
                        else if (data.type === "stats") this.requests.get(data.id)?.(data);
                    };
                });
                node.port.postMessage({ type: "bank", buffer: bank }, [bank]);
                await ready;
                this.node = node;
            })();
            // A failed load may be tried again on the next play.
            this.synthReady.catch(() => { this.synthReady = null; });
        }
        return this.synthReady;
    }

    prepareMidi() {
        if (!this.midiReady) {
            this.midiReady = navigator.requestMIDIAccess
                ? navigator.requestMIDIAccess().then((access) => { this.midiAccess = access; })
                : Promise.reject(new Error("this browser has no Web MIDI"));
            this.midiReady.catch(() => { this.midiReady = null; });
        }
        return this.midiReady;
    }

    midiOutputs() {
        return this.midiAccess ? [...this.midiAccess.outputs.values()] : [];
    }

    // A port opens when playback starts: the audio clock is mapped anew then, so that the slow
    // drift between the two clocks never adds up over more than one play.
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
        if (this.offset === null) this.offset = this.context.currentTime - performance.now() / 1000;
        this.pending.push({ bytes: bytes.slice(0, length), at: atMs / 1000 + this.offset });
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

    // What the synthesizer has rendered: messages, note-ons, onset errors in seconds, the peak
    // level since the last silence, the voices sounding, and the audio time of the first note
    // (firstNoteTime; pageTime() turns it into a time on the page's clock). For tests and the
    // timing page.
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

    pageTime(audioSeconds) {
        return this.offset === null ? NaN : (audioSeconds - this.offset) * 1000;
    }

    clearStats() {
        this.node?.port.postMessage({ type: "clear-stats" });
    }
}
