"""The BrannochReravuZoduzirir head's triode device sets and lead core (probe nodal) against numpy references typed
from the circuit tables: the device laws on a voltage grid; the DC operating point of the four lane circuits; the
transient response of lane 3 against a full-Newton solve of the same circuits; the small-signal gain of every lane
against the circuits linearised at idle; bad arguments and unusable rates.

Usage: check_brannoch_nodal.py PROBE. The references stamp every lane circuit from its netlist (resistive branches,
capacitors with their states and directions, two triodes) rather than from hand-written node equations."""
import json
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("brannoch_nodal")

# --- device laws ---------------------------------------------------------------------------------------------------
HD_PLATE = dict(mu=89.5544, k1=4.171717e-08, knee=4.2, k0=1.09433e-06, offset=50.5, q=0.16)
LEAD_PLATE = dict(mu=79.334984, k1=2.202666576e-07, knee=0.42, k0=1.6743249000000001e-06, offset=14.645, q=0.0)
GRID = dict(a=0.0002152147111422227, b=0.0, c=0.0, knee=5.0)
CONSTANTS = [62500.0, 2.3e-12, 2.4e-12, 9e-13]


def plate_law(p, vg, vk, vp, clamp_negative):
    """Current and derivatives by (Vg, Vk, Vp) of the three-halves-power law; 0 where E <= 0 (and, for the scalar
    law, where the current would be negative)."""
    vg, vk, vp = np.broadcast_arrays(np.asarray(vg, float), np.asarray(vk, float), np.asarray(vp, float))
    vgk, vpk = vg - vk, vp - vk
    e = p["q"] * vgk * vgk + p["mu"] * vgk + vpk + p["offset"]
    on = e > 0
    es = np.where(on, e, 0.0)
    s = np.sqrt(es)
    m = p["k1"] * vgk + p["k0"]
    w = vpk / (p["knee"] + vpk)
    current = m * es * s * w
    by_vgk = p["k1"] * es * s * w + m * 1.5 * s * (2 * p["q"] * vgk + p["mu"]) * w
    by_vpk = m * 1.5 * s * w + m * es * s * p["knee"] / (p["knee"] + vpk) ** 2
    keep = on & (current >= 0) if clamp_negative else on
    current, by_vgk, by_vpk = (np.where(keep, x, 0.0) for x in (current, by_vgk, by_vpk))
    return current, by_vgk, -(by_vgk + by_vpk), by_vpk


def grid_law(vg, vk, vp):
    vg, vk, vp = np.broadcast_arrays(np.asarray(vg, float), np.asarray(vk, float), np.asarray(vp, float))
    a, b, c, knee = GRID["a"], GRID["b"], GRID["c"], GRID["knee"]
    u = np.maximum(vg - vk, 0.0)
    below = u < knee
    current = np.where(below, a * u * u + b * u + c, (a * knee * knee + b * knee + c) + (2 * a * knee + b) * (u - knee))
    slope = np.where(below, 2 * a * u + b, 2 * a * knee + b)
    return current, slope, -slope, np.zeros_like(u)


def lead_plate(vg, vk, vp):
    return plate_law(LEAD_PLATE, vg, vk, vp, clamp_negative=False)


