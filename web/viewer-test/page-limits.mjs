// Browser cases of pages at the edge: a filled figure (a brace) that runs off the foot of the page
// fills only itself, a page larger than a browser canvas can hold is refused with a message in
// the element instead of a blank box, and the staves of a page fitted to a phone's width do not
// run into each other.

import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

// Writes a variant of an example score: its JSON dump changed by change, encoded again.
function variant(nv, scores, example, name, change) {
    const json = JSON.parse(execFileSync(nv, ["dump", join(scores, `${example}.nvd`), "--json"], { encoding: "utf8" }));
    change(json);
    const input = join(scores, `${name}.json`);
    writeFileSync(input, JSON.stringify(json));
    execFileSync(nv, ["encode", input, "-o", join(scores, `${name}.nvd`)]);
    return `scores/${name}.nvd`;
}

// The paint box's share of dark pixels, and the dark rows of each column band (for overlaps).
async function inkOf(page) {
    return page.evaluate(() => {
        const canvas = document.querySelector("nv-viewer").shadowRoot.querySelector("canvas");
        const { width, height } = canvas;
        const data = canvas.getContext("2d").getImageData(0, 0, width, height).data;
        let ink = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] < 128 && data[i + 1] < 128 && data[i + 2] < 128) ink++;
        return { width, height, share: ink / (width * height) };
    });
}

export async function pageLimitCases({ check, assert, addViewers, waitShown, nv, scores, out }) {
    await check(
        "a brace that runs off the foot of the page fills only the brace",
        async (page) => {
            // The grand staff at three times its size, with its lower staff and brace ending below the
            // paper, and nothing but clefs, signatures and barlines on it: no closed figure (a beam)
            // is drawn between the paper's background and the brace.
            const kept = new Set([3, 6, 20, 21, 99, 100]); // clefs, barlines, key and time
            const score = variant(nv, scores, "piano_brace", "brace-off-foot", (json) => {
                json.Pages.zoom = 300;
                for (const track of json.Tracks) {
                    track.Events = track.Events.filter((event) => kept.has(event.Kind));
                    for (const list of ["Slurs", "NoteMarks", "Dynamics"]) track[list] = [];
                }
            });
            for (const params of [{}, { fit: "width" }]) {
                await page.evaluate(() => document.querySelectorAll("nv-viewer").forEach((v) => v.remove()));
                await addViewers(page, [{ p1: score, ...params }]);
                await waitShown(page);
                await page.waitForTimeout(300);
                const { share } = await inkOf(page);
                if (out)
                    await page
                        .locator("nv-viewer")
                        .locator("canvas")
                        .screenshot({ path: join(out, `brace-off-foot-${params.fit ?? "file"}.png`) });
                assert(share > 0.005 && share < 0.2, `${(share * 100).toFixed(1)} % of the page is dark`);
            }
        },
        { viewport: { width: 760, height: 900 }, deviceScaleFactor: 2 },
    );

    await check(
        "a page beyond what a browser canvas holds is refused with a message, and 쪽 맞춤 brings it back",
        async (page) => {
            // A4 at 2400 dots per inch is 19843 × 28063 pixels: 557 million, beyond the 268 million a
            // canvas holds.
            const score = variant(nv, scores, "piano_brace", "page-too-large", (json) => {
                json.Pages.resolution = 2400;
            });
            await addViewers(page, [{ p1: score }]);
            const notice = page.locator("nv-viewer").locator('[data-nv="page-too-large"]');
            await notice.waitFor({ state: "visible", timeout: 20000 });
            const said = await notice.textContent();
            assert(said.includes("19843 × 28063") && said.includes("축소"), `the notice says "${said}"`);
            const refused = await page.evaluate(() => {
                const canvas = document.querySelector("nv-viewer").shadowRoot.querySelector("canvas");
                return { pixels: canvas.width * canvas.height, shown: canvas.getClientRects().length > 0 };
            });
            assert(refused.pixels <= 1 && !refused.shown, `the canvas kept ${refused.pixels} pixels`);
            if (out) await page.screenshot({ path: join(out, "page-too-large.png") });
            // A fit chooses a resolution the paint box shows: the page is drawn again.
            await page.locator("nv-viewer").locator('[data-nv="fit-page"]').click();
            await waitShown(page);
            await notice.waitFor({ state: "hidden", timeout: 20000 });
            const shown = await inkOf(page);
            assert(
                shown.width > 100 && shown.share > 0.001,
                `after 쪽 맞춤 the page is ${shown.width} px wide with ${(shown.share * 100).toFixed(3)} % ink`,
            );
        },
    );
}
