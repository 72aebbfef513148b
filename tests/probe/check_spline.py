"""The spline tables of the circuit library (probe spline) against scipy.interpolate.CubicSpline(bc_type='natural').

Usage: check_spline.py PROBE. Grids are built as the stages build them: x0, then repeated addition of 0.1. Inside the
span the table equals the natural spline to 1e-12 max|y| at 10 000 random points, and passes through its samples;
outside it lies on the chords through the two end samples on each side (the clamped table holds the end values);
the largest double below the last abscissa gives about the last sample, and a NaN query gives NaN."""
import math
import os
import sys
import tempfile

import numpy as np
from scipy.interpolate import CubicSpline

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("spline")
rng = np.random.default_rng(20240730)
folder = tempfile.mkdtemp()


def accumulated_grid(x0, n):
    x = [float(x0)]
    for _ in range(n - 1):
        x.append(x[-1] + 0.1)
    return x


def write_numbers(name, values):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("\n".join(repr(float(v)) for v in values) + "\n")
    return path


def plate_curve(x):
    """A transfer curve of the size the stages tabulate: hundreds of volts, steep in the middle."""
    return 463.0 - 451.0 / (1.0 + np.exp(-(x + 20.0) / 6.0)) + 0.01 * x


SHAPES = {
    "plate": plate_curve,
    "grid current": lambda x: 1e-3 * np.logaddexp(0.0, 4.0 * x),
    "noise": lambda x: rng.normal(0.0, 50.0, len(x)),
}

CASES = [(-231.0, 6931, "plate"), (0.0, 8701, "plate"), (-2.0, 4642, "grid current"), (-40.0, 1200, "noise"),
         (-1.0, 3, "noise"), (5.3, 4, "plate"), (-10.0, 57, "noise"), (3.7, 2, "plate")]

for x0, n, shape in CASES:
    label = f"x0 {x0}, n {n}, {shape}"
    x = np.array(accumulated_grid(x0, n))
    y = np.asarray(SHAPES[shape](x), dtype=float)
    peak = float(np.max(np.abs(y)))
    first, last = x[0], x[-1]

    inside = rng.uniform(first, last, 10000)
    inside = inside[(inside > first) & (inside < last)]
    below = first - np.array([1e-9, 0.05, 1.0, 37.0, 1e4])
    above = last + np.array([1e-9, 0.05, 1.0, 37.0, 1e4])
    just_below_last = np.nextafter(last, -math.inf)
    queries = np.concatenate([inside, below, above, x, [just_below_last, math.nan]])

    xs, ys, qs = write_numbers("x.csv", x), write_numbers("y.csv", y), write_numbers("q.csv", queries)
    result = run_probe(probe, "spline", xs, ys, "--at-file", qs)
    clamped = run_probe(probe, "spline", xs, ys, "--at-file", qs, "--clamped")
    values = np.array(result["values"], dtype=float)
    held = np.array(clamped["values"], dtype=float)
    checks.expect(len(values) == len(queries) and result["n"] == n, f"{label}: {len(values)} values")

    m = len(inside)
    reference = CubicSpline(x, y, bc_type="natural")(inside) if n > 2 else np.interp(inside, x, y)
    error = float(np.max(np.abs(values[:m] - reference)))
    checks.expect(error <= 1e-12 * peak, f"{label}: natural spline differs by {error:.3g} (max|y| {peak:.3g})")
    checks.expect(np.array_equal(held[:m], values[:m]), f"{label}: the clamped table differs inside the span")

    # Outside: the chords through the first two and the last two samples.
    lower = y[0] + (below - x[0]) * (y[1] - y[0]) / (x[1] - x[0])
    upper = y[-1] + (above - x[-1]) * (y[-1] - y[-2]) / (x[-1] - x[-2])
    got_below, got_above = values[m:m + len(below)], values[m + len(below):m + 2 * len(below)]
    for got, want, q in list(zip(got_below, lower, below)) + list(zip(got_above, upper, above)):
        checks.expect(abs(got - want) <= 1e-12 * (peak + abs(want)), f"{label}: at {q!r} {got!r}, chord {want!r}")
    checks.expect(np.all(held[m:m + len(below)] == y[0]) and np.all(held[m + len(below):m + 2 * len(below)] == y[-1]),
                  f"{label}: the clamped table does not hold its end values")

    # Through every sample; the ends on their lines.
    knots = values[m + 2 * len(below):m + 2 * len(below) + n]
    error = float(np.max(np.abs(knots - y)))
    checks.expect(error <= 1e-12 * peak, f"{label}: samples missed by {error:.3g}")

    # The largest double below the last abscissa: about the last sample (not the zero cell behind it).
    got = values[-2]
    checks.expect(abs(got - y[-1]) <= 1e-9 * peak, f"{label}: just below x[n-1] gives {got!r}, y[n-1] {y[-1]!r}")
    checks.expect(math.isnan(values[-1]) and math.isnan(held[-1]), f"{label}: NaN query gives {values[-1]!r}")

checks.exit()
