"""probe overdrive against the numpy model of the pedal (tests/vantor_models/overdrive_reference.py): a stereo
guitar-like file through the pedal with several control settings and block sizes, at 32-bit float output precision;
unknown controls and values outside 0 .. 1 are refused with a message.

Usage: check_overdrive.py PROBE."""
import os
import pathlib
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "vantor_models"))
import overdrive_reference  # noqa: E402

probe = sys.argv[1]
checks = Checks("overdrive")
rng = np.random.default_rng(28)
CONTROLS = ["Drive", "Tone", "Level", "Mode", "More Gain", "Clipping", "Fat"]
DEFAULTS = [0.0, 0.5, 0.5, 0.0, 0.0, 0.0, 0.0]


def plucked(rate, seconds, fundamentals):
    t = np.arange(int(rate * seconds)) / rate
    x = np.zeros_like(t)
    for k, f in enumerate(fundamentals):
        start = k * seconds / len(fundamentals)
        tau = np.clip(t - start, 0, None)
        on = t >= start
        x += on * 0.25 * sum(np.sin(2 * np.pi * f * h * tau) * np.exp(-tau * (2 + h)) / h for h in range(1, 9))
    return x + 0.002 * rng.standard_normal(len(t))


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    for rate in (44100, 48000):
        stereo = np.stack([plucked(rate, 0.75, [82.4, 110.0, 164.8]),
                           plucked(rate, 0.75, [196.0, 246.9, 329.6])], axis=1).astype(np.float32)
        scipy.io.wavfile.write(path("in.wav"), rate, stereo)
        for setting in ({}, {"Drive": 0.8, "Tone": 0.3, "Mode": 1}, {"Drive": 1, "More Gain": 1, "Fat": 1},
                        {"Clipping": 1, "Level": 0.9, "Tone": 1}):
            label = f"{rate} Hz {setting}"
            arguments = ["overdrive"]
            for name, value in setting.items():
                arguments += ["--param", f"{name}={value}"]
            for block in (512, 37):
                result = run_probe(probe, *arguments, "--block", block, path("in.wav"), path("out.wav"))
                checks.expect(result["ok"] and result["channels"] == 2 and result["rate"] == rate, f"{label}: {result}")
                knobs = [float(setting.get(name, default)) for name, default in zip(CONTROLS, DEFAULTS)]
                checks.expect([result["controls"][name] for name in CONTROLS] == [float(np.float32(k)) for k in knobs],
                              f"{label}: controls {result['controls']}")
                _, out = scipy.io.wavfile.read(path("out.wav"))
                for channel in range(2):
                    reference = overdrive_reference.grimhollow(stereo[:, channel].astype(np.float64), float(rate),
                                                               *knobs)
                    error = np.max(np.abs(out[:, channel] - reference)) / np.max(np.abs(reference))
                    checks.expect(error < 1e-6, f"{label}, block {block}, channel {channel}: differs by {error:.3g}")

    # Refusals: a clear message and status 2, no output written.
    for arguments, message in ((["--param", "Gain=0.5"], "unknown control 'Gain'"),
                               (["--param", "Drive=1.5"], "must lie in 0 .. 1"),
                               (["--param", "Drive=nan"], "must lie in 0 .. 1"),
                               (["--param", "Drive"], "Name=value"),
                               (["--block", "0"], "--block must be at least 1")):
        completed = run_probe(probe, "overdrive", *arguments, path("in.wav"), path("refused.wav"), expect_ok=False)
        checks.expect(completed.returncode == 2 and message in completed.stderr,
                      f"{arguments}: status {completed.returncode}, {completed.stderr!r}")
        checks.expect(not os.path.exists(path("refused.wav")), f"{arguments}: output written")

checks.exit()
