"""The BrannochReravuZoduzirir head's clean circuits (probe nodal --circuit clean1|clean2|clean) against numpy references
typed from the circuit tables: the construction components; the DC operating point and the idle plate currents; the
transient response of the chained pair against a full-Newton solve of the same circuits (every node an unknown,
nothing substituted); the small-signal gains of both circuits against the circuits linearised at idle, and the way
the tone controls move them; bad arguments.

Usage: check_brannoch_clean.py PROBE. The references (nodal_reference.py) stamp each circuit from its netlist."""
import json
import math
import os
import sys
import tempfile

import numpy as np

from nodal_reference import Circuits, Netlist, admittance_at, fit, hd_plate, read_wav, write_wav
from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("brannoch_clean")
RATE = 176400
f32 = np.float32


# --- the knob slots as the head writes them (single-precision tapers, legs in kilohms as float, then ohms) ----------
def two_slope(x):
    x = f32(x)
    t = f32(0.2) * x if x <= f32(0.5) else f32(0.1) + f32(1.8) * (x - f32(0.5))
    return f32(max(min(t, f32(0.995)), f32(0.005)))


def leg(t, kilo_ohms):
    return 1.0 / (float(f32(t) * f32(kilo_ohms)) * 1000.0)


def knob_slots(gain=0.5, bass=0.5, mid=0.5, treble=0.5, volume=0.5, bright=False):
    """{1: {slot: value}, 2: {slot: value}} for the knob positions and Clean Mode."""
    g, b, m, t = (two_slope(x) for x in (gain, bass, mid, treble))
    v = f32(volume) / (f32(5.5) - f32(4.5) * f32(volume))
    d = float(f32(max(min(v, f32(0.995)), f32(0.005))))
    return {1: {11: leg(f32(1) - t, 250), 12: leg(f32(1) - g, 1000), 13: leg(t, 250), 14: 2.5e-10 if bright else 0.0,
                16: leg(b, 250), 18: leg(m, 10), 19: leg(g, 1000)},
            2: {10: 1 / ((1 - d) * 1e6), 11: 1 / ((d * 1e6) * 1e6 / (d * 1e6 + 1e6))}}


def slot_arguments(slots):
    arguments = []
    for circuit, values in slots.items():
        for slot, value in values.items():
            arguments += ["--slot", f"clean{circuit}:{slot}={value!r}"]
    return arguments


# --- the two circuits -------------------------------------------------------------------------------------------
DEFAULTS = knob_slots()
COMPONENTS1 = [348, 358, 1 / 220e3, 120e-12, 2.4e-12, 100e-9, 1 / 1.8e3, 23e-6, 1 / 100e3, 1 / 2.2e6, 220e-12,
               DEFAULTS[1][11], DEFAULTS[1][12], DEFAULTS[1][13], DEFAULTS[1][14], 100e-9, DEFAULTS[1][16], 47e-9,
               DEFAULTS[1][18], DEFAULTS[1][19], 2.4e-12, 1 / 100e3, 120e-12, 47e-9, 1 / 1.8e3, 10e-6, 1 / 1.47e6]
IDLE1 = [168.74709969920451, 1.466614638828678, -1.095337e-09, -1e-15, -0.0, 0.0, -1.095337e-09, -0.0, 1e-15,
         244.11860525240536, 2.0498651054585451, 2.26115e-10]
RESISTORS1 = [(2, "s0", 0), (6, 1, "g"), (8, 2, 6), (9, 2, "g"), (11, 3, 4), (12, 4, 8), (13, 4, 5), (16, 5, 7),
              (18, 7, "g"), (19, 8, "g"), (21, "s1", 9), (24, 10, "g"), (26, 11, "g")]
CAPACITORS1 = [(3, "g", 0), (4, "u", 0), (5, 0, 2), (7, 1, "g"), (10, 2, 3), (14, 4, 8), (15, 6, 5), (17, 6, 7),
               (20, 8, 9), (22, "g", 9), (23, 9, 11), (25, 10, "g")]
COMPONENTS2 = [358, 381, 1 / 100e3, 120e-12, 2.4e-12, 47e-9, 1 / 1.8e3, 10e-6, 1 / 470e3, 220e-12, DEFAULTS[2][10],
               DEFAULTS[2][11], 47e-9, 1 / 2.2e6, 1 / 2.2e6, 1 / 100e3, 47e-9, 1 / 55e3]
IDLE2 = [244.11860525229986, 2.049865105456786, 2.60632e-10, 1.84351e-10, 4.7022e-11, 190.4999999997906,
         191.4935004452024, 3.787e-12]
RESISTORS2 = [(2, "s0", 0), (6, 1, "g"), (8, 2, 3), (10, 3, 4), (11, 4, "g"), (13, "s1", 5), (14, 5, "g"),
              (15, 6, "g"), (17, 7, "g")]
CAPACITORS2 = [(3, "g", 0), (4, "u", 0), (5, 0, 2), (7, 1, "g"), (9, 2, 3), (12, 4, 5), (16, 6, 7)]
TRIODES1 = [("u", 1, 0), (8, 10, 9)]
TRIODES2 = [("u", 1, 0), (5, 6, "s1")]


