// Browser cases of the synthesizer's sound fetched by need: the parts of the soundfont a score
// plays and no others, a part that fails (the others play, one notice, a retry on the next play),
// and the audio clock mapped anew at every start, measured with a tap on the synthesizer's output.

import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// A level above -80 dBFS counts as sound.
export const SoundThreshold = 1e-4;

// An AudioWorklet after the synthesizer: answers the audio time of the first sample above the
// threshold after it is made or armed. Its output is silent; it is connected only so that it is
// pulled.
export const TapModule = `
class NvTap extends AudioWorkletProcessor {
    constructor() {
        super();
        this.armed = true;
        this.port.onmessage = (event) => { if (event.data === "arm") this.armed = true; };
    }
    process(inputs) {
        const input = inputs[0];
        if (!this.armed || !input || input.length === 0) return true;
        for (let i = 0; i < input[0].length; i++) {
            for (const channel of input) {
                if (Math.abs(channel[i]) > ${SoundThreshold}) {
                    this.armed = false;
                    this.port.postMessage({ heard: (currentFrame + i) / sampleRate });
                    return true;
                }
            }
        }
        return true;
    }
}
registerProcessor("nv-tap", NvTap);
`;

// Runs in the page: puts the tap after the page's synthesizer once it exists (the synthesizer is
// made by the first play). globalThis.nvTap settles on { first, arm }: first, a promise of the
// audio time of the first sound; arm(), a promise of the next sound's.
export function installTap(source) {
    const sound = customElements.get("nv-viewer").sound;
    globalThis.nvTap = (async () => {
        while (!sound.node) await new Promise((resolve) => setTimeout(resolve, 1));
        await sound.context.audioWorklet.addModule(
            URL.createObjectURL(new Blob([source], { type: "text/javascript" })),
        );
        const tap = new AudioWorkletNode(sound.context, "nv-tap", {
            numberOfInputs: 1,
            numberOfOutputs: 1,
            outputChannelCount: [1],
        });
        const first = new Promise((resolve) => {
            tap.port.onmessage = (event) => resolve(event.data.heard);
        });
        sound.node.connect(tap);
        tap.connect(sound.context.destination);
        return {
            first,
            arm() {
                const heard = new Promise((resolve) => {
                    tap.port.onmessage = (event) => resolve(event.data.heard);
                });
                tap.port.postMessage("arm");
                return heard;
            },
        };
    })();
}

