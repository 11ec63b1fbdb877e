// The <nv-viewer> element in headless Chromium, served by nv serve: opening scores, paging,
// zoom, paper and orientation, the edit panel and a drag, the version notice, help, failed and
// refused fetches with their retry, the wrong extension, and two elements sharing p1 to p4.
//
//   node run.mjs --nv PATH/TO/nv --bundle DIST --scores DIR [--out DIR] [--only TEXT]
//
// --only runs the checks whose names contain TEXT.
//
// Exits 77 (a skipped test for ctest) when Chromium, playwright-core or the bundle is missing,
// 1 when a check fails.

import { execFileSync, spawn } from "node:child_process";
import {
    copyFileSync,
    existsSync,
    mkdirSync,
    mkdtempSync,
    readFileSync,
    readdirSync,
    rmSync,
    writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { decodePng } from "../support/png.mjs";
import { faceCases } from "./faces.mjs";
import { printCases } from "./print-cases.mjs";
import { fetchLimitCases } from "./fetch-limits.mjs";

const SKIP = 77;
const chromiumPath = "/usr/bin/chromium";

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
function skip(reason) {
    console.log(`skipped: ${reason}`);
    process.exit(SKIP);
}

const nv = option("--nv", "");
const bundle = option("--bundle", "");
const examples = option("--scores", "");
const out = option("--out", "");
const only = option("--only", "");
if (out) mkdirSync(out, { recursive: true });
if (!existsSync(chromiumPath)) skip(`no ${chromiumPath}`);
if (
    !existsSync(join(bundle, "nv-viewer.js")) ||
    !readdirSync(bundle).some((file) => /^nv-core\.[0-9a-f]+\.wasm$/.test(file))
) {
    skip(`no bundle in ${bundle}`);
}
let chromium;
try {
    ({ chromium } = await import("playwright-core"));
} catch {
    skip("playwright-core is not installed (run scripts/bootstrap-web)");
}

// The scores folder of this run: the examples, and room for files a test adds later.
const scores = mkdtempSync(join(tmpdir(), "nv-viewer-test-"));
for (const file of readdirSync(examples))
    if (file.endsWith(".nvd")) copyFileSync(join(examples, file), join(scores, file));

const server = spawn(nv, ["serve", scores, "--port", "0", "--bundle", bundle], {
    stdio: ["ignore", "pipe", "inherit"],
});
const origin = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
        text += chunk;
        const found = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
        if (found) resolve(found[0].replace(/\/$/, ""));
    });
    server.on("exit", (code) => reject(new Error(`nv serve ended with ${code}`)));
    setTimeout(() => reject(new Error("nv serve did not start")), 10000);
});

// A port that nothing listens on.
const closedPort = await new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, "127.0.0.1", () => {
        const { port } = probe.address();
        probe.close(() => resolve(port));
    });
});

const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required"],
});
let failures = 0;
const results = [];

async function check(name, body, contextOptions = {}) {
    if (only && !name.includes(only)) return;
    const context = await browser.newContext({ viewport: { width: 760, height: 700 }, ...contextOptions });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    try {
        await page.goto(`${origin}/index.html?score=none`);
        await page.evaluate(() => document.getElementById("viewer").remove());
        await body(page, context);
        if (errors.length) throw new Error(`page errors: ${errors.join("; ")}`);
        results.push(`ok: ${name}`);
    } catch (error) {
        failures++;
        results.push(`FAILED: ${name}: ${error.message}`);
        if (out) await page.screenshot({ path: join(out, `${name.replace(/\W+/g, "-")}.png`) }).catch(() => {});
    } finally {
        await context.close();
    }
}

function assert(condition, message) {
    if (!condition) throw new Error(message);
}

// Adds viewers with the given parameters (a list of objects) and waits until they are made.
async function addViewers(page, list) {
    await page.evaluate(async (list) => {
        const made = [];
        for (const params of list) {
            const viewer = document.createElement("nv-viewer");
            for (const [name, value] of Object.entries(params)) viewer.setAttribute(name, value);
            made.push(new Promise((resolve) => viewer.addEventListener("nv-ready", resolve, { once: true })));
            document.body.append(viewer);
        }
        await Promise.all(made);
    }, list);
}

const viewer = (index = 0) => `nv-viewer >> nth=${index}`;
function widget(page, name, index = 0) {
    return page.locator(viewer(index)).locator(`[data-nv="${name}"]`);
}
async function text(page, name, index = 0) {
    return (await widget(page, name, index).textContent()).trim();
}
async function waitShown(page, index = 0) {
    await page.waitForFunction(
        (index) => {
            const root = document.querySelectorAll("nv-viewer")[index]?.shadowRoot;
            const view = root?.querySelector('[data-nv-page="NView"]');
            return (
                view &&
                !view.hidden &&
                document.querySelectorAll("nv-viewer")[index].paints > 0 &&
                /^\d+ \/ \d+$/.test(root.querySelector('[data-nv="st_page"]').textContent)
            );
        },
        index,
        { timeout: 20000 },
    );
    await page.waitForTimeout(100);
}
// The paint box: its size and how many of its pixels are not white.
async function paintBox(page, index = 0) {
    return page.evaluate((index) => {
        const canvas = document.querySelectorAll("nv-viewer")[index].shadowRoot.querySelector("canvas");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let ink = 0;
        let sum = 0;
        for (let i = 0; i < data.length; i += 4) {
            if (data[i] < 128 && data[i + 1] < 128 && data[i + 2] < 128) ink++;
            sum = (sum * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) % 1000000007;
        }
        return { width: canvas.width, height: canvas.height, ink, sum };
    }, index);
}
// The paint box once the element has stopped painting: the element paints from its own timers and
// again when a face it asked for arrives, later under load, so a reading right after a click may
// show an earlier page.
async function settledPaintBox(page, index = 0) {
    // Faces a paint asked for are drawn by the paint after they arrived.
    await page.evaluate(() => document.fonts.ready);
    let last = await paintBox(page, index);
    for (let i = 0; i < 40; i++) {
        await page.waitForTimeout(100);
        const now = await paintBox(page, index);
        const paints = await page.evaluate((index) => document.querySelectorAll("nv-viewer")[index].paints, index);
        if (now.sum === last.sum && paints === last.paints) return now;
        last = { ...now, paints };
    }
    return last;
}
// Waits until the download button offers a retry, enabled: the viewer offers it once the reader
// has closed the error message, on its next turn.
async function waitRetryOffered(page, index = 0) {
    const button = widget(page, "sbtn_DownLoadNoteData", index);
    for (let i = 0; i < 50; i++) {
        if ((await button.textContent()) === "다시 시도 하기" && (await button.isEnabled())) return button;
        await page.waitForTimeout(100);
    }
    throw new Error("no retry offered");
}
async function message(page, index = 0) {
    const dialog = widget(page, "message", index);
    await dialog.waitFor({ state: "visible", timeout: 20000 });
    return await dialog.locator("p").textContent();
}
async function closeMessage(page, index = 0) {
    await widget(page, "message", index).locator("button").click();
}

