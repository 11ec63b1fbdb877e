// Times the <nv-viewer> element in headless Chromium, as the page itself measures it:
//   - the first page of the large example: from the fetched bytes arriving to the end of the
//     first paint;
//   - a page turn: the paint of the next page, and from the click to the painted frame; also at
//     device pixel ratios 1 and 2;
//   - the first note: from the click on play (soundfont already loaded) to the audio time at
//     which the synthesizer starts the first note, by the element's own bookkeeping;
//   - onset error: how far behind its scheduled sample each note started, over ten seconds;
//   - click to first sound on choral_repeats, by a tap on the synthesizer's output (the first
//     sample above -80 dBFS), on a cold page with the network emulated at 20 Mbit/s and 40 ms
//     round trip: a first play clicked at the first paint (its soundfont not yet there) and a
//     second play, with how far the element's own figure lies from the tap's.
//
//   node viewer_timing.mjs --nv PATH/TO/nv --bundle DIST --scores DIR [--runs N]
//
// Prints the figures (medians over the runs); asserts nothing.

import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { TapModule, installTap } from "../../web/viewer-test/sound-cases.mjs";

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const nv = option("--nv", "");
const bundle = option("--bundle", "");
const scores = option("--scores", "");
const runs = Number(option("--runs", "5"));
if (!existsSync("/usr/bin/chromium")) {
    console.log("skipped: no /usr/bin/chromium");
    process.exit(0);
}
// playwright-core is installed in web/ by scripts/bootstrap-web.
const { chromium } = await import(new URL("../../web/node_modules/playwright-core/index.mjs", import.meta.url).href);

const server = spawn(nv, ["serve", scores, "--port", "0", "--bundle", bundle], {
    stdio: ["ignore", "pipe", "inherit"],
});
const origin = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
        text += chunk;
        const found = text.match(/http:\/\/127\.0\.0\.1:\d+/);
        if (found) resolve(found[0]);
    });
    setTimeout(() => reject(new Error("nv serve did not start")), 10000);
});
const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required"],
});

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
};
const percentile = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};

async function openViewer(page, score) {
    await page.goto(`${origin}/index.html?score=none`);
    await page.evaluate(async (score) => {
        document.getElementById("viewer").remove();
        const viewer = document.createElement("nv-viewer");
        viewer.style.width = "900px";
        viewer.style.height = "1000px";
        document.body.append(viewer);
        await new Promise((resolve) => viewer.addEventListener("nv-ready", resolve, { once: true }));
        viewer.setAttribute("p1", score);
        await new Promise((resolve) => {
            const check = () => (viewer.timing.firstPaintAt ? resolve() : setTimeout(check, 20));
            check();
        });
    }, score);
}

