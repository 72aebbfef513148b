"""probe reverb against the Python model of the plate reverb (plate_reference.py): the three routings, the time
scale, the early reflections, the pre-delay's modulation, a decay above the tank's hold, 48000 Hz and the processor's
operating point (decay 0.45, bandwidth 0.559, density 0.445 at two lengths), at 32-bit float output precision. The
lines, taps and coefficients the probe reports are first checked against their formulas (at 44100 Hz) and then given
to the model; the decay the loop uses against min (decay, 1 / sqrt (1 + density)).
Refusals of unknown parameters and of values outside 0 .. 1.

Usage: check_reverb.py PROBE."""
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from plate_reference import plate_output
from probe_common import Checks, expect_float_output, expect_refusals, run_probe

probe = sys.argv[1]
checks = Checks("reverb")
rng = np.random.default_rng(111)

ALL_PASS_MS = [4.77134, 3.5953, 12.7348, 9.30748, 23.11749, 60.48183, 31.04733, 89.24431]
TANK_MS = [149.62534, 124.99579, 141.6955, 106.28003]
LEFT_TAP_MS = [8.93787, 99.92943, 64.27875, 67.06763, 66.86603, 6.28339, 35.81868]
RIGHT_TAP_MS = [11.86116, 121.8709, 41.26205, 89.81553, 70.93175, 11.25634, 4.06572]
LEFT_REFLECTIONS = [(19.7, 0.51), (29.3, 0.44), (37.8, 0.32), (42.2, 0.25), (67.1, 0.17)]
RIGHT_REFLECTIONS = [(13.3, 0.47), (18.2, 0.33), (20.9, 0.22), (24.3, 0.15), (43.1, 0.05)]


def signal(rate, seconds, channels):
    n = int(rate * seconds)
    t = np.arange(n) / rate
    out = []
    for c in range(channels):
        x = 0.4 * np.sin(2 * np.pi * (196 + 98 * c) * t) * np.exp(-6 * (t % 0.15))
        x += 0.05 * rng.standard_normal(n)
        x[int(0.01 * rate) + 7 * c] += 0.8
        out.append(x)
    return np.stack(out, axis=1).astype(np.float32)