# --- the lead core's circuits --------------------------------------------------------------------------------------
S = 1.0  # a direct connection
COMPONENTS = np.array([
    [348, 348, 358, 381],                                   # 0 supply of A
    [348, 358, 381, 381],                                   # 1 supply of B
    [1 / 220e3, 1 / 100e3, 1 / 100e3, 1 / 220e3],           # 2 plate load of A
    [120e-12, 120e-12, 1e-9, 120e-12],                      # 3 plate shunt capacitor of A
    [2.4e-12, 2.4e-12, 2.4e-12, 2.4e-12],                   # 4 grid-plate capacitance of A
    [0, 0, 0, S],                                           # 5 direct coupling of A
    [10e-9, 10e-9, 22e-9, 0],                               # 6 coupling capacitor of A
    [1 / 1.8e3, 1 / 1.8e3, 1 / 39e3, 1 / 1.8e3],            # 7 cathode resistor of A
    [1e-6, 1e-6, 0, 1e-6],                                  # 8 cathode bypass capacitor of A
    [1 / 2.2e6, 0, 1 / 330e3, 0],                           # 9 node 2 to ground
    [1 / 560e3, 1 / 470e3, S, S],                           # 10 node 2 to node 3
    [2.2e-9, 0, 0, 0],                                      # 11 capacitor node 2 to node 3
    [1 / 450e3, S, S, S],                                   # 12 node 3 to node 4
    [0, 1 / 1e6, 0, 0],                                     # 13 node 3 to ground
    [1.1e-9, 0, 0, 0],                                      # 14 capacitor node 3 to node 4
    [1 / 470e3, S, 1 / 220e3, S],                           # 15 grid stopper of B
    [1 / 50e3, 0, 0, 0],                                    # 16 node 4 to ground
    [2.4e-12, 2.4e-12, 2.4e-12, 2.4e-12],                   # 17 grid-plate capacitance of B
    [20e-12, 0, 0, 0],                                      # 18 grid shunt capacitor of B
    [1 / 100e3, 1 / 100e3, 1 / 220e3, S],                   # 19 plate load of B
    [120e-12, 1e-9, 120e-12, 0],                            # 20 plate shunt capacitor of B
    [10e-9, 22e-9, 22e-9, 22e-9],                           # 21 output coupling capacitor of B
    [1 / 1.8e3, 1 / 39e3, 1 / 1.8e3, 1 / 100e3],            # 22 cathode resistor of B
    [1e-6, 0, 1e-6, 220e-9],                                # 23 cathode capacitor of B
    [S, S, S, 1 / 60e3],                                    # 24 node 8 to ground
    [0, 0, 0, 500e-12],                                     # 25 capacitor node 8 to ground
    [1 / 1.47e6, 1 / 330e3, 0, 0],                          # 26 node 9 to ground
], dtype=float)
IDLE = np.array([
    [171.726331167565, 237.66969215072692, 347.3136908576329, 188.11692576497268],
    [1.442239108628846, 1.985945541286844, 4.167660565522535, 1.578134243741169],
    [3.6005e-11, -1.859e-12, 5.172e-12, 188.11692576497268],
    [1.6984e-11, -1.258e-12, 5.172e-12, 188.11692576497268],
    [7.08e-13, -1.258e-12, 5.172e-12, 188.11692576497268],
    [7.08e-13, -1.258e-12, 5.17e-12, 188.11692576497268],
    [237.6696921507281, 347.3136908576136, 188.11692576497282, 380.99810798439694],
    [1.985945541286867, 4.16766056552232, 1.578134243741172, 189.20156030899943],
    [0, 0, 0, 5.668e-12],
    [3.152e-12, 6.766e-11, 19.86512364036384, 94.88601296031216],
])
OUTPUT_NODE = [5, 5, 5, 7]
# Terminals: a node number, "g" ground, "u" the lane input (triode A's grid), "s0"/"s1" the supplies of slots 0/1.
RESISTORS = [(2, "s0", 0), (5, 0, 2), (7, 1, "g"), (9, 2, "g"), (10, 2, 3), (12, 3, 4), (13, 3, "g"), (15, 4, 5),
             (16, 4, "g"), (19, "s1", 6), (22, 7, "g"), (24, 8, "g"), (26, 9, "g")]
CAPACITORS = [(3, "g", 0), (4, "u", 0), (6, 0, 2), (8, 1, "g"), (11, 2, 3), (14, 3, 4), (17, 5, 6), (18, 5, "g"),
              (20, "g", 6), (21, 6, 9), (23, 7, 8), (25, 8, "g")]  # state m = position: (slot, from, to)
TRIODES = [("u", 1, 0), (5, 7, 6)]  # (grid, cathode, plate) of A and B


