// Draws the canvas test scene with the web canvas in headless Chromium and checks its pixels.
//
//   node run.mjs --module-dir DIR [--music-font FILE] [--out scene.png]
//
// DIR holds canvas_test.js and canvas_test.wasm, built with em++. Exits 77 (a skipped test for
// ctest) when Chromium, playwright-core or the module is missing, 1 when a check fails.

import { createServer } from "node:http";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { decodePng } from "../support/png.mjs";

const SKIP = 77;
const here = dirname(fileURLToPath(import.meta.url));
const chromiumPath = "/usr/bin/chromium";

function option(name, fallback) {
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const moduleDir = option("--module-dir", here);
const musicFont = option("--music-font", "");
const out = option("--out", "");

function skip(reason) {
    console.log(`skipped: ${reason}`);
    process.exit(SKIP);
}

if (!existsSync(chromiumPath)) skip(`no ${chromiumPath}`);
if (!existsSync(join(moduleDir, "canvas_test.js"))) skip(`no canvas_test.js in ${moduleDir} (em++ missing?)`);
let chromium;
try {
    ({ chromium } = await import("playwright-core"));
} catch {
    skip("playwright-core is not installed (run scripts/bootstrap-web)");
}

// The same stand-ins for the Windows faces as the native font configuration.
const fontDir = "/usr/share/fonts/truetype";
const fonts = [
    { family: "굴림", file: `${fontDir}/unfonts-core/UnDotum.ttf` },
    { family: "Times New Roman", file: `${fontDir}/liberation2/LiberationSerif-Regular.ttf` },
    { family: "Tahoma", file: `${fontDir}/dejavu/DejaVuSansCondensed.ttf` },
    { family: "Tahoma", file: `${fontDir}/dejavu/DejaVuSansCondensed-Bold.ttf`, descriptors: { weight: "bold" } },
];
if (musicFont && existsSync(musicFont)) fonts.push({ family: "ZuderurUzidA", file: musicFont });
const served = new Map();
const fontList = [];
for (const [i, font] of fonts.entries()) {
    if (!existsSync(font.file)) continue;
    const url = `fonts/${i}-${basename(font.file)}`;
    served.set("/" + url, font.file);
    fontList.push({ family: font.family, url, descriptors: font.descriptors });
}
served.set("/", join(here, "index.html"));
served.set("/canvas_test.js", join(moduleDir, "canvas_test.js"));
served.set("/canvas_test.wasm", join(moduleDir, "canvas_test.wasm"));
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".ttf": "font/ttf" };

const server = createServer((request, response) => {
    const path = new URL(request.url, "http://localhost").pathname;
    if (path === "/favicon.ico") {
        response.writeHead(204);
        response.end();
        return;
    }
    if (path === "/fonts.json") {
        response.writeHead(200, { "content-type": "application/json" });
        response.end(JSON.stringify(fontList));
        return;
    }
    const file = served.get(path);
    if (!file || !existsSync(file)) {
        response.writeHead(404);
        response.end();
        return;
    }
    const extension = file.slice(file.lastIndexOf("."));
    response.writeHead(200, { "content-type": types[extension] || "application/octet-stream" });
    response.end(readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const port = server.address().port;

const userDataDir = mkdtempSync(join(tmpdir(), "nv-chromium-"));
const failures = [];
let context;
try {
    context = await chromium.launchPersistentContext(userDataDir, {
        executablePath: chromiumPath,
        headless: true,
        args: [
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
        ],
        viewport: { width: 640, height: 400 },
    });
    const page = context.pages()[0] || (await context.newPage());
    page.on("pageerror", (error) => failures.push(`page error: ${error.message}`));
    page.on("console", (message) => console.log(`page: ${message.text()}`));
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction(() => window.nvSceneDone || window.nvSceneError, null, { timeout: 60000 });
    const error = await page.evaluate(() => window.nvSceneError);
    if (error) throw new Error(error);
    const probes = await page.evaluate(() => window.nvProbes);
    const png = await page.locator("#scene").screenshot();
    if (out) writeFileSync(out, png);
    const image = decodePng(png);
    const at = (x, y) => Array.from(image.pixels.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 3));
    for (const [x, y, color] of probes) {
        const want = [color & 255, (color >> 8) & 255, (color >> 16) & 255];
        const got = at(x, y);
        if (got.some((v, k) => Math.abs(v - want[k]) > 2)) failures.push(`at ${x},${y}: ${got} instead of ${want}`);
    }
    // Texts: ink of the text colour where the scene draws them.
    const count = (left, top, right, bottom, test) => {
        let n = 0;
        for (let y = top; y < bottom; ++y) for (let x = left; x < right; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    };
    const dark = (p) => p[0] < 60 && p[1] < 60 && p[2] < 60;
    const blue = (p) => p[2] > 150 && p[0] < 80 && p[1] < 80;
    const texts = [
        ["music glyphs", 24, 236, 300, 310, dark, 200],
        ["Korean text", 330, 270, 500, 300, blue, 100],
        ["Times New Roman text", 330, 232, 600, 252, dark, 100],
    ];
    for (const [what, left, top, right, bottom, test, least] of texts) {
        const n = count(left, top, right, bottom, test);
        if (n < least) failures.push(`${what}: ${n} pixels of ink, fewer than ${least}`);
    }
} catch (error) {
    failures.push(String((error && error.stack) || error));
} finally {
    if (context) await context.close();
    server.close();
    rmSync(userDataDir, { recursive: true, force: true });
}
for (const failure of failures) console.log(`FAIL ${failure}`);
console.log(failures.length ? "web canvas scene: failed" : "web canvas scene: all probes match");
process.exit(failures.length ? 1 : 0);
