"""The cathode-follower pairs (probe follower) against scipy: the idle point against scipy.optimize.root on the
pair's DC node equations from the same starting guess, every 50th table point against scipy's own walk along the AC
operating points, the small-signal values against their formulas, and the per-sample step against a reference on
scipy's natural cubic spline and brentq (the closed-form grid solve).

Usage: check_follower.py PROBE."""
import json
import sys

import numpy as np
from scipy.optimize import root

from probe_common import Checks, run_probe
from stage_reference import KOREN, SETS, koren_plate, natural_table, tube

probe = sys.argv[1]
checks = Checks("follower")

# Ten values per triode: {B+, Rg, Rp, Rk, RLp, RLk (RLout for the follower), Cx, C, spare, Ck1 or spare}.
RECORDS = [
    ("Uberschall", "unbypassed", "uberschall.compositeModel",
     [323, 470000, 100000, 820, 999999999, 1e12, 0, 0, 0, 0, 323, 100000, 0, 100000, 1e12, 45000, 0, 0, 0, 0]),
    ("TripleCrown", "bypassed", "mesaTripleCrown.compositeModel",
     [435, 220000, 220000, 1800, 1e7, 1e12, 0, 0, 0, 1e-6, 435, 220000, 0, 100000, 1e12, 60000, 0, 0, 0, 0]),
    ("SVT", "unbypassed", "ampegSVT.compositeModel",
     [367, 50000, 220000, 3300, 1e7, 1e12, 0, 0, 0, 0, 367, 220000, 0, 47000, 1e12, 100000, 0, 0, 0, 0]),
    ("VH4 bypassed", "bypassed", "diezelVH4.compositeModel",
     [367, 470000, 120000, 680, 1e7, 1e12, 0, 0, 0, 2.2e-6, 367, 120000, 0, 120000, 1e12, 45000, 0, 0, 0, 0]),
    ("VH4 unbypassed", "unbypassed", "diezelVH4.compositeModel",
     [367, 680000, 120000, 640, 1e7, 1e12, 0, 0, 0, 0, 367, 120000, 0, 120000, 1e12, 104700, 0, 0, 0, 0]),
]


def follower(kind, name, comp, **extra):
    return run_probe(probe, "follower", json.dumps(dict(stage=kind, deviceSet=name, components=comp, rate=48000,
                                                        **extra)))


def solve(name, comp, x, start, idle_vk2=None, imposed=False):
    """Both triodes in (Vg1, Vk1, Vp1, Vk2), the follower at (Vp1, Vk2, B+2). Row 0 is the grid node with input x,
    or with imposed the grid-cathode voltage x; with idle_vk2 the output load holds the idle voltage (AC)."""
    b1, rg1, rp1, rk1 = comp[:4]
    b2, rk2, rl = comp[10], comp[13], comp[15]
    gl = 1 / rl if idle_vk2 is not None else 0.0

    def f(v):
        vg1, vk1, vp1, vk2 = v
        (ip1, p1g, p1k, p1p), (ig1, g1g, g1k, g1p) = tube(name, vg1, vk1, vp1)
        (ip2, p2g, p2k, _), (ig2, g2g, g2k, _) = tube(name, vp1, vk2, b2)
        if imposed:
            r0, j0 = vg1 - vk1 - x, [1, -1, 0, 0]
        else:
            r0, j0 = (x - vg1) / rg1 - ig1, [-1 / rg1 - g1g, -g1k, -g1p, 0]
        res = [r0, vk1 / rk1 - ip1 - ig1, (b1 - vp1) / rp1 - ip1 - ig2,
               vk2 / rk2 + (vk2 - (idle_vk2 or 0.0)) * gl - ip2 - ig2]
        jac = [j0, [-p1g - g1g, 1 / rk1 - p1k - g1k, -p1p - g1p, 0], [-p1g, -p1k, -1 / rp1 - p1p - g2g, -g2k],
               [0, 0, -p2g - g2g, 1 / rk2 + gl - p2k - g2k]]
        return np.array(res), np.array(jac)

    sol = root(f, start, jac=True, method="hybr", options={"xtol": 1e-15})
    return list(sol.x), np.max(np.abs(f(sol.x)[0]))


