"""The cathodyne stage (probe cathodyne) against scipy: the idle point against scipy.optimize.root on the stage's DC
node equations from the same starting guess, every 50th table point against scipy's own walk along the AC
operating points, the small-signal values against their formulas, the per-sample step against a reference on
scipy's natural cubic spline, and the DC blocker against scipy.signal.freqz.

Usage: check_cathodyne.py PROBE."""
import json
import sys

import numpy as np
from scipy.optimize import root

from probe_common import Checks, run_probe
from stage_reference import KOREN, SETS, blocker_gain, natural_table, tube

probe = sys.argv[1]
checks = Checks("cathodyne")

# {B+, Rin, Rleak, Rp, Rk, RL, RLk, RLb, RLp, Cx, three unread values}
PEAVEY = [380, 10000, 1e6, 100, 1000, 100000, 50000, 1e12, 1e12, 0, 0, 0, 0]
UBERSCHALL = [383, 10000, 1e6, 22000, 470, 22000, 100000, 1e12, 1e12, 0, 0, 0, 0]
SVT = [267, 100000, 1e6, 100, 1000, 47000, 100000, 1e7, 1e7, 0, 1e-6, 0, 0]
STAGES = [("5150II", "peavey5150II.compositeModel", PEAVEY), ("Uberschall", "uberschall.compositeModel", UBERSCHALL),
          ("SVT", "ampegSVT.compositeModel", SVT)]
NODES = {"plate": 3, "cathode": 1, "junction": 2}  # index of the node in (Vg, Vk, Vb, Vp)


def cathodyne(name, comp, node="cathode", **extra):
    return run_probe(probe, "cathodyne", json.dumps(dict(deviceSet=name, components=comp, rate=48000,
                                                         outputNode=node, **extra)))


def solve(name, comp, vin, start, idle=None):
    """The node equations in (Vg, Vk, Vb, Vp); with idle, the loads hold the idle voltages (AC)."""
    bp, rin, rleak, rp, rk, rl, rlk, rlb, rlp = comp[:9]
    gk, gb, gp = (1 / rlk, 1 / rlb, 1 / rlp) if idle is not None else (0, 0, 0)
    ik, ib, ip0 = (idle[1], idle[2], idle[3]) if idle is not None else (0, 0, 0)

    def f(x):
        vg, vk, vb, vp = x
        (ip, pg, pk, pp), (ig, gg, gkk, gpp) = tube(name, vg, vk, vp)
        res = [(vin - vg) / rin - ig - (vg - vb) / rleak,
               (vg - vb) / rleak + (vk - vb) / rk - vb / rl - (vb - ib) * gb,
               (vk - vb) / rk + (vk - ik) * gk - ip - ig,
               (bp - vp) / rp - ip - (vp - ip0) * gp]
        jac = [[-1 / rin - gg - 1 / rleak, -gkk, 1 / rleak, -gpp],
               [1 / rleak, 1 / rk, -1 / rleak - 1 / rk - 1 / rl - gb, 0],
               [-pg - gg, 1 / rk + gk - pk - gkk, -1 / rk, -pp - gpp],
               [-pg, -pk, 0, -1 / rp - pp - gp]]
        return np.array(res), np.array(jac)

    sol = root(f, start, jac=True, method="hybr", options={"xtol": 1e-15})
    x = sol.x
    ip = (bp - x[3]) / rp - (x[3] - ip0) * gp
    ig = (x[1] - ik) * gk + (x[1] - x[2]) / rk - ip
    return list(x) + [ip, ig], np.max(np.abs(f(x)[0]))


def small_signal(name, comp):
    bp, rin, rleak, rp, rk, rl, rlk, rlb, rlp, cx = comp[:10]
    mu = KOREN[0]
    rpt, cgk, cgp = SETS[name][5:8]
    par = lambda a, b: a * b / (a + b)
    gain = mu * rp / (rpt + rp + (mu + 1) * (rk + rl))
    z = [par(rp, rpt + (mu + 1) * (rk + rl)), par(rk + rl, (rpt + rp) / (mu + 1)), par(rl, rk + (rpt + rp) / (mu + 1))]
    return gain, cgk + (1 + gain) * (cgp + cx), z, {"plate": rlp, "cathode": rlk, "junction": rlb}


def accumulated(start, step, count):
    values = [start]
    for _ in range(count - 1):
        values.append(values[-1] + step)
    return values