class Circuits:
    """A batch of lane circuits (one row per circuit): components (B, 27), histories, and the evaluation of the
    residuals F (current into each node) and the Jacobian dF/dV, with capacitors as trapezoidal companions."""

    def __init__(self, lanes, rate):
        self.c = COMPONENTS.T[lanes].copy()
        self.idle = IDLE.T[lanes].copy()
        self.rate = float(np.float32(rate))
        self.b = len(lanes)
        self.previous = self.idle.copy()
        self.older = self.idle.copy()
        self.previous_input = np.zeros(self.b)
        self.i = np.zeros((self.b, len(CAPACITORS)))

    def terminal(self, t, v, u):
        if t == "g":
            return np.zeros(self.b)
        if t == "u":
            return u
        if t in ("s0", "s1"):
            return self.c[:, int(t[1])]
        return v[:, t]

    def capacitor_currents(self, v, u):
        out = np.zeros((self.b, len(CAPACITORS)))
        for m, (slot, a, b) in enumerate(CAPACITORS):
            g = 2 * self.c[:, slot] * self.rate
            now = self.terminal(a, v, u) - self.terminal(b, v, u)
            before = self.terminal(a, self.previous, self.previous_input) - \
                self.terminal(b, self.previous, self.previous_input)
            out[:, m] = np.where(self.c[:, slot] == 0, 0.0, g * (now - before) - self.i[:, m])
        return out

    def evaluate(self, v, u, admittance=None):
        """F and J at v; with admittance (a function of the capacitance) J uses it for the capacitors instead of
        the companion conductance, and the derivative by the input u is returned as well."""
        f = np.zeros((self.b, 10))
        jac = np.zeros((self.b, 10, 10), dtype=complex if admittance else float)
        by_input = np.zeros((self.b, 10), dtype=jac.dtype)

        def add(node, column, value):
            if isinstance(node, int):
                if isinstance(column, int):
                    jac[:, node, column] += value
                elif column == "u":
                    by_input[:, node] += value

        def branch(a, b, current, derivatives):
            """A current from a to b, with its derivatives by the terminal voltages {terminal: d}."""
            if isinstance(b, int):
                f[:, b] += current
            if isinstance(a, int):
                f[:, a] -= current
            for t, d in derivatives.items():
                add(b, t, d)
                add(a, t, -d)

        for slot, a, b in RESISTORS:
            g = self.c[:, slot]
            branch(a, b, g * (self.terminal(a, v, u) - self.terminal(b, v, u)), {a: g, b: -g})
        currents = self.capacitor_currents(v, u)
        for m, (slot, a, b) in enumerate(CAPACITORS):
            g = admittance(self.c[:, slot]) if admittance else 2 * self.c[:, slot] * self.rate
            g = np.where(self.c[:, slot] == 0, 0.0, g)
            branch(a, b, currents[:, m], {a: g, b: -g})
        for grid, cathode, plate in TRIODES:
            vg, vk, vp = (self.terminal(t, v, u) for t in (grid, cathode, plate))
            ig, gg, gk, gp = grid_law(vg, vk, vp)
            ip, pg, pk, pp = lead_plate(vg, vk, vp)
            branch(grid, cathode, ig, {grid: gg, cathode: gk, plate: gp})
            branch(plate, cathode, ip, {grid: pg, cathode: pk, plate: pp})
        return f, jac, by_input

    def solve(self, u, tolerance=1e-12, limit=100):
        """Full Newton from the extrapolated start to |step| <= tolerance; returns (v, iterations, converged)."""
        v = 2 * self.previous - self.older
        for iteration in range(1, limit + 1):
            f, jac, _ = self.evaluate(v, u)
            step = np.linalg.solve(jac, f[..., None])[..., 0]
            v = v - step
            if np.max(np.abs(step)) <= tolerance:
                return v, iteration, True
        return v, limit, False

    def commit(self, v, u):
        self.i = self.capacitor_currents(v, u)
        self.older = self.previous
        self.previous = v
        self.previous_input = u.copy()


def reference_run(signals, rate):
    """The four lanes of every signal solved sample by sample, lane k + 1's input being lane k's output node of the
    previous sample rounded to float. Returns lane 3's output per signal and the Newton iterations."""
    count = len(signals)
    circuits = Circuits([lane for _ in range(count) for lane in range(4)], rate)
    length = len(signals[0])
    out = np.zeros((count, length))
    inputs = np.zeros((count, 4))
    worst = 0
    converged = True
    for n in range(length):
        inputs[:, 0] = [s[n] for s in signals]
        u = inputs.reshape(-1).copy()
        v, iterations, ok = circuits.solve(u)
        worst = max(worst, iterations)
        converged = converged and ok
        circuits.commit(v, u)
        lanes = v.reshape(count, 4, 10)
        out[:, n] = lanes[:, 3, 7]
        inputs[:, 1:] = np.float32(lanes[:, :3, 5]).astype(float)
    return out, worst, converged


