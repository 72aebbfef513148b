#!/usr/bin/env python3
"""Reruns the cabinet-pack generator into a temporary folder and compares its archive with the
committed one: entry names and order and Config.json exactly, every decoded sample within 2 LSB of
24 bits (so a different libm or numpy cannot fail the check).

    compare_regenerated.py <generator.py> <committed pack.zip>
"""

import subprocess
import sys
import tempfile
import zipfile

import numpy as np


def samples(raw):
    data = np.frombuffer(raw[80:], dtype=np.uint8).reshape(-1, 3).astype(np.int64)
    values = data[:, 0] | (data[:, 1] << 8) | (data[:, 2] << 16)
    return np.where(values >= 1 << 23, values - (1 << 24), values)


def main(generator, committed):
    with tempfile.TemporaryDirectory() as folder:
        fresh = folder + "/CabinetIRs.zip"
        subprocess.run([sys.executable, generator, fresh], check=True)
        with zipfile.ZipFile(fresh) as a, zipfile.ZipFile(committed) as b:
            names = a.namelist()
            if names != b.namelist():
                return "entry names or order differ"
            if a.read("Config.json") != b.read("Config.json"):
                return "Config.json differs"
            if a.comment != b.comment:
                return "archive comment differs"
            for name in names[1:]:
                x, y = a.read(name), b.read(name)
                if x[:80] != y[:80] or len(x) != len(y):
                    return name + ": header differs"
                difference = np.max(np.abs(samples(x) - samples(y)))
                if difference > 2:
                    return name + ": samples differ by %d LSB" % difference
    return None


if __name__ == "__main__":
    failure = main(sys.argv[1], sys.argv[2])
    print("FAIL: " + failure if failure else "regenerated pack matches")
    sys.exit(1 if failure else 0)