await check("examples open and page 1 shows ink", async (page) => {
    for (const score of ["choral_repeats", "piano_brace", "korean_lead_sheet", "drum_part", "page_decorations"]) {
        await page.evaluate(() => document.querySelectorAll("nv-viewer").forEach((v) => v.remove()));
        await addViewers(page, [{ p1: `scores/${score}.nvd` }]);
        await waitShown(page);
        const box = await paintBox(page);
        assert(box.ink > 2000, `${score}: only ${box.ink} dark pixels`);
        assert((await text(page, "st_page")).startsWith("1 / "), `${score}: counter ${await text(page, "st_page")}`);
    }
});

await check("the arrows turn pages and the counter follows", async (page) => {
    await addViewers(page, [{ p1: "scores/large_benchmark.nvd" }]);
    await waitShown(page);
    const count = Number((await text(page, "st_page")).split(" / ")[1]);
    assert(count > 2, `only ${count} pages`);
    const first = await paintBox(page);
    await widget(page, "BitBtn6").click();
    assert((await text(page, "st_page")) === `1 / ${count}`, "◀ on page 1 moved");
    await widget(page, "BitBtn7").click();
    await page.waitForTimeout(150);
    assert((await text(page, "st_page")) === `2 / ${count}`, `▶ gave ${await text(page, "st_page")}`);
    const second = await paintBox(page);
    assert(second.sum !== first.sum && second.ink > 2000, "page 2 looks like page 1");
    await widget(page, "BitBtn6").click();
    assert((await text(page, "st_page")) === `1 / ${count}`, "◀ did not go back");
});

await check("zoom doubles and halves the page", async (page) => {
    await addViewers(page, [{ p1: "scores/piano_brace.nvd" }]);
    await waitShown(page);
    const before = await paintBox(page);
    await widget(page, "SpeedButton7").click();
    await page.waitForTimeout(150);
    const bigger = await paintBox(page);
    assert(Math.abs(bigger.width - 2 * before.width) <= 1, `+ gave ${bigger.width} from ${before.width}`);
    await widget(page, "SpeedButton8").click();
    await widget(page, "SpeedButton8").click();
    await page.waitForTimeout(150);
    const smaller = await paintBox(page);
    assert(Math.abs(smaller.width * 2 - before.width) <= 1, `- - gave ${smaller.width} from ${before.width}`);
});

await check("paper and orientation change the page", async (page) => {
    await addViewers(page, [{ p1: "scores/piano_brace.nvd" }]);
    await waitShown(page);
    await widget(page, "sbtn_edit").click();
    assert((await widget(page, "sbtn_edit").getAttribute("aria-pressed")) === "true", "edit button not pressed");
    assert(await widget(page, "Pnl_edit").isVisible(), "edit panel hidden");
    const a4 = await paintBox(page);
    await widget(page, "cb_PrintPaper").selectOption({ index: 1 });
    await page.waitForTimeout(150);
    const a5 = await paintBox(page);
    assert(a5.width < a4.width, `A5 is ${a5.width} wide, A4 ${a4.width}`);
    await widget(page, "rg_Orientation").locator("input").nth(1).check();
    await page.waitForTimeout(150);
    const landscape = await paintBox(page);
    assert(landscape.width > landscape.height, `landscape ${landscape.width}x${landscape.height}`);
});

await check("the edit panel shows guides and a line drag changes the layout", async (page) => {
    await addViewers(page, [{ p1: "scores/choral_repeats.nvd" }]);
    await waitShown(page);
    const closed = await paintBox(page);
    await widget(page, "sbtn_edit").click();
    await page.waitForTimeout(150);
    const open = await paintBox(page);
    assert(open.sum !== closed.sum, "no guides drawn");
    const canvas = widget(page, "PaintBox_PrintPaper");
    const box = await canvas.boundingBox();
    // The middle of the first system, then 40 pixels down and 30 right.
    const x = box.x + box.width / 2;
    const y = box.y + box.height * 0.38;
    await page.mouse.move(x, y);
    assert((await canvas.evaluate((c) => c.style.cursor)) === "pointer", "no hand over the line");
    await page.mouse.down();
    await page.mouse.move(x + 30, y + 40, { steps: 4 });
    await page.mouse.up();
    await page.waitForTimeout(150);
    const moved = await paintBox(page);
    assert(moved.sum !== open.sum, "the drag changed nothing");
});

