// The viewer on every screen: sharp at a device pixel ratio of 2, the element as wide as its page
// with the paper fitted to its width, a phone with touch, and the demo of make run.

import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { decodePng } from "../support/png.mjs";

// The share of the dark pixels of one picture with no dark pixel of the other within reach
// pixels, both ways (the larger): the browser smooths edges where Cairo sets whole pixels.
function unmatchedInk(a, b, reach = 2) {
    const dark = (picture, x, y) => {
        const i = (y * picture.width + x) * 4;
        return picture.pixels[i] < 128 && picture.pixels[i + 1] < 128 && picture.pixels[i + 2] < 128;
    };
    const oneWay = (from, to) => {
        let ink = 0;
        let unmatched = 0;
        for (let y = 0; y < from.height; y++) {
            for (let x = 0; x < from.width; x++) {
                if (!dark(from, x, y)) continue;
                ink++;
                let found = false;
                for (let dy = -reach; dy <= reach && !found; dy++) {
                    for (let dx = -reach; dx <= reach && !found; dx++) {
                        const tx = x + dx;
                        const ty = y + dy;
                        found = tx >= 0 && ty >= 0 && tx < to.width && ty < to.height && dark(to, tx, ty);
                    }
                }
                if (!found) unmatched++;
            }
        }
        return { ink, share: ink ? unmatched / ink : 1 };
    };
    const there = oneWay(a, b);
    const back = oneWay(b, a);
    return { ink: there.ink, share: Math.max(there.share, back.share) };
}

