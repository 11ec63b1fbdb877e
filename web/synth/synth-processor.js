// The viewer's built-in General MIDI synthesizer, running in an AudioWorklet. The page posts it the
// parts of the soundfont the score needs (one per General MIDI program, one with the drum kits)
// as they arrive, and short MIDI messages stamped with the audio time at which each is due; it
// renders them with spessasynth_core, splitting every 128-frame block at the frames where
// messages fall, so that a note starts on the sample it was scheduled for and not at the start of
// the next block. Bundled with spessasynth_core into nv-synth-processor.js by scripts/build-web.
//
// A note whose sound is not (yet) here is left out rather than played with another instrument:
// the channels' programs are followed here, and a part that arrives during playback gets the
// channels' programs and controllers again, since the synthesizer resets its channels whenever
// its list of sounds changes.

import { SoundBankLoader, SpessaSynthProcessor } from "spessasynth_core";

// How many onset errors are kept for the statistics the page may ask for (the test and the
// timing page): enough for a long score, bounded so that playing for hours does not grow memory.
const KeptOnsets = 8192;
// Stop is heard at once: the voices end on the spot, and the reverb and chorus, whose tails would
// ring on for seconds, are faded out over these seconds and held silent until they have died away
// or the next message plays.
const StopFadeSeconds = 0.005;
const TailSilence = 1e-4;
const ChannelCount = 16;
// Notes on this channel play the drum kits (General MIDI's channel 10).
const DrumChannel = 9;
const NoteOn = 0x90;
const Controller = 0xb0;
const ProgramChange = 0xc0;
const PitchBend = 0xe0;
const DataByte = 0x7f;

// The name of the part of the soundfont that sounds a channel playing a program.
const partOf = (channel, program) => (channel === DrumChannel ? "drums" : program);

class NvSynthProcessor extends AudioWorkletProcessor {
    constructor() {
        super();
        this.synth = new SpessaSynthProcessor(sampleRate, { effectsEnabled: true, eventsEnabled: false });
        this.ready = false;
        // The parts of the soundfont in the synthesizer (program numbers and "drums").
        this.parts = new Set();
        this.resetChannels();
        // While stopping: the gain of the output, falling to 0 and staying there.
        this.gate = null;
        // Messages not yet rendered, in the order of their frames: { frame, bytes }.
        this.queue = [];
        this.clearStats();
        this.port.onmessage = (event) => this.receive(event.data);
    }

    receive(data) {
        switch (data.type) {
            case "bank":
                this.addPart(data.part, data.buffer);
                break;
            case "midi":
                for (const message of data.messages) this.schedule(message.bytes, message.at);
                break;
            case "silence":
                // Everything still waiting is dropped and every voice ends now, without release.
                this.queue.length = 0;
                this.synth.stopAllChannels(true);
                this.synth.reset();
                this.resetChannels();
                this.gate = { gain: 1, step: 1 / Math.max(1, StopFadeSeconds * sampleRate) };
                break;
            case "stats":
                this.port.postMessage({
                    type: "stats",
                    id: data.id,
                    voices: this.synth.voiceCount,
                    ...this.statsCopy(),
                });
                break;
            case "clear-stats":
                this.clearStats();
                break;
        }
    }

    // Adds one part of the soundfont; answers "part-ready" or "part-error" with the part's name.
    addPart(part, buffer) {
        try {
            this.synth.soundBankManager.addSoundBank(SoundBankLoader.fromArrayBuffer(buffer), `part-${part}`);
        } catch (error) {
            this.port.postMessage({ type: "part-error", part, message: String((error && error.message) || error) });
            return;
        }
        this.synth.processorInitialized.then(() => {
            this.parts.add(part);
            this.ready = true;
            this.restoreChannels();
            this.port.postMessage({ type: "part-ready", part });
        });
    }

    // What each channel has been told since the last silence: its program and its controllers.
    resetChannels() {
        this.channels = Array.from({ length: ChannelCount }, () => ({
            program: 0,
            controllers: new Map(),
            bend: null,
        }));
    }

    follow(bytes) {
        const channel = this.channels[bytes[0] & 0x0f];
        switch (bytes[0] & 0xf0) {
            case ProgramChange:
                channel.program = bytes[1];
                break;
            case Controller:
                channel.controllers.set(bytes[1], bytes[2]);
                break;
            case PitchBend:
                channel.bend = bytes;
                break;
        }
    }