await check("the font dialog changes the chord font, and cancelling it changes nothing", async (page) => {
    await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
    await waitShown(page);
    await widget(page, "sbtn_edit").click();
    const before = await settledPaintBox(page);
    await widget(page, "SpeedButton2").click();
    const dialog = widget(page, "font");
    await dialog.waitFor({ state: "visible", timeout: 5000 });
    const faces = await dialog.locator('[data-nv="font-face"] option').count();
    assert(faces >= 2, `only ${faces} faces offered`);
    const size = Number(await dialog.locator('[data-nv="font-size"]').inputValue());
    assert(size > 0, `size field ${size}`);
    await dialog.locator('[data-nv="font-size"]').fill(String(size * 2));
    await dialog.locator('[data-nv="font-bold"]').check();
    if (out) await page.screenshot({ path: join(out, "font-dialog.png") });
    await dialog.locator('[data-nv="font-ok"]').click();
    const bigger = await settledPaintBox(page);
    if (out) await page.screenshot({ path: join(out, "font-changed.png") });
    assert(
        bigger.sum !== before.sum && bigger.ink > before.ink,
        `chords not redrawn bigger: ${before.ink} -> ${bigger.ink} dark pixels`,
    );
    // The dialog opens on the new font; cancelling leaves the page as it is.
    await widget(page, "SpeedButton2").click();
    await dialog.waitFor({ state: "visible", timeout: 5000 });
    assert(
        Number(await dialog.locator('[data-nv="font-size"]').inputValue()) === size * 2,
        "the dialog forgot the size",
    );
    assert(await dialog.locator('[data-nv="font-bold"]').isChecked(), "the dialog forgot the style");
    await dialog.locator('[data-nv="font-size"]').fill("6");
    await dialog.locator('[data-nv="font-cancel"]').click();
    assert((await settledPaintBox(page)).sum === bigger.sum, "cancel changed the page");
});

await check("a newer version shows the notice before the score", async (page) => {
    await addViewers(page, [{ p1: "scores/piano_brace.nvd", p3: "9.9 새 버전^^설치하세요" }]);
    const text = await message(page);
    assert(
        text.includes("새 버전\n\n설치하세요") && text.includes("현재버전 : 1.36\n최신버전 : 9.9"),
        `notice: ${text}`,
    );
    await closeMessage(page);
    await waitShown(page);
});

await check("help: a bad address is refused, a good one opens a window", async (page, context) => {
    await addViewers(page, [{ p1: "scores/piano_brace.nvd", p2: "help.html" }]);
    await waitShown(page);
    await widget(page, "sbtn_edit").click();
    await widget(page, "SpeedButton1").click();
    assert((await message(page)) === "도움말 주소가 올바르지 않습니다 !", "no help message");
    await closeMessage(page);
    await page.locator("nv-viewer").evaluate((v) => v.setAttribute("p2", "http://127.0.0.1:1/help.html"));
    await page.evaluate(() => {
        const open = window.open;
        window.open = (...given) => ((window.nvOpenFeatures = given[2]), open.apply(window, given));
    });
    const popup = context.waitForEvent("page", { timeout: 5000 });
    await widget(page, "SpeedButton1").click();
    // The new window exists; what it shows does not matter (nothing listens on port 1).
    assert(await popup, "no window opened");
    const features = await page.evaluate(() => window.nvOpenFeatures);
    assert(features === "noopener,noreferrer", `window features: ${features}`);
});

await check("a missing file shows its error, then a retry succeeds", async (page) => {
    await addViewers(page, [{ p1: "scores/later.nvd" }]);
    const text = await message(page);
    assert(text.includes("404"), `message: ${text}`);
    await closeMessage(page);
    const button = await waitRetryOffered(page);
    copyFileSync(join(scores, "piano_brace.nvd"), join(scores, "later.nvd"));
    await button.click();
    await waitShown(page);
});

await check("a refused connection shows its error and offers a retry", async (page) => {
    await addViewers(page, [{ p1: `http://127.0.0.1:${closedPort}/song.nvd` }]);
    const text = await message(page);
    assert(text.length > 0, "empty message");
    await closeMessage(page);
    await waitRetryOffered(page);
});

await check("a file of another kind is refused", async (page) => {
    // nv serve answers only .nvd files: a score's bytes under another name come from the page.
    const bytes = readFileSync(join(examples, "piano_brace.nvd"));
    await page.route("**/scores/piano_brace.mid", (route) => route.fulfill({ body: bytes }));
    await addViewers(page, [{ p1: "scores/piano_brace.mid" }]);
    const text = await message(page);
    assert(
        text === "파일을 읽어들일 수 없습니다\n\n비밀번호 오류이거나 LOAD 오류 입니다 ",
        `message: ${JSON.stringify(text)}`,
    );
    await closeMessage(page);
    await waitRetryOffered(page);
});

// The page's sound (web/viewer/nv-sound.js): what the synthesizer's audio thread has rendered.
async function synthStats(page) {
    return page.evaluate(() => customElements.get("nv-viewer").sound.stats());
}

await check("play sounds notes on the synthesizer and stop silences it at once", async (page) => {
    await addViewers(page, [{ p1: "scores/choral_repeats.nvd" }]);
    await waitShown(page);
    await widget(page, "SpeedButton5").click();
    await page.waitForFunction(
        () => {
            const root = document.querySelector("nv-viewer").shadowRoot;
            return root.querySelector('[data-nv="SpeedButton5"]').getAttribute("aria-pressed") === "true";
        },
        null,
        { timeout: 20000 },
    );
    await page.waitForTimeout(1500);
    const playing = await synthStats(page);
    assert(playing && playing.noteOns >= 4, `the synthesizer rendered ${playing?.noteOns} note-ons`);
    assert(playing.peak > 0.01, `the synthesizer's output peaked at ${playing.peak}`);
    await widget(page, "SpeedButton6").click();
    assert((await widget(page, "SpeedButton6").getAttribute("aria-pressed")) === "true", "stop is not down");
    await page.waitForTimeout(400);
    const stopped = await synthStats(page);
    assert(stopped.voices === 0, `${stopped.voices} voices still sound after stop`);
    assert(stopped.peak < 0.001, `the output peaked at ${stopped.peak} after stop`);
    await page.waitForTimeout(300);
    const later = await synthStats(page);
    assert(later.noteOns === stopped.noteOns, `${later.noteOns - stopped.noteOns} notes began after stop`);
});

