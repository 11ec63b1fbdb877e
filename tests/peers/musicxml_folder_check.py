#!/usr/bin/env python3
"""`nv musicxml DIR -o OUTDIR` exports every .nvd under a folder, subfolders kept.

A folder of two example scores (one in a subfolder) and a file that is no score: the two exports
land in the output folder, byte for byte as `nv musicxml FILE` writes them; the bad file is named
on standard error and the exit status is 1. An output that is a link planted in the output folder
is not written through. Without the bad file and the link, the status is 0; `--mxl` writes the
compressed form.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path


def run(nv, *arguments):
    done = subprocess.run([nv, "musicxml", *map(str, arguments)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stderr.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nv", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    examples = Path(args.examples)
    problems = []

    def check(condition, text):
        if not condition:
            problems.append(text)

    with tempfile.TemporaryDirectory() as temporary:
        root = Path(temporary)
        scores = root / "catalogue"
        (scores / "hymns").mkdir(parents=True)
        shutil.copy(examples / "piano_brace.nvd", scores / "small.nvd")
        shutil.copy(examples / "choral_repeats.nvd", scores / "hymns" / "choral.NVD")
        (scores / "broken.nvd").write_bytes(b"not a score")
        (scores / "notes.txt").write_text("not exported")
        out = root / "out"
        (out / "hymns").mkdir(parents=True)
        target = root / "elsewhere.musicxml"
        (out / "hymns" / "choral.musicxml").symlink_to(target)

        status, errors = run(args.nv, scores, "-o", out)
        print(errors)
        check(status == 1, f"status {status} with a bad score, not 1")
        check("broken.nvd" in errors, "the bad score is not named")
        check("is a link" in errors, "the planted link is not named")
        check(not target.exists(), "the export was written through the planted link")
        check("1 of 3 scores exported" in errors, "no summary of 1 of 3")

        single = root / "small.musicxml"
        run(args.nv, scores / "small.nvd", "-o", single)
        exported = out / "small.musicxml"
        check(exported.exists() and exported.read_bytes() == single.read_bytes(),
              "the folder's export differs from the single export")
        check(not (out / "notes.musicxml").exists(), "a file that is no .nvd was exported")

        (scores / "broken.nvd").unlink()
        (out / "hymns" / "choral.musicxml").unlink()
        status, errors = run(args.nv, scores, "-o", out, "--mxl")
        print(errors)
        check(status == 0, f"status {status} for a folder of good scores, not 0")
        packed = out / "hymns" / "choral.mxl"
        check(packed.exists() and zipfile.is_zipfile(packed), "no .mxl archive in the subfolder")

        status, errors = run(args.nv, root / "empty-folder-missing", "-o", out)
        check(status != 0, "a missing folder exported")

    for problem in problems:
        print(f"FAILED: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
