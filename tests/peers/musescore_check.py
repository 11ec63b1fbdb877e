#!/usr/bin/env python3
"""MuseScore 3 reads each exported example and writes its MIDI; its note-ons must match nv's.

For every example score: `nv musicxml` exports it, MuseScore 3 (run headless) imports the export
and writes a MIDI file with the repeats played out, `nv midi` writes the score's own performance,
and the two note-on lists (key, time in quarter notes) are compared. The agreement is the share of
note-ons that find a partner at the same key and time in the other list (within a 64th, as
MuseScore counts time in 480 ticks to the quarter). Examples named with --exact must agree fully;
the others (the ones with ornaments, rolled chords and tremolos, which every program plays its own
way) are reported only.

Exits 77, the skip code of ctest, when MuseScore 3 is not installed.
"""

import argparse
import os
import shutil
import subprocess
import sys
from collections import Counter
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from midi_notes import note_ons  # noqa: E402

SKIP = 77
TOLERANCE = Fraction(1, 16)


def agreement(ours, theirs):
    """Matched note-ons over the larger of the two counts."""
    if not ours and not theirs:
        return 1.0, 0
    remaining = Counter()
    for key, time in theirs:
        remaining[(key, round(time * 64))] += 1
    matched = 0
    for key, time in ours:
        slot = round(time * 64)
        for near in (slot, slot - 1, slot + 1, slot - 2, slot + 2, slot - 3, slot + 3, slot - 4, slot + 4):
            if remaining[(key, near)] > 0:
                remaining[(key, near)] -= 1
                matched += 1
                break
    return matched / max(len(ours), len(theirs)), matched


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nv", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--exact", default="", help="comma-separated examples that must agree fully")
    parser.add_argument("--skip", default="", help="comma-separated examples to leave out")
    args = parser.parse_args()

    mscore = shutil.which("mscore3") or shutil.which("musescore3")
    if not mscore:
        print("SKIP: MuseScore 3 (Debian's musescore3) is not installed")
        return SKIP
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    exact = {name for name in args.exact.split(",") if name}
    skipped = {name for name in args.skip.split(",") if name}
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    failures = []
    for score in sorted(Path(args.examples).glob("*.nvd")):
        name = score.stem
        if name in skipped:
            continue
        exported = work / f"{name}.musicxml"
        ours_midi = work / f"{name}.nv.mid"
        theirs_midi = work / f"{name}.musescore.mid"
        subprocess.run([args.nv, "musicxml", str(score), "-o", str(exported)], check=True)
        subprocess.run([args.nv, "midi", str(score), "-o", str(ours_midi)], check=True)
        run = subprocess.run([mscore, "-o", str(theirs_midi), str(exported)], env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        if run.returncode != 0 or not theirs_midi.exists():
            print(f"{name}: MuseScore could not convert the export")
            print(run.stdout.decode(errors="replace")[-2000:])
            failures.append(name)
            continue
        ours = note_ons(ours_midi)
        theirs = note_ons(theirs_midi)
        share, matched = agreement(ours, theirs)
        mark = "exact" if name in exact else "report"
        print(f"{name}: {share * 100:.1f}% agreement ({matched} matched; nv {len(ours)}, MuseScore {len(theirs)} note-ons) [{mark}]")
        if name in exact and (matched != len(ours) or len(ours) != len(theirs)):
            failures.append(name)
    if failures:
        print("FAILED: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