def check_stage(label, name, comp):
    bp, rin, rleak, rp, rk, rl = comp[:6]
    result = cathodyne(name, comp, tables=True)
    current = (bp - bp / 2) / rp
    idle, residual = solve(name, comp, 0.0, [0.0, current * rk, current * rl, bp / 2])
    got = result["idle"]
    checks.expect(residual < 1e-12, f"{label}: scipy idle residual {residual}")
    diff = max(abs(got[i] - idle[i]) for i in range(4))
    checks.expect(diff <= 1e-6, f"{label}: idle {got[:4]} against scipy {idle[:4]} ({diff})")
    if label == "5150II":  # from the far-off guess of the small plate resistor (Vb 190 kV) to about these volts
        checks.expect(max(abs(a - b) for a, b in zip(got, [0.052, 5.352, 5.294, 379.994])) < 1e-3, f"idle {got}")
    checks.expect(abs(got[4] - (bp - got[3]) / rp) <= 1e-15 and
                  abs(got[5] - ((got[1] - got[2]) / rk - (bp - got[3]) / rp)) <= 1e-15, f"{label}: idle currents {got[4:]}")

    gain, cin, z, loads = small_signal(name, comp)
    for key, value, expected in (("gain", result["gain"], gain), ("inputCapacitance", result["inputCapacitance"], cin),
                                 ("outputImpedance", result["outputImpedance"], z[1]),
                                 ("outputScale", result["outputScale"], (z[1] + loads["cathode"]) / loads["cathode"])):
        checks.expect(abs(value / expected - 1) < 1e-13, f"{label}: {key} {value} against {expected}")
    checks.expect(all(abs(a / b - 1) < 1e-13 for a, b in zip(result["impedances"], z)),
                  f"{label}: impedances {result['impedances']} against {z}")
    blocker = result["blocker"]
    checks.expect(blocker[1] == 10 and blocker[3] == got[1] and blocker[4] == 0, f"{label}: blocker {blocker}")

    # The records' junction keeps following the input, so both sweeps run to the supply: down from 0 V to the
    # first input below -B+, up to the first above B+, by repeated steps of 0.1 V.
    t = result["tables"]
    x, y = t["x"], t["output"]
    v_min = 0.0
    while -bp <= v_min:
        v_min -= 0.1
    v_max = 0.0
    while v_max <= bp:
        v_max += 0.1
    n = int(np.rint(abs(v_max - v_min) / 0.1)) + 1
    checks.expect(x[0] == v_min and len(x) == n, f"{label}: table {x[0]} .. {x[-1]} ({len(x)}) for {v_min} .. {v_max}")
    checks.expect(x == accumulated(x[0], 0.1, len(x)), f"{label}: abscissae not accumulated from {x[0]}")
    checks.expect(all(b > a for a, b in zip(y, y[1:])), f"{label}: the cathode table does not rise throughout")

    # scipy walks the AC operating points itself, each from its own previous solution, from cut-off upwards.
    solved = [x[0] * rleak / (rin + rleak), idle[1], idle[2], bp]
    grid_rows = []
    for i, xi in enumerate(x):
        status, residual = solve(name, comp, xi, solved[:4], idle)
        solved = status
        if status[5] > 1e-12:
            grid_rows.append((xi, status[5]))
        if i % 50 == 0:
            checks.expect(residual < 1e-9 and abs(status[1] - y[i]) <= 1e-6,
                          f"{label}: table point {i} at {xi}: Vk {y[i]} against scipy {status[1]} ({residual})")

    # The grid-current table: the points with grid current above 1e-12 A, after a zero 0.1 V below the first.
    gx, gy = t["gridX"], t["gridCurrent"]
    checks.expect(len(gx) == len(grid_rows) + 1 and gy[0] == 0 and gx[1] == grid_rows[0][0] and
                  abs(gx[0] - (gx[1] - 0.1)) < 1e-12, f"{label}: grid-current table of {len(gx)} from {gx[:2]}")
    worst = max(abs(a - b[1]) / max(abs(b[1]), 1e-9) for a, b in zip(gy[1::50], grid_rows[::50]))
    checks.expect(worst < 1e-5, f"{label}: grid currents differ from scipy's by {worst} (relative)")
    return result


