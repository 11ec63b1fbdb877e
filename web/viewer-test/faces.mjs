// Browser cases of the text faces fetched by need: the bundle's faces come in WOFF2 slices by
// Unicode range, and a page fetches only the slices of the faces it draws that hold characters
// it draws, on a network emulated at 20 Mbit/s with 40 ms latency. Called from run.mjs.

import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// A syllable outside KS X 1001 and outside the frequency list: it lives in a late slice.
const RARE_SYLLABLE = "똠";

function codesOf(range) {
    const codes = new Set();
    for (const part of range.split(",")) {
        const [first, last] = part.split("-").map((hex) => Number.parseInt(hex, 16));
        for (let code = first; code <= (last ?? first); code++) codes.add(code);
    }
    return codes;
}

// The bundle's faces list, by the hashed file name of every slice: its face's names, its
// variant and the characters it holds.
function readSlices(bundle) {
    const fonts = join(bundle, "fonts");
    const listFile = readdirSync(fonts).find((file) => /^faces\.[0-9a-f]+\.json$/.test(file));
    const list = JSON.parse(readFileSync(join(fonts, listFile), "utf8"));
    const slices = new Map();
    for (const face of list.faces) {
        for (const [variant, parts] of Object.entries(face.slices)) {
            for (const [slice, file, range] of parts) {
                slices.set(file, { names: face.names, variant, slice, codes: codesOf(range ?? list.ranges[slice]) });
            }
        }
    }
    return { fallback: list.fallback, slices };
}

async function emulateNetwork(page, context) {
    const session = await context.newCDPSession(page);
    await session.send("Network.enable");
    await session.send("Network.emulateNetworkConditions", {
        offline: false,
        latency: 40,
        downloadThroughput: 20e6 / 8,
        uploadThroughput: 20e6 / 8,
    });
}

// Records every text the page draws on a canvas with its font, and the face slices it fetches.
async function watch(page) {
    await page.evaluate(() => {
        globalThis.drawnTexts = [];
        const fill = CanvasRenderingContext2D.prototype.fillText;
        CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
            globalThis.drawnTexts.push([this.font, String(text)]);
            return fill.call(this, text, ...rest);
        };
    });
    const fetched = [];
    page.on("request", (request) => {
        const found = request.url().match(/\/fonts\/([^/?]+\.woff2)$/);
        if (found && !found[1].startsWith("ZuderurUzidA")) fetched.push(found[1]);
    });
    return fetched;
}

// The family a canvas font names first, and whether it is bold or italic. The browser gives the
// font back with the family quoted or not ('8px 바탕, 굴림').
function fontFamily(font) {
    const found = font.match(/^(italic )?(bold |700 )?[\d.]+px (?:"([^"]+)"|([^,"]+))/);
    return found ? { family: (found[3] ?? found[4]).trim(), bold: !!found[2], italic: !!found[1] } : null;
}

