#!/usr/bin/env python3
"""Checks the committed cabinet pack: its archive layout, every WAV file byte for byte against the
format, the sample values against the shape the cabinet processor relies on, and (with sox) that an
outside reader decodes the files alike.

    check_cabinet_pack.py <pack.zip>
"""

import json
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import numpy as np

RATE = 44100
NS = 2048
FILE_SAMPLES = 4096
PCM_SUBFORMAT = bytes.fromhex("0100000000001000800000aa00389b71")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def expected_names():
    names = ["P_Z%02d_XC00_W%02d.wav" % (z, w) for z in range(3) for w in range(3)]
    names += ["P_Z%02d_X%s%02d_W%02d.wav" % (z, s, r, w) for s in "LR" for r in range(1, 7)
              for z in range(3) for w in range(3)]
    return sorted(names, key=lambda n: n.encode("ascii"))


def decode(name, raw):
    """Checks one file's bytes against the format; returns the samples as value / 2^23."""
    check(len(raw) == 12368, name + ": file size %d" % len(raw))
    check(raw[0:4] == b"RIFF" and struct.unpack_from("<I", raw, 4)[0] == len(raw) - 8 and raw[8:12] == b"WAVE",
          name + ": RIFF header")
    check(raw[12:16] == b"fmt " and struct.unpack_from("<I", raw, 16)[0] == 40, name + ": fmt chunk size")
    fmt = struct.unpack_from("<HHIIHHHHI", raw, 20)
    check(fmt == (0xFFFE, 1, 44100, 132300, 3, 24, 22, 24, 4), name + ": fmt fields %r" % (fmt,))
    check(raw[44:60] == PCM_SUBFORMAT, name + ": sub-format GUID")
    check(raw[60:64] == b"fact" and struct.unpack_from("<II", raw, 64) == (4, 4096), name + ": fact chunk")
    check(raw[72:76] == b"data" and struct.unpack_from("<I", raw, 76)[0] == 3 * FILE_SAMPLES, name + ": data chunk")
    data = np.frombuffer(raw[80:80 + 3 * FILE_SAMPLES], dtype=np.uint8).reshape(-1, 3).astype(np.int64)
    values = data[:, 0] | (data[:, 1] << 8) | (data[:, 2] << 16)
    values = np.where(values >= 1 << 23, values - (1 << 24), values)
    check(np.all(values[NS:] == 0), name + ": second half not silent")
    return values / float(1 << 23)


def level(h, f):
    n = np.arange(len(h))
    return np.abs(np.sum(h * np.exp(-2j * np.pi * f * n / RATE)))


def db(x):
    return 20 * np.log10(x)


