// The browser's printing as vector sheets: the print-only part holds one SVG drawing per page,
// page.pdf of it has vector pages (the only pictures in it are the score's own), one print() call
// whatever the copies, and the refusals: a range without a page of the score and a resolution
// whose sheet no canvas could hold. run.mjs hands over its helpers.

import { execFileSync } from "node:child_process";
import { join } from "node:path";

// The sheets of the print-only part: their kinds, sizes and pictures, and the part's size.
async function printedPart(page) {
    return page.evaluate(() => {
        const part = document.querySelector("[data-nv-print-sheets]");
        const sheets = [...(part?.children ?? [])];
        return {
            calls: window.nvPrinted,
            ready: part?.dataset.nvPrintReady,
            kinds: sheets.map((sheet) => sheet.localName),
            sizes: sheets.map((sheet) => sheet.getAttribute("viewBox")),
            pictures: part?.querySelectorAll("image").length ?? 0,
            texts: part?.querySelectorAll("text").length ?? 0,
            bytes: part ? new XMLSerializer().serializeToString(part).length : 0,
        };
    });
}

// The pictures pdfimages finds in a PDF (their soft masks not counted).
function pdfPictures(pdf) {
    return execFileSync("pdfimages", ["-list", pdf])
        .toString()
        .split("\n")
        .slice(2)
        .filter((line) => /^\s*\d+\s+\d+\s+image\b/.test(line)).length;
}

export async function printCases({ check, assert, addViewers, waitShown, widget, message, closeMessage, scores, out }) {
    async function openDialog(page, score) {
        await addViewers(page, [{ p1: `scores/${score}.nvd` }]);
        await waitShown(page);
        await page.evaluate(() => {
            window.nvPrinted = 0;
            window.print = () => {
                window.nvPrinted++;
            };
        });
        const dialog = widget(page, "TFmNotePrint");
        await widget(page, "sbtn_print").click();
        await dialog.waitFor({ state: "visible" });
        return (name) => dialog.locator(`[data-nv="${name}"]`);
    }

    await check("printed sheets are SVG drawings and page.pdf of them has vector pages", async (page) => {
        for (const [score, pictures] of [
            ["clefs_and_signs", false],
            ["page_decorations", true],
        ]) {
            await page.evaluate(() => document.querySelectorAll("nv-viewer").forEach((v) => v.remove()));
            const control = await openDialog(page, score);
            const count = Number((await widget(page, "st_page").textContent()).trim().split(" / ")[1]);
            // Three copies are one call of print(): the browser's dialog makes the copies.
            await control("st_count").fill("3");
            await control("BitBtn1").click();
            assert((await message(page)) === "인쇄를 완료했습니다 !", `${score}: message ${await message(page)}`);
            await closeMessage(page);
            const part = await printedPart(page);
            assert(part.calls === 1, `${score}: print() called ${part.calls} times`);
            assert(
                part.ready === "true" && part.kinds.length === count && part.kinds.every((kind) => kind === "svg"),
                `${score}: sheets ${part.kinds} for ${count} pages`,
            );
            assert(
                part.sizes.every((size) => size === "0 0 2480 3508"),
                `${score}: sheet sizes ${part.sizes}`,
            );
            assert(part.texts > 0, `${score}: no text in the sheets`);
            assert(pictures === part.pictures > 0, `${score}: ${part.pictures} pictures in the sheets`);
            const pdf = join(scores, `${score}-vector.pdf`);
            await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
            const found = pdfPictures(pdf);
            assert(found === part.pictures, `${score}: page.pdf holds ${found} pictures, the sheets ${part.pictures}`);
            if (out) {
                execFileSync("pdftoppm", [
                    "-r",
                    "100",
                    "-f",
                    "1",
                    "-l",
                    "1",
                    "-png",
                    "-singlefile",
                    pdf,
                    join(out, `${score}-vector-sheet-1`),
                ]);
            }
            console.log(
                `${score} printed as ${count} SVG sheets: print-only part ${(part.bytes / 1024).toFixed(0)} KiB, ` +
                    `${found} pictures in page.pdf`,
            );
        }
    });

    await check("the print dialog refuses a range without pages and a sheet too large for a canvas", async (page) => {
        const control = await openDialog(page, "drum_part");
        await control("rg_printRange").locator("input >> nth=2").check();
        await control("Edt_page").fill("5-9");
        await control("BitBtn1").click();
        assert((await message(page)) === "인쇄할 페이지가 없습니다 !", `range: ${await message(page)}`);
        await closeMessage(page);
        await control("rg_printRange").locator("input >> nth=0").check();
        // A4 at 3000 dots per inch is 24803 x 35079 pixels.
        await control("se_dpi").fill("3000");
        await control("BitBtn1").click();
        const refused = await message(page);
        assert(
            refused.startsWith("이 DPI 에서는 용지가 브라우저가 그릴 수 있는 크기를 넘습니다") &&
                refused.includes("24803 x 35079"),
            `dpi: ${refused}`,
        );
        await closeMessage(page);
        const part = await printedPart(page);
        assert(part.calls === 0 && part.kinds.length === 0, `something was printed: ${JSON.stringify(part)}`);
        assert(await widget(page, "TFmNotePrint").isVisible(), "the dialog closed");
    });
}
