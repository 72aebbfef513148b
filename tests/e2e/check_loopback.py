"""Checks a jack-playrec loopback recording against the file it played.

    check_loopback.py <played.wav> <recording.wav> <report.json> <period> <least xruns>

Each recorded channel must hold the played file exactly, delayed by a latency found by cross-correlation of at most
four periods, with silence before it and after it. The loop runs inside the client (its output feeds its inputs), so
an xrun, which delays the client as a whole, must not change the recording; the report must list at least the given
number of xruns, each at a frame inside the recording, in order.
"""

import json
import sys

import numpy as np
from scipy.io import wavfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def best_lag(recorded, played):
    """The lag of the played signal in the recording with the largest cross-correlation (computed by FFT)."""
    size = 1 << int(np.ceil(np.log2(len(recorded) + len(played))))
    correlation = np.fft.irfft(np.fft.rfft(recorded, size) * np.conj(np.fft.rfft(played, size)), size)
    return int(np.argmax(correlation[: len(recorded)]))


def main():
    played_path, recording_path, report_path, period, least_xruns = sys.argv[1:6]
    period = int(period)
    played_rate, played = wavfile.read(played_path)
    recording_rate, recording = wavfile.read(recording_path)
    with open(report_path) as f:
        report = json.load(f)

    if played.ndim != 1 or played.dtype != np.float32:
        fail("the input is not mono float: %s %s" % (played.shape, played.dtype))
    if recording_rate != played_rate or report["rate"] != played_rate:
        fail("rates: played %d, recorded %d, reported %d" % (played_rate, recording_rate, report["rate"]))
    if recording.dtype != np.float32 or recording.ndim != 2 or recording.shape[1] != 2:
        fail("the recording is not two channels of float: %s %s" % (recording.shape, recording.dtype))
    if recording.shape[0] != report["frames"]:
        fail("%d frames recorded, %d reported" % (recording.shape[0], report["frames"]))

    xruns = report["xruns"]
    print("xruns: %d at frames %s" % (report["xrunCount"], xruns[:10]))
    if report["xrunCount"] != len(xruns) and len(xruns) < 4096:
        fail("xrun count %d but %d frames noted" % (report["xrunCount"], len(xruns)))
    if report["xrunCount"] < int(least_xruns):
        fail("%d xruns reported, at least %s expected" % (report["xrunCount"], least_xruns))
    if xruns != sorted(xruns) or any(f < 0 or f > report["frames"] for f in xruns):
        fail("xrun frames out of order or outside the recording")

    for channel in range(2):
        recorded = recording[:, channel].astype(np.float64)
        lag = best_lag(recorded, played.astype(np.float64))
        print("channel %d: latency %d frames" % (channel + 1, lag))
        if lag > 4 * period:
            fail("channel %d: latency %d is over four periods" % (channel + 1, lag))
        end = lag + len(played)
        if end > len(recorded):
            fail("channel %d: the recording ends before the played file" % (channel + 1))
        if np.any(recorded[:lag] != 0):
            fail("channel %d: sound before the latency" % (channel + 1))
        difference = np.max(np.abs(recorded[lag:end] - played[: end - lag]))
        if difference > 1e-7:
            fail("channel %d: differs from the played file by %g" % (channel + 1, difference))
        if np.any(recorded[end:] != 0):
            fail("channel %d: sound after the played file" % (channel + 1))
    print("ok")


main()