await check("midi-output plays on a Web MIDI output with timestamps", async (page) => {
    await recordMidi(page);
    await addViewers(page, [{ p1: "scores/choral_repeats.nvd", "midi-output": "0" }]);
    await waitShown(page);
    await widget(page, "SpeedButton5").click();
    await page.waitForTimeout(1500);
    await widget(page, "SpeedButton6").click();
    const sent = await page.evaluate(() => globalThis.sentToMidi);
    const ons = await noteOns(page);
    assert(ons.length >= 4, `${ons.length} note-ons reached the output`);
    // Each note goes out stamped with the time it is due, not the time it was handed over.
    assert(
        ons.every((m) => typeof m.time === "number" && m.time > 0),
        "a note was sent without its time",
    );
    assert(
        ons.every((m, i) => i === 0 || m.time >= ons[i - 1].time),
        "the notes' times go backwards",
    );
    assert(
        ons.some((m) => m.time > m.sentAt),
        `no note was scheduled ahead: ${JSON.stringify(ons.slice(0, 3))}`,
    );
    const stopAt = sent.findIndex((m) => m.cleared);
    assert(stopAt > 0, "stop did not clear the output");
    assert(
        sent.slice(stopAt).some((m) => m.bytes && m.bytes[1] === 123),
        "no all-notes-off after stop",
    );
    assert((await synthStats(page)) === null, "the built-in synthesizer was started too");
});

await check("two elements share p1 to p4", async (page) => {
    await addViewers(page, [
        { p1: "scores/piano_brace.nvd", p3: "1.0 first" },
        { p1: "scores/choral_repeats.nvd", p4: "x" },
    ]);
    const values = await page.evaluate(() =>
        [...document.querySelectorAll("nv-viewer")].map((v) => [v.p1, v.p3, v.p4]),
    );
    assert(JSON.stringify(values[0]) === JSON.stringify(values[1]), `values ${JSON.stringify(values)}`);
    assert(
        values[0][0] === "scores/choral_repeats.nvd" && values[0][1] === "1.0 first" && values[0][2] === "x",
        `values ${JSON.stringify(values)}`,
    );
    await waitShown(page, 0);
    await waitShown(page, 1);
});

// The pixels of the first element's paint box, and how many of its pictures are still undecoded.
async function shownPixels(page) {
    return page.evaluate(() => {
        const viewer = document.querySelector("nv-viewer");
        const canvas = viewer.shadowRoot.querySelector("canvas");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        const core = viewer.core;
        const pictures = core._nv_picture_count(viewer.id_);
        let undecoded = 0;
        for (let i = 0; i < pictures; i++) undecoded += core._nv_picture_size(viewer.id_, i) > 0 ? 1 : 0;
        return { width: canvas.width, height: canvas.height, data: Array.from(data), pictures, undecoded };
    });
}

// The share of the paint box's pixels that differ by more than 64 from nv render of the score
// with the extra arguments, drawn at the viewer's resolution (on A4, 210 mm wide).
function differingShare(shown, score, extra = []) {
    const dpi = Math.round((shown.width * 25.4) / 210);
    const file = join(scores, `${score}-rendered.png`);
    execFileSync(nv, ["render", join(scores, `${score}.nvd`), "--dpi", String(dpi), ...extra, "-o", file]);
    const rendered = decodePng(readFileSync(file));
    assert(
        rendered.width === shown.width && rendered.height === shown.height,
        `nv render drew ${rendered.width}x${rendered.height}, the viewer ${shown.width}x${shown.height}`,
    );
    let differing = 0;
    for (let i = 0; i < shown.data.length; i += 4) {
        const delta = Math.max(...[0, 1, 2].map((k) => Math.abs(shown.data[i + k] - rendered.pixels[i + k])));
        if (delta > 64) differing++;
    }
    return { share: differing / (shown.width * shown.height), dpi };
}

// The paint box against nv render of the same page, for scores with pictures and Korean texts too:
// the browser decodes the pictures and draws the texts with the bundle's faces.
for (const score of ["choral_repeats", "korean_lead_sheet", "page_decorations"]) {
    await check(`the paint box matches nv render of ${score}`, async (page) => {
        await addViewers(page, [{ p1: `scores/${score}.nvd` }]);
        await waitShown(page);
        // Faces fetched by the first paint are drawn by a second.
        await page.waitForTimeout(500);
        const shown = await shownPixels(page);
        assert(shown.undecoded === 0, `${shown.undecoded} of ${shown.pictures} pictures were not decoded`);
        const { share, dpi } = differingShare(shown, score);
        // The browser smooths its text and lines, Cairo draws figures without anti-aliasing: edges
        // differ, the notation may not.
        console.log(
            `${score}: paint box against nv render at ${dpi} dpi (${shown.pictures} pictures): ` +
                `${(share * 100).toFixed(2)} % of pixels differ by more than 64`,
        );
        assert(share < 0.05, `${(share * 100).toFixed(2)} % of pixels differ`);
    });
}

await faceCases({ check, addViewers, waitShown, shownPixels, differingShare, assert, bundle, scores, nv });

await check("the transposition buttons draw what nv render --transpose draws", async (page) => {
    await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
    await waitShown(page);
    await widget(page, "sbtn_edit").click();
    for (let i = 0; i < 3; i++) await widget(page, "SpeedButton9").click();
    await widget(page, "SpeedButton10").click();
    // Closed again, the panel takes its guides away.
    await widget(page, "sbtn_edit").click();
    await page.waitForTimeout(500);
    const shown = await shownPixels(page);
    if (out) await page.screenshot({ path: join(out, "transposed-up-2.png") });
    const transposed = differingShare(shown, "korean_lead_sheet", ["--transpose", "2"]).share;
    const untransposed = differingShare(shown, "korean_lead_sheet").share;
    console.log(
        `korean_lead_sheet up 3, down 1: ${(transposed * 100).toFixed(2)} % of pixels differ from nv render ` +
            `--transpose 2, ${(untransposed * 100).toFixed(2)} % from the score as written`,
    );
    assert(transposed < 0.05 && transposed * 2 < untransposed, "the page is not the score two semitones up");
});

