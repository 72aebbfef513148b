"""The Purple Nightmare head as built and run (probe model BrannochReravuZoduzirir): the construction at three rates
and on the amp simulator's route, the parameters after one block, the lead core's lane hand-over from the trace,
and the small-signal response of the power amp alone against a numpy model of its chain (effects-loop filter,
x 0.005, reactive tap 0 from the network oracle, the plate-table slopes at the idle grid voltage, the pair's 10 Hz
blocker, reactive tap 2, x 0.05)."""
import csv
import json
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from probe_common import Checks, run_probe  # noqa: E402
from stagefilters import brannoch as stages  # noqa: E402
import check_brannoch_power_amp as reactive  # noqa: E402

probe = sys.argv[1]
checks = Checks("brannoch_model")

LOAD = [0.0, 4.0, 0.001, 0.001, 0.001, 14382.0, 0.0105, 1e-12, 1e-12, 1e-12, 1e-12]
ONES = {"Status", "Channel", "Lead Mode"}
ZEROS = {"Boost Status", "Clean Mode", "Master Select", "Circuit Mode"}


def f32(x):
    return float(np.float32(x))


def close(a, b, tolerance):
    return abs(a - b) <= tolerance * max(abs(a), abs(b))


with tempfile.TemporaryDirectory() as folder:
    def wav(rate, samples):
        path = os.path.join(folder, f"in{rate}_{len(samples)}.wav")
        scipy.io.wavfile.write(path, rate, np.asarray(samples, np.float32))
        return path

    def run(rate, samples, sets=(), direct=False, after=False, trace=False):
        arguments = []
        for i, v in sets:
            arguments += ["--set", f"{i}={v}"]
        if direct:
            arguments.append("--direct")
        dump = os.path.join(folder, "dump.json")
        arguments += ["--dump-after" if after else "--dump", dump]
        trace_path = os.path.join(folder, "trace.csv")
        if trace:
            arguments += ["--trace", trace_path]
        out = os.path.join(folder, "out.wav")
        run_probe(probe, "model", "BrannochReravuZoduzirir", *arguments, wav(rate, samples), out)
        with open(dump) as f:
            d = json.load(f)
        _, y = scipy.io.wavfile.read(out)
        rows = list(csv.DictReader(open(trace_path))) if trace else None
        return d, y.astype(np.float64), rows

    # --- Construction ---------------------------------------------------------------------------------------------
    c441 = 0.9985772684758796
    for rate, direct, reactive_length, other_length in ((44100, True, 6615, 441), (48000, True, 7200, 480),
                                                         (176400, True, 26460, 1764), (176400, False, 26460, 1764)):
        label = f"{rate}{'' if direct else ' routed'}"
        d, _, _ = run(rate, np.zeros(16), direct=direct)
        for i, r in enumerate(d["records"]):
            if i == 18:
                checks.expect(r["index"] == -1 and "name" not in r and r["value"] == 0.5, f"{label}: record 18 blank")
                continue
            expected = 1.0 if r.get("name") in ONES else 0.0 if r.get("name") in ZEROS else 0.5
            checks.expect(r["index"] == i and r["value"] == expected == r["default"], f"{label}: record {i} {r}")
        checks.expect((d["mode"], d["circuitMode"], d["outputGain"]) == (10, 0, 0.05), f"{label}: mode {d['mode']}")
        checks.expect((d["preampOutputGain"], d["powerAmpOutputGain"], d["headOutputGain"]) == (0.125, 0.05, 0.05),
                      f"{label}: mode gains")
        checks.expect((d["channel"], d["leadMode"], d["boost"]["mode"]) == (1, 1, 11), f"{label}: channel, boost")
        checks.expect(d["alignedTo32"], f"{label}: aligned")
        expected_c = c441 if direct else (lambda a: a / (a + 1))((1 / (10 * 2 * math.pi)) * rate)
        for name, blocker in d["dcBlockers"].items():
            checks.expect(close(blocker["coefficient"], expected_c, 1e-15), f"{label}: {name} blocker c")
            checks.expect(blocker["lastInput"] == blocker["idleInput"] and blocker["lastOutput"] == 0.0,
                          f"{label}: {name} blocker at idle")
        checks.expect(d["boost"]["rate"] == (44100 if direct else rate), f"{label}: boost rate")
        checks.expect(d["inputFilter"]["knob"] == 1.0 and d["inputFilter"]["Rs"] == 5000.0, f"{label}: input filter")
        den, num = stages.input_analog([1.0], 5000.0)
        checks.expect(np.allclose(d["inputFilter"]["analogDenominator"], den, rtol=1e-12)
                      and np.allclose(d["inputFilter"]["analogNumerator"], num, rtol=1e-12), f"{label}: input arrays")
        for side in ("powerAmpReactiveA", "powerAmpReactiveB"):
            w = d[side]
            checks.expect((w["crossfadeLength"], w["memoryPolicy"], w["crossfadePolicy"], w["crossfadePosition"],
                           w["changeThreshold"], w["pending"]) == (reactive_length, 1, 2, 0.0, 0.0, True),
                          f"{label}: {side} settings {w['crossfadeLength']}")
            checks.expect(w["load"] == LOAD and w["knobs"] == [0.0, 0.5, 0.5, 0.5, 0.5, 0.5], f"{label}: {side} load")
        for side in ("cleanTonestack", "crunchTonestack", "leadTonestack"):
            w = d[side]
            checks.expect(w["crossfadeLength"] == other_length and w["pending"] == (not direct),
                          f"{label}: {side} length {w['crossfadeLength']} pending {w['pending']}")
        s = d["solvers"]
        checks.expect(close(1 / s["cleanCore1Slots"][12], 899999.9985, 1e-10)
                      and close(1 / s["cleanCore1Slots"][19], 1e5, 1e-12), f"{label}: clean gain legs")
        checks.expect(close(1 / s["cleanCore2Slots"][10], 846153.84, 1e-7)
                      and close(1 / s["cleanCore2Slots"][11], 133333.34, 1e-7), f"{label}: clean volume legs")
        checks.expect(close(1 / s["leadGainLegs"][0], 479166.666, 1e-8)
                      and close(1 / s["leadGainLegs"][1], 20833.334, 1e-7), f"{label}: lead legs")
        p = d["power"]
        checks.expect((p["mainBias"], p["type"], p["pullGain"], p["pushBias"], p["pullBias"], p["biasOffset"])
                      == (-36.0, 1, -1.06, 0.0, 0.0, 0.0), f"{label}: power stage")

    # --- Parameters after one block -----------------------------------------------------------------------------
    def after(sets):
        return run(44100, np.zeros(64), sets=sets, after=True)[0]

    for value, legs in ((0.0, (995e3, 5e3)), (0.5, (900e3, 100e3)), (1.0, (5e3, 995e3))):
        s = after([(7, value)])["solvers"]
        checks.expect(close(1 / s["cleanCore1Slots"][12], legs[0], 1e-6) and close(1 / s["cleanCore1Slots"][19],
                                                                                   legs[1], 1e-6),
                      f"Clean Gain {value}")
    s = after([(11, 0.0)])["solvers"]
    checks.expect(close(1 / s["cleanCore2Slots"][10], 995e3, 1e-7) and close(1 / s["cleanCore2Slots"][11], 4975.12,
                                                                             1e-6), "Clean Volume 0")
    for value, legs in ((0.6, (475e3, 25e3)), (1.0, (2.5e3, 497.5e3))):
        s = after([(13, value)])["solvers"]
        checks.expect(close(1 / s["leadGainLegs"][0], legs[0], 1e-6) and close(1 / s["leadGainLegs"][1], legs[1],
                                                                               1e-6), f"Lead Gain {value}")
    for value, farads in ((0.5, 2.5e-10), (0.49, 0.0), ("nan", 0.0)):
        checks.expect(after([(6, value)])["solvers"]["cleanCore1Slots"][14] == farads, f"Clean Mode {value}")
    for value, channel in ((0.49, 0), (0.5, 1), (1.0, 1)):
        d = after([(1, value)])
        checks.expect(d["channel"] == channel and d["inputFilter"]["knob"] == f32(value), f"Channel {value}")
    for value, mode, gain in ((0.0, 0, 0.05), (0.34, 1, 0.125), (0.67, 2, 0.05), (1.0, 2, 0.05)):
        d = after([(25, value)])
        checks.expect((d["circuitMode"], d["outputGain"]) == (mode, gain), f"Circuit Mode {value}")
    base = after([])
    for index in (-1, 26, 2147483647):
        d = after([(index, 0.0)])
        checks.expect(d["records"] == base["records"] and d["solvers"] == base["solvers"], f"index {index} ignored")
    d = after([(14, 0.7), (18, 0.9)])
    checks.expect(d["leadTonestack"]["knobs"][0] == f32(0.7) and d["crunchTonestack"]["knobs"][1] == f32(0.7)
                  and d["leadTonestack"]["knobs"][4] == f32(0.9) and d["crunchTonestack"]["knobs"][0] == f32(0.9),
                  "lead and crunch knobs")

    # --- Lead lanes: after each sample, inputs 1-3 (the next sample's) are the lane outputs 0-2 rounded to float ----
    rate = 44100
    t = np.arange(2000) / rate
    _, _, rows = run(rate, 0.5 * np.sin(2 * np.pi * 220 * t), trace=True)
    worst = 0
    for row in rows:
        for k in range(3):
            worst += float(row[f"laneInput{k + 1}"]) != f32(float(row[f"laneOutput{k}"]))
    checks.expect(worst == 0, f"lane hand-over: {worst} inputs differ from the rounded outputs")
    checks.expect(all(int(r["leadIterations"]) > 0 and int(r["cleanCore1Iterations"]) == 0 for r in rows[1:]),
                  "the lead channel solves the lead core alone")
    checks.expect(rows[-1]["failures"] == "0", "no solver failure at -6 dBFS")

    # --- Power amp alone: small-signal response --------------------------------------------------------------------
    fs = 176400.0
    settle, length = int(0.3 * fs), 1 << 17
    x = np.zeros(settle + length)
    x[settle] = 1e-4
    _, y, _ = run(int(fs), x, sets=[(25, 1.0)])
    h = np.fft.rfft(y[settle:])
    freqs = np.fft.rfftfreq(length, 1 / fs)
    band = (freqs >= 20) & (freqs <= 20000)
    f = freqs[band]
    omega = 2 * fs * np.tan(np.pi * f / fs)
    z = np.exp(2j * np.pi * f / fs)

    fx_den, fx_num = stages.fx_analog([], 0.0)
    h_fx = np.polyval(fx_num[::-1], 1j * omega) / np.polyval(fx_den[::-1], 1j * omega)
    knobs = [0.0, 0.5, 0.5, 0.5, 0.5, 0.5]
    taps = []
    for tap in ("0", "2"):
        symbols = reactive.Filter.get(probe, tap, knobs, load=",".join(repr(v) for v in LOAD), rate=fs).symbols
        # In complex doubles: within 1e-15 of the 50-digit oracle, against the 0.05 dB the check allows.
        taps.append(reactive.network_response_array(symbols, int(tap), 1j * omega))

    # The plate-voltage tables' slopes at -36 V (the pull grid moves by -1.06 x, so both sides add).
    def slope(factor, first, count, grid_first, grid_count):
        description = json.dumps({"components": [504, 502, 3300, 1000, 2500, 1.0, 1e50, 1e50, 0, 0, 0],
                                  "type": "gc6l6", "factor": factor, "first": first, "count": count,
                                  "gridCurrentFirst": grid_first, "gridCurrentCount": grid_count})
        completed = run_probe(probe, "pentode-curves", description, expect_ok=False)
        table = [line.split(",") for line in completed.stdout.splitlines() if line.startswith("plate_voltage,")]
        xs = np.array([float(r[1]) for r in table])
        vs = np.array([float(r[2]) for r in table])
        i = int(np.argmin(abs(xs + 36.0)))
        # Fourth-order central difference on the 0.1 V grid.
        return (-vs[i + 2] + 8 * vs[i + 1] - 8 * vs[i - 1] + vs[i - 2]) / (12 * 0.1)

    k = slope(1.025, -285.0, 4771, -1.9, 1940) + 1.06 * slope(0.975, -312.0, 4801, -2.1, 1702)
    c = (lambda a: a / (1 + a))(fs / (2 * np.pi * 10.0))
    h_dc = c * (1 - 1 / z) / (1 - c / z)
    model = 0.05 * h_fx * 0.005 * taps[0] * k * h_dc * taps[1]
    error = np.abs(20 * np.log10(np.abs(h[band] / 1e-4) / np.abs(model)))
    worst = float(np.max(error))
    checks.expect(worst <= 0.05, f"power amp small-signal response: worst {worst:.4f} dB at {f[np.argmax(error)]} Hz")

checks.exit()
