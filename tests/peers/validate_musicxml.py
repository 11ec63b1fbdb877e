#!/usr/bin/env python3
"""`nv musicxml` exports one score as .musicxml and as .mxl; both must hold a valid score.

The plain export is validated with xmllint against the MusicXML 4.0 schema kept in
tests/data/musicxml-schema (its imports resolved through the catalog beside it, never over the
network). The compressed export must be a ZIP archive whose META-INF/container.xml is valid
under the schema's container.xsd and names a root file that holds the very same score.

Exits 77, the skip code of ctest, when xmllint (Debian's libxml2-utils) is not installed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile
from pathlib import Path

SKIP = 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nv", required=True)
    parser.add_argument("--score", required=True)
    parser.add_argument("--schema", required=True, help="the folder of musicxml.xsd and catalog.xml")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    xmllint = shutil.which("xmllint")
    if not xmllint:
        print("SKIP: xmllint (Debian's libxml2-utils) is not installed")
        return SKIP
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    name = Path(args.score).stem
    plain = work / f"{name}.musicxml"
    packed = work / f"{name}.mxl"
    subprocess.run([args.nv, "musicxml", args.score, "-o", str(plain)], check=True)
    subprocess.run([args.nv, "musicxml", args.score, "-o", str(packed)], check=True)

    schema = Path(args.schema)
    environment = dict(os.environ, XML_CATALOG_FILES=str(schema / "catalog.xml"))

    def valid(document, xsd):
        run = subprocess.run([xmllint, "--noout", "--nonet", "--schema", str(schema / xsd), str(document)],
                             env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        print(run.stdout.decode(errors="replace")[-4000:])
        return run.returncode == 0

    if not valid(plain, "musicxml.xsd"):
        return 1

    with zipfile.ZipFile(packed) as archive:
        if archive.testzip() is not None:
            print(f"{packed}: a damaged entry")
            return 1
        container_text = archive.read("META-INF/container.xml")
        container_file = work / f"{name}.container.xml"
        container_file.write_bytes(container_text)
        if not valid(container_file, "container.xsd"):
            return 1
        container = ElementTree.fromstring(container_text)
        root_file = container.find("rootfiles/rootfile").get("full-path")
        if archive.read(root_file) != plain.read_bytes():
            print(f"{packed}: {root_file} is not the plain export")
            return 1
    print(f"{packed}: holds {root_file}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