def netlists(settings):
    """The two netlists with one column per knob setting."""
    c1 = np.array([COMPONENTS1] * len(settings), dtype=float).T
    c2 = np.array([COMPONENTS2] * len(settings), dtype=float).T
    for column, slots in enumerate(settings):
        for slot, value in slots[1].items():
            c1[slot, column] = value
        for slot, value in slots[2].items():
            c2[slot, column] = value
    idle1 = np.array([IDLE1] * len(settings)).T
    idle2 = np.array([IDLE2] * len(settings)).T
    return (Netlist(c1, idle1, RESISTORS1, CAPACITORS1, TRIODES1, hd_plate),
            Netlist(c2, idle2, RESISTORS2, CAPACITORS2, TRIODES2, hd_plate))


def reference_run(signals, settings):
    """Each signal through the chained pair at its knob setting, solved sample by sample: circuit 2 takes circuit
    1's node 8 of the same sample. Returns node 6 of circuit 2 per signal and the most Newton iterations."""
    net1, net2 = netlists(settings)
    columns = list(range(len(signals)))
    first, second = Circuits(net1, columns, RATE), Circuits(net2, columns, RATE)
    out = np.zeros((len(signals), len(signals[0])))
    worst, converged = 0, True
    for n in range(len(signals[0])):
        u = np.array([s[n] for s in signals])
        v1, count1, ok1 = first.solve(u)
        first.commit(v1, u)
        g = v1[:, 8].copy()
        v2, count2, ok2 = second.solve(g)
        second.commit(v2, g)
        out[:, n] = v2[:, 6]
        worst = max(worst, count1, count2)
        converged = converged and ok1 and ok2
    return out, worst, converged


SETTINGS = {
    "defaults": knob_slots(),
    "tone knobs 0": knob_slots(bass=0, mid=0, treble=0),
    "tone knobs 1, Clean Mode on": knob_slots(bass=1, mid=1, treble=1, bright=True),
}

