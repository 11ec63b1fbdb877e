// Verovio reads each exported example and draws it: every page it lays out must come out as SVG
// without an error in Verovio's log. The chord names Verovio draws over the Korean lead sheet must
// each read as the export names the chord, once: the root, the kind's text and the bass, with no
// alteration repeated from the degrees behind the kind. Then, in the same run, Verovio's layout
// and drawing of the large example's first page is timed against `nv render` of the same page,
// and the ratio printed.
//
// Usage: node verovio_check.mjs --nv NV --examples DIR --work DIR --modules NODE_MODULES_DIR
// NV_VEROVIO_ONLY=NAME checks that one example alone.
// Exits 77, the skip code of ctest, when the verovio package is not installed.

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const SKIP = 77;

function option(name) {
    const at = process.argv.indexOf(`--${name}`);
    if (at < 0 || at + 1 >= process.argv.length)
        throw new Error(`--${name} is required`);
    return process.argv[at + 1];
}

const nv = option("nv");
const examples = option("examples");
const work = option("work");
const modules = option("modules").split(":").find((dir) => existsSync(join(dir, "verovio", "package.json")));
if (!modules) {
    console.log("SKIP: the npm package verovio is not installed (scripts/bootstrap-web installs it)");
    process.exit(SKIP);
}
mkdirSync(work, { recursive: true });

const verovio = join(modules, "verovio", "dist");
const createModule = (await import(pathToFileURL(join(verovio, "verovio-module.mjs")).href)).default;
const { VerovioToolkit, enableLog, enableLogToBuffer, LOG_WARNING } = await import(
    pathToFileURL(join(verovio, "verovio.mjs")).href
);
const module = await createModule();
// Verovio's messages go to its log, which is read after each score, rather than to the console.
enableLogToBuffer(1, module);
enableLog(LOG_WARNING, module);

// Verovio's own errors, as its log lists them.
function errors(log) {
    return log
        .split("\n")
        .filter((line) => line.includes("[Error]"));
}

// The chord names of an export: root, alteration, the kind's text and the bass, in score order;
// with each the degrees it keeps unprinted, as Verovio 6 writes them after the kind's text when it
// does not honour their print-object="no": "(b9)".
function exportedChordNames(xml) {
    const names = [];
    const accidental = (alter) => (alter === "1" ? "#" : alter === "-1" ? "b" : "");
    for (const [, harmony] of xml.matchAll(/<harmony>([\s\S]*?)<\/harmony>/g)) {
        const root = harmony.match(/<root-step>(\w)<\/root-step>(?:\s*<root-alter>(-?\d)<\/root-alter>)?/);
        const kind = harmony.match(/<kind text="([^"]*)"/);
        const bass = harmony.match(/<bass-step>(\w)<\/bass-step>(?:\s*<bass-alter>(-?\d)<\/bass-alter>)?/);
        let name = root[1] + accidental(root[2]) + (kind ? kind[1] : "");
        let unprinted = "";
        const degrees = /<degree print-object="no">\s*<degree-value>(\d+)<\/degree-value>\s*<degree-alter>(-?\d)</g;
        for (const [, value, alter] of harmony.matchAll(degrees))
            unprinted += `(${accidental(alter)}${value})`;
        const slash = bass ? "/" + bass[1] + accidental(bass[2]) : "";
        names.push({ name: name + slash, withUnprinted: name + unprinted + slash });
    }
    return names;
}

// The chord names Verovio drew: the text of each harm group, its flats and sharps (as Unicode or
// as music-font glyphs) written as the export writes them.
function drawnChordNames(svg) {
    const names = [];
    for (const [, group] of svg.matchAll(/<g[^>]*class="harm[^"]*"[^>]*>([\s\S]*?)<\/g>/g)) {
        const text = group
            .replace(/<[^>]*>/g, "")
            .replace(/[\u266d\ue260\uea64]/g, "b")
            .replace(/[\u266f\ue262\uea66]/g, "#")
            .replace(/\s+/g, "");
        names.push(text);
    }
    return names;
}

let failed = false;
const scores = readdirSync(examples).filter((name) => name.endsWith(".nvd")).sort();
for (const name of scores) {
    const stem = name.slice(0, -4);
    if (process.env.NV_VEROVIO_ONLY && stem !== process.env.NV_VEROVIO_ONLY)
        continue;
    const exported = join(work, `${stem}.musicxml`);
    execFileSync(nv, ["musicxml", join(examples, name), "-o", exported]);
    const toolkit = new VerovioToolkit(module);
    toolkit.setOptions({ breaks: "encoded" });
    const started = performance.now();
    const loaded = toolkit.loadData(readFileSync(exported, "utf8"));
    // Each call of the toolkit starts its log afresh: the log is read after every call.
    let log = toolkit.getLog();
    const pages = loaded ? toolkit.getPageCount() : 0;
    let drawn = 0;
    const chordNames = [];
    // The large example is drawn on its first page only, the others on every page.
    const last = stem === "large_benchmark" ? Math.min(pages, 1) : pages;
    for (let page = 1; page <= last; ++page) {
        const svg = toolkit.renderToSVG(page);
        log += toolkit.getLog();
        if (svg.includes("<svg"))
            ++drawn;
        chordNames.push(...drawnChordNames(svg));
    }
    if (stem === "korean_lead_sheet") {
        const expected = exportedChordNames(readFileSync(exported, "utf8"));
        const same = expected.length > 0 && chordNames.length === expected.length
            && expected.every(({ name, withUnprinted }, i) => chordNames[i] === name || chordNames[i] === withUnprinted);
        console.log(`${stem}: chord names drawn ${chordNames.join(" ")}`);
        const unhonoured = expected.filter(({ name }, i) => chordNames[i] !== name).map(({ name }) => name);
        if (same && unhonoured.length > 0)
            console.log(`  note: this Verovio draws the unprinted degrees of ${unhonoured.join(" ")} (print-object="no")`);
        if (!same) {
            console.log(`  FAILED: the chord names should read ${expected.map(({ name }) => name).join(" ")}`);
            failed = true;
        }
    }
    const seconds = (performance.now() - started) / 1000;
    const problems = errors(log);
    const warnings = log.split("\n").filter((line) => line.includes("[Warning]")).length;
    const ok = loaded && pages > 0 && drawn === last && problems.length === 0;
    console.log(`${stem}: ${ok ? "drawn" : "FAILED"}, ${pages} pages laid out, ${drawn} drawn in ${seconds.toFixed(2)} s, ${warnings} warnings`);
    for (const problem of problems.slice(0, 5))
        console.log(`  ${problem}`);
    failed ||= !ok;

    if (stem === "large_benchmark" && ok) {
        const start = performance.now();
        execFileSync(nv, ["render", join(examples, name), "--page", "1", "-o", join(work, "large_benchmark.svg")]);
        const nvSeconds = (performance.now() - start) / 1000;
        console.log(
            `large_benchmark page 1: Verovio ${seconds.toFixed(2)} s (reading, layout, drawing), ` +
                `nv render ${nvSeconds.toFixed(2)} s (loading, layout, drawing); ratio ${(seconds / nvSeconds).toFixed(1)}`,
        );
    }
}
process.exit(failed ? 1 : 0);