export default async function screenChecks({
    check,
    assert,
    addViewers,
    waitShown,
    widget,
    text,
    nv,
    scores,
    bundle,
    out,
}) {
    const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
    const canvasOf = (page) =>
        page.evaluate(() => {
            const viewer = document.querySelector("nv-viewer");
            const canvas = viewer.shadowRoot.querySelector("canvas");
            const scroll = viewer.shadowRoot.querySelector('[data-nv="ScrollBox1"]');
            const box = canvas.getBoundingClientRect();
            return {
                width: canvas.width,
                height: canvas.height,
                cssWidth: box.width,
                cssHeight: box.height,
                scrollWidth: scroll.clientWidth,
                hostWidth: viewer.getBoundingClientRect().width,
                bodyWidth: document.body.clientWidth,
                paints: viewer.paints,
            };
        });
    // The canvas once its size has stayed the same for a moment.
    const settledCanvas = async (page) => {
        let last = await canvasOf(page);
        for (let i = 0; i < 30; i++) {
            await page.waitForTimeout(150);
            const now = await canvasOf(page);
            if (now.width === last.width && now.cssWidth === last.cssWidth && now.paints === last.paints) return now;
            last = now;
        }
        return last;
    };

    await check(
        "at device pixel ratio 2 the paint box has twice the pixels and matches nv render at twice the resolution",
        async (page) => {
            // The element is high enough for the whole page, so that the screenshot shows all of it.
            await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd", style: "height: 1060px" }]);
            await waitShown(page);
            await page.evaluate(() => document.fonts.ready);
            await page.waitForTimeout(500);
            const shown = await settledCanvas(page);
            assert(
                Math.abs(shown.width - 2 * shown.cssWidth) <= 1 && Math.abs(shown.height - 2 * shown.cssHeight) <= 1,
                `backing store ${shown.width}x${shown.height} for ${shown.cssWidth}x${shown.cssHeight} CSS px`,
            );
            const canvas = page.locator("nv-viewer").locator("canvas");
            const screenshot = decodePng(await canvas.screenshot());
            if (out) await canvas.screenshot({ path: join(out, "ratio-2-paint-box.png") });
            const file = join(scores, "korean_lead_sheet-144.png");
            execFileSync(nv, ["render", join(scores, "korean_lead_sheet.nvd"), "--dpi", "144", "-o", file]);
            const rendered = decodePng(readFileSync(file));
            assert(
                Math.abs(rendered.width - screenshot.width) <= 2 && Math.abs(rendered.height - screenshot.height) <= 2,
                `nv render drew ${rendered.width}x${rendered.height}, the screenshot is ${screenshot.width}x${screenshot.height}`,
            );
            const { ink, share } = unmatchedInk(screenshot, rendered);
            console.log(
                `korean_lead_sheet at device pixel ratio 2 against nv render at 144 dpi: ${ink} dark pixels, ` +
                    `${(share * 100).toFixed(2)} % without a counterpart within 2 px`,
            );
            assert(ink > 8000 && share < 0.03, `${(share * 100).toFixed(2)} % of ${ink} dark pixels unmatched`);
        },
        { deviceScaleFactor: 2, viewport: { width: 760, height: 1100 } },
    );

    await check("at device pixel ratio 1 the backing store is the CSS size", async (page) => {
        await addViewers(page, [{ p1: "scores/korean_lead_sheet.nvd" }]);
        await waitShown(page);
        const shown = await settledCanvas(page);
        assert(
            shown.width === shown.cssWidth && shown.height === shown.cssHeight && shown.width === 595,
            `backing store ${shown.width}x${shown.height} for ${shown.cssWidth}x${shown.cssHeight} CSS px`,
        );
    });

    await check(
        "the element takes its page's width and 폭 맞춤 fits the paper to it, also after a resize",
        async (page) => {
            await addViewers(page, [{ p1: "scores/piano_brace.nvd" }]);
            await waitShown(page);
            let shown = await settledCanvas(page);
            assert(
                Math.abs(shown.hostWidth - shown.bodyWidth) <= 1,
                `the element is ${shown.hostWidth} px in a ${shown.bodyWidth} px body`,
            );
            await widget(page, "fit-width").click();
            for (const width of [1280, 800]) {
                await page.setViewportSize({ width, height: 900 });
                shown = await settledCanvas(page);
                if (out) await page.screenshot({ path: join(out, `fit-width-${width}.png`) });
                const room = shown.scrollWidth - 16;
                assert(
                    Math.abs(shown.cssWidth - room) <= 2,
                    `at ${width} px the paper is ${shown.cssWidth} px wide in ${room} px`,
                );
                assert(
                    Math.abs(shown.hostWidth - shown.bodyWidth) <= 1,
                    `the element is ${shown.hostWidth} px of ${shown.bodyWidth}`,
                );
            }
            assert(
                (await widget(page, "fit-width").getAttribute("aria-pressed")) === "true",
                "폭 맞춤 is not shown pressed",
            );
            // + ends the fit: the page no longer follows the window.
            await widget(page, "SpeedButton7").click();
            const zoomed = await settledCanvas(page);
            await page.setViewportSize({ width: 1000, height: 900 });
            assert((await settledCanvas(page)).cssWidth === zoomed.cssWidth, "the page followed the window after +");
            // 쪽 맞춤 shows the whole page.
            await widget(page, "fit-page").click();
            const whole = await page.evaluate(() => {
                const root = document.querySelector("nv-viewer").shadowRoot;
                const scroll = root.querySelector('[data-nv="ScrollBox1"]');
                return {
                    scroll: scroll.scrollHeight <= scroll.clientHeight + 1,
                    canvas: root.querySelector("canvas").getBoundingClientRect().height,
                };
            });
            assert(whole.scroll, `the whole page (${whole.canvas} px high) does not fit`);
        },
        { viewport: { width: 1280, height: 900 } },
    );

    await check(
        "on a 390 px phone: no sideways scroll, 40 px buttons, a swipe turns pages and a pinch zooms",
        async (page) => {
            await addViewers(page, [{ p1: "scores/large_benchmark.nvd", fit: "width" }]);
            await waitShown(page);
            await settledCanvas(page);
            if (out) await page.screenshot({ path: join(out, "phone-390.png") });
            const layout = await page.evaluate(() => {
                const root = document.querySelector("nv-viewer").shadowRoot;
                const small = [...root.querySelectorAll("button")]
                    .filter((b) => b.getClientRects().length > 0)
                    .map((b) => ({ name: b.dataset.nv, ...b.getBoundingClientRect().toJSON() }))
                    .filter((b) => b.width < 40 || b.height < 40);
                return { sideways: document.documentElement.scrollWidth - window.innerWidth, small };
            });
            assert(layout.sideways <= 0, `the document scrolls ${layout.sideways} px sideways`);
            assert(
                layout.small.length === 0,
                `buttons under 40 px: ${layout.small.map((b) => `${b.name} ${b.width}x${b.height}`).join(", ")}`,
            );
            // "⋯" unfolds the play bar.
            assert(!(await widget(page, "play-bar").isVisible()), "the play bar is not folded");
            await widget(page, "more").click();
            assert(await widget(page, "play-bar").isVisible(), "⋯ did not unfold the play bar");
            await widget(page, "more").click();

            const cdp = await page.context().newCDPSession(page);
            const box = await page.locator("nv-viewer").locator("canvas").boundingBox();
            const y = Math.round(box.y + Math.min(box.height, 500) / 2);
            const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
            const swipe = async (from, to) => {
                await touch("touchStart", [{ x: from, y }]);
                for (let step = 1; step <= 6; step++)
                    await touch("touchMove", [{ x: from + ((to - from) * step) / 6, y }]);
                await touch("touchEnd", []);
                await page.waitForTimeout(300);
            };
            const count = (await text(page, "st_page")).split(" / ")[1];
            await swipe(340, 60);
            assert(
                (await text(page, "st_page")) === `2 / ${count}`,
                `a swipe to the left shows ${await text(page, "st_page")}`,
            );
            await swipe(60, 340);
            assert(
                (await text(page, "st_page")) === `1 / ${count}`,
                `a swipe to the right shows ${await text(page, "st_page")}`,
            );

            const before = await settledCanvas(page);
            const middle = Math.round(box.x + box.width / 2);
            await touch("touchStart", [
                { x: middle - 30, y, id: 1 },
                { x: middle + 30, y, id: 2 },
            ]);
            for (let step = 1; step <= 6; step++) {
                await touch("touchMove", [
                    { x: middle - 30 - step * 15, y, id: 1 },
                    { x: middle + 30 + step * 15, y, id: 2 },
                ]);
            }
            await touch("touchEnd", []);
            const after = await settledCanvas(page);
            assert(
                after.width > 1.5 * before.width,
                `a pinch outwards drew the page ${before.width} -> ${after.width} px wide`,
            );
            // The page count may change with the resolution, as with +; the page shown stays the first.
            assert(
                (await text(page, "st_page")).startsWith("1 / "),
                `the pinch turned the page: ${await text(page, "st_page")}`,
            );
        },
        phone,
    );

    await check(
        "make run's page shows the demo song: two staves and sixteen measures, fitted to the width",
        async (page) => {
            const view = spawn(
                nv,
                [
                    "view",
                    join(scores, "demo_song.nvd"),
                    "--no-browser",
                    "--port",
                    "0",
                    "--seconds",
                    "120",
                    "--bundle",
                    bundle,
                ],
                { stdio: ["ignore", "pipe", "inherit"] },
            );
            try {
                const address = await new Promise((resolve, reject) => {
                    let said = "";
                    view.stdout.on("data", (chunk) => {
                        said += chunk;
                        const found = said.match(/http:\/\/127\.0\.0\.1:\d+\/view\.html/);
                        if (found) resolve(found[0]);
                    });
                    setTimeout(() => reject(new Error("nv view did not start")), 10000);
                });
                await page.goto(address);
                await waitShown(page);
                const shown = await settledCanvas(page);
                if (out) await page.screenshot({ path: join(out, "make-run.png") });
                const score = await page.evaluate(() => {
                    const viewer = document.querySelector("nv-viewer");
                    return {
                        tracks: viewer.core._nv_track_count(viewer.id_),
                        measures: viewer.core._nv_measure_count(viewer.id_),
                    };
                });
                assert(score.tracks >= 2 && score.measures >= 16, `${score.tracks} staves, ${score.measures} measures`);
                assert((await text(page, "st_page")) === "1 / 1", `the demo has pages ${await text(page, "st_page")}`);
                assert(
                    Math.abs(shown.cssWidth - (shown.scrollWidth - 16)) <= 2,
                    `the paper is ${shown.cssWidth} px in ${shown.scrollWidth}`,
                );
            } finally {
                view.kill();
            }
        },
    );
}
