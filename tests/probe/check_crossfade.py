"""The blend factors of the processor crossfaders against a numpy model of the scale curves with curve factor 9 and
break value 0.1.

The probe runs a crossfader whose current copy outputs 0 and whose incoming copy outputs 1, so every output sample is
the factor f(x). The model forms x as the crossfader does: each block starts at position * step, and x grows by step
per sample, clamped at 1 from above, accumulated in the sample type (float32 for the float instance). The double
instance uses the single-precision 0.1 widened to double as its break value.

Usage: check_crossfade.py PROBE."""
import math
import sys

import numpy as np

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("crossfade")

TOLERANCE = {np.float32: 1e-6, np.float64: 1e-12}


def positions(length, block, blocks, dtype):
    """x for every output sample: the crossfader's accumulation, block by block."""
    step = dtype(1) / dtype(length)
    xs = []
    for b in range(blocks):
        x = dtype(b * block) * step
        for _ in range(block):
            x = min(x, dtype(1))
            xs.append(x)
            x = dtype(x + step)
    return np.array(xs, dtype=dtype), step


def curve(k, x, dtype):
    """The curve table, vectorised, in dtype."""
    one, half = dtype(1), dtype(0.5)
    b = dtype(np.float32(0.1))  # the break value as single precision stores it
    if k == 1:
        return x / (dtype(9) - dtype(8) * x)
    if k == 2:
        return dtype(9) * x / (dtype(8) * x + one)
    if k in (3, 4):
        u, v = dtype(2) * x, dtype(2) * x - one
        lower = dtype(9) * u / (dtype(8) * u + one) if k == 4 else u / (dtype(9) - dtype(8) * u)
        upper = v / (dtype(9) - dtype(8) * v) if k == 4 else dtype(9) * v / (dtype(8) * v + one)
        return np.where(x < half, half * lower, half * (one + upper))
    if k == 5:  # through (0.5, b): slopes 2b and (1 - b) / 0.5
        return np.where(x <= half, x * (b / half), (x - half) * ((one - b) / half) + b)
    if k == 6:  # through (b, 0.5)
        return np.where(x <= b, x * (half / b), (half * x + (half - b)) / (one - b))
    if k == 7:
        return (np.minimum(np.floor(dtype(9) * x), dtype(8)) + half) / dtype(9)
    return x


# The widened break value gives the constants of curves 5 and 6 in the double instance.
b64 = float(np.float32(0.1))
checks.expect((1.0 - b64) / 0.5 == 1.7999999970197678, "curve 5 slope of the double instance")
checks.expect(1.0 - b64 == 0.8999999985098839, "curve 6 divisor of the double instance")

CASES = [(22050, 512), (1, 64), (100, 7), (1000, 4096), (441, 441)]
for length, block in CASES:
    for dtype, extra in ((np.float32, []), (np.float64, ["--double"])):
        name = "double" if dtype is np.float64 else "float"
        for k in range(8):
            label = f"curve {k}, length {length}, block {block}, {name}"
            result = run_probe(probe, "crossfade-curve", "--curve", k, "--length", length, "--block", block, *extra)
            blocks = math.ceil(length / block)
            checks.expect(result["length"] == length, f"{label}: length {result['length']}")
            checks.expect(result["blocks"] == blocks, f"{label}: swapped after {result['blocks']} blocks, not {blocks}")
            xs, step = positions(length, block, blocks, dtype)
            checks.expect(result["step"] == float(step), f"{label}: step {result['step']} is not {float(step)}")
            expected = curve(k, xs, dtype).astype(np.float64)
            actual = np.array(result["factors"], dtype=np.float64)
            if len(actual) != len(expected):
                checks.expect(False, f"{label}: {len(actual)} factors, not {len(expected)}")
                continue
            error = float(np.max(np.abs(actual - expected)))
            checks.expect(error <= TOLERANCE[dtype], f"{label}: largest difference {error:.3g}")
            checks.expect(all(v == 1.0 for v in result["after"]), f"{label}: the block after the swap is not the "
                                                                  f"incoming copy alone")
            if k == 7:
                first = actual[xs < dtype(1) / dtype(9)]
                checks.expect(np.all(np.abs(first - 1 / 18) <= TOLERANCE[dtype]), f"{label}: f on [0, 1/9) is not 1/18")
                checks.expect(abs(actual[-1] - 17 / 18) <= TOLERANCE[dtype], f"{label}: f (1) is not 17/18")

# x drifts when accumulated in float32: the float instance is not (position + i) / length.
xs32, _ = positions(22050, 512, 44, np.float32)
exact = np.minimum(np.arange(len(xs32)) / 22050.0, 1.0)
checks.expect(float(np.max(np.abs(xs32.astype(np.float64) - exact))) > 1e-6, "float32 accumulation drift")

failed = run_probe(probe, "crossfade-curve", "--curve", 1, "--length", 0, expect_ok=False)
checks.expect(failed.returncode == 2 and "--length" in failed.stderr, "a length of 0 is refused with a message")

checks.exit()
