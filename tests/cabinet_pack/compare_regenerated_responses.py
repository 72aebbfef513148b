#!/usr/bin/env python3
"""Reruns the cabinet-pack generator into a temporary folder and compares the built-in responses it writes
with the committed ones: the index (keys, names, categories, counts, arrays, files, legacy pairs) exactly,
every file exactly its count long, and every sample within 1e-6 of that response's peak (so a different
libm or numpy cannot fail the check).

    compare_regenerated_responses.py <generator.py> <committed responses folder>
"""

import json
import pathlib
import subprocess
import sys
import tempfile

import numpy as np

TOLERANCE = 1.0e-6  # of each response's peak


def main(generator, committed):
    committed = pathlib.Path(committed)
    with tempfile.TemporaryDirectory() as folder:
        fresh = pathlib.Path(folder) / "ImpulseResponses"
        subprocess.run([sys.executable, generator, str(pathlib.Path(folder) / "CabinetIRs.zip"), str(fresh)],
                       check=True)
        a = json.loads((fresh / "index.json").read_text())
        b = json.loads((committed / "index.json").read_text())
        if a != b:
            return "index.json differs"
        if len(a["entries"]) != 105 or len(a["legacyNames"]) != 100:
            return "wrong number of entries or legacy pairs"
        extra = {p.name for p in committed.glob("*.f32")} - {e["file"] for e in b["entries"]}
        if extra:
            return "files that no entry names: " + ", ".join(sorted(extra))
        for entry in a["entries"]:
            x = np.fromfile(fresh / entry["file"], dtype="<f4").astype(np.float64)
            y = np.fromfile(committed / entry["file"], dtype="<f4").astype(np.float64)
            if len(x) != entry["count"] or len(y) != entry["count"]:
                return entry["key"] + ": length differs from its count"
            if not np.all(np.isfinite(y)):
                return entry["key"] + ": committed samples not finite"
            difference = np.max(np.abs(x - y)) / np.max(np.abs(y))
            if difference > TOLERANCE:
                return entry["key"] + ": samples differ by %.3g of the peak" % difference
    return None


if __name__ == "__main__":
    failure = main(sys.argv[1], sys.argv[2])
    print("FAIL: " + failure if failure else "regenerated built-in responses match")
    sys.exit(1 if failure else 0)