with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    # --- construction components: the tables with the knob slots of the head's default records
    write_wav(path("zero.wav"), RATE, np.zeros(4))
    built = run_probe(probe, "nodal", "--circuit", "clean", path("zero.wav"), path("out.wav"))
    checks.expect(built["components1"] == [float(x) for x in COMPONENTS1],
                  f"circuit 1 components {built['components1']}")
    checks.expect(built["components2"] == [float(x) for x in COMPONENTS2],
                  f"circuit 2 components {built['components2']}")

    # --- DC operating point: the idle voltages solve every node equation with zero input and capacitor currents
    net1, net2 = netlists([DEFAULTS])
    for name, net, limit in (("circuit 1", net1, 1e-14), ("circuit 2", net2, 1e-14)):
        dc = Circuits(net, [0], RATE)
        f, _, _ = dc.evaluate(dc.idle.copy(), np.zeros(1))
        worst = np.max(np.abs(f))
        checks.expect(worst <= limit, f"{name}: DC residual {worst} A")
        print(f"{name}: largest DC residual {worst:.3g} A")
    plates1 = Circuits(net1, [0], RATE).plate_currents(np.array([IDLE1]), np.zeros(1))
    plates2 = Circuits(net2, [0], RATE).plate_currents(np.array([IDLE2]), np.zeros(1))
    for name, current, expected in (("A of circuit 1", plates1[0], 0.815e-3), ("B of circuit 1", plates1[1], 1.139e-3),
                                    ("A of circuit 2", plates2[0], 1.139e-3), ("the follower", plates2[1], 1.915e-3)):
        checks.expect(abs(current[0] - expected) <= 0.5e-6, f"idle plate current of {name}: {current[0]} A")

    # --- transient against the full-Newton reference at 176.4 kHz, three knob settings
    t = np.arange(int(0.1 * RATE)) / RATE
    signals = {f"sine {a} V": f32(a * np.sin(2 * np.pi * 110 * t)).astype(float) for a in (0.05, 0.5, 2.0)}
    signals["pluck"] = f32(0.8 * np.exp(-t / 0.03) * (np.sin(2 * np.pi * 82.4 * t) +
                                                     0.4 * np.sin(2 * np.pi * 164.8 * t + 0.3))).astype(float)
    cases = [(s, k) for k in SETTINGS for s in signals]
    expected, worst, converged = reference_run([signals[s] for s, _ in cases], [SETTINGS[k] for _, k in cases])
    checks.expect(converged, "the reference did not converge")
    all_iterations1, all_iterations2 = [], []
    for (signal, setting), reference in zip(cases, expected):
        write_wav(path("in.wav"), RATE, signals[signal])
        result = run_probe(probe, "nodal", "--circuit", "clean", "--rate", RATE, "--trace", path("trace.json"),
                           *slot_arguments(SETTINGS[setting]), path("in.wav"), path("out.wav"))
        with open(path("trace.json")) as f:
            trace = json.load(f)
        y = np.array(trace["output"])
        checks.expect(np.all(read_wav(path("out.wav")) == f32(y)), f"{signal}, {setting}: WAV and trace differ")
        rms = np.sqrt(np.mean((reference - IDLE2[6]) ** 2))
        error = np.max(np.abs(y - reference))
        checks.expect(error <= 1e-3 * rms, f"{signal}, {setting}: error {error} V against rms {rms} V")
        checks.expect(result["failures"] == 0 and not any(trace["failed"]), f"{signal}, {setting}: failures")
        iterations1, iterations2 = np.array(trace["iterations1"]), np.array(trace["iterations2"])
        all_iterations1.append(iterations1)
        all_iterations2.append(iterations2)
        print(f"{signal}, {setting}: rms {rms:.4g} V, max error {error:.3g} V ({error / rms:.2e} of rms), "
              f"iterations mean {iterations1.mean():.3f} / {iterations2.mean():.3f}, "
              f"max {iterations1.max()} / {iterations2.max()}")
    print(f"reference Newton: at most {worst} iterations; solver overall: circuit 1 mean "
          f"{np.concatenate(all_iterations1).mean():.3f} max {max(i.max() for i in all_iterations1)}, circuit 2 mean "
          f"{np.concatenate(all_iterations2).mean():.3f} max {max(i.max() for i in all_iterations2)}")

    # --- small signal: the gain of each circuit at idle, measured on a 1 mV sine
    def measured_gains(slots, frequency):
        """(x to circuit 1's node 8, node 8 to circuit 2's node 6) from the probe."""
        t = np.arange(int(0.4 * RATE)) / RATE
        write_wav(path("small.wav"), RATE, 1e-3 * np.sin(2 * np.pi * frequency * t))
        run_probe(probe, "nodal", "--circuit", "clean", "--rate", RATE, "--trace", path("small.json"),
                  *slot_arguments(slots), path("small.wav"), path("small_out.wav"))
        with open(path("small.json")) as f:
            trace = json.load(f)
        tail = slice(int(0.3 * RATE), None)
        drive = f32(1e-3 * np.sin(2 * np.pi * frequency * t)).astype(float)
        grid = np.array(trace["output1"])
        cathode = np.array(trace["output"])
        return (abs(fit(grid[tail], frequency, RATE)) / abs(fit(drive[tail], frequency, RATE)),
                abs(fit(cathode[tail], frequency, RATE)) / abs(fit(grid[tail], frequency, RATE)))

    def linear_gains(slots, frequency):
        net1, net2 = netlists([slots])
        gains = []
        for net, node in ((net1, 8), (net2, 6)):
            idle = Circuits(net, [0], RATE)
            _, jac, by_input = idle.evaluate(idle.idle.copy(), np.zeros(1), admittance_at(frequency, RATE))
            gains.append(abs(-np.linalg.solve(jac, by_input[..., None])[0, node, 0]))
        return gains

    for setting, slots in SETTINGS.items():
        for frequency in (100.0, 1000.0, 10000.0):
            measured = measured_gains(slots, frequency)
            linear = linear_gains(slots, frequency)
            for circuit, gain, expected_gain in zip((1, 2), measured, linear):
                difference = 20 * math.log10(gain / expected_gain)
                checks.expect(abs(difference) <= 0.1, f"{setting}, circuit {circuit} at {frequency} Hz: gain "
                                                      f"{gain:.6g}, linearised {expected_gain:.6g}")
                print(f"{setting}, circuit {circuit} at {frequency:g} Hz: gain {gain:.6g}, linearised "
                      f"{expected_gain:.6g} ({difference:+.4f} dB)")

    # --- the tone controls move the response the way their names say
    for knob, frequency in (("bass", 100.0), ("treble", 10000.0)):
        low = measured_gains(knob_slots(**{knob: 0}), frequency)[0]
        high = measured_gains(knob_slots(**{knob: 1}), frequency)[0]
        checks.expect(high > 1.5 * low, f"{knob} up does not raise {frequency} Hz: {low} -> {high}")
        print(f"{knob} 0 -> 1 at {frequency:g} Hz: gain {low:.4g} -> {high:.4g} ({20 * math.log10(high / low):+.2f} dB)")

    # --- refusals
    for arguments in (["--circuit", "clean", "--slot", "14=0"], ["--circuit", "clean1", "--slot", "27=0"],
                      ["--circuit", "clean2", "--slot", "clean1:3=0"], ["--circuit", "clean1", "--slot", "3"],
                      ["--circuit", "clean1", "--slot", "x=1"], ["--circuit", "clean1", "--node", "12"],
                      ["--circuit", "clean", "--node", "8"], ["--circuit", "clean2", "--lane", "1"],
                      ["--circuit", "lead", "--slot", "1=1"], ["--circuit", "clean1", "--slot"]):
        refused = run_probe(probe, "nodal", *arguments, path("in.wav"), path("x.wav"), expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"{arguments} is not refused")

checks.exit()
