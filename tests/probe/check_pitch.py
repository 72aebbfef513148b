"""The probe's pitch and tuner subcommands: probe pitch against the numpy port of the window analysis
(tests/vantor_dsp/pitch_reference.py) on every window of a few signals, probe tuner against probe pitch and an
independent placement of the pitch in the note bands; unusable arguments are refused with a message.

Usage: check_pitch.py PROBE."""
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vantor_dsp"))
from pitch_reference import detect  # noqa: E402

probe = sys.argv[1]
checks = Checks("pitch")
rate = 44100


def cents(a, b):
    return 1200 * np.log2(a / b)


def bands(calibration):
    """Nominal frequency and edges of the 88 bands as the tuner builds them: base and nominal in single precision
    (the power of two rounded once to single precision, as the C library's powf does), edges in double."""
    base = np.float32(np.float32(calibration * 0.5) * np.float32(0.0625))
    result = []
    for i in range(88):
        nominal = float(base * np.float32(2.0 ** float(np.float32(i) / np.float32(12))))
        result.append((nominal, float(base) * 2 ** ((i - 0.5) / 12), float(base) * 2 ** ((i + 0.5) / 12)))
    return result


def place(pitch, table):
    """(position, note) of a pitch."""
    def find(p):
        return next((i for i, (_, lower, upper) in enumerate(table) if lower <= p < upper), None)

    if pitch < table[0][1]:
        position = 0.0
    elif pitch >= table[-1][2]:
        position = 1.0
    else:
        i = find(pitch)
        nominal, lower, upper = table[i]
        scaled = pitch * ((lower + upper) / 2) / nominal
        position = 1.0 if scaled > upper else 0.0 if scaled < lower else float(np.float32((scaled - lower) / (upper - lower)))
    p = float(np.float32(pitch))
    note = 0 if p < table[0][1] else 87 if p >= table[-1][2] else (find(p) or 0)
    return position, note


n = np.arange(int(0.4 * rate))
signals = {
    "a441": 0.5 * np.sin(2 * np.pi * 441 / rate * n),
    "short-lag": 0.5 * np.sin(2 * np.pi * 188.3 / rate * n + np.pi / 2),
    "low-e": 0.3 * sum(a * np.sin(2 * np.pi * k * 82.41 / rate * n) for k, a in ((1, 1.0), (2, 0.6), (3, 0.4))),
    "glide": 0.5 * np.sin(2 * np.pi * np.cumsum(np.linspace(300, 600, len(n))) / rate),
}

with tempfile.TemporaryDirectory() as folder:
    for name, signal in signals.items():
        path = os.path.join(folder, name + ".wav")
        scipy.io.wavfile.write(path, rate, signal.astype(np.float32))
        samples = scipy.io.wavfile.read(path)[1].astype(np.float64)

        for algorithm in ((2, 3) if name == "a441" else (2,)):
            result = run_probe(probe, "pitch", "--alg", algorithm, path)
            ends = [int(e) for e in result["ends"]]
            checks.expect(ends == list(range(4096, len(samples) + 1, 1024)), f"{name}: windows end at {ends[:4]} ...")
            for end, frequency, clarity in zip(ends, result["frequency"], result["clarity"]):
                expected, expected_clarity = detect(samples[end - 4096:end], algorithm)
                checks.expect(abs(cents(frequency, expected)) <= 0.1 and abs(clarity - expected_clarity) <= 1e-6,
                              f"{name}, algorithm {algorithm}, window ending at {end}: {frequency * rate} Hz, clarity "
                              f"{clarity}, expected {expected * rate} Hz, {expected_clarity}")

        pitch = run_probe(probe, "pitch", path)
        for calibration in (440.0, 400.0):
            tuner = run_probe(probe, "tuner", "--calibration", calibration, "--block", 300, path)
            checks.expect(tuner["calibration"] == calibration, f"{name}: calibration {tuner['calibration']}")
            checks.expect(tuner["ends"] == pitch["ends"], f"{name}: the tuner updates at {tuner['ends'][:4]} ...")
            table = bands(calibration)
            for i, hz in enumerate(pitch["hz"]):
                state = (tuner["pitch"][i], tuner["position"][i], tuner["note"][i], tuner["noteClass"][i])
                position, note = place(hz, table)
                expected = (hz, position, note, note % 12 if 1 <= note <= 87 else 0)
                checks.expect(abs(state[0] - hz) <= 1e-9 * hz and abs(state[1] - position) <= 1e-6 and
                              state[2:] == expected[2:], f"{name} at {calibration} Hz, update {i}: {state} != {expected}")

    # Silence after a tone reads 0, pitch and note alike; muting changes nothing in the analysis.
    path = os.path.join(folder, "stop.wav")
    scipy.io.wavfile.write(path, rate, np.concatenate([signals["a441"][:8192], np.zeros(8192)]).astype(np.float32))
    tuner = run_probe(probe, "tuner", "--mute", path)
    checks.expect(abs(tuner["pitch"][0] - 441) < 0.05 and tuner["note"][0] == 60, f"tone: {tuner['pitch'][0]}")
    checks.expect(tuner["pitch"][-1] == 0 and tuner["note"][-1] == 0 and tuner["position"][-1] == 0,
                  f"silence: {tuner['pitch'][-1]}, note {tuner['note'][-1]}")

    for arguments, message in ((["pitch", "--window", 6, path], "--window"), (["pitch", "--hop", 0, path], "--hop"),
                               (["tuner", "--calibration", 100, path], "--calibration"),
                               (["tuner", "--block", 0, path], "--block"),
                               (["pitch", os.path.join(folder, "missing.wav")], "missing.wav")):
        completed = run_probe(probe, *arguments, expect_ok=False)
        checks.expect(completed.returncode == 2 and message in completed.stderr,
                      f"{arguments}: status {completed.returncode}, {completed.stderr.strip()}")

checks.exit()
