// What a reader downloads and waits for on a real network, in headless Chromium with a cold cache
// (a new browser context per run) and the network emulated through the DevTools protocol at
// 20 Mbit/s down and 40 ms latency:
//   - bytes transferred until the final drawing (page, scripts, WebAssembly, faces, score) of
//     korean_lead_sheet and choral_repeats, as this server sent them, and as a server sending the
//     bundle's .br files would (the .br size of each file fetched);
//   - navigation to the final drawing of korean_lead_sheet;
//   - the first page of large_benchmark, from its bytes to drawn, cold and unthrottled;
//   - scripts and WebAssembly, gzipped;
//   - beside OSMD (npm opensheetmusicdisplay, on nv musicxml of the same score): navigation to the
//     first drawing at 20 Mbit/s, and the ratio.
//
//   node bundle_network.mjs --nv PATH/TO/nv --bundle DIST --scores DIR [--runs N] [--verbose]
//                                          [--large-only]
//
// --verbose lists every file asked for before the final drawing of the first run of each score,
// with the bytes sent, largest first, and apart from them what the page asked for after it.
//
// Prints the figures (medians over the runs) against the goals; asserts nothing.

import { execFileSync, spawn } from "node:child_process";
import {
    copyFileSync,
    existsSync,
    mkdtempSync,
    readFileSync,
    readdirSync,
    rmSync,
    statSync,
    writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const nv = option("--nv", "");
const bundle = option("--bundle", "");
const examples = option("--scores", "");
const runs = Number(option("--runs", "3"));
const verbose = process.argv.includes("--verbose");
// --large-only measures the first page of large_benchmark alone (to compare builds of the core).
const largeOnly = process.argv.includes("--large-only");
if (!existsSync("/usr/bin/chromium")) {
    console.log("skipped: no /usr/bin/chromium");
    process.exit(0);
}
const webModules = new URL("../../web/node_modules/", import.meta.url);
const { chromium } = await import(new URL("playwright-core/index.mjs", webModules).href);

// The scores, and OSMD's page beside them when OSMD is installed.
const scores = mkdtempSync(join(tmpdir(), "nv-bench-network-"));
for (const file of readdirSync(examples))
    if (file.endsWith(".nvd")) copyFileSync(join(examples, file), join(scores, file));
const osmdScript = new URL("opensheetmusicdisplay/build/opensheetmusicdisplay.min.js", webModules);
const haveOsmd = existsSync(osmdScript);
if (haveOsmd) {
    copyFileSync(osmdScript, join(scores, "opensheetmusicdisplay.min.js"));
    writeFileSync(
        join(scores, "osmd.html"),
        `<!doctype html><meta charset="utf-8"><div id="score"></div>
<script src="opensheetmusicdisplay.min.js"></script>
<script>
const name = new URLSearchParams(location.search).get("score");
const osmd = new opensheetmusicdisplay.OpenSheetMusicDisplay("score", { backend: "canvas", autoResize: false });
fetch(name).then((r) => r.text()).then((xml) => osmd.load(xml)).then(() => {
  osmd.render();
  globalThis.firstDrawingAt = performance.now();
});
</script>`,
    );
}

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
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The size of the .br beside a bundle file, or of the file itself.
function brotliSize(url) {
    const path = decodeURIComponent(new URL(url).pathname);
    const file = path.startsWith("/scores/") ? join(scores, path.slice(8)) : join(bundle, path);
    for (const candidate of [`${file}.br`, file]) if (existsSync(candidate)) return statSync(candidate).size;
    return 0;
}

// Opens a page in a fresh context; answers when it set globalThis.firstDrawingAt (the element's
// first nv-paint, which is its final drawing: the element draws a page once its faces are in).
async function coldLoad(path, throttled, server = origin) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 1100 } });
    const page = await context.newPage();
    const session = await context.newCDPSession(page);
    await session.send("Network.enable");
    if (throttled) {
        await session.send("Network.emulateNetworkConditions", {
            offline: false,
            latency: 40,
            downloadThroughput: 20e6 / 8,
            uploadThroughput: 20e6 / 8,
        });
    }
    const urls = new Map();
    const sentAt = new Map();
    const fetched = [];
    session.on("Network.requestWillBeSent", (event) => sentAt.set(event.requestId, event.wallTime * 1000));
    session.on("Network.responseReceived", (event) => urls.set(event.requestId, event.response.url));
    session.on("Network.loadingFinished", (event) => {
        const url = urls.get(event.requestId) ?? "";
        fetched.push({
            url,
            bytes: event.encodedDataLength,
            brotli: brotliSize(url),
            sentAt: sentAt.get(event.requestId) ?? 0,
            doneAt: Date.now(),
        });
    });
    await page.addInitScript(() => {
        const dispatch = EventTarget.prototype.dispatchEvent;
        EventTarget.prototype.dispatchEvent = function (event) {
            if (event.type === "nv-paint" && !globalThis.firstDrawingAt) globalThis.firstDrawingAt = performance.now();
            return dispatch.call(this, event);
        };
    });
    const navigatedAt = Date.now();
    await page.goto(`${server}${path}`);
    await page.waitForFunction(() => globalThis.firstDrawingAt > 0, null, { timeout: 120000, polling: 50 });
    const drawnAt = await page.evaluate(() => globalThis.firstDrawingAt);
    const drawnWallTime = await page.evaluate(() => performance.timeOrigin + globalThis.firstDrawingAt);
    const timing = await page.evaluate(() => {
        const viewer = document.querySelector("nv-viewer");
        return viewer ? viewer.timing.firstPaintAt - viewer.timing.bytesAt : 0;
    });
    // A request sent before the drawing and finished after it (a late slice) is counted; what
    // the page asks for after the drawing (the sound, fetched once the page is idle) is not, and
    // is listed apart.
    await page.waitForTimeout(500);
    await context.close();
    const before = fetched.filter((file) => file.sentAt <= drawnWallTime);
    const after = fetched.filter((file) => file.sentAt > drawnWallTime);
    const sum = (files, key) => files.reduce((total, file) => total + file[key], 0);
    for (const file of fetched) {
        file.start = file.sentAt - navigatedAt;
        file.end = file.doneAt - navigatedAt;
    }
    return {
        drawnAt,
        bytes: sum(before, "bytes"),
        brotliBytes: sum(before, "brotli"),
        files: before.length,
        fetched: before,
        afterBytes: sum(after, "bytes"),
        after,
        bytesToDrawn: timing,
    };
}

