"""The unbypassed-cathode triode stages (probe triode-stage, kinds "unbypassed" and "feedback") against scipy: the
idle and cut-off operating points and the input-to-output tables against scipy.optimize.root on the stages' own
residuals, the grid-current tables, the small-signal values at either output node, the per-sample step against a
reference built on scipy's natural cubic spline, and the DC blocker against scipy.signal.freqz.

Usage: check_unbypassed_stage.py PROBE."""
import json
import math
import sys

import numpy as np
from scipy.interpolate import CubicSpline
from scipy.optimize import root

from probe_common import Checks, run_probe
from stage_reference import KOREN, SETS, blocker_gain, tube

probe = sys.argv[1]
checks = Checks("unbypassed_stage")

DEVICE_SET = "peavey5150II.compositeModel"
# {B+, Rg, Rp, Rk, RLp, RLk, Cx, coupling, spare} and {B+, Rg, Rp, Rk, Rfb, RLp, RLk, Cx, coupling, spare}
STAGE_8 = [380, 1000, 68000, 3300, 2000000, 1e12, 0, 1e-6, 0]
FEEDBACK = [380, 500000, 100000, 2200, 1e6, 500000, 1e12, 0, 1e-6, 0]
THRESHOLD = 1e-18


def stage(kind, comp, rate=48000, **extra):
    return run_probe(probe, "triode-stage", json.dumps(dict(stage=kind, deviceSet=DEVICE_SET, components=comp,
                                                            rate=rate, **extra)))


def values(kind, comp):
    """B+, Rg, Rp, Rk, Rfb (None without feedback), RLp, RLk, Cx."""
    if kind == "feedback":
        return tuple(comp[:8])
    bp, rg, rp, rk, rlp, rlk, cx = comp[:7]
    return bp, rg, rp, rk, None, rlp, rlk, cx


def solve(kind, comp, vin, start, ac, idle=None):
    """scipy.optimize.root on the stage's node equations in (Vg, Vk, Vp)."""
    bp, rg, rp, rk, rfb, rlp, rlk, _ = values(kind, comp)

    def f(x):
        vg, vk, vp = x
        (ip, pg, pk, pp), (ig, gg, gk, gpp) = tube(DEVICE_SET, vg, vk, vp)
        res = [(vin - vg) / rg - ig, (bp - vp) / rp - ip, vk / rk - ip - ig]
        jac = [[-1 / rg - gg, -gk, -gpp], [-pg, -pk, -1 / rp - pp], [-pg - gg, 1 / rk - pk - gk, -pp - gpp]]
        if ac:
            res[1] -= (vp - idle[2]) / rlp
            jac[1][2] -= 1 / rlp
        if kind == "unbypassed" and ac:
            res[2] += (vk - idle[1]) / rlk
            jac[2][1] += 1 / rlk
        if kind == "feedback" and not ac:
            # The coupling capacitor open: the grid leaks to ground through Rfb and RLp in series.
            res[0] -= vg / (rfb + rlp)
            jac[0][0] -= 1 / (rfb + rlp)
        if kind == "feedback" and ac:
            # The load's swing reaches the grid through Rfb.
            res[0] += ((vp - idle[2]) - vg) / rfb
            jac[0][0] -= 1 / rfb
            jac[0][2] += 1 / rfb
        return np.array(res), np.array(jac)

    sol = root(f, start, jac=True, method="hybr", options={"xtol": 1e-15})
    return sol.x, np.max(np.abs(f(sol.x)[0]))


def accumulate(start, step, stop):
    """start, start + step, ... by repeated addition while stop (v) holds."""
    v = start
    while stop(v):
        v = v + step
    return v


def check_operating_points(label, kind, comp, result):
    bp, rg, rp, rk, rfb, rlp, rlk, cx = values(kind, comp)
    idle, residual = solve(kind, comp, 0.0, [0.0, (bp - bp / 2) / rp * rk, bp / 2], False)
    checks.expect(residual < 1e-12, f"{label}: scipy idle residual {residual}")
    # (scipy does not find the feedback stage's DC cut-off from the stage's own start {0, 0, B+}.)
    dc_start = [-1e6, 0.0, bp] if kind == "unbypassed" else [-1e3, 0.0, bp]
    cut_dc, r_dc = solve(kind, comp, -1e6, dc_start, False)
    ac_start = [-1e6, 0.0, bp] if kind == "unbypassed" else [cut_dc[0], 0.0, bp]
    cut_ac, r_ac = solve(kind, comp, -1e6, ac_start, True, idle)
    checks.expect(r_dc < 1e-9 and r_ac < 1e-9, f"{label}: scipy cut-off residuals {r_dc}, {r_ac}")
    for key, expected in (("idle", idle), ("dcCutOff", cut_dc), ("acCutOff", cut_ac)):
        got = result[key]
        diff = max(abs(got[i] - expected[i]) for i in range(3))
        checks.expect(diff <= 1e-6, f"{label}: {key} {got[:3]} against scipy {list(expected)} ({diff})")
    if kind == "feedback":
        # Open, the input divides over Rg and Rfb + RLp; shorted, the grid also sees the plate's swing through Rfb.
        checks.expect(abs(result["dcCutOff"][0] + 1e6 * (rfb + rlp) / (rg + rfb + rlp)) < 1e-6,
                      f"{label}: DC cut-off grid {result['dcCutOff'][0]}")

    got = result["idle"]
    ip_idle = (bp - got[2]) / rp
    checks.expect(got[3] == ip_idle and abs(got[4] - (got[1] / rk - ip_idle)) <= 1e-18, f"{label}: idle currents")
    checks.expect(result["current"] == got, f"{label}: current status {result['current']}")
    checks.expect(result["dcCutOff"][3:] == [0, 0] and result["acCutOff"][3:] == [0, 0], f"{label}: cut-off currents")
    vpk_idle = got[2] - got[1]
    vpk_dc = result["dcCutOff"][2] - result["dcCutOff"][1]
    vpk_ac = result["acCutOff"][2] - result["acCutOff"][1]
    checks.expect(abs(result["dcSlope"] / (ip_idle / (vpk_idle - vpk_dc)) - 1) < 1e-12 and
                  abs(result["acSlope"] / (ip_idle / (vpk_idle - vpk_ac)) - 1) < 1e-12, f"{label}: load-line slopes")
    checks.expect(result["dcCutOffVpk"] == vpk_dc and result["acCutOffVpk"] == vpk_ac, f"{label}: cut-off Vpk")
    return idle