def write_wav(path, rate, x):
    scipy.io.wavfile.write(path, rate, np.asarray(x, dtype=np.float32))


def read_wav(path):
    _, y = scipy.io.wavfile.read(path)
    return y.astype(float)


def fit(x, frequency, rate):
    """Complex amplitude of the sinusoid at frequency in x (least squares with a constant)."""
    t = np.arange(len(x)) / rate
    basis = np.stack([np.cos(2 * np.pi * frequency * t), np.sin(2 * np.pi * frequency * t), np.ones_like(t)], axis=1)
    (a, b, _), *_ = np.linalg.lstsq(basis, x, rcond=None)
    return complex(a, -b)


RATE = 176400

with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    # --- device sets: constants, and every law against the transcription on a grid crossing cut-off and the knee
    vgk = np.concatenate([np.linspace(-30, 12, 85), [-1e-9, 0.0, 1e-9, 4.999999, 5.0, 5.000001]])
    vpk = np.array([-20.0, -0.42, 0.0, 1e-3, 0.5, 3.0, 30.0, 120.0, 250.0, 400.0])
    rows = np.array([(1.5 + g, 1.5, 1.5 + p) for g in vgk for p in vpk])
    np.savetxt(path("grid.txt"), rows, fmt="%.17g")
    sets = run_probe(probe, "nodal", "--device-sets", path("grid.txt"))
    checks.expect(sets["hdConstants"] == CONSTANTS, f"hdModel constants {sets['hdConstants']}")
    checks.expect(all(lane == CONSTANTS for lane in sets["leadConstants"]) and len(sets["leadConstants"]) == 8,
                  "lead set constants")

    def agree(actual, expected, what):
        actual, expected = np.asarray(actual, float), np.asarray(expected, float)
        error = np.abs(actual - expected)
        bound = 1e-12 * np.maximum(np.abs(expected), 1e-9)
        bad = np.argwhere(~(error <= bound))
        checks.expect(len(bad) == 0, f"{what}: {len(bad)} values off, first at {bad[:1].tolist()}")

    vg, vk, vp = rows.T
    agree(np.array(sets["hdGrid"]), np.stack(grid_law(vg, vk, vp), axis=1), "hdModel grid law")
    agree(np.array(sets["hdPlate"]), np.stack(plate_law(HD_PLATE, vg, vk, vp, True), axis=1), "hdModel plate law")
    lead_grid = np.stack(grid_law(vg, vk, vp), axis=1)
    lead_plate_values = np.stack(lead_plate(vg, vk, vp), axis=1)
    for lane in range(4):
        agree(np.array(sets["leadGrid"])[:, 4 * lane:4 * lane + 4], lead_grid, f"lead grid law lane {lane}")
        agree(np.array(sets["leadPlate"])[:, 4 * lane:4 * lane + 4], lead_plate_values, f"lead plate law lane {lane}")

    # --- DC operating point: the idle voltages solve every lane's node equations with zero capacitor currents
    dc = Circuits([0, 1, 2, 3], RATE)
    u = np.array([0.0, IDLE[5, 0], IDLE[5, 1], IDLE[5, 2]])
    dc.previous_input = u
    f, _, _ = dc.evaluate(IDLE.T.copy(), u)
    checks.expect(np.max(np.abs(f)) <= 1e-13, f"DC residual {np.max(np.abs(f))} A")

    # --- transient against the full-Newton reference at 176.4 kHz
    t = np.arange(int(0.1 * RATE)) / RATE
    signals = {f"sine {a} V": np.float32(a * np.sin(2 * np.pi * 110 * t)).astype(float) for a in (0.05, 0.5, 2.0)}
    signals["pluck"] = np.float32(0.8 * np.exp(-t / 0.03) * (np.sin(2 * np.pi * 82.4 * t) +
                                                            0.4 * np.sin(2 * np.pi * 164.8 * t + 0.3))).astype(float)
    expected, worst, converged = reference_run(list(signals.values()), RATE)
    checks.expect(converged, "the reference did not converge")
    for (name, x), reference in zip(signals.items(), expected):
        write_wav(path("in.wav"), RATE, x)
        result = run_probe(probe, "nodal", "--circuit", "lead", "--rate", RATE, "--trace", path("trace.json"),
                           path("in.wav"), path("out.wav"))
        y = read_wav(path("out.wav"))
        with open(path("trace.json")) as f:
            trace = json.load(f)
        rms = np.sqrt(np.mean((reference - IDLE[7, 3]) ** 2))
        error = np.max(np.abs(y - reference))
        checks.expect(error <= 1e-3 * rms, f"{name}: error {error} V against rms {rms} V")
        checks.expect(result["failures"] == 0 and not any(trace["failed"]), f"{name}: {result['failures']} failures")
        iterations = np.array(trace["iterations"])
        print(f"{name}: rms {rms:.4g} V, max error {error:.3g} V, iterations mean {iterations.mean():.3f} "
              f"max {iterations.max()} (reference Newton: at most {worst})")

    # --- small signal: each lane's gain from its input to its output node at idle
    def admittance_at(frequency):
        return lambda c: 2j * c * float(np.float32(RATE)) * math.tan(math.pi * frequency / RATE)

    idle = Circuits([0, 1, 2, 3], RATE)
    for frequency in (100.0, 1000.0, 10000.0):
        _, jac, by_input = idle.evaluate(IDLE.T.copy(), u, admittance_at(frequency))
        response = -np.linalg.solve(jac, by_input[..., None])[..., 0]
        t = np.arange(int(0.4 * RATE)) / RATE
        write_wav(path("small.wav"), RATE, 1e-3 * np.sin(2 * np.pi * frequency * t))
        lane_outputs = []
        for lane in range(4):
            run_probe(probe, "nodal", "--circuit", "lead", "--rate", RATE, "--lane", lane, path("small.wav"),
                      path(f"lane{lane}.wav"))
            lane_outputs.append(read_wav(path(f"lane{lane}.wav")))
        tail = slice(int(0.3 * RATE), None)
        for lane in range(4):
            if lane == 0:
                drive = np.float32(1e-3 * np.sin(2 * np.pi * frequency * t)).astype(float)
            else:  # the previous lane's output of the sample before, as float
                drive = np.concatenate([[0.0], np.float32(lane_outputs[lane - 1][:-1]).astype(float)])
            gain = abs(fit(lane_outputs[lane][tail], frequency, RATE)) / abs(fit(drive[tail], frequency, RATE))
            linear = abs(response[lane, OUTPUT_NODE[lane]])
            difference = 20 * math.log10(gain / linear)
            checks.expect(abs(difference) <= 0.1,
                          f"lane {lane} at {frequency} Hz: gain {gain:.6g}, linearised {linear:.6g} ({difference:.3f} dB)")
            print(f"lane {lane} at {frequency:g} Hz: gain {gain:.6g}, linearised {linear:.6g} ({difference:+.4f} dB)")

    # --- unusable rates fail every sample without crashing; the output holds the idle voltage
    write_wav(path("in.wav"), RATE, 0.5 * np.sin(2 * np.pi * 110 * np.arange(2000) / RATE))
    for rate in (0, "nan"):
        result = run_probe(probe, "nodal", "--circuit", "lead", "--rate", rate, path("in.wav"), path("out.wav"))
        y = read_wav(path("out.wav"))
        checks.expect(result["failures"] == 2000 and np.all(y == np.float32(IDLE[7, 3])),
                      f"rate {rate}: {result['failures']} failures, output {y[:3]}")

    # --- refusals
    for arguments in (["--circuit", "clean3"], ["--circuit", "lead", "--lane", "4"], ["--circuit", "lead", "--node", "10"],
                      ["--circuit", "lead", "--legs", "1e-6"], ["--rate", "x", "--circuit", "lead"]):
        refused = run_probe(probe, "nodal", *arguments, path("in.wav"), path("x.wav"), expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"{arguments} is not refused")

checks.exit()
