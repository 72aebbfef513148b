"""The probe's built-in cabinets against the committed data and numpy: the response it writes is the committed
float32 file of its key with the name, category and count of the index; the kernel the mic-positioned cabinet
plays with the matching filter at the default microphone position is the blend of the pack's responses there
(0.6 radius 2 + 0.4 radius 3, L side, Z 0, W 0) convolved with that filter, truncated to the pack's IR length,
and sounds like the response in 1/3-octave bands (80 Hz to 8 kHz); an unknown key is refused.

Usage: check_cabinet.py PROBE."""
import json
import os
import sys
import tempfile
import zipfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("cabinet")
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Source", "core", "resources")
index = json.load(open(os.path.join(RESOURCES, "ImpulseResponses", "index.json")))


def decode(raw):
    data = np.frombuffer(raw[80:80 + 3 * 2048], dtype=np.uint8).reshape(-1, 3).astype(np.int64)
    values = data[:, 0] | (data[:, 1] << 8) | (data[:, 2] << 16)
    return np.where(values >= 1 << 23, values - (1 << 24), values) / float(1 << 23)


def worst_band(target, kernel):
    n = 1 << 15
    f = np.fft.rfftfreq(n, 1 / 44100)
    t = np.abs(np.fft.rfft(target, n)) ** 2
    k = np.abs(np.fft.rfft(kernel, n)) ** 2
    worst = 0.0
    for j in range(-10, 10):
        c = 1000 * 2 ** (j / 3)
        if 80 <= c <= 8000:
            m = (f >= c * 2 ** (-1 / 6)) & (f < c * 2 ** (1 / 6))
            worst = max(worst, abs(10 * np.log10(k[m].sum() / t[m].sum())))
    return worst


with zipfile.ZipFile(os.path.join(RESOURCES, "CabinetIRs.zip")) as archive:
    reference = 0.6 * decode(archive.read("P_Z00_XL02_W00.wav")) + 0.4 * decode(archive.read("P_Z00_XL03_W00.wav"))

with tempfile.TemporaryDirectory() as folder:
    for number in (1, 3, 7, 52, 64, 105):
        key = "Cab %d" % number
        entry = index["entries"][number - 1]
        paths = {name: os.path.join(folder, name + ".wav") for name in ("response", "filter", "kernel")}
        result = run_probe(probe, "cabinet", "--key", key, *sum((["--" + k, v] for k, v in paths.items()), []))
        checks.expect((result["key"], result["name"], result["category"], result["numSamples"], result["sampleRate"],
                       result["irLength"]) == (key, entry["name"], entry["category"], entry["count"], 44100, 2048),
                      f"{key}: record {result}")
        committed = np.fromfile(os.path.join(RESOURCES, "ImpulseResponses", entry["file"]), dtype="<f4")
        rate, response = scipy.io.wavfile.read(paths["response"])
        checks.expect(rate == 44100 and np.array_equal(response, committed), f"{key}: response differs")
        _, filter_taps = scipy.io.wavfile.read(paths["filter"])
        _, kernel = scipy.io.wavfile.read(paths["kernel"])
        checks.expect(len(filter_taps) == 2048 and len(kernel) == 2048, f"{key}: lengths")
        # The engine keeps the filter's taps up to the last one of at least 1e-6 (never fewer than 64).
        kept = max(64, int(np.nonzero(np.abs(filter_taps) >= 1e-6)[0][-1]) + 1)
        expected = np.convolve(reference, filter_taps[:kept].astype(np.float64))[:2048]
        error = np.max(np.abs(kernel - expected)) / np.max(np.abs(expected))
        checks.expect(error < 1e-4, f"{key}: kernel differs from blend * filter by {error:.3g} of its peak")
        target = np.zeros(2048)
        target[: min(2048, len(committed))] = committed[:2048]
        worst = worst_band(target, kernel)
        checks.expect(worst < 1.0, f"{key}: 1/3-octave difference {worst:.3f} dB")

    refused = run_probe(probe, "cabinet", "--key", "Matching Amp 1", expect_ok=False)
    checks.expect(refused.returncode == 2 and "no built-in cabinet" in refused.stderr, f"refusal: {refused.stderr!r}")

checks.exit()