def band_energy(h, low, high):
    spectrum = np.abs(np.fft.rfft(h, NS)) ** 2
    f = np.arange(NS // 2 + 1) * RATE / NS
    return np.sum(spectrum[(f >= low) & (f <= high)])


def check_response(name, h):
    peak_index = int(np.argmax(np.abs(h)))
    peak = np.abs(h[peak_index])
    check(h[0] == 0, name + ": sample 0 is not 0")
    check(2 <= peak_index <= 8, name + ": peak at sample %d" % peak_index)
    check(0.05 <= peak <= 0.9, name + ": peak %.4f" % peak)
    check(np.max(np.abs(h[NS - 64:NS])) < 1e-4 * peak, name + ": tail not below 1e-4 of the peak")
    spectrum = np.abs(np.fft.rfft(h, NS))
    f = np.arange(NS // 2 + 1) * RATE / NS
    band = spectrum[(f >= 40) & (f <= 16000)]
    check(db(np.min(band) / np.max(spectrum)) >= -85, name + ": a bin more than 85 dB below the maximum")
    at_1k = level(h, 1000)
    for frequency, low, high in ((40, -1e9, -4), (100, 0, 9), (8000, -1e9, -8), (15000, -1e9, -25)):
        relative = db(level(h, frequency) / at_1k)
        check(low <= relative <= high, name + ": %g Hz at %.2f dB" % (frequency, relative))


def main(path):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        names = [i.filename for i in infos]
        check(len(infos) == 118, "entry count %d" % len(infos))
        check(names == ["Config.json"] + expected_names(), "entry names or order")
        for info in infos:
            check(info.compress_type == zipfile.ZIP_DEFLATED, info.filename + ": not deflated")
            check(info.date_time == (1980, 1, 1, 0, 0, 0), info.filename + ": timestamp %r" % (info.date_time,))
        check(b"make_cabinet_pack.py" in archive.comment, "archive comment does not name the generator")

        text = archive.read("Config.json")
        check(all(b < 128 for b in text), "Config.json is not plain ASCII")
        config = json.loads(text)
        check(list(config) == ["IRs", "Load", "Render"], "Config.json members")
        check(config["IRs"] == {"nc": 7, "na": 2, "nd": 3, "nr": 3, "ns": 2048, "sr": 44100}, "IRs values")
        irs_text = text[text.index(b'"IRs": {') + 8:text.index(b"}")].decode("ascii")
        literals = re.findall(r'"\w+": ([^,}]+)', irs_text)
        check(len(literals) == 6 and all(v.isdigit() for v in literals), "IRs values are not plain integers")
        check(all(type(config["IRs"][k]) is int for k in config["IRs"]), "IRs values are not integers")
        check(len(config["Load"]) == 11 and all(type(v) in (int, float) for v in config["Load"].values()),
              "Load does not hold eleven numbers")
        check(config["Render"] == {"sdd": True, "zmin": 0.0, "zmax": 0.04, "rgl": 0.0, "zgl": 0.0, "wgl": 0.0},
              "Render values")

        responses = {}
        for name in names[1:]:
            responses[name] = decode(name, archive.read(name))[:NS]
            check_response(name, responses[name])

        folder = tempfile.mkdtemp()
        try:
            if shutil.which("sox"):
                for name in (names[1], names[60], names[-1]):
                    archive.extract(name, folder)
                    info = subprocess.run(["sox", "--i", folder + "/" + name], capture_output=True, text=True).stdout
                    check("Channels       : 1" in info and "Sample Rate    : 44100" in info and
                          "Precision      : 24-bit" in info and "4096 samples" in info, name + ": sox --i")
                    raw = subprocess.run(["sox", folder + "/" + name, "-t", "f64", "-"], capture_output=True).stdout
                    check(np.array_equal(np.frombuffer(raw, dtype="<f8")[:NS], responses[name]),
                          name + ": sox decodes other samples")
            else:
                failures.append("sox is not installed")
        finally:
            shutil.rmtree(folder)

    def get(side, r, z, w):
        letter = "C" if r == 0 else side
        return responses["P_Z%02d_X%s%02d_W%02d.wav" % (z, letter, r, w)]

    # The centre, close, on-axis response peaks between 2 and 4 kHz.
    centre = get("R", 0, 0, 0)
    f = np.linspace(2000, 4000, 81)
    top = max(db(level(centre, x) / level(centre, 1000)) for x in f)
    check(2 <= top <= 8, "centre presence peak %.2f dB" % top)

    for side in "LR":
        for z in range(3):
            for w in range(3):
                e = [band_energy(get(side, r, z, w), 4000, RATE / 2) for r in range(7)]
                check(all(a > b for a, b in zip(e, e[1:])), "energy above 4 kHz against radius %s Z%d W%d" % (side, z, w))
        for r in range(7):
            for w in range(3):
                e = [band_energy(get(side, r, z, w), 40, 200) for z in range(3)]
                check(all(a > b for a, b in zip(e, e[1:])), "energy 40-200 Hz against Z %s r%d W%d" % (side, r, w))
            for z in range(3):
                e = [band_energy(get(side, r, z, w), 5000, RATE / 2) for w in range(3)]
                check(all(a > b for a, b in zip(e, e[1:])), "energy above 5 kHz against W %s r%d Z%d" % (side, r, z))
    for r in range(1, 7):
        for z in range(3):
            for w in range(3):
                left, right = get("L", r, z, w), get("R", r, z, w)
                check(np.max(np.abs(left - right)) > 0.01 * np.max(np.abs(right)), "L equals R at r%d Z%d W%d" % (r, z, w))

    blend = 0.6 * get("L", 2, 0, 0) + 0.4 * get("L", 3, 0, 0)
    check(abs(db(level(blend, 1000))) <= 0.1, "reference blend at %.3f dB" % db(level(blend, 1000)))


if __name__ == "__main__":
    main(sys.argv[1])
    for failure in failures:
        print("FAIL:", failure)
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)
