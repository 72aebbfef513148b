"""The pentode curve generator (probe pentode-curves) against scipy: for every side of the amplifier models' request
files (tests/vantorlib/pentode_curves), the table grids, and at 50 random points of each of the three tables the
stage's DC operating point solved by scipy.optimize.root on the four node equations with the laws re-typed here:
plate voltage to 1e-6 V, screen and grid current to a relative 1e-6 (both exactly 0 where the reference's is).

Usage: check_pentode_curves.py PROBE."""
import csv
import io
import json
import math
import os
import subprocess
import sys

import numpy as np
from scipy.optimize import root

from probe_common import Checks

probe = sys.argv[1]
checks = Checks("pentode_curves")
requests_folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vantorlib", "pentode_curves")

# Nominal device constants per type: mu, Ex, Kg1, Kg2, Kp, Kvb (Koren plate and screen laws).
TYPES = {
    "el34": (11, 1.35, 650, 4200, 60, 24),
    "gc6l6": (8.7, 1.35, 1460, 4500, 48, 12),
    "kt88": (8.8, 1.35, 730, 4200, 32, 16),
    "kt77": (12.49, 1.487, 1058.5, 4500, 56.64, 19.4),
}
GRID_LAW = (0.0003263, 11.99, 1.156)  # Gg, C, xi; Ig0 = 0


def read_requests(path):
    """(components, type, factor, first tenths, count, grid first tenths, grid count) per table line."""
    entries, components = [], None
    for line in open(path):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "components":
            components = [float(w) for w in words[1:]]
            continue
        kind, side, factor, first, count, gfirst, gcount = words
        entries.append((components, kind, side, float(factor), round(float(first) * 10), int(count),
                        round(float(gfirst) * 10), int(gcount)))
    return entries


def currents(laws, vg, vk, vs, vp):
    mu, ex, kg1, kg2, kp, kvb, gg, c, xi = laws
    vsk = vs - vk
    e1 = vsk / kp * np.logaddexp(0.0, kp * (1 / mu + (vg - vk) / vsk))
    ip = 2 * e1 ** ex / kg1 * math.atan((vp - vk) / kvb) if e1 > 0 else 0.0
    xs = vsk / mu + (vg - vk)
    i_s = xs ** ex / kg2 if xs > 0 else 0.0
    ig = gg * (np.logaddexp(0.0, c * (vg - vk)) / c) ** xi
    return ip, i_s, ig


def residuals(v, x, comp, laws):
    vg, vk, vs, vp = v
    bplus, vss, rg, rs, rp, rk = comp[:6]
    ip, i_s, ig = currents(laws, vg, vk, vs, vp)
    return [(x - vg) / rg - ig, vk / rk - ip - ig - i_s, (vss - vs) / rs - i_s, (bplus - vp) / rp - ip]


def generate(comp, kind, factor, first, count, gfirst, gcount):
    arguments = json.dumps({"components": comp, "type": kind, "factor": factor, "first": first / 10,
                            "count": count, "gridCurrentFirst": gfirst / 10, "gridCurrentCount": gcount})
    completed = subprocess.run([probe, "pentode-curves", arguments], capture_output=True, text=True)
    if completed.returncode != 0:
        raise RuntimeError(completed.stderr)
    tables = {}
    for row in csv.DictReader(io.StringIO(completed.stdout)):
        tables.setdefault(row["table"], ([], []))
        tables[row["table"]][0].append(float(row["x"]))
        tables[row["table"]][1].append(float(row["y"]))
    return {k: (np.array(x), np.array(y)) for k, (x, y) in tables.items()}


