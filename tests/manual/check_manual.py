#!/usr/bin/env python3
"""Checks the built user manual: a PDF 1.4 file that pdftotext (poppler-utils) reads back with the text it was made
from, and that another run of the generator writes byte for byte.

    check_manual.py generate_manual.py manual.txt built.pdf
"""

import os
import subprocess
import sys
import tempfile


def words(text):
    return " ".join(text.replace("-", " ").split())


def main(generator, source, built):
    failures = []
    with open(built, "rb") as f:
        data = f.read()
    if not data.startswith(b"%PDF-1.4\n"):
        failures.append("not a PDF 1.4 file")
    if b"/BaseFont /Helvetica" not in data or b"/FontFile" in data:
        failures.append("not set in the base-14 Helvetica without embedded fonts")
    if b"/CreationDate" in data or b"/ModDate" in data or b"/ID" in data:
        failures.append("carries a date or an identifier")

    with tempfile.TemporaryDirectory() as folder:
        again = os.path.join(folder, "again.pdf")
        subprocess.run([sys.executable, "-B", generator, source, again], check=True)
        with open(again, "rb") as f:
            if f.read() != data:
                failures.append("a second run of the generator wrote other bytes")

    text = subprocess.run(["pdftotext", "-q", built, "-"], check=True, capture_output=True).stdout.decode("utf-8")
    read_back = words(text)
    with open(source, encoding="utf-8") as f:
        for line in f:
            line = line.strip().lstrip("#").strip()
            if line.startswith("- "):
                line = line[2:]
            if line and words(line) not in read_back:
                failures.append("text not read back: " + line[:60])
    if "Tessivar - User Manual".replace("-", " ").split()[0] not in read_back:
        failures.append("no title")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
