"""The probe's user impulse-response convolver against numpy: the loaded file normalised so that its magnitudes sum to 4
with its earlier extreme positive, convolved and scaled by the replayed program (level 0.5), by the input level, the
phase and the pan; muting, solo and consolidation; the texts of refused files.

Usage: check_daziv.py PROBE."""
import os
import struct
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("daziv")
rng = np.random.default_rng(29)


def normalised(k):
    k = k.astype(np.float64) / np.sum(np.abs(k.astype(np.float64)))
    return -4 * k if np.argmin(k) < np.argmax(k) else 4 * k


def peak(x):
    return np.max(np.abs(x))


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    response = (-np.cos(np.arange(2000) / 3.0) * np.exp(-np.arange(2000) / 250.0)).astype(np.float32)
    scipy.io.wavfile.write(path("ir.wav"), 44100, response)
    signal = rng.uniform(-0.5, 0.5, 6000).astype(np.float32)
    scipy.io.wavfile.write(path("in.wav"), 44100, signal)
    k = normalised(response)
    convolved = np.convolve(signal.astype(np.float64), k)[:6000]

    def daziv(*params, ir=None, inp=None, block=128):
        arguments = ["daziv", "--ir", ir or path("ir.wav"), "--block", block]
        for p in params:
            arguments += ["--param", p]
        result = run_probe(probe, *arguments, inp or path("in.wav"), path("out.wav"))
        _, out = scipy.io.wavfile.read(path("out.wav"))
        return result, out

    result, out = daziv()
    checks.expect(result["message"] == "OK" and result["loadedLength"] == 2000, f"load: {result}")
    checks.expect(abs(result["loadedSum"] - 4) < 1e-5, f"the kernel's magnitudes sum to {result['loadedSum']}")
    error = np.max(np.abs(out - 0.5 * convolved))
    checks.expect(error <= 1e-5, f"defaults: error {error}")

    for block in (1, 64, 1000):
        _, out = daziv(block=block)
        error = np.max(np.abs(out - 0.5 * convolved))
        checks.expect(error <= 1e-5, f"block {block}: error {error}")

    # +6 dB in (position 24 / 36), level 1, inverted.
    result, out = daziv("Input Level0=0.6666667", "Output Level0=1", "Phase0=1")
    expected = -(10 ** (6 / 20)) * convolved
    checks.expect(result["inputGain"] < 0 and result["level"] == 1, f"gain {result['inputGain']}")
    error = np.max(np.abs(out - expected))
    checks.expect(error <= 1e-4 * peak(expected), f"gain, level and phase: error {error}")

    _, out = daziv("Status0=0")
    checks.expect(peak(out) == 0, "status off is not silent")
    _, out = daziv("Status0=0", "Solo0=1")
    checks.expect(np.max(np.abs(out - 0.5 * convolved)) <= 1e-5, "solo does not play a slot that is off")

    # Consolidation renders the chain; with the filters and the resonance on it still equals Full processing.
    settings = ("Resonance0=0.5", "HPF Frequency0=0.3", "LPF Frequency0=0.5", "Output Level0=0.8")
    _, full = daziv(*settings)
    result, consolidated = daziv(*settings, "Consolidate=1")
    checks.expect(result["consolidated"], "not consolidated")
    error = np.max(np.abs(consolidated - full))
    checks.expect(error <= 1e-4 * peak(full), f"consolidated differs from full by {error}")
    _, silent = daziv("Status0=0", "Consolidate=1")
    checks.expect(peak(silent) == 0, "a consolidated muted slot is not silent")

    # Stereo: channel 1 left, channel 2 right, each scaled by its pan gain.
    right = rng.uniform(-0.5, 0.5, 6000).astype(np.float32)
    scipy.io.wavfile.write(path("stereo.wav"), 44100, np.stack([signal, right], axis=1))
    result, out = daziv("Panning0=0.25", inp=path("stereo.wav"))
    expected_left = 0.5 * 0.75 * convolved
    expected_right = 0.5 * 0.25 * np.convolve(right.astype(np.float64), k)[:6000]
    checks.expect(np.max(np.abs(out[:, 0] - expected_left)) <= 1e-5, "stereo left")
    checks.expect(np.max(np.abs(out[:, 1] - expected_right)) <= 1e-5, "stereo right")

    # A 48 kHz file of 1000 frames at 44100 Hz: int (0.91875 * 1000) + 1 = 919 samples, magnitudes summing to 4.
    scipy.io.wavfile.write(path("ir48.wav"), 48000, response[:1000])
    result, _ = daziv(ir=path("ir48.wav"))
    checks.expect(result["loadedLength"] == 919 and abs(result["loadedSum"] - 4) < 1e-5,
                  f"48 kHz file: {result['loadedLength']} samples summing to {result['loadedSum']}")

    # Refused files: the texts with the full path.
    def float_wav(name, rate, samples):
        data = b"".join(struct.pack("<f", s) for s in samples)
        fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
        with open(path(name), "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", len(body)) + body)

    float_wav("empty.wav", 44100, [])
    float_wav("slow.wav", 4000, [0.5] * 100)
    with open(path("text.wav"), "w") as f:
        f.write("not audio\n")
    os.mkdir(path("folder.wav"))
    for name, text in (("missing.wav", " does not exist"), ("text.wav", " is not a valid audio format"),
                       ("slow.wav", " is not a valid audio format"), ("folder.wav", " is not a valid audio format"),
                       ("empty.wav", " is empty")):
        refused = run_probe(probe, "daziv", "--ir", path(name), path("in.wav"), path("out.wav"), expect_ok=False)
        wanted = '"message": "File: ' + os.path.abspath(path(name)) + text + '"'
        checks.expect(refused.returncode == 1 and wanted in refused.stdout, f"{name}: {refused.stdout.strip()}")

    for arguments in (["--param", "Volume=0.5"], ["--param", "Resonance0=1.5"], []):
        refused = run_probe(probe, "daziv", *arguments, *([] if arguments else ["--block", "0"]), "--ir",
                            path("ir.wav"), path("in.wav"), path("out.wav"), expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"{arguments} is not refused")

checks.exit()