def check_small_signal(label, kind, comp):
    bp, rg, rp, rk, rfb, rlp, rlk, cx = values(kind, comp)
    mu = KOREN[0]
    rpt, cgk, cgp = SETS[DEVICE_SET][5:8]
    par = lambda a, b: a * b / (a + b)
    gain = mu * rp / (rpt + rp + (mu + 1) * rk)
    if kind == "unbypassed":
        plate, cathode = par(rp, rpt + (mu + 1) * rk), par(rk, (rpt + rp) / (mu + 1))
    else:
        plate = 1 / (1 / rp + 1 / (rpt + (mu + 1) * rk) + (mu + 1) / (rg + rfb))
        cathode = par(rk, (rpt + par(rp, rg + rfb)) / (mu + 1))
    for node in (0, 1, 5):
        result = stage(kind, comp, outputNode=node)
        z, load = (plate, rlp) if node == 0 else (cathode, rlk)
        for key, expected in (("gain", gain), ("inputCapacitance", cgk + (1 + gain) * (cgp + cx)),
                              ("plateOutputImpedance", plate), ("cathodeOutputImpedance", cathode),
                              ("outputImpedance", z), ("outputScale", (z + load) / load)):
            checks.expect(abs(result[key] / expected - 1) < 1e-13,
                          f"{label} node {node}: {key} {result[key]} against {expected}")
        checks.expect(result["outputNode"] == node, f"{label}: output node {result['outputNode']}")


def check_tables(label, kind, comp, result, idle):
    bp, rg = comp[0], comp[1]
    t = result["tables"]
    x, y = t["x"], t["y"]
    n = len(x)
    # The upward sweep of these stages never meets a repeated value: it ends at the first input above B+. The
    # downward one ends on the cut-off plateau, where the output repeats exactly.
    v_max = accumulate(0.0, 0.1, lambda v: not v > bp)
    checks.expect(accumulate(0.0, -0.1, lambda v: v > x[0]) == x[0], f"{label}: table starts at {x[0]}")
    checks.expect(n == round((v_max - x[0]) / 0.1) + 1 and abs(x[-1] - v_max) < 1e-9,
                  f"{label}: {n} points to {x[-1]}, sweep end {v_max}")
    accumulated = [x[0]]
    for _ in range(n - 1):
        accumulated.append(accumulated[-1] + 0.1)
    checks.expect(accumulated == x, f"{label}: abscissae not accumulated from {x[0]}")
    checks.expect(abs(y[1] - y[0]) < 1e-9, f"{label}: the table does not start on the cut-off plateau")

    # scipy walks the sweep itself, each point from its own previous solution, starting in cut-off.
    solved = [x[0] if kind == "unbypassed" else x[0] * 2 / 3, 0.0, y[0]]
    currents = []
    worst = 0.0
    for i in range(n):
        solved, residual = solve(kind, comp, x[i], solved, True, idle)
        currents.append((x[i] - solved[0]) / rg)
        if i % 50 == 0 or i == n - 1:
            worst = max(worst, abs(solved[2] - y[i]))
            checks.expect(residual < 1e-9 and abs(solved[2] - y[i]) <= 1e-6,
                          f"{label}: point {i} at {x[i]}: Vp {y[i]} against scipy {solved[2]} ({residual})")
    print(f"{label}: {n} points from {x[0]:.1f} to {x[-1]:.1f} V, worst plate difference {worst:.3g} V")

    # The grid-current table: a zero point 0.1 V before the first conducting input, then the conducting inputs
    # (plain stage) or every later input (feedback stage). Near the first one the current jumps by many decades.
    first = next(i for i in range(n) if currents[i] > 1e-12)
    checks.expect(first > 0 and currents[first - 1] < THRESHOLD, f"{label}: onset of grid current at {x[first]}")
    gx, gy = t["gridX"], t["gridY"]
    chosen = [i for i in range(first, n) if kind == "feedback" or currents[i] > THRESHOLD]
    checks.expect(result["hasGridCurrentTable"] and gx[0] == x[first] - 0.1 and gy[0] == 0,
                  f"{label}: grid table starts at {gx[:2]}")
    checks.expect(gx[1:] == [x[i] for i in chosen], f"{label}: grid-current inputs")
    worst_current = max(abs(a - currents[i]) for a, i in zip(gy[1:], chosen))
    checks.expect(worst_current <= 1e-6 / rg, f"{label}: grid currents differ from scipy by {worst_current}")
    return currents


