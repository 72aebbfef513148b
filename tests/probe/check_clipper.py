"""The Newton solve of the diode-clipping op-amp stage (probe clipper) against scipy.optimize.brentq on its residual.

Usage: check_clipper.py PROBE. With a = vC1, b = u and the symmetric antiparallel diode law I(Vi = b, Vo = v):
F(v) = I + (v - b)/R + 2 C2 fs ((v - y1) - (b - u1)) - iC2 - (b - a)/R2. The solver's output agrees with the root to
1e-9 V, the stage keeps its fields, and a NaN input gives NaN."""
import math
import os
import sys
import tempfile

import numpy as np
from scipy.optimize import brentq

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("clipper")
rng = np.random.default_rng(77)
folder = tempfile.mkdtemp()

DIODES = [(2.6562499999999995e-16, 16.099709607359866, 1.92e-7), (2.228224e-8, 17.691988579516337, 1.92e-7)]
# R, R2, C1, C2, fs: the boost's network at gain 0, 0.5 and 1, at three rates.
STAGES = [(47000.0, 4700.0, 1e-7, 5.6e-11, 44100.0), (147000.0, 4700.0, 9e-8, 9.1e-11, 96000.0),
          (1047000.0, 4700.0, 8e-8, 1.26e-10, 192000.0)]


def residual(diode, stage, a, b, y1, u1, ic2):
    Is, k, G = diode
    R, R2, C1, C2, fs = stage

    def f(v):
        w = v - b
        return 2 * (Is * math.sinh(k * w) + G * w) + (v - b) / R + 2 * C2 * fs * ((v - y1) - (b - u1)) - ic2 - \
            (b - a) / R2

    return f


def root_of(f, near):
    low, high = near - 0.5, near + 0.5
    while f(low) > 0:
        low -= 0.5
    while f(high) < 0:
        high += 0.5
    return brentq(f, low, high, xtol=1e-14)


def running_cases(diode, stage):
    """The solves a clipping stage makes on sines, with the owner's trapezoidal updates between samples (the start
    value is the linear extrapolation of the last two outputs)."""
    R, R2, C1, C2, fs = stage
    G2, g1, g2 = 1 / R2, 2 * fs * C1, 2 * fs * C2
    cases = []
    for amplitude, hz in ((0.05, 110.0), (0.5, 440.0), (1.0, 1000.0), (1.0, 3000.0)):
        vc1 = u1 = y1 = y2 = ic2 = ic1 = 0.0
        for i in range(300):
            u = amplitude * math.sin(2 * math.pi * hz * i / fs)
            a = (g1 * vc1 + G2 * u + ic1) / (G2 + g1)
            guess = 2 * y1 - y2
            cases.append([a, u, guess, y1, u1, ic2])
            y = root_of(residual(diode, stage, a, u, y1, u1, ic2), guess)
            ic2 = g2 * ((y - u) - (y1 - u1)) - ic2
            ic1 = g1 * (a - vc1) - ic1
            y2, vc1, u1, y1 = y1, a, u, y
    return cases


def scattered_cases(diode, stage):
    """Random states with a start value within 0.1 V of the solution."""
    cases = []
    for _ in range(200):
        a, b = rng.uniform(-1.0, 1.0), rng.uniform(-1.5, 1.5)
        y1, u1, ic2 = b + rng.uniform(-0.8, 0.8), b + rng.uniform(-0.2, 0.2), rng.uniform(-1e-6, 1e-6)
        root = root_of(residual(diode, stage, a, b, y1, u1, ic2), b)
        cases.append([a, b, root + rng.uniform(-0.1, 0.1), y1, u1, ic2])
    return cases


for diode in DIODES:
    for stage in STAGES:
        label = f"diode {diode}, stage {stage}"
        cases = running_cases(diode, stage) + scattered_cases(diode, stage)
        cases += [[0.0, math.nan, 0.0, 0.0, 0.0, 0.0], [0.0, 0.0, math.nan, 0.0, 0.0, 0.0]]
        path = os.path.join(folder, "cases.csv")
        with open(path, "w") as f:
            f.write("\n".join(",".join(repr(float(x)) for x in row) for row in cases) + "\n")

        R, R2, C1, C2, fs = stage
        result = run_probe(probe, "clipper", "--diode", ",".join(map(repr, diode)), "--stage",
                           ",".join(map(repr, (R, R2, C2, fs))), "--cases", path)
        checks.expect(result["stageUnchanged"], f"{label}: the solve changed the stage")
        for (a, b, guess, y1, u1, ic2), v in zip(cases, result["outputs"]):
            if math.isnan(b) or math.isnan(guess):
                checks.expect(math.isnan(v), f"{label}: NaN input gives {v!r}")
                continue
            root = root_of(residual(diode, stage, a, b, y1, u1, ic2), b)
            checks.expect(abs(v - root) <= 1e-9, f"{label}: a={a!r} b={b!r} guess={guess!r}: {v!r}, brentq {root!r}")

checks.exit()
