"""The probe's noise gate against a numpy reference of the per-sample gate: the parameter mapping (normalised values
through linear ranges), the coefficients, square-wave runs at the defaults, the "Status" switch, independent
channels; unusable arguments are refused with a message.

Usage: check_gate.py PROBE."""
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("gate")
rng = np.random.default_rng(117)

# name: (minimum, maximum, default) of the linear ranges
PARAMETERS = {"Status": (0.0, 1.0, 1.0), "Threshold": (-90.0, 0.0, 0.4), "Attack": (0.01, 50.0, 0.1),
              "Decay": (1.0, 200.0, 0.25)}


def in_range(name, normalised):
    low, high, _ = PARAMETERS[name]
    # The ranges map in single precision.
    return float(np.float32(low) + (np.float32(high) - np.float32(low)) * np.float32(normalised))


def coefficient(rate, ms):
    return 1.0 - math.exp(-1000.0 / (rate * ms))


def reference(x, rate, settings):
    values = {name: limits[2] for name, limits in PARAMETERS.items()}
    values.update(settings)
    if np.float32(values["Status"]) < np.float32(0.5):
        return x.copy()
    threshold = 10.0 ** (in_range("Threshold", values["Threshold"]) / 20.0)
    attack = coefficient(rate, in_range("Attack", values["Attack"]))
    release = coefficient(rate, in_range("Decay", values["Decay"]))
    out = np.empty_like(x)
    gain = 0.0
    for i, sample in enumerate(x):
        key = 1.0 if abs(sample) > threshold else 0.0
        gain += (key - gain) * (attack if key > gain else release)
        out[i] = sample * gain
    return out


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    # Defaults: -54 dB, 5.009 ms, 50.75 ms.
    scipy.io.wavfile.write(path("silence.wav"), 44100, np.zeros(8, np.float32))
    result = run_probe(probe, "gate", path("silence.wav"), path("out.wav"))
    checks.expect(np.allclose(result["values"], [1.0, -54.0, 5.009, 50.75], atol=1e-5), f"defaults {result['values']}")
    checks.expect(abs(result["threshold"] - 0.0019953) <= 5e-8, f"threshold {result['threshold']}")
    checks.expect(abs(result["attackCoefficient"] - 0.0045168) <= 5e-8, f"attack k {result['attackCoefficient']}")
    checks.expect(abs(result["releaseCoefficient"] - 0.00044671) <= 5e-9, f"release k {result['releaseCoefficient']}")

    # Square waves at the defaults: 0.0025 opens as 1 - (1 - k)^n, 0.0015 stays shut.
    square = np.where(np.arange(3000) % 2 == 0, 1.0, -1.0)
    for amplitude in (0.0025, 0.0015):
        wave = np.concatenate([amplitude * square, np.zeros(500)]).astype(np.float32)
        scipy.io.wavfile.write(path("square.wav"), 44100, wave)
        run_probe(probe, "gate", path("square.wav"), path("out.wav"))
        _, out = scipy.io.wavfile.read(path("out.wav"))
        expected = reference(wave.astype(np.float64), 44100, {})
        checks.expect(np.max(np.abs(out - expected)) <= 1e-9, f"square {amplitude}: error {np.max(np.abs(out - expected))}")
        if amplitude > 0.002:
            n = np.arange(1, 3001)
            opening = amplitude * (1 - (1 - 0.0045168) ** n)
            checks.expect(np.max(np.abs(np.abs(out[:3000]) - opening)) <= 1e-8, "the gate does not open as 1 - (1 - k)^n")
        else:
            checks.expect(not np.any(out), "a square wave below the threshold got through")

    # Noise bursts at several settings, two channels with their own gates.
    bursts = rng.uniform(-1, 1, (20000, 2)) * np.repeat(rng.choice([0.0005, 0.003, 0.05, 0.4], (40, 2)), 500, axis=0)
    bursts = bursts.astype(np.float32)
    scipy.io.wavfile.write(path("bursts.wav"), 48000, bursts)
    for settings in ({}, {"Threshold": 0.7, "Attack": 0.0, "Decay": 1.0}, {"Threshold": 0.5, "Attack": 0.3},
                     {"Status": 0.49}, {"Status": 0.5, "Threshold": 0.0}):
        arguments = []
        for name, value in settings.items():
            arguments += ["--param", f"{name}={value}"]
        result = run_probe(probe, "gate", "--block", 100, *arguments, path("bursts.wav"), path("out.wav"))
        _, out = scipy.io.wavfile.read(path("out.wav"))
        expected = np.stack([reference(bursts[:, c].astype(np.float64), 48000, settings) for c in range(2)], axis=1)
        error = np.max(np.abs(out - expected))
        checks.expect(out.shape == bursts.shape and error <= 1e-7, f"{settings}: error {error}")
        checks.expect(result["bypassed"] == (settings.get("Status", 1.0) < 0.5), f"{settings}: bypass {result['bypassed']}")

    # Refusals.
    for arguments in (["--param", "Ratio=0.5"], ["--param", "Threshold=1.5"], ["--param", "Threshold"],
                      ["--param", "Threshold=abc"], ["--block", "0"], ["--param"]):
        refused = run_probe(probe, "gate", *arguments, path("bursts.wav"), path("x.wav"), expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"{arguments} is not refused")

checks.exit()