def check_tank_at_44100(label, tank, values):
    """The probe's tank against the formulas at 44100 Hz."""
    rate = 44100.0
    scale = values["Time"]
    pre_ms = values["Pre Delay"]
    expected_pre = math.ceil(rate * pre_ms / 1000.0) if pre_ms > 0 else 1
    checks.expect(tank["preDelay"] == expected_pre, f"{label}: pre-delay {tank['preDelay']} != {expected_pre}")
    checks.expect(tank["tankDelays"] == [math.ceil(ms * rate / 1000.0) for ms in TANK_MS],
                  f"{label}: tank delays {tank['tankDelays']}")
    expected = [math.ceil(float(np.float32(ms)) * scale * rate / 1000.0) for ms in ALL_PASS_MS]
    checks.expect(tank["allPassDelays"] == expected, f"{label}: all-pass delays {tank['allPassDelays']} != {expected}")
    for name, table in (("leftTaps", LEFT_TAP_MS), ("rightTaps", RIGHT_TAP_MS)):
        error = max(abs(a - ms * scale * rate / 1000.0) for a, ms in zip(tank[name], table))
        checks.expect(error < 1e-9, f"{label}: {name} differ by {error}")
    checks.expect(tank["excursion"] == math.ceil(0.53761 * scale * rate / 1000.0), f"{label}: excursion")
    for name, table in (("leftReflections", LEFT_REFLECTIONS), ("rightReflections", RIGHT_REFLECTIONS)):
        positions, gains = tank[name]
        checks.expect(max(abs(p - ms * 44.1) for p, (ms, _) in zip(positions, table)) < 1e-9
                      and gains == [g for _, g in table], f"{label}: {name} {tank[name]}")
    bandwidth, damping = values["Bandwidth"], values["Damping"]
    expected_c = [bandwidth, 1.0 - damping, 1.0 - damping, 9 * bandwidth / (8 * bandwidth + 1),
                  9 * bandwidth / (8 * bandwidth + 1)]
    checks.expect(max(abs(a - b) for a, b in zip(tank["onePoles"], expected_c)) < 1e-15,
                  f"{label}: one-poles {tank['onePoles']} != {expected_c}")


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    cases = [
        (44100, "m2s", {}, 512),
        (44100, "mono", {"Decay": 0.6, "Early Reflections": 1.0, "HPF Frequency": 0.3, "LPF Frequency": 0.4}, 333),
        (44100, "stereo", {"Decay": 0.4, "Time": 0.5, "Damping": 0.2, "Bandwidth": 0.7, "Dry Level": 0.6}, 512),
        (44100, "m2s", {"Pre Delay": 0.05, "Pre Modulation Rate": 0.6, "Pre Modulation Depth": 1.0,
                        "Modulation": 0.4, "Density": 0.8}, 128),
        (44100, "stereo", {"Decay": 1.0, "Damping": 0.05, "Wet Level": 0.9}, 512),
        (48000, "m2s", {"Decay": 0.5, "Time": 0.8, "Pre Delay": 0.02, "Pre Modulation Depth": 0.5}, 512),
        # The processor's reverbs: decay, bandwidth and density as it sets them, at both ends of its length.
        (44100, "m2s", {"Decay": 0.45, "Bandwidth": 0.559, "Density": 0.445, "Time": 0.5}, 512),
        (48000, "stereo", {"Decay": 0.45, "Bandwidth": 0.559, "Density": 0.445, "Time": 1.0}, 256),
    ]
    for rate, routing, settings, block in cases:
        label = f"{rate} Hz {routing} {settings} block {block}"
        x = signal(rate, 0.3, 2)
        scipy.io.wavfile.write(path("in.wav"), rate, x)
        arguments = ["reverb", "--routing", routing, "--block", block]
        for name, value in settings.items():
            arguments += ["--param", f"{name}={value}"]
        result = run_probe(probe, *arguments, path("in.wav"), path("out.wav"))
        values = result["parameters"]["inRange"]
        tank = result["tank"]
        pre = result["preModulation"]
        if rate == 44100:
            check_tank_at_44100(label, tank, values)
            checks.expect(pre["delay"] == 45 and pre["excursion"] == 9, f"{label}: pre-delay {pre}")
        decay, density = values["Decay"], values["Density"]
        checks.expect(tank["loopDecay"] == min(decay, 1.0 / math.sqrt(1.0 + density)),
                      f"{label}: loop decay {tank['loopDecay']}")
        checks.expect(tank["allPassGains"][5] == min(max(decay + 0.15, 0.25), 0.5)
                      and tank["allPassGains"][4] == density, f"{label}: gains {tank['allPassGains']}")
        checks.expect(tank["parameters"][3] == decay, f"{label}: stored decay {tank['parameters'][3]}")
        checks.expect(result["crossfadeLength"] == math.ceil(22050 * rate / 44100), f"{label}: crossfade length")

        config = {
            "pre_delay": tank["preDelay"],
            "tank_delays": tank["tankDelays"],
            "all_pass_delays": tank["allPassDelays"],
            "all_pass_gains": tank["allPassGains"],
            "one_poles": tank["onePoles"],
            "loop_decay": min(decay, 1.0 / math.sqrt(1.0 + density)),
            "excursion": tank["excursion"],
            "modulation": values["Modulation"],
            "increment": 1.0 / (rate / 1.0),
            "left_taps": tank["leftTaps"],
            "right_taps": tank["rightTaps"],
            "left_reflections": tank["leftReflections"],
            "right_reflections": tank["rightReflections"],
            "early_reflections": values["Early Reflections"],
            "pre_modulation": {
                "delay": pre["delay"], "excursion": pre["excursion"], "depth": values["Pre Modulation Depth"],
                "increment": 1.0 / (rate / values["Pre Modulation Rate"]),
                "low_pass": (pre["lowPass"]["b"], pre["lowPass"]["a"]),
                "high_pass": (pre["highPass"]["b"], pre["highPass"]["a"]),
            },
            "low_pass": (result["lowPass"]["b"], result["lowPass"]["a"]),
            "high_pass": (result["highPass"]["b"], result["highPass"]["a"]),
            "dry": values["Dry Level"],
            "wet": values["Wet Level"],
        }
        checks.expect(abs(pre["oscillatorIncrement"] - config["pre_modulation"]["increment"]) < 1e-18
                      and tank["oscillatorIncrement"] == config["increment"], f"{label}: oscillator increments")
        left, right = plate_output(x[:, 0].astype(np.float64), x[:, 1].astype(np.float64), routing, config)
        expect_float_output(checks, path("out.wav"), len(x), routing, (left, right), label, audible=True)

    # "Status" off: the input passes unchanged.
    x = signal(44100, 0.05, 2)
    scipy.io.wavfile.write(path("in.wav"), 44100, x)
    result = run_probe(probe, "reverb", "--param", "Status=0.4", path("in.wav"), path("out.wav"))
    _, out = scipy.io.wavfile.read(path("out.wav"))
    checks.expect(result["bypassed"] and np.array_equal(out, x), "Status 0.4: not a bypass")

    expect_refusals(checks, probe, "reverb", ((["--param", "Size=0.5"], "no parameter named 'Size'"),
                                              (["--param", "Decay=-0.1"], "must lie in 0 .. 1"),
                                              (["--routing", "dual"], "--routing takes mono, m2s or stereo")),
                    path("in.wav"), path("refused.wav"))

checks.exit()