def check_process(label, name, comp, result):
    """Sines inside the table and steps far beyond it, against the spline, the end chords, the blocker and the scale."""
    t = result["tables"]
    table = natural_table(np.array(t["x"]), np.array(t["output"]))
    rate = 48000
    time = np.arange(1500) / rate
    signal = list(2 * np.sin(2 * np.pi * 300 * time)) + list(150 * np.sin(2 * np.pi * 100 * time))
    signal += [-1000.0] * 20 + [2500.0] * 20 + [0.0] * 100
    run = cathodyne(name, comp, input=signal)
    c, scale = result["blocker"][0], result["outputScale"]
    x1, y1 = result["idle"][1], 0.0
    worst = 0.0
    for i, v in enumerate(signal):
        yt = table(v)
        y = c * (yt - x1 + y1)
        x1, y1 = yt, y
        worst = max(worst, abs(run["output"][i] - y * scale) / max(1.0, abs(y * scale)))
    checks.expect(worst <= 1e-9, f"{label}: process differs from the reference by {worst} (relative)")
    checks.expect(abs(run["output"][0]) <= 1e-6 and abs(cathodyne(name, comp, input=[0.0])["output"][0]) <= 1e-6,
                  f"{label}: silence gives {run['output'][0]}")


for label, name, comp in STAGES:
    result = check_stage(label, name, comp)
    check_process(label, name, comp, result)

# --- The plate and the junction as outputs: their voltages, idle voltages, impedances and loads -------------------
cathode = cathodyne("peavey5150II.compositeModel", PEAVEY, "cathode", tables=True)
_, _, z, loads = small_signal("peavey5150II.compositeModel", PEAVEY)
for node, index in NODES.items():
    result = cathodyne("peavey5150II.compositeModel", PEAVEY, node, tables=True, input=[0.0, 0.0])
    zi = z[["plate", "cathode", "junction"].index(node)]
    checks.expect(result["outputImpedance"] == zi and
                  abs(result["outputScale"] - (zi + loads[node]) / loads[node]) <= 1e-15 * result["outputScale"],
                  f"{node}: impedance {result['outputImpedance']}, scale {result['outputScale']}")
    checks.expect(result["blocker"][3] == result["idle"][index], f"{node}: blocker starts at {result['blocker']}")
    checks.expect(result["tables"]["x"] == cathode["tables"]["x"], f"{node}: the sweep depends on the node")
    checks.expect(max(abs(o) for o in result["output"]) <= 1e-6, f"{node}: silence gives {result['output']}")
    # The same AC walk as for the cathode, read at this node.
    x = result["tables"]["x"]
    solved = [x[0] * 1e6 / (1e6 + 1e4)] + result["idle"][1:4]
    idle = result["idle"]
    for i, xi in enumerate(x[:2001]):
        solved, residual = solve("peavey5150II.compositeModel", PEAVEY, xi, solved[:4], idle)
        if i % 250 == 0:
            checks.expect(abs(solved[index] - result["tables"]["output"][i]) <= 1e-6,
                          f"{node}: table point {i}: {result['tables']['output'][i]} against {solved[index]}")

# --- The DC blocker: 10 Hz after construction and after every rate change; bad rates are ignored ------------------
RATES = [22050, 44100, 96000, 192000, 384000]
for rate in RATES:
    result = run_probe(probe, "cathodyne", json.dumps(dict(deviceSet="ampegSVT.compositeModel", components=SVT,
                                                           rate=rate, setRates=RATES + [0, -1, "nan", "inf"])))
    c, corner, blocker_rate = result["blocker"][:3]
    checks.expect(corner == 10 and blocker_rate == rate and abs(blocker_gain(c, rate) * np.sqrt(2) - 1) <= 0.01,
                  f"{rate} Hz: blocker {result['blocker']}")
    for new_rate, stored, period, c2, corner2, blocker_rate2 in result["rateChanges"]:
        expected = new_rate if isinstance(new_rate, (int, float)) and 0 < new_rate < float("inf") else RATES[-1]
        checks.expect(stored == expected and period == 1 / expected and corner2 == 10 and blocker_rate2 == expected
                      and abs(blocker_gain(c2, expected) * np.sqrt(2) - 1) <= 0.01,
                      f"{rate} -> {new_rate} Hz: {stored}, {period}, {c2}")

# --- Refusals -----------------------------------------------------------------------------------------------------
for fields, message in ((dict(deviceSet="nope", components=PEAVEY, rate=48000), "unknown device set"),
                        (dict(deviceSet="uberschall.compositeModel", components=PEAVEY[:9], rate=48000),
                         "13 numbers"),
                        (dict(deviceSet="uberschall.compositeModel", components=PEAVEY, rate=48000, outputNode="grid"),
                         "plate, cathode or junction"),
                        (dict(deviceSet="uberschall.compositeModel", components=PEAVEY, rate=-1), "must be positive")):
    completed = run_probe(probe, "cathodyne", json.dumps(fields), expect_ok=False)
    checks.expect(completed.returncode == 2 and message in completed.stderr, f"{fields}: {completed.stderr!r}")

checks.exit()