    restoreChannels() {
        this.channels.forEach((channel, number) => {
            for (const [controller, value] of channel.controllers)
                this.synth.processMessage([Controller | number, controller, value]);
            this.synth.processMessage([ProgramChange | number, channel.program]);
            if (channel.bend) this.synth.processMessage(channel.bend);
        });
    }

    clearStats() {
        this.stats = {
            messages: 0,
            noteOns: 0,
            missing: 0,
            late: 0,
            onsetErrors: [],
            peakSinceReset: 0,
            firstNoteTime: -1,
        };
    }

    statsCopy() {
        const { messages, noteOns, missing, late, onsetErrors, peakSinceReset, firstNoteTime } = this.stats;
        return {
            messages,
            noteOns,
            missing,
            late,
            onsetErrors: onsetErrors.slice(),
            peak: peakSinceReset,
            firstNoteTime,
        };
    }

    schedule(bytes, at) {
        // A message due before now (or "now", at 0) is rendered at the start of the next block.
        const frame = Math.max(Math.round(at * sampleRate), 0);
        let index = this.queue.length;
        while (index > 0 && this.queue[index - 1].frame > frame) index--;
        // A program is a MIDI data byte: only its low 7 bits count.
        const message = (bytes[0] & 0xf0) === ProgramChange ? [bytes[0], bytes[1] & DataByte] : bytes;
        this.queue.splice(index, 0, { frame, wanted: at > 0 ? frame : -1, bytes: message });
    }

    apply(entry, frame) {
        const [status] = entry.bytes;
        // A new play opens the output again.
        if (this.gate && this.gate.gain === 0) this.gate = null;
        this.stats.messages++;
        this.follow(entry.bytes);
        const noteOn = (status & 0xf0) === NoteOn && entry.bytes[2] > 0;
        if (noteOn && !this.parts.has(partOf(status & 0x0f, this.channels[status & 0x0f].program))) {
            this.stats.missing++;
            return;
        }
        if (noteOn) {
            this.stats.noteOns++;
            if (this.stats.firstNoteTime < 0) this.stats.firstNoteTime = frame / sampleRate;
            if (entry.wanted >= 0) {
                const error = frame - entry.wanted;
                if (error > 0) this.stats.late++;
                if (this.stats.onsetErrors.length < KeptOnsets) this.stats.onsetErrors.push(error / sampleRate);
            }
        }
        this.synth.processMessage(entry.bytes);
    }

    process(_inputs, outputs) {
        const output = outputs[0];
        const left = output[0];
        const right = output[1] || output[0];
        const size = left.length;
        const start = currentFrame;
        let done = 0;
        while (this.queue.length > 0 && this.queue[0].frame < start + size) {
            const entry = this.queue.shift();
            const at = Math.max(entry.frame - start, 0);
            if (at > done && this.ready) this.synth.process(left, right, done, at - done);
            done = Math.max(done, at);
            // Before any sound is here the channels' settings are kept for the first part.
            if (this.ready) this.apply(entry, start + done);
            else this.follow(entry.bytes);
        }
        if (done < size && this.ready) this.synth.process(left, right, done, size - done);
        let peak = this.stats.peakSinceReset;
        if (this.gate) {
            peak = this.applyGate(left, right, size, peak);
        } else {
            for (let i = 0; i < size; i++) peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
        }
        this.stats.peakSinceReset = peak;
        return true;
    }

    // Fades the output out and holds it silent; answers the peak level, which counts anew from the
    // first silent sample.
    applyGate(left, right, size, peak) {
        const gate = this.gate;
        let tail = 0;
        for (let i = 0; i < size; i++) {
            tail = Math.max(tail, Math.abs(left[i]), Math.abs(right[i]));
            if (gate.gain > 0) {
                gate.gain = Math.max(0, gate.gain - gate.step);
                if (gate.gain === 0) peak = 0;
            }
            left[i] *= gate.gain;
            if (right !== left) right[i] *= gate.gain;
            peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
        }
        if (gate.gain === 0 && tail < TailSilence) this.gate = null;
        return peak;
    }
}

registerProcessor("nv-synth", NvSynthProcessor);