rng = np.random.default_rng(34)
worst = {"vp": 0.0, "is": 0.0, "ig": 0.0}
for name in sorted(os.listdir(requests_folder)):
    for comp, kind, side, factor, first, count, gfirst, gcount in read_requests(os.path.join(requests_folder, name)):
        label = f"{name} {kind} {side}"
        tables = generate(comp, kind, factor, first, count, gfirst, gcount)
        bplus, vss, rg, rs, rp, rk = comp[:6]
        laws = tuple(p * factor for p in TYPES[kind]) + tuple(p * factor for p in GRID_LAW)

        # The grids: 0.1 V steps, each x the double nearest to its decimal.
        for table, start, n in (("plate_voltage", first, count), ("screen_current", first, count),
                                ("grid_current", gfirst, gcount)):
            x = tables[table][0]
            checks.expect(len(x) == n and all(x == np.arange(start, start + n) / 10), f"{label}: {table} grid")

        pv_x, pv = tables["plate_voltage"]
        sc = tables["screen_current"][1]
        gc_x, gc = tables["grid_current"]
        main_index = {round(v * 10): i for i, v in enumerate(pv_x)}
        grid_index = {round(v * 10): i for i, v in enumerate(gc_x)}

        picks = [("plate_voltage", t) for t in rng.choice(pv_x, 50, replace=False)]
        picks += [("screen_current", t) for t in rng.choice(pv_x, 50, replace=False)]
        picks += [("grid_current", t) for t in rng.choice(gc_x, 50, replace=False)]
        for table, x in picks:
            t = round(x * 10)
            i, j = main_index.get(t), grid_index.get(t)
            # A start near the table's own point (every grid-current point lies on the main grid here), moved off it.
            vp = pv[i]
            vs = vss - sc[i] * rs
            vg = x - (gc[j] * rg if j is not None else 0.0)
            vk = rk * ((bplus - vp) / rp + sc[i] + (gc[j] if j is not None else 0.0))
            start = [vg - 0.2, vk * 1.2 + 0.01, vs - 1.0, vp + 2.0]
            solution = root(residuals, start, args=(x, comp, laws), method="hybr", options={"xtol": 1e-15})
            rvg, rvk, rvs, rvp = solution.x
            scale = np.abs(residuals(solution.x, x, comp, laws))
            ok = bool(np.all(scale < 1e-12))
            checks.expect(ok, f"{label} at {x}: scipy did not converge ({solution.message})")
            if not ok:
                continue
            ref_is = (vss - rvs) / rs
            ref_ig = (x - rvg) / rg
            if table == "plate_voltage":
                error = abs(pv[i] - rvp)
                worst["vp"] = max(worst["vp"], error)
                checks.expect(error <= 1e-6, f"{label} at {x}: Vp {pv[i]!r} against {rvp!r}")
            elif table == "screen_current":
                error = abs(sc[i] - ref_is)
                allowed = 1e-6 * abs(ref_is)
                worst["is"] = max(worst["is"], error / allowed if allowed > 0 else error)
                checks.expect(error <= allowed, f"{label} at {x}: Is {sc[i]!r} against {ref_is!r}")
            else:
                error = abs(gc[j] - ref_ig)
                allowed = 1e-6 * abs(ref_ig)
                worst["ig"] = max(worst["ig"], error / allowed if allowed > 0 else error)
                checks.expect(error <= allowed, f"{label} at {x}: Ig {gc[j]!r} against {ref_ig!r}")

# Refusals: a clear message and a failure status, never a table of NaN.
svt = [463, 460, 47000, 22, 2200, 1, 1e50, 1e50, 0, 0, 0]
good = {"components": svt, "type": "el34", "factor": 1.0, "first": -1.0, "count": 3, "gridCurrentFirst": 0.0,
        "gridCurrentCount": 2}
for change, message in (({"factor": -1.0}, "factor"), ({"components": svt[:10]}, "eleven numbers"),
                        ({"components": svt[:3] + [0] + svt[4:]}, "must be positive"),
                        ({"type": "el35"}, "unknown pentode type"), ({"first": -1.05}, "one decimal"),
                        ({"count": 2.5}, "whole number")):
    completed = subprocess.run([probe, "pentode-curves", json.dumps({**good, **change})], capture_output=True,
                               text=True)
    checks.expect(completed.returncode != 0 and message in completed.stderr and completed.stdout == "",
                  f"{change}: {completed.returncode} {completed.stderr.strip()}")

print(f"worst: Vp {worst['vp']:.3g} V; Is and Ig {worst['is']:.3g} and {worst['ig']:.3g} of what is allowed")
checks.exit()