const firstPage = [];
const turnPaint = [];
const turnFrame = [];
const firstNote = [];
let onsets = [];
let late = 0;
let notes = 0;
for (let run = 0; run < runs; run++) {
    const page = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
    await openViewer(page, "scores/large_benchmark.nvd");
    firstPage.push(
        await page.evaluate(() => {
            const t = document.querySelector("nv-viewer").timing;
            return t.firstPaintAt - t.bytesAt;
        }),
    );
    await page.waitForTimeout(300);
    for (let turn = 0; turn < 3; turn++) {
        const times = await page.evaluate(async () => {
            const viewer = document.querySelector("nv-viewer");
            const next = viewer.shadowRoot.querySelector('[data-nv="BitBtn7"]');
            const painted = new Promise((resolve) => viewer.addEventListener("nv-paint", resolve, { once: true }));
            const clicked = performance.now();
            next.click();
            await painted;
            await new Promise((resolve) => requestAnimationFrame(resolve));
            return { paint: viewer.timing.paintMs, frame: performance.now() - clicked };
        });
        turnPaint.push(times.paint);
        turnFrame.push(times.frame);
    }
    // The first play loads the soundfont; the second is timed.
    const sound = await page.evaluate(async () => {
        const viewer = document.querySelector("nv-viewer");
        const root = viewer.shadowRoot;
        const sound = customElements.get("nv-viewer").sound;
        const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        root.querySelector('[data-nv="SpeedButton5"]').click();
        while (!sound.node) await wait(20);
        await wait(500);
        root.querySelector('[data-nv="SpeedButton6"]').click();
        await wait(500);
        sound.clearStats();
        await wait(50);
        const clicked = performance.now();
        root.querySelector('[data-nv="SpeedButton5"]').click();
        await wait(10000);
        const stats = await sound.stats();
        root.querySelector('[data-nv="SpeedButton6"]').click();
        return {
            firstNote: sound.pageTime(stats.firstNoteTime) - clicked,
            onsets: stats.onsetErrors,
            late: stats.late,
            notes: stats.noteOns,
        };
    });
    firstNote.push(sound.firstNote);
    onsets = onsets.concat(sound.onsets);
    late += sound.late;
    notes += sound.notes;
    await page.close();
}
// Click to first sound, heard by a tap after the synthesizer. The tap's audio time becomes a time
// on the page's clock by the bench's own mapping of the two clocks, taken after the sound (the
// median of several readings), not by the element's. 20 Mbit/s and 40 ms round trip, as a reader
// on a modest line has it; each run on a fresh context, so nothing is cached.
const SlowLine = { offline: false, latency: 40, downloadThroughput: 20e6 / 8, uploadThroughput: 20e6 / 8 };
const tapped = { first: [], second: [], firstOwn: [], secondOwn: [], firstLoading: 0, firstBytes: [] };
for (let run = 0; run < runs; run++) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
    const page = await context.newPage();
    const devtools = await context.newCDPSession(page);
    await devtools.send("Network.enable");
    await devtools.send("Network.setCacheDisabled", { cacheDisabled: true });
    await devtools.send("Network.emulateNetworkConditions", SlowLine);
    let soundBytes = 0;
    page.on("requestfinished", async (request) => {
        if (request.url().includes("/soundfont/")) soundBytes += (await request.sizes()).responseBodySize;
    });
    await page.goto(`${origin}/index.html?score=none`);
    await page.waitForFunction(() => customElements.get("nv-viewer"));
    // The tap goes in after the synthesizer as soon as the first play has made it.
    await page.evaluate(installTap, TapModule);
    const figures = await page.evaluate(async () => {
        const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        document.getElementById("viewer").remove();
        const viewer = document.createElement("nv-viewer");
        document.body.append(viewer);
        await new Promise((resolve) => viewer.addEventListener("nv-ready", resolve, { once: true }));
        const root = viewer.shadowRoot;
        const sound = customElements.get("nv-viewer").sound;
        viewer.setAttribute("p1", "scores/choral_repeats.nvd");
        await new Promise((resolve) => {
            const check = () => (viewer.timing.firstPaintAt ? resolve() : setTimeout(check, 1));
            check();
        });
        // The bench's own reading of the clocks: audio time minus page time, in seconds.
        const mapping = async () => {
            const readings = [];
            for (let i = 0; i < 9; i++) {
                readings.push(sound.context.currentTime - performance.now() / 1000);
                await wait(7);
            }
            return readings.sort((a, b) => a - b)[4];
        };
        const play = async (tap) => {
            const heard = tap ? tap.arm() : null;
            const clicked = performance.now();
            root.querySelector('[data-nv="SpeedButton5"]').click();
            return { clicked, heard };
        };
        const loading = sound.parts.size === 0 || [...sound.parts.values()].some((part) => part.state !== "ready");
        const first = await play(null);
        const tap = await globalThis.nvTap;
        const firstHeard = await tap.first;
        await wait(1000);
        const firstOffset = await mapping();
        const firstStats = await sound.stats();
        const firstOwn = sound.pageTime(firstStats.firstNoteTime) - first.clicked;
        root.querySelector('[data-nv="SpeedButton6"]').click();
        await wait(3000);
        sound.clearStats();
        await wait(50);
        const second = await play(tap);
        const secondHeard = await second.heard;
        await wait(500);
        const secondOffset = await mapping();
        const secondStats = await sound.stats();
        root.querySelector('[data-nv="SpeedButton6"]').click();
        return {
            loading,
            first: (firstHeard - firstOffset) * 1000 - first.clicked,
            firstOwn,
            second: (secondHeard - secondOffset) * 1000 - second.clicked,
            secondOwn: sound.pageTime(secondStats.firstNoteTime) - second.clicked,
        };
    });
    tapped.first.push(figures.first);
    tapped.second.push(figures.second);
    tapped.firstOwn.push(figures.firstOwn - figures.first);
    tapped.secondOwn.push(figures.secondOwn - figures.second);
    if (figures.loading) tapped.firstLoading++;
    tapped.firstBytes.push(soundBytes);
    await context.close();
}
// A page turn on a screen of two device pixels to a CSS pixel against one: the page is drawn in
// four times the pixels. The first turn draws the page at the new scale; the others are timed.
async function turnAtRatio(ratio) {
    const paints = [];
    const frames = [];
    for (let run = 0; run < runs; run++) {
        const page = await browser.newPage({ viewport: { width: 1000, height: 1100 }, deviceScaleFactor: ratio });
        await openViewer(page, "scores/large_benchmark.nvd");
        await page.waitForTimeout(300);
        for (let turn = 0; turn < 3; turn++) {
            const times = await page.evaluate(async () => {
                const viewer = document.querySelector("nv-viewer");
                const painted = new Promise((resolve) => viewer.addEventListener("nv-paint", resolve, { once: true }));
                const clicked = performance.now();
                viewer.shadowRoot.querySelector('[data-nv="BitBtn7"]').click();
                await painted;
                await new Promise((resolve) => requestAnimationFrame(resolve));
                return { paint: viewer.timing.paintMs, frame: performance.now() - clicked };
            });
            paints.push(times.paint);
            frames.push(times.frame);
        }
        await page.close();
    }
    return { paint: median(paints), frame: median(frames) };
}
const turnOne = await turnAtRatio(1);
const turnTwo = await turnAtRatio(2);

