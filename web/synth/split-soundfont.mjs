// Splits a General MIDI soundfont into the files the viewer's page fetches by need: one SoundFont 2
// per General MIDI program (bank 0) and one with every drum kit, so that a score sounds after the
// few kilobytes its own instruments need instead of after the whole bank.
//
//   node split-soundfont.mjs BANK.sf2 OUT_DIR
//
// Writes OUT_DIR/program-000.sf2 ... program-127.sf2 and OUT_DIR/drums.sf2 (the names are those of
// soundfontFile() in web/viewer/nv-sound.js). A program the bank lacks is an error: the page would
// wait for a file that is never there.

import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { BasicSoundBank, SoundBankLoader, SpessaLog } from "spessasynth_core";

const [bankPath, outDir] = process.argv.slice(2);
if (!bankPath || !outDir) {
    console.error("usage: node split-soundfont.mjs BANK.sf2 OUT_DIR");
    process.exit(2);
}
SpessaLog.setLogLevel(false, false, false);

const ProgramCount = 128;
const bytes = readFileSync(bankPath);
const bank = SoundBankLoader.fromArrayBuffer(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));

// A bank with only the given presets, their instruments and their samples.
function bankOf(presets, name) {
    const part = new BasicSoundBank();
    part.soundBankInfo = { ...bank.soundBankInfo, name: `${bank.soundBankInfo.name ?? "GM"} ${name}` };
    for (const preset of presets) part.clonePreset(preset);
    part.flush();
    return new Uint8Array(part.writeSF2({ writeDefaultModulators: true, writeExtendedLimits: true }));
}

mkdirSync(outDir, { recursive: true });
const melodic = bank.presets.filter((preset) => !preset.isDrum && preset.bankMSB === 0 && preset.bankLSB === 0);
let total = 0;
for (let program = 0; program < ProgramCount; program++) {
    const presets = melodic.filter((preset) => preset.program === program);
    if (presets.length === 0) {
        console.error(`${bankPath} has no preset for General MIDI program ${program}`);
        process.exit(1);
    }
    const file = bankOf(presets, `program ${program}`);
    writeFileSync(join(outDir, `program-${String(program).padStart(3, "0")}.sf2`), file);
    total += file.length;
}
const kits = bank.presets.filter((preset) => preset.isDrum);
if (kits.length === 0) {
    console.error(`${bankPath} has no drum kit`);
    process.exit(1);
}
const drums = bankOf(kits, "drums");
writeFileSync(join(outDir, "drums.sf2"), drums);
total += drums.length;
console.log(
    `soundfont: ${ProgramCount} programs and ${kits.length} drum kits, ${(total / 1048576).toFixed(1)} MiB in all`,
);