def check_record(label, kind, name, comp):
    b1, rg1, rp1, rk1 = comp[:4]
    cx1, ck1, b2, rk2, rl, cx2 = comp[6], comp[9], comp[10], comp[13], comp[15], comp[16]
    result = follower(kind, name, comp, tables=True)
    idle, residual = solve(name, comp, 0.0, [0.0, (b1 - b1 / 2) / rp1 * rk1, b1 / 2, b1 / 2])
    got = result["idle"]
    checks.expect(residual < 1e-12, f"{label}: scipy idle residual {residual}")
    diff = max(abs(a - b) for a, b in zip([got[0], got[1], got[2], got[6]], idle))
    checks.expect(diff <= 1e-6, f"{label}: idle {got} against scipy {idle} ({diff})")
    checks.expect(got[5] == got[2] and got[7] == b2, f"{label}: Vg2 {got[5]}, Vp2 {got[7]} for Vp1 {got[2]}")
    ip1 = koren_plate(KOREN, got[0], got[1], got[2])[0]
    ip2 = koren_plate(KOREN, got[2], got[6], b2)[0]
    expected = [ip1, got[1] / rk1 - ip1, ip2, got[6] / rk2 - ip2]
    checks.expect(max(abs(a - b) for a, b in zip([got[3], got[4], got[8], got[9]], expected)) <= 1e-15,
                  f"{label}: idle currents {got} against {expected}")
    checks.expect(result["current"][1] == got[1], f"{label}: current status {result['current']}")
    checks.expect(result["blocker"][1] == 10 and result["blocker"][3] == got[6] and result["blocker"][4] == 0,
                  f"{label}: blocker {result['blocker']}")

    mu, (rpt, cgk, cgp) = KOREN[0], SETS[name][5:8]
    par = lambda a, b: a * b / (a + b)
    if kind == "bypassed":
        a1, z1 = mu * rp1 / (rpt + rp1), par(rpt, rp1)
    else:
        a1, z1 = mu * rp1 / (rpt + rp1 + (mu + 1) * rk1), par(rp1, rpt + (mu + 1) * rk1)
    a2 = mu * rk2 / (rpt + (mu + 1) * rk2)
    z2 = par(rk2, (rpt + rp1) / (mu + 1))
    for key, values, expected in (("gains", result["gains"], [a1, a2]),
                                  ("inputCapacitances", result["inputCapacitances"],
                                   [cgk + (1 + a1) * (cgp + cx1), cgp + cx2 + cgk * (1 - a2)]),
                                  ("outputImpedances", result["outputImpedances"], [z1, z2]),
                                  ("outputScale", [result["outputScale"]], [(z2 + rl) / rl])):
        checks.expect(all(abs(a / b - 1) < 1e-13 for a, b in zip(values, expected)),
                      f"{label}: {key} {values} against {expected}")
    if label == "Uberschall":  # the follower's source impedance with the gain triode's plate resistor
        checks.expect(abs(z2 - 1680.4) < 0.05, f"{label}: Zout2 {z2}")

    # The sweeps of these records end on an output that stops moving (cut-off of one triode or the other), well
    # inside the supply range.
    checks.expect("range" not in result["sweepEnds"] and "stepLimit" not in result["sweepEnds"],
                  f"{label}: sweeps end {result['sweepEnds']}")

    # scipy walks the AC operating points itself, each from its own previous solution, from the table's start.
    t = result["tables"]
    x, y = t["x"], t["output"]
    checks.expect(len(x) > 100 and all(abs(b - a - 0.1) < 1e-9 for a, b in zip(x, x[1:])),
                  f"{label}: table of {len(x)} points from {x[0]} to {x[-1]}")
    bypassed = kind == "bypassed"
    solved = [x[0] + idle[1] if bypassed else x[0], idle[1], idle[2], idle[3]]
    grid_rows = []
    for i, xi in enumerate(x):
        solved, residual = solve(name, comp, xi, solved, idle[3], imposed=bypassed)
        if not bypassed and (xi - solved[0]) / rg1 > 1e-18:
            grid_rows.append((xi, (xi - solved[0]) / rg1))
        if i % 50 and i != len(x) - 1:
            continue
        checks.expect(residual < 1e-9 and abs(solved[3] - y[i]) <= 1e-6,
                      f"{label}: table point {i} at {xi}: Vk2 {y[i]} against scipy {solved[3]} ({residual})")
        if bypassed:
            ip = koren_plate(KOREN, *solved[:3])[0]
            checks.expect(abs(t["plateCurrent"][i] - ip) <= 1e-11, f"{label}: point {i}: Ip1 {t['plateCurrent'][i]}")
    if not bypassed:
        gx, gy = t["gridX"], t["gridCurrent"]
        checks.expect(len(gx) == len(grid_rows) + 1 and gy[0] == 0 and gx[1] == grid_rows[0][0],
                      f"{label}: grid-current table of {len(gx)} from {gx[:2]}")
        worst = max(abs(a - b[1]) / b[1] for a, b in zip(gy[1::20], grid_rows[::20]))
        checks.expect(worst < 1e-4, f"{label}: grid currents differ from scipy's by {worst} (relative)")
    return result