await check("the display buttons move the lyrics and change the notation size", async (page) => {
    await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
    await waitShown(page);
    await widget(page, "sbtn_edit").click();
    const before = await settledPaintBox(page);
    for (let i = 0; i < 4; i++) await widget(page, "SpeedButton16").click();
    const lower = await settledPaintBox(page);
    assert(lower.sum !== before.sum, "가사위치 ▼ changed nothing");
    for (let i = 0; i < 4; i++) await widget(page, "SpeedButton15").click();
    assert((await settledPaintBox(page)).sum === before.sum, "가사위치 ▲ did not bring the lyrics back");
    await widget(page, "SpeedButton13").click();
    const larger = await settledPaintBox(page);
    assert(larger.ink > before.ink, `폰트 ▲ did not draw larger notation: ${before.ink} -> ${larger.ink}`);
});

// ---- Following the play position, loop, solo and speed ----

// A recording stand-in for the reader's Web MIDI output.
async function recordMidi(page) {
    await page.evaluate(() => {
        globalThis.sentToMidi = [];
        const output = {
            id: "out-0",
            name: "recording output",
            send(bytes, time) {
                globalThis.sentToMidi.push({ bytes: Array.from(bytes), time, sentAt: performance.now() });
            },
            clear() {
                globalThis.sentToMidi.push({ cleared: true });
            },
        };
        navigator.requestMIDIAccess = async () => ({ outputs: new Map([["out-0", output]]), inputs: new Map() });
    });
}
async function noteOns(page) {
    return (await page.evaluate(() => globalThis.sentToMidi)).filter(
        (m) => m.bytes && (m.bytes[0] & 0xf0) === 0x90 && m.bytes[2] > 0,
    );
}
// Records every place the mark moves to (measure and page) and every page the counter shows.
async function recordMarks(page) {
    await page.evaluate(() => {
        const root = document.querySelector("nv-viewer").shadowRoot;
        const mark = root.querySelector('[data-nv="play-mark"]');
        const counter = root.querySelector('[data-nv="st_page"]');
        globalThis.nvMarks = [];
        globalThis.nvPages = [];
        new MutationObserver(() =>
            globalThis.nvMarks.push({ measure: Number(mark.dataset.measure), page: Number(mark.dataset.page) }),
        ).observe(mark, { attributes: true, attributeFilter: ["data-measure"] });
        new MutationObserver(() => globalThis.nvPages.push(counter.textContent)).observe(counter, {
            childList: true,
            characterData: true,
            subtree: true,
        });
    });
}
const runs = (list) => list.filter((value, i) => i === 0 || value !== list[i - 1]);
async function setTempo(page, percent) {
    await widget(page, "tempo").evaluate((input, percent) => {
        input.value = String(percent);
        input.dispatchEvent(new Event("input"));
    }, percent);
}
async function waitPlaying(page) {
    for (let i = 0; i < 200; i++) {
        if ((await widget(page, "SpeedButton5").getAttribute("aria-pressed")) === "true") return;
        await page.waitForTimeout(50);
    }
    throw new Error("playing did not start");
}
async function waitStopped(page, seconds) {
    for (let i = 0; i < seconds * 10; i++) {
        if ((await widget(page, "SpeedButton6").getAttribute("aria-pressed")) === "true") return;
        await page.waitForTimeout(100);
    }
    throw new Error(`still playing after ${seconds} s`);
}

await check("playing follows D.S. al Coda across pages and the page turns by itself", async (page) => {
    await addViewers(page, [{ p1: "scores/choral_repeats.nvd" }]);
    await waitShown(page);
    // On A6 its two lines fall on two pages.
    await widget(page, "sbtn_edit").click();
    await widget(page, "cb_PrintPaper").selectOption({ label: "A6용지 105X148(mm)" });
    await widget(page, "sbtn_edit").click();
    await page.waitForTimeout(300);
    assert((await text(page, "st_page")) === "1 / 2", `A6 gives ${await text(page, "st_page")}`);
    await recordMarks(page);
    await setTempo(page, 200);
    assert((await text(page, "tempo-value")) === "200%", "the speed is not shown");
    await widget(page, "SpeedButton5").click();
    await waitPlaying(page);
    await page.waitForTimeout(1200);
    if (out) await page.screenshot({ path: join(out, "following.png") });
    await waitStopped(page, 60);
    const { marks, pages, lags } = await page.evaluate(() => ({
        marks: globalThis.nvMarks,
        pages: globalThis.nvPages,
        lags: document.querySelector("nv-viewer").playBar.lags,
    }));
    const measures = runs(marks.map((m) => m.measure));
    const markPages = runs(marks.map((m) => m.page));
    console.log(
        `choral_repeats on A6 at 200 %: marked measures ${measures.join(",")}; the mark's pages ${markPages.join(",")}`,
    );
    assert(JSON.stringify(markPages) === "[1,2,1,2]", `the mark went over pages ${markPages}`);
    const shown = runs(pages);
    if (shown[0] === "1 / 2") shown.shift();
    assert(JSON.stringify(shown) === JSON.stringify(["2 / 2", "1 / 2", "2 / 2"]), `the counter showed ${runs(pages)}`);
    // D.S. al Coda: back to the start of the page, then on to the coda.
    assert(measures.indexOf(2, measures.indexOf(3)) > 0, `measures ${measures}`);
    const sorted = [...lags].sort((a, b) => a - b);
    console.log(
        `the mark moved ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms (median) and at most ` +
            `${sorted[sorted.length - 1].toFixed(1)} ms after its note was heard, over ${lags.length} moves`,
    );
});

