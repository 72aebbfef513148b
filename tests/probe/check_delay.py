"""probe delay against the numpy model of the echo loop (delay_reference.py): every routing with and without
ping-pong, every modulation waveform, at 44100 and 48000 Hz and in blocks of several sizes, at 32-bit float output
precision; delay times and tempo delays against their formulas in single and double precision; refusals of unknown
parameters, values outside 0 .. 1 and unknown routings.

Usage: check_delay.py PROBE."""
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from delay_reference import delay_output
from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("delay")
rng = np.random.default_rng(29)
f32 = np.float32
DIVISIONS = [f32(1) / f32(d) * f32(n) for n, d in ((1, 48), (1, 32), (3, 64), (1, 24), (1, 16), (3, 32), (1, 12),
                                                     (1, 8), (3, 16), (1, 6), (1, 4), (3, 8), (1, 3), (1, 2), (3, 4),
                                                     (2, 3), (1, 1), (3, 2), (4, 3), (2, 1), (3, 1))]


def time_delay(value, rate):
    """ceil (ms rate / 1000) in single precision, ms = 0.01 + (1000 - 0.01) t."""
    ms = f32(0.01) + (f32(1000.0) - f32(0.01)) * f32(value)
    return int(math.ceil(f32(ms * f32(rate) / f32(1000.0))))


def tempo_delay(value, bpm, rate):
    index = min(int(math.floor(f32(21.0) * f32(value))), 20)
    whole = f32(f32(60000.0) / f32(bpm)) * f32(4.0)
    samples = math.ceil(float(rate) * float(whole) * float(DIVISIONS[index]) / 1000.0)
    return int(min(samples, math.ceil(float(rate) * 6000.0 / 1000.0)))