export async function soundCases({ check, addViewers, waitShown, widget, assert, nv, scores }) {
    // A score with two programs: the demo's melody twice, on program 0 and on program 40.
    const demo = JSON.parse(readFileSync(new URL("../../examples/demo.json", import.meta.url), "utf8"));
    demo.Tracks.push({ ...demo.Tracks[0], Channel: 1, Program: 40 });
    const json = join(scores, "two_programs.json");
    writeFileSync(json, JSON.stringify(demo));
    execFileSync(nv, ["encode", json, "-o", join(scores, "two_programs.nvd")]);

    const soundRequests = (page) => {
        const list = [];
        page.on("request", (request) => {
            const path = new URL(request.url()).pathname;
            // Bundle files carry their content hash (NAME.HASH.EXT); the cases name them plainly.
            if (path.includes("/soundfont/"))
                list.push(
                    path
                        .split("/")
                        .pop()
                        .replace(/\.[0-9a-f]{8,}(?=\.[a-z0-9]+$)/, ""),
                );
        });
        return list;
    };
    const stats = (page) => page.evaluate(() => customElements.get("nv-viewer").sound.stats());
    const playing = async (page) => {
        await page.waitForFunction(
            () =>
                document
                    .querySelector("nv-viewer")
                    .shadowRoot.querySelector('[data-nv="SpeedButton5"]')
                    .getAttribute("aria-pressed") === "true",
            null,
            { timeout: 20000 },
        );
    };

    await check("the sound of a score with two programs fetches exactly those two parts", async (page) => {
        const requested = soundRequests(page);
        await addViewers(page, [{ p1: "scores/two_programs.nvd" }]);
        await waitShown(page);
        // Fetched and handed to the synthesizer when the page is idle after the first paint,
        // before any click.
        await page.waitForFunction(
            () => {
                const parts = [...customElements.get("nv-viewer").sound.parts.values()];
                return parts.length === 2 && parts.every((part) => part.state === "ready");
            },
            null,
            { timeout: 10000 },
        );
        await widget(page, "SpeedButton5").click();
        await playing(page);
        await page.waitForTimeout(800);
        const rendered = await stats(page);
        assert(
            rendered.noteOns >= 2 && rendered.missing === 0,
            `${rendered.noteOns} notes played, ${rendered.missing} left out`,
        );
        await widget(page, "SpeedButton6").click();
        assert(
            JSON.stringify([...requested].sort()) === JSON.stringify(["program-000.sf2", "program-040.sf2"]),
            `the soundfont requests were ${JSON.stringify(requested)}`,
        );
    });

    await check(
        "a part of the soundfont that fails: the others play, one notice, a retry on the next play",
        async (page) => {
            const requested = soundRequests(page);
            let failing = true;
            await page.route(/\/soundfont\/program-040(\.[0-9a-f]+)?\.sf2$/, (route) =>
                failing ? route.fulfill({ status: 503, body: "busy" }) : route.continue(),
            );
            await addViewers(page, [{ p1: "scores/two_programs.nvd" }]);
            await waitShown(page);
            await widget(page, "SpeedButton5").click();
            await playing(page);
            const status = widget(page, "sound-status");
            await status.waitFor({ state: "visible", timeout: 10000 });
            const notice = await status.textContent();
            assert(
                /program-040\.sf2: HTTP 503/.test(notice) && !notice.includes("program-000"),
                `the notice reads "${notice}"`,
            );
            assert(!/불러오는 중/.test(notice), "the strip still says loading");
            assert(
                (await widget(page, "SpeedButton5").getAttribute("aria-busy")) === null,
                "the play button stays busy",
            );
            await page.waitForTimeout(800);
            const first = await stats(page);
            assert(
                first.noteOns >= 2 && first.missing >= 2,
                `${first.noteOns} notes played, ${first.missing} left out`,
            );
            assert((await page.locator("dialog[open]").count()) === 0, "a dialog opened as well");
            await widget(page, "SpeedButton6").click();
            await page.waitForTimeout(300);

            const count = (name) => requested.filter((file) => file === name).length;
            const failedRequests = count("program-040.sf2");
            failing = false;
            await page.evaluate(() => customElements.get("nv-viewer").sound.clearStats());
            await widget(page, "SpeedButton5").click();
            await playing(page);
            // The play started with the part that was there; the other joins when it arrives.
            await page.waitForFunction(
                () => customElements.get("nv-viewer").sound.parts.get(40).state === "ready",
                null,
                { timeout: 10000 },
            );
            await page.evaluate(() => customElements.get("nv-viewer").sound.clearStats());
            await page.waitForTimeout(700);
            const second = await stats(page);
            assert(
                second.noteOns >= 2 && second.missing === 0,
                `on the retry ${second.noteOns} notes played, ${second.missing} left out`,
            );
            assert(await status.isHidden(), `the notice still reads "${await status.textContent()}"`);
            await widget(page, "SpeedButton6").click();
            assert(
                count("program-040.sf2") === failedRequests + 1 && count("program-000.sf2") === 1,
                `the soundfont requests were ${JSON.stringify(requested)}`,
            );
        },
    );

    await check("a second play's first note sounds within 5 ms of its scheduled audio time", async (page) => {
        await addViewers(page, [{ p1: "scores/choral_repeats.nvd" }]);
        await waitShown(page);
        await page.evaluate(() => {
            // The audio time each play's first note-on was scheduled for.
            const sound = customElements.get("nv-viewer").sound;
            const send = sound.send.bind(sound);
            globalThis.nvFirstNoteAt = null;
            sound.send = (port, packed, atMs) => {
                if (globalThis.nvFirstNoteAt === null && (packed & 0xf0) === 0x90 && ((packed >> 16) & 0x7f) > 0) {
                    globalThis.nvFirstNoteAt = sound.audioTime(atMs);
                }
                send(port, packed, atMs);
            };
        });
        await widget(page, "SpeedButton5").click();
        await page.evaluate(installTap, TapModule);
        await playing(page);
        await page.waitForTimeout(1500);
        await widget(page, "SpeedButton6").click();
        // The reverb of the first play dies away; the audio clock stands still for a while, as when
        // the browser suspends a page's audio, while the page's clock goes on.
        await page.waitForTimeout(3000);
        await page.evaluate(() => customElements.get("nv-viewer").sound.context.suspend());
        await page.waitForTimeout(1500);
        const landed = await page.evaluate(async () => {
            const tap = await globalThis.nvTap;
            const heard = tap.arm();
            globalThis.nvFirstNoteAt = null;
            document.querySelector("nv-viewer").shadowRoot.querySelector('[data-nv="SpeedButton5"]').click();
            return { heard: await heard, scheduled: globalThis.nvFirstNoteAt };
        });
        await widget(page, "SpeedButton6").click();
        const errorMs = (landed.heard - landed.scheduled) * 1000;
        console.log(
            `second play: the first note sounded ${errorMs.toFixed(2)} ms after its scheduled audio time (tap)`,
        );
        assert(Math.abs(errorMs) <= 5, `the first note sounded ${errorMs.toFixed(1)} ms from its scheduled audio time`);
    });
}