// The paint box point of a measure: the first point of the first line that lies in it.
async function pointOfMeasure(page, measure) {
    return page.evaluate((measure) => {
        const viewer = document.querySelector("nv-viewer");
        for (let y = 0; y < viewer.canvas.height; y += 8) {
            for (let x = 0; x < viewer.canvas.width; x += 6) {
                if (viewer.core._nv_measure_at(viewer.id_, x, y) === measure) return { x: x + 10, y };
            }
        }
        return null;
    }, measure);
}

await check("a loop of measures 2 to 3 plays them again and again", async (page) => {
    await recordMidi(page);
    await addViewers(page, [{ p1: "scores/choral_repeats.nvd", "midi-output": "0" }]);
    await waitShown(page);
    await recordMarks(page);
    await setTempo(page, 200);
    const second = await pointOfMeasure(page, 2);
    const third = await pointOfMeasure(page, 3);
    assert(second && third, "measures 2 and 3 are not on the page");
    const canvas = widget(page, "PaintBox_PrintPaper");
    await canvas.click({ position: second, modifiers: ["Shift"] });
    await canvas.click({ position: third, modifiers: ["Shift"] });
    assert((await widget(page, "loop").getAttribute("aria-pressed")) === "true", "the loop is not shown");
    for (let i = 0; i < 150; i++) {
        if (runs(await page.evaluate(() => globalThis.nvMarks.map((m) => m.measure))).length >= 6) break;
        await page.waitForTimeout(100);
    }
    await widget(page, "SpeedButton6").click();
    const measures = runs(await page.evaluate(() => globalThis.nvMarks.map((m) => m.measure)));
    assert(JSON.stringify(measures.slice(0, 6)) === "[2,3,2,3,2,3]", `the loop marked ${measures}`);
    // Every pass sends the same notes in the same order.
    const keys = (await noteOns(page)).map((m) => m.bytes[1]);
    const first = keys.indexOf(keys[0], 1);
    assert(
        first > 0 && keys.slice(0, first).join() === keys.slice(first, 2 * first).join(),
        `the passes differ: ${keys.join(",")}`,
    );
    await widget(page, "loop").click();
    assert((await widget(page, "loop").getAttribute("aria-pressed")) === "false", "the loop did not end");
});

await check("a click on a measure plays from there", async (page) => {
    await recordMidi(page);
    await addViewers(page, [{ p1: "scores/choral_repeats.nvd", "midi-output": "0" }]);
    await waitShown(page);
    await recordMarks(page);
    const third = await pointOfMeasure(page, 3);
    assert(third, "measure 3 is not on the page");
    await widget(page, "PaintBox_PrintPaper").click({ position: third });
    await waitPlaying(page);
    for (let i = 0; i < 50 && (await page.evaluate(() => globalThis.nvMarks.length)) === 0; i++)
        await page.waitForTimeout(100);
    await widget(page, "SpeedButton6").click();
    const measures = runs(await page.evaluate(() => globalThis.nvMarks.map((m) => m.measure)));
    assert(measures[0] === 3, `playing began at measure ${measures[0]} (${measures})`);
});

await check("solo sends one track's notes, and half speed doubles the time between onsets", async (page) => {
    await recordMidi(page);
    await addViewers(page, [{ p1: "scores/choral_repeats.nvd", "midi-output": "0" }]);
    await waitShown(page);
    const onsetGap = async () => {
        await page.evaluate(() => {
            globalThis.sentToMidi = [];
        });
        await widget(page, "SpeedButton5").click();
        await page.waitForTimeout(4000);
        await widget(page, "SpeedButton6").click();
        const times = runs((await noteOns(page)).map((m) => m.time));
        assert(times.length >= 2, `only ${times.length} onsets`);
        return { gap: times[1] - times[0], channels: new Set((await noteOns(page)).map((m) => m.bytes[0] & 0x0f)) };
    };
    const both = await onsetGap();
    assert(both.channels.size >= 2, `both tracks play on ${[...both.channels]}`);
    await widget(page, "tracks").click();
    const names = await widget(page, "track-list").locator("span").allTextContents();
    assert(names.join() === "Soprano,Alto,Tenor,Bass", `the track list names ${names}`);
    await widget(page, "solo-0").check();
    const solo = await onsetGap();
    assert(solo.channels.size === 1, `the solo played on channels ${[...solo.channels]}`);
    await widget(page, "solo-0").uncheck();
    await widget(page, "tracks").click();
    await setTempo(page, 50);
    const slow = await onsetGap();
    console.log(`choral_repeats: onsets ${both.gap.toFixed(1)} ms apart at 100 %, ${slow.gap.toFixed(1)} ms at 50 %`);
    assert(Math.abs(slow.gap / both.gap - 2) < 0.1, `the gap went from ${both.gap} to ${slow.gap} ms`);
});

await check("the keyboard keys do what they say", async (page) => {
    await addViewers(page, [{ p1: "scores/large_benchmark.nvd" }]);
    await waitShown(page);
    const count = Number((await text(page, "st_page")).split(" / ")[1]);
    await widget(page, "ScrollBox1").focus();
    const counter = async (expected, key) => {
        for (let i = 0; i < 30 && (await text(page, "st_page")) !== expected; i++) await page.waitForTimeout(50);
        assert(
            (await text(page, "st_page")) === expected,
            `${key}: counter ${await text(page, "st_page")}, not ${expected}`,
        );
    };
    await page.keyboard.press("ArrowRight");
    await counter(`2 / ${count}`, "→");
    await page.keyboard.press("End");
    await counter(`${count} / ${count}`, "End");
    await page.keyboard.press("ArrowLeft");
    await counter(`${count - 1} / ${count}`, "←");
    await page.keyboard.press("Home");
    await counter(`1 / ${count}`, "Home");
    const width = async () => (await paintBox(page)).width;
    const before = await width();
    await page.keyboard.press("+");
    await page.waitForTimeout(200);
    assert((await width()) > before, `+ left the page ${await width()} wide`);
    await page.keyboard.press("-");
    await page.waitForTimeout(200);
    assert((await width()) === before, `- gave ${await width()}, not ${before}`);
    const playing = () => widget(page, "SpeedButton5").getAttribute("aria-pressed");
    await page.keyboard.press(" ");
    for (let i = 0; i < 100 && (await playing()) !== "true"; i++) await page.waitForTimeout(50);
    assert((await playing()) === "true", "Space did not start playing");
    await page.keyboard.press(" ");
    for (let i = 0; i < 40 && (await playing()) === "true"; i++) await page.waitForTimeout(50);
    assert((await playing()) !== "true", "Space did not stop playing");
    // Escape closes a dialog; the focus is visible on the control that has it.
    await widget(page, "sbtn_print").focus();
    await page.keyboard.press("Enter");
    await widget(page, "TFmNotePrint").waitFor({ state: "visible" });
    await page.keyboard.press("Escape");
    await widget(page, "TFmNotePrint").waitFor({ state: "hidden" });
    await widget(page, "BitBtn7").focus();
    const outline = await widget(page, "BitBtn7").evaluate((button) => getComputedStyle(button).outlineStyle);
    assert(outline !== "none", "the focused button shows no outline");
});