// Printing every page of the large example at 300 dpi through the browser's printing, up to the
// moment the sheets are in the print-only part and print() is called, and the size of that part.
const printing = await (async () => {
    const page = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
    await openViewer(page, "scores/large_benchmark.nvd");
    const result = await page.evaluate(async () => {
        const viewer = document.querySelector("nv-viewer");
        const root = viewer.shadowRoot;
        const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        let printedAt = 0;
        window.print = () => {
            printedAt = performance.now();
        };
        root.querySelector('[data-nv="sbtn_print"]').click();
        const dialog = root.querySelector('[data-nv="TFmNotePrint"]');
        while (!dialog?.open) await wait(20);
        const clicked = performance.now();
        dialog.querySelector('[data-nv="BitBtn1"]').click();
        while (!printedAt) await wait(20);
        // The print-only part as the browser holds it: its markup, and the pictures of sheets
        // that fell back to one.
        const part = document.querySelector("[data-nv-print-sheets]");
        const images = [...part.querySelectorAll(":scope > img")];
        let bytes = new XMLSerializer().serializeToString(part).length;
        for (const image of images) bytes += (await (await fetch(image.src)).blob()).size;
        return {
            ms: printedAt - clicked,
            sheets: part.children.length,
            vector: part.querySelectorAll(":scope > svg").length,
            bytes,
        };
    });
    await page.close();
    return result;
})();
await browser.close();
server.kill();

const ms = (value) => `${value.toFixed(1)} ms`;
console.log(`runs: ${runs}`);
console.log(
    `first page of large_benchmark, bytes to painted: median ${ms(median(firstPage))} (max ${ms(Math.max(...firstPage))})`,
);
console.log(`page turn, paint: median ${ms(median(turnPaint))}; click to next frame: median ${ms(median(turnFrame))}`);
console.log(
    `page turn at device pixel ratio 1: paint ${ms(turnOne.paint)}, click to frame ${ms(turnOne.frame)}; ` +
        `at ratio 2: paint ${ms(turnTwo.paint)}, click to frame ${ms(turnTwo.frame)} ` +
        `(${(turnTwo.frame / turnOne.frame).toFixed(2)}x)`,
);
console.log(
    `first note after play, soundfont loaded: median ${ms(median(firstNote))} (max ${ms(Math.max(...firstNote))})`,
);
console.log(
    `onset error over ${notes} notes: p50 ${ms(percentile(onsets, 0.5) * 1000)}, p99 ${ms(percentile(onsets, 0.99) * 1000)}, ` +
        `max ${ms(Math.max(...onsets) * 1000)}; ${late} notes late`,
);
console.log(
    `click to first sound (tap), choral_repeats at 20 Mbit/s and 40 ms: first play, clicked at the first paint ` +
        `(${tapped.firstLoading} of ${runs} with the soundfont still coming): median ${ms(median(tapped.first))} ` +
        `(max ${ms(Math.max(...tapped.first))}; goal 400 ms), ${(median(tapped.firstBytes) / 1024).toFixed(0)} KiB of soundfont; ` +
        `second play: median ${ms(median(tapped.second))} (max ${ms(Math.max(...tapped.second))}; goal 30 ms)`,
);
console.log(
    `the element's own figure minus the tap's: first play median ${ms(median(tapped.firstOwn))}, second play median ` +
        `${ms(median(tapped.secondOwn))} (max |${ms(Math.max(...tapped.secondOwn.map(Math.abs)))}|; goal within 5 ms)`,
);
console.log(
    `print of every page of large_benchmark at 300 dpi: ${printing.sheets} sheets (${printing.vector} SVG) ` +
        `ready and handed to print() in ${ms(printing.ms)}; print-only part ${(printing.bytes / 1048576).toFixed(1)} MiB`,
);