export async function faceCases({
    check,
    addViewers,
    waitShown,
    shownPixels,
    differingShare,
    assert,
    bundle,
    scores,
    nv,
}) {
    const { fallback, slices } = readSlices(bundle);

    await check(
        "the lead sheet fetches only slices of the faces it draws, holding characters it draws",
        async (page, context) => {
            await emulateNetwork(page, context);
            const fetched = await watch(page);
            await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
            await waitShown(page);
            const drawn = await page.evaluate(() => globalThis.drawnTexts);
            assert(fetched.length > 0, "no face slice was fetched");
            const byFamily = new Map();
            for (const [font, text] of drawn) {
                const face = fontFamily(font);
                if (!face) continue;
                const known = [...slices.values()].some((slice) => slice.names.includes(face.family));
                const family = known ? face.family : fallback;
                byFamily.set(family, (byFamily.get(family) ?? "") + text);
            }
            const allDrawn = [...byFamily.values()].join("");
            for (const file of new Set(fetched)) {
                const slice = slices.get(file);
                assert(slice, `${file} is not a slice of the faces list`);
                const used = slice.names.filter((name) => byFamily.has(name));
                // The fallback face draws what another face lacks.
                const texts = used.length
                    ? used.map((name) => byFamily.get(name)).join("")
                    : slice.names.includes(fallback)
                      ? allDrawn
                      : "";
                assert(texts, `${file}: a face (${slice.names.join(", ")}) the page does not draw with`);
                const held = [...texts].filter((ch) => slice.codes.has(ch.codePointAt(0)));
                assert(
                    held.length > 0,
                    `${file}: no character drawn with ${slice.names[0]} lies in the slice ${slice.slice}`,
                );
            }
            console.log(`korean_lead_sheet fetched ${fetched.length} face slices: ${fetched.join(", ")}`);
        },
    );

    await check("the lead sheet's Korean texts are drawn once, with the bundle's faces", async (page, context) => {
        await emulateNetwork(page, context);
        await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
        // The first drawing the reader sees must already be the right one.
        await page.waitForFunction(() => document.querySelector("nv-viewer").paints > 0, null, { timeout: 30000 });
        const shown = await shownPixels(page);
        const { share } = differingShare(shown, "korean_lead_sheet");
        console.log(`korean_lead_sheet, first drawing: ${(share * 100).toFixed(2)} % of pixels differ from nv render`);
        assert(share < 0.05, `${(share * 100).toFixed(2)} % of pixels differ from nv render`);
    });

    await check("a score with a rare syllable fetches the slice that holds it", async (page, context) => {
        await emulateNetwork(page, context);
        const score = JSON.parse(readFileSync(new URL("../../examples/demo.json", import.meta.url), "utf8"));
        score.Tracks[0].Lyrics[0].Items[2].Text = RARE_SYLLABLE;
        writeFileSync(join(scores, "rare_syllable.json"), JSON.stringify(score));
        execFileSync(nv, ["encode", join(scores, "rare_syllable.json"), "-o", join(scores, "rare_syllable.nvd")]);
        const fetched = await watch(page);
        await addViewers(page, [{ p1: "scores/rare_syllable.nvd" }]);
        await waitShown(page);
        const drawn = await page.evaluate(() => globalThis.drawnTexts.map(([, text]) => text).join(""));
        assert(drawn.includes(RARE_SYLLABLE), `the page did not draw ${RARE_SYLLABLE}`);
        const holding = fetched.filter((file) => slices.get(file)?.codes.has(RARE_SYLLABLE.codePointAt(0)));
        assert(holding.length > 0, `no fetched slice holds ${RARE_SYLLABLE}: ${fetched.join(", ")}`);
        assert(
            holding.every((file) => /\.hangul-rare-\d+\./.test(file)),
            `${RARE_SYLLABLE} came from ${holding.join(", ")}`,
        );
    });

    await check(
        "a face slice that fails to load leaves the page drawn with the fallback face",
        async (page, context) => {
            await emulateNetwork(page, context);
            const refused = [];
            await page.route(/\/fonts\/[^/]*\.hangul-0\d\.[0-9a-f]+\.woff2$/, (route) => {
                refused.push(route.request().url());
                return route.abort();
            });
            await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
            await waitShown(page);
            const shown = await shownPixels(page);
            let ink = 0;
            for (let i = 0; i < shown.data.length; i += 4) if (shown.data[i] < 128) ink++;
            assert(refused.length > 0, "no slice was refused");
            assert(ink > 1000, `the page is blank (${ink} dark pixels)`);
        },
    );

    await check(
        "the page's preload links start the viewer's files, each fetched once and used",
        async (page, context) => {
            const viewerPage = `${page.url().split("?")[0]}?score=korean_lead_sheet.nvd`;
            // From a page without the viewer, so that nothing the first page asked for is counted.
            await page.goto("about:blank");
            await emulateNetwork(page, context);
            const asked = [];
            const warnings = [];
            page.on("request", (request) => asked.push(new URL(request.url()).pathname));
            page.on("console", (message) => {
                if (/preload|without streaming/i.test(message.text())) warnings.push(message.text());
            });
            await page.goto(viewerPage);
            const links = await page.evaluate(() =>
                [...document.querySelectorAll('link[rel="modulepreload"], link[rel="preload"]')].map(
                    (link) => new URL(link.href).pathname,
                ),
            );
            assert(
                links.some((path) => /\/nv-core\.[0-9a-f]+\.wasm$/.test(path)),
                `no preload of the WebAssembly: ${links.join(", ")}`,
            );
            await page.waitForFunction(() => document.querySelector("nv-viewer").paints > 0, null, { timeout: 30000 });
            // The browser warns of a preload left unused a few seconds after the page's load.
            await page.waitForTimeout(4000);
            for (const path of links) {
                const times = asked.filter((item) => item === path).length;
                assert(times === 1, `${path} was fetched ${times} times ${warnings.join("; ")}`);
            }
            assert(warnings.length === 0, warnings.join("; "));
        },
    );
}