await check("every control has an accessible name", async (page) => {
    await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
    await waitShown(page);
    await widget(page, "sbtn_edit").click();
    const snapshot = await page.locator(viewer()).ariaSnapshot();
    if (out) writeFileSync(join(out, "aria-snapshot.yaml"), snapshot);
    const buttons = snapshot.split("\n").filter((line) => /^\s*- button\b/.test(line));
    assert(buttons.length >= 20, `only ${buttons.length} buttons in\n${snapshot}`);
    const unnamed = buttons.filter((line) => !/- button "[^"]+ \([a-z][^"]*\)"/.test(line));
    assert(unnamed.length === 0, `buttons without a Korean and English name: ${unnamed.join("; ")}`);
    assert(/- button "조옮김 ▲ \(transpose up\)"/.test(snapshot), "the transposition button is not named by its row");
    assert(
        /- img "악보 korean_lead_sheet\.nvd, 1 \/ 1 쪽 \(score korean_lead_sheet\.nvd, page 1 of 1\)"/.test(snapshot),
        `the paint box is not named:\n${snapshot}`,
    );
    assert(/- status: 1 \/ 1/.test(snapshot), "the page counter is not a status");
    assert(/- combobox "용지 \(paper\)"/.test(snapshot), "the paper list is not named");
});

// The print dialog as the reader meets it, and the browser's printing under it: every page of the
// score becomes one sheet of the printed document, at the paper's size, looking like nv render of
// that page at the dialog's resolution.
await check("the print dialog prints every page as one sheet", async (page) => {
    await addViewers(page, [{ p1: "scores/clefs_and_signs.nvd" }]);
    await waitShown(page);
    // Landscape: the sheets follow the viewer's orientation.
    await widget(page, "sbtn_edit").click();
    await widget(page, "rg_Orientation").locator("input >> nth=1").check();
    await widget(page, "sbtn_edit").click();
    await page.waitForTimeout(300);
    const count = Number((await text(page, "st_page")).split(" / ")[1]);
    assert(count >= 2, `only ${count} pages`);
    const before = await settledPaintBox(page);
    // The browser's own print dialog is not part of the test: print() is counted, and the sheets
    // it would print are taken with page.pdf, which prints the document the same way.
    await page.evaluate(() => {
        window.nvPrinted = 0;
        window.print = () => {
            window.nvPrinted++;
        };
    });
    const dialog = widget(page, "TFmNotePrint");
    await widget(page, "sbtn_print").click();
    await dialog.waitFor({ state: "visible" });
    // Escape is the cancel button.
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });
    await widget(page, "sbtn_print").click();
    await dialog.waitFor({ state: "visible" });
    const control = (name) => dialog.locator(`[data-nv="${name}"]`);
    assert(
        (await control("st_name").textContent()) === "브라우저 인쇄",
        `printer ${await control("st_name").textContent()}`,
    );
    const papers = await widget(page, "cb_PrintPaper").evaluate((select) => select.options[select.selectedIndex].text);
    assert((await control("st_size").textContent()) === papers, `paper ${await control("st_size").textContent()}`);
    assert((await control("se_dpi").inputValue()) === "300", `dpi ${await control("se_dpi").inputValue()}`);
    assert((await control("st_count").inputValue()) === "1", "copies");
    assert((await control("se_penwidth").inputValue()) === "2", "pen width");
    assert(await control("rg_Ori").locator("input >> nth=0").isDisabled(), "the orientation can be changed");
    assert(
        (await control("BitBtn1").textContent()) === "인  쇄" && (await control("BitBtn2").textContent()) === "취  소",
        "button captions",
    );
    assert((await control("Memo1").textContent()).startsWith("프린터를 바꾸고 싶으면"), "advice");
    assert(await control("Panel1").isHidden(), "the range is shown for all pages");
    await control("rg_printRange").locator("input >> nth=2").check();
    await control("Edt_page").waitFor({ state: "visible" });
    assert((await control("Edt_page").getAttribute("placeholder")) === "ex) 3-5   : 3에서 5페이지까지", "range hint");
    if (out) await page.screenshot({ path: join(out, "print-dialog.png") });
    await control("rg_printRange").locator("input >> nth=0").check();
    await control("Panel1").waitFor({ state: "hidden" });
    // The values the progress bar takes while the pages are drawn.
    await control("ProgressBar1").evaluate((bar) => {
        window.nvProgress = [];
        new MutationObserver(() => window.nvProgress.push(bar.value)).observe(bar, {
            attributes: true,
            attributeFilter: ["value"],
        });
    });
    const started = Date.now();
    await control("BitBtn1").click();
    assert((await message(page)) === "인쇄를 완료했습니다 !", `message ${await message(page)}`);
    const printMs = Date.now() - started;
    const printed = await page.evaluate(() => {
        const part = document.querySelector("[data-nv-print-sheets]");
        const sheets = [...(part?.children ?? [])];
        return {
            calls: window.nvPrinted,
            progress: window.nvProgress,
            ready: part?.dataset.nvPrintReady,
            sizes: sheets.map(
                (sheet) =>
                    sheet.getAttribute("viewBox")?.split(" ").slice(2).join("x") ??
                    `${sheet.naturalWidth}x${sheet.naturalHeight}`,
            ),
        };
    });
    assert(printed.calls === 1, `print() called ${printed.calls} times`);
    assert(printed.ready === "true" && printed.sizes.length === count, `sheets ${JSON.stringify(printed)}`);
    // A4 across at 300 dots per inch.
    assert(
        printed.sizes.every((size) => size === "3508x2480"),
        `sheet sizes ${printed.sizes}`,
    );
    for (let i = 1; i <= count; i++)
        assert(printed.progress.includes(i), `progress ${JSON.stringify(printed.progress)}`);
    const pdf = join(scores, "printed.pdf");
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
    const info = execFileSync("pdfinfo", [pdf]).toString();
    const sheets = Number(info.match(/^Pages:\s+(\d+)/m)?.[1]);
    const size = info.match(/^Page size:\s+([\d.]+) x ([\d.]+)/m);
    assert(sheets === count, `the printed document has ${sheets} sheets for ${count} pages`);
    assert(Math.abs(Number(size[1]) - 841.9) < 1.5 && Math.abs(Number(size[2]) - 595.3) < 1.5, `sheet ${size[0]}`);
    // The second sheet against nv render of page 2 at the job's resolution, at which the job laid
    // the score out.
    execFileSync("pdftoppm", [
        "-r",
        "300",
        "-f",
        "2",
        "-l",
        "2",
        "-png",
        "-singlefile",
        pdf,
        join(scores, "printed-2"),
    ]);
    const sheet = decodePng(readFileSync(join(scores, "printed-2.png")));
    const rendered = join(scores, "rendered-2.png");
    execFileSync(nv, [
        "render",
        join(scores, "clefs_and_signs.nvd"),
        "--page",
        "2",
        "--landscape",
        "--dpi",
        "300",
        "--pen",
        "2",
        "-o",
        rendered,
    ]);
    const expected = decodePng(readFileSync(rendered));
    if (out) {
        copyFileSync(join(scores, "printed-2.png"), join(out, "printed-sheet-2.png"));
        copyFileSync(rendered, join(out, "rendered-page-2.png"));
    }
    assert(
        Math.abs(sheet.width - expected.width) <= 2 && Math.abs(sheet.height - expected.height) <= 2,
        `sheet ${sheet.width}x${sheet.height}, nv render ${expected.width}x${expected.height}`,
    );
    // The browser smooths its lines where Cairo sets whole pixels, and the sheet's picture is
    // resampled into the PDF and out of it again: an edge pixel of the sheet that is grey lies
    // between the black and white of nv render's pixels near it. Besides the share of pixels that
    // differ, the share that lies outside the range of nv render's pixels within two pixels
    // (a sixth of a millimetre).
    const close = (a, b) => [0, 1, 2].every((k) => Math.abs(sheet.pixels[a + k] - expected.pixels[b + k]) <= 64);
    const width = Math.min(sheet.width, expected.width);
    const height = Math.min(sheet.height, expected.height);
    const withinNeighbours = (x, y, a) =>
        [0, 1, 2].every((k) => {
            let low = 255;
            let high = 0;
            for (let dy = -2; dy <= 2; dy++) {
                for (let dx = -2; dx <= 2; dx++) {
                    const ex = Math.min(width - 1, Math.max(0, x + dx));
                    const ey = Math.min(height - 1, Math.max(0, y + dy));
                    const value = expected.pixels[(ey * expected.width + ex) * 4 + k];
                    low = Math.min(low, value);
                    high = Math.max(high, value);
                }
            }
            return sheet.pixels[a + k] >= low - 64 && sheet.pixels[a + k] <= high + 64;
        });
    let differing = 0;
    let unmatched = 0;
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const a = (y * sheet.width + x) * 4;
            if (close(a, (y * expected.width + x) * 4)) continue;
            differing++;
            if (!withinNeighbours(x, y, a)) unmatched++;
        }
    }
    const share = differing / (expected.width * expected.height);
    const unmatchedShare = unmatched / (expected.width * expected.height);
    console.log(
        `clefs_and_signs printed in the browser: ${count} sheets at 300 dpi in ${printMs} ms; sheet 2 against ` +
            `nv render at 300 dpi, pen 2: ${(share * 100).toFixed(2)} % of pixels differ by more than 64, ` +
            `${(unmatchedShare * 100).toFixed(2)} % lie outside their neighbours' range`,
    );
    assert(
        unmatchedShare < 0.01,
        `${(unmatchedShare * 100).toFixed(2)} % of pixels lie outside their neighbours' range`,
    );
    await closeMessage(page);
    await dialog.waitFor({ state: "hidden" });
    const after = await settledPaintBox(page);
    assert(
        after.width === before.width && after.height === before.height,
        `the view is ${after.width}x${after.height} after printing, ${before.width}x${before.height} before`,
    );
});

await (await import("./sound-cases.mjs")).soundCases({ check, addViewers, waitShown, widget, assert, nv, scores });
await (
    await import("./screen.mjs")
).default({ check, assert, addViewers, waitShown, widget, text, nv, scores, bundle, out });
await (await import("./page-limits.mjs")).pageLimitCases({ check, assert, addViewers, waitShown, nv, scores, out });
await printCases({ check, assert, addViewers, waitShown, widget, message, closeMessage, scores, nv, out });
await fetchLimitCases({
    check,
    addViewers,
    message,
    closeMessage,
    waitRetryOffered,
    waitShown,
    assert,
    browser,
    nv,
    bundle,
    examples,
});

await browser.close();
server.kill();
rmSync(scores, { recursive: true, force: true });
for (const line of results) console.log(line);
console.log(`${results.length - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