const results = {};
for (const score of largeOnly ? [] : ["korean_lead_sheet", "choral_repeats"]) {
    const list = [];
    for (let run = 0; run < runs; run++) list.push(await coldLoad(`/index.html?score=${score}.nvd`, true));
    results[score] = list;
}
const large = [];
for (let run = 0; run < runs; run++)
    large.push((await coldLoad("/index.html?score=large_benchmark.nvd", false)).bytesToDrawn);
// OSMD's page is served by a small server of its own (nv serve serves scores and the bundle
// only), which sends every file brotli-compressed as nv serve sends the bundle's .br files.
function serveOsmd() {
    const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".musicxml": "application/xml" };
    const files = new Map();
    for (const file of ["osmd.html", "opensheetmusicdisplay.min.js", "korean_lead_sheet.musicxml"]) {
        const data = readFileSync(join(scores, file));
        files.set(`/${file}`, {
            type: types[file.slice(file.lastIndexOf("."))],
            body: brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }),
        });
    }
    const osmdServer = createServer((request, response) => {
        const file = files.get(new URL(request.url, "http://localhost").pathname);
        if (!file) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { "Content-Type": file.type, "Content-Encoding": "br" }).end(file.body);
    });
    return new Promise((resolve) => osmdServer.listen(0, "127.0.0.1", () => resolve(osmdServer)));
}

