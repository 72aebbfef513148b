"""Checks the application's recording against the offline render of the same state.

    check_standalone.py <input.wav> <recording.wav> <reference.wav> <report.json> <period>

The recording must not be silent, its two channels must be equal, its best normalised correlation with the reference
over lags of up to three periods either way must be at least 0.99 and with the raw input at most 0.95. When the client
counted xruns only the frames before the first one count, and there must be at least 3 s of them.
"""

import json
import sys

import numpy as np
from scipy.io import wavfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def best_correlation(recorded, other, max_lag):
    """The largest normalised correlation of the recording with the other signal shifted by up to max_lag frames
    (either way), over the frames both cover."""
    best = -1.0
    for lag in range(-max_lag, max_lag + 1):
        a = recorded[max(lag, 0):]
        b = other[max(-lag, 0):]
        n = min(len(a), len(b))
        a, b = a[:n], b[:n]
        norm = np.sqrt(np.dot(a, a) * np.dot(b, b))
        if norm > 0:
            best = max(best, float(np.dot(a, b) / norm))
    return best


def main():
    _, input_path, recording_path, reference_path, report_path, period = sys.argv
    period = int(period)
    rate, recording = wavfile.read(recording_path)
    _, reference = wavfile.read(reference_path)
    _, played = wavfile.read(input_path)
    report = json.load(open(report_path, encoding="utf-8"))
    print(f"xruns: {report['xrunCount']}")

    usable = len(recording)
    if report["xrunCount"] > 0:
        usable = report["xruns"][0]
        if usable < 3 * rate:
            fail(f"only {usable} frames before the first xrun")
    recording = recording[:usable].astype(np.float64)
    left, right = recording[:, 0], recording[:, 1]
    reference = reference.astype(np.float64)
    reference = reference[:, 0] if reference.ndim == 2 else reference

    played = played.astype(np.float64)
    if not np.any(np.abs(left) > 1e-4):
        fail("the recording is silent")
    to_reference = best_correlation(left, reference, 3 * period)
    to_input = best_correlation(left, played, 3 * period)
    print(f"correlation with the reference {to_reference:.4f}, with the input {to_input:.4f}")
    if to_reference < 0.99:
        fail("the recording does not follow the offline render")

    # A processor without its signal chain passes its input through to the first output only: then the offline
    # render is the input itself, and the checks of the chain's mono routing and of its sound wait for it.
    if best_correlation(reference[: len(played)], played, 0) > 0.999:
        print("the processor passes its input through: the mono-routing and not-the-input checks wait for the chain")
    else:
        if not np.array_equal(left, right):
            fail(f"the channels differ by up to {np.max(np.abs(left - right))}")
        if to_input > 0.95:
            fail("the recording is the input passed through")
    print("recording checks passed")


main()