def check_process(label, kind, comp, result):
    """A run through the stage against the table reference with the blocker, including inputs far beyond."""
    rate = 48000.0
    t = result["tables"]
    x, y = np.array(t["x"]), np.array(t["y"])
    spline = CubicSpline(x, y, bc_type="natural")

    def table(q):
        if q <= x[0]:
            return y[0] + (q - x[0]) * (y[1] - y[0]) / (x[1] - x[0]) if kind == "unbypassed" else y[0]
        if q >= x[-1]:
            return y[-1] + (q - x[-1]) * (y[-1] - y[-2]) / (x[-1] - x[-2]) if kind == "unbypassed" else y[-1]
        return float(spline(q))

    time = np.arange(3000) / rate
    signal = list(0.3 * np.sin(2 * np.pi * 1000 * time[:600])) + list(40 * np.sin(2 * np.pi * 150 * time[600:2400]))
    signal += [1000.0] * 5 + [-1000.0] * 5 + [2e4] * 3 + list(np.zeros(3000 - len(signal) - 13))
    run = stage(kind, comp, rate, input=signal)
    c, scale = result["blocker"][0], result["outputScale"]
    x1, y1 = result["idle"][2], 0.0
    worst = 0.0
    for i, v in enumerate(signal):
        out = c * (table(v) - x1 + y1)
        x1, y1 = table(v), out
        worst = max(worst, abs(run["output"][i] - out * scale) / max(1.0, abs(out * scale)))
    checks.expect(worst <= 1e-9, f"{label}: process differs from the reference by {worst} (relative)")
    checks.expect(abs(run["output"][0]) <= 1e-6, f"{label}: first output {run['output'][0]} at 0 V")


for label, kind, comp in (("5150II stage 8", "unbypassed", STAGE_8), ("5150II feedback stage", "feedback", FEEDBACK)):
    result = stage(kind, comp, tables=True)
    idle = check_operating_points(label, kind, comp, result)
    check_small_signal(label, kind, comp)
    check_tables(label, kind, comp, result, idle)
    check_process(label, kind, comp, result)

    # The plate output falls along the sweep (flat on the cut-off plateau). The plain stage's small Rg lets grid
    # current lift the cathode, and the plate with it, above about 30 V; the feedback stage's plate falls throughout.
    y = result["tables"]["y"]
    lowest = int(np.argmin(y))
    checks.expect(all(y[i + 1] <= y[i] for i in range(lowest)), f"{label}: plate output not decreasing")
    checks.expect(result["tables"]["x"][lowest] > (30 if kind == "unbypassed" else 379), f"{label}: lowest at {lowest}")

    # The blocker: 10 Hz after construction and after every rate change, its memory at the idle plate voltage.
    for rate in (44100, 192000):
        r = stage(kind, comp, rate, setRates=[22050, 96000, 384000])
        c, corner, blocker_rate, x1, y1 = r["blocker"]
        checks.expect(corner == 10 and blocker_rate == rate and x1 == r["idle"][2] and y1 == 0,
                      f"{label} {rate} Hz: blocker {r['blocker']}")
        checks.expect(abs(blocker_gain(c, rate) * math.sqrt(2) - 1) <= 0.01, f"{label} {rate} Hz: |H(10 Hz)|")
        for new_rate, stored, period, c2, corner2, blocker_rate2 in r["rateChanges"]:
            checks.expect(stored == new_rate and period == 1 / new_rate and corner2 == 10 and blocker_rate2 == new_rate
                          and abs(blocker_gain(c2, new_rate) * math.sqrt(2) - 1) <= 0.01,
                          f"{label} {rate} -> {new_rate} Hz")

# --- Refusals -----------------------------------------------------------------------------------------------------
for fields, message in ((dict(stage="feedback", components=STAGE_8), "ten numbers"),
                        (dict(stage="unbypassed", components=FEEDBACK), "nine numbers"),
                        (dict(stage="unbypassed", components=STAGE_8, outputNode=0.5), "must be an integer")):
    completed = run_probe(probe, "triode-stage", json.dumps(dict(fields, deviceSet=DEVICE_SET, rate=48000)),
                          expect_ok=False)
    checks.expect(completed.returncode == 2 and message in completed.stderr, f"{fields}: {completed.stderr!r}")

checks.exit()