let osmd = null;
if (haveOsmd && !largeOnly) {
    execFileSync(nv, [
        "musicxml",
        join(scores, "korean_lead_sheet.nvd"),
        "-o",
        join(scores, "korean_lead_sheet.musicxml"),
    ]);
    const osmdServer = await serveOsmd();
    const osmdOrigin = `http://127.0.0.1:${osmdServer.address().port}`;
    const list = [];
    for (let run = 0; run < runs; run++)
        list.push(await coldLoad("/osmd.html?score=korean_lead_sheet.musicxml", true, osmdOrigin));
    osmd = { drawnAt: median(list.map((r) => r.drawnAt)), bytes: median(list.map((r) => r.bytes)) };
    osmdServer.close();
}
await browser.close();
server.kill();
rmSync(scores, { recursive: true, force: true });

let gzipped = 0;
for (const file of readdirSync(bundle)) if (/\.(js|wasm)\.gz$/.test(file)) gzipped += statSync(join(bundle, file)).size;

const kb = (bytes) => `${(bytes / 1000).toFixed(0)} KB`;
console.log(`runs: ${runs}, cold cache, 20 Mbit/s and 40 ms latency unless said`);
if (largeOnly) {
    console.log(
        `first page of large_benchmark, bytes to drawn, cold, unthrottled: ${median(large).toFixed(0)} ms ` +
            `(runs: ${large.map((ms) => ms.toFixed(0)).join(", ")})`,
    );
    process.exit(0);
}
for (const [score, goal] of [
    ["korean_lead_sheet", 600e3],
    ["choral_repeats", 450e3],
]) {
    const list = results[score];
    const sent = median(list.map((r) => r.bytes));
    const brotli = median(list.map((r) => r.brotliBytes));
    console.log(
        `${score}: bytes until the final drawing ${kb(sent)} as nv serve sent them, ${kb(brotli)} with the .br files ` +
            `(${list[0].files} files; goal <= ${kb(goal)}); navigation to final drawing ${median(list.map((r) => r.drawnAt)).toFixed(0)} ms; ` +
            `asked for after the drawing within 0.5 s: ${kb(median(list.map((r) => r.afterBytes)))}`,
    );
    if (verbose) {
        const show = (file) =>
            `  ${String(file.bytes).padStart(8)} B sent, ${String(file.brotli).padStart(8)} B .br  ${new URL(file.url).pathname}`;
        for (const file of [...list[0].fetched].sort((a, b) => b.bytes - a.bytes)) console.log(show(file));
        console.log("  in the order asked for: start → end (ms after navigation)");
        for (const file of [...list[0].fetched].sort((a, b) => a.start - b.start))
            console.log(
                `  ${file.start.toFixed(0).padStart(6)} → ${file.end.toFixed(0).padStart(6)}  ${new URL(file.url).pathname}`,
            );
        if (list[0].after.length) console.log("  asked for after the drawing:");
        for (const file of [...list[0].after].sort((a, b) => b.bytes - a.bytes)) console.log(show(file));
    }
}
console.log(
    `navigation to final drawing, korean_lead_sheet: ${median(results.korean_lead_sheet.map((r) => r.drawnAt)).toFixed(0)} ms (goal <= 1500 ms)`,
);
console.log(
    `first page of large_benchmark, bytes to drawn, cold, unthrottled: ${median(large).toFixed(0)} ms (goal <= 600 ms)`,
);
console.log(`scripts and WebAssembly, gzipped: ${(gzipped / 1024).toFixed(0)} KiB (goal <= 260 KiB)`);
if (osmd) {
    const nvFirst = median(results.korean_lead_sheet.map((r) => r.drawnAt));
    console.log(
        `navigation to first drawing, korean_lead_sheet at 20 Mbit/s: NV ${nvFirst.toFixed(0)} ms, OSMD ${osmd.drawnAt.toFixed(0)} ms ` +
            `(OSMD / NV = ${(osmd.drawnAt / nvFirst).toFixed(2)}; OSMD transferred ${kb(osmd.bytes)})`,
    );
} else {
    console.log("OSMD is not installed in web/node_modules: no side-by-side figure");
}
