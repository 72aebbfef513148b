#!/usr/bin/env python3
"""Index pairs and blend weights of the radial cabinet for a list of positions, modelled on their own.

    radial_weights_reference.py <positions.f32> <out.f64> <radius count> <angle count> <Z count> <W count>

positions.f32 holds rows (X, Y, Z, W) as float32; out.f64 gets per row the 8 indices (low and high of
radius, angle, Z, W) and then the 16 weights (bit 0 radius, 1 angle, 2 Z, 3 W; set = high index).
The index arithmetic is done in float32 like the processor's; the weights in float64.
"""

import sys

import numpy as np

f32 = np.float32


def pair(n, v):
    b = int(f32(n - 1) * f32(v))
    if b >= n - 1:
        b -= 1
    return b, b + 1


def main(positions_path, out_path, nc, na, nd, nr):
    rows = np.fromfile(positions_path, dtype="<f4").reshape(-1, 4)
    out = []
    for x, y, z, w in rows:
        x, y, z, w = (float(np.clip(v, lo, 1.0)) for v, lo in ((x, -1.0), (y, -1.0), (z, 0.0), (w, 0.0)))
        r = min(float(np.sqrt(f32(x) * f32(x) + f32(y) * f32(y))), 1.0)
        angle = float(np.arctan2(f32(y), f32(x)))
        if angle < 0:
            angle += float(f32(6.2831855))
        angle = float(f32(angle) / f32(6.2831855))
        t = int(f32(na) * f32(angle))
        if t >= na:
            t -= 1
        pairs = [pair(nc, r), (t, 0 if t + 1 >= na else t + 1), pair(nd, z), pair(nr, w)]
        coordinates = [r, angle, z, w]
        steps = [1.0 / (nc - 1), 1.0 / na, 1.0 / (nd - 1), 1.0 / (nr - 1)]
        fractions = [min(max((c - p[0] * s) / s, 0.0), 1.0) for c, p, s in zip(coordinates, pairs, steps)]
        weights = []
        for k in range(16):
            weight = 1.0
            for c in range(4):
                weight *= fractions[c] if (k >> c) & 1 else 1.0 - fractions[c]
            weights.append(weight)
        out += [v for p in pairs for v in p] + weights
    np.asarray(out, dtype="<f8").tofile(out_path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], *(int(v) for v in sys.argv[3:7]))