def signal(rate, seconds, channels):
    n = int(rate * seconds)
    t = np.arange(n) / rate
    out = []
    for c in range(channels):
        x = 0.3 * np.sin(2 * np.pi * (220 + 110 * c) * t) * np.exp(-4 * (t % 0.2))
        x += 0.05 * rng.standard_normal(n)
        x[:: int(rate * 0.13)] += 0.5
        out.append(x)
    return np.stack(out, axis=1).astype(np.float32)


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    cases = [
        # rate, routing, ping pong, settings, block
        (44100, "mono", 1, {"Delay Time": 0.01, "Feedback": 0.6}, 512),
        (44100, "m2s", 1, {"Delay Time": 0.004, "Feedback": 0.7, "Wet Level": 0.8, "HPF Frequency": 0.3}, 37),
        (44100, "m2s", 0, {"Delay Time": 0.004, "Feedback": 0.4, "LPF Frequency": 0.2}, 512),
        (44100, "stereo", 1, {"Delay Time": 0.007, "Feedback": 0.9, "Dry Level": 0.3}, 100),
        (48000, "stereo", 0, {"Delay Time": 0.003, "Feedback": 0.5, "HPF Frequency": 0.6, "LPF Frequency": 0.5}, 512),
        # modulated, one case per waveform
        (44100, "stereo", 1, {"Delay Time": 0.003, "Modulation Depth": 1.0, "Modulation Rate": 0.5,
                              "Modulation Type": 0.0}, 512),
        (44100, "m2s", 1, {"Delay Time": 0.002, "Modulation Depth": 0.7, "Modulation Rate": 1.0,
                           "Modulation Type": 0.2, "Feedback": 0.6}, 64),
        (48000, "stereo", 0, {"Delay Time": 0.005, "Modulation Depth": 0.5, "Modulation Rate": 0.8,
                              "Modulation Type": 0.4}, 512),
        (44100, "mono", 1, {"Delay Time": 0.0025, "Modulation Depth": 0.9, "Modulation Rate": 0.3,
                            "Modulation Type": 0.6, "Feedback": 0.8}, 256),
        (44100, "m2s", 0, {"Delay Time": 0.006, "Modulation Depth": 1.0, "Modulation Rate": 0.9,
                           "Modulation Type": 0.85}, 512),
    ]
    for rate, routing, ping_pong, settings, block in cases:
        label = f"{rate} Hz {routing} ping-pong {ping_pong} {settings} block {block}"
        x = signal(rate, 0.35, 2)
        scipy.io.wavfile.write(path("in.wav"), rate, x)
        arguments = ["delay", "--routing", routing, "--block", block, "--param", f"Ping Pong={ping_pong}"]
        for name, value in settings.items():
            arguments += ["--param", f"{name}={value}"]
        result = run_probe(probe, *arguments, path("in.wav"), path("out.wav"))
        state = result["state"]
        values = result["parameters"]["inRange"]
        expected_delay = time_delay(settings["Delay Time"], rate)
        checks.expect(state["delay"] == expected_delay and result["lineDelay"] == expected_delay,
                      f"{label}: delay {state['delay']} / {result['lineDelay']}, expected {expected_delay}")
        excursion = math.floor(math.ceil(44100 * 0.2 / 1000) * rate / 44100)
        checks.expect(state["excursion"] == excursion, f"{label}: excursion {state['excursion']}")
        frequency = values["Modulation Rate"]
        checks.expect(abs(state["oscillatorIncrement"] - 1.0 / (rate / frequency)) < 1e-18,
                      f"{label}: oscillator increment {state['oscillatorIncrement']}")
        waveform = min(int(math.floor(f32(5.0) * f32(settings.get("Modulation Type", 0.0)))), 4)
        checks.expect(state["waveform"] == waveform, f"{label}: waveform {state['waveform']}")
        low = (state["lowPass"]["b"], state["lowPass"]["a"])
        high = (state["highPass"]["b"], state["highPass"]["a"])
        routine = routing if routing == "mono" else routing + ("-pp" if ping_pong else "")
        left, right = delay_output(x[:, 0].astype(np.float64), x[:, 1].astype(np.float64), routine,
                                   expected_delay, values["Feedback"], values["Dry Level"], values["Wet Level"],
                                   values["Modulation Depth"], excursion, state["oscillatorIncrement"], waveform,
                                   low, high)
        _, out = scipy.io.wavfile.read(path("out.wav"))
        out = out.reshape(len(x), -1).astype(np.float64)
        checks.expect(out.shape[1] == (1 if routing == "mono" else 2), f"{label}: {out.shape[1]} channels")
        for channel, reference in enumerate((left, right)):
            if reference is None:
                continue
            error = np.max(np.abs(out[:, channel] - reference.astype(np.float32)))
            checks.expect(error <= 1e-6 * max(1.0, np.max(np.abs(reference))),
                          f"{label}, channel {channel}: differs by {error:.3g}")

    # Tempo delays: index min (floor (21 x), 20) of the note values, whole notes of (60000 / bpm) 4 ms, held at
    # 6000 ms; the "Delay Time" ignored while synced.
    scipy.io.wavfile.write(path("short.wav"), 44100, np.zeros((64, 1), dtype=np.float32))
    for bpm in (120, 60, 97.5, 200, 33):
        for value in (0.0, 0.3, 0.5, 0.76, 0.95, 1.0):
            result = run_probe(probe, "delay", "--bpm", bpm, "--param", "BPM Sync=1", "--param",
                               f"Delay Tempo={value}", "--param", "Delay Time=0.9", path("short.wav"),
                               path("out.wav"))
            expected = tempo_delay(value, bpm, 44100)
            checks.expect(result["state"]["delay"] == expected and result["lineDelay"] == expected,
                          f"{bpm} bpm, tempo {value}: {result['state']['delay']}, expected {expected}")
    result = run_probe(probe, "delay", "--param", "BPM Sync=1", "--param", "Delay Tempo=0.5", path("short.wav"),
                       path("out.wav"))
    checks.expect(result["state"]["delay"] == 22050, f"120 bpm quarter note: {result['state']['delay']}")
    scipy.io.wavfile.write(path("short48.wav"), 48000, np.zeros((64, 1), dtype=np.float32))
    result = run_probe(probe, "delay", "--param", "BPM Sync=1", "--param", "Delay Tempo=1", path("short48.wav"),
                       path("out.wav"))
    checks.expect(result["state"]["delay"] == 288000 and result["lineStorage"] == 352800,
                  f"6000 ms at 48000 Hz: {result['state']['delay']}, storage {result['lineStorage']}")

    # Refusals: a clear message and status 2, no output written.
    for arguments, message in ((["--param", "Gain=0.5"], "no parameter named 'Gain'"),
                               (["--param", "Feedback=1.5"], "must lie in 0 .. 1"),
                               (["--param", "Feedback=nan"], "must lie in 0 .. 1"),
                               (["--param", "Feedback"], "Name=value"),
                               (["--routing", "quad"], "--routing takes mono, m2s or stereo"),
                               (["--block", "0"], "--block must lie in")):
        completed = run_probe(probe, "delay", *arguments, path("short.wav"), path("refused.wav"), expect_ok=False)
        checks.expect(completed.returncode == 2 and message in completed.stderr,
                      f"{arguments}: status {completed.returncode}, {completed.stderr!r}")
        checks.expect(not os.path.exists(path("refused.wav")), f"{arguments}: output written")

checks.exit()