def check_process(label, kind, name, comp, result):
    rg1, rk1, ck1 = comp[1], comp[3], comp[9]
    rate = 48000.0
    t = result["tables"]
    output = natural_table(np.array(t["x"]), np.array(t["output"]))
    time = np.arange(2000) / rate
    signal = list(0.3 * np.sin(2 * np.pi * 500 * time[:800])) + list(20 * np.sin(2 * np.pi * 150 * time[800:]))
    signal += [-300.0] * 10 + [400.0] * 10 + [0.0] * 50
    run = follower(kind, name, comp, input=signal, trace=True)
    c, scale = result["blocker"][0], result["outputScale"]
    x1, y1 = result["idle"][6], 0.0
    vk = result["idle"][1]
    if kind == "bypassed":
        plate = natural_table(np.array(t["x"]), np.array(t["plateCurrent"]))
        direct = SETS[name][2]
    worst = 0.0
    for i, v in enumerate(signal):
        if kind == "bypassed":
            vg, ig = direct(v, vk, rg1)
            ip = plate(vg - vk)
            vk = vk + (1 / rate) * (1 / ck1) * (ig + ip - vk / rk1)
            yt = output(vg - vk)
            trace = run["trace"][i]
            worst = max(worst, abs(trace[1] - vk) / max(1.0, abs(vk)), abs(trace[0] - vg) / max(1.0, abs(vg)))
        else:
            yt = output(v)
        y = c * (yt - x1 + y1)
        x1, y1 = yt, y
        worst = max(worst, abs(run["output"][i] - y * scale) / max(1.0, abs(y * scale)))
    checks.expect(worst <= 1e-9, f"{label}: process differs from the reference by {worst} (relative)")


for label, kind, name, comp in RECORDS:
    result = check_record(label, kind, name, comp)
    check_process(label, kind, name, comp, result)

# --- Refusals -----------------------------------------------------------------------------------------------------
comp = RECORDS[0][3]
for fields, message in ((dict(stage="odd", deviceSet="uberschall.compositeModel", components=comp, rate=48000),
                         "bypassed or unbypassed"),
                        (dict(stage="bypassed", deviceSet="nope", components=comp, rate=48000), "unknown device set"),
                        (dict(stage="bypassed", deviceSet="uberschall.compositeModel", components=comp[:10],
                              rate=48000), "20 numbers"),
                        (dict(stage="unbypassed", deviceSet="uberschall.compositeModel", components=comp, rate=0),
                         "must be positive")):
    completed = run_probe(probe, "follower", json.dumps(fields), expect_ok=False)
    checks.expect(completed.returncode == 2 and message in completed.stderr, f"{fields}: {completed.stderr!r}")

checks.exit()
