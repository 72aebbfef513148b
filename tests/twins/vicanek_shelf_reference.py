"""Second-order shelving coefficients (the bilinear cookbook form), written out independently of the C++ design.

Reads cases from a text file, one per line: kind sampleRate frequency Q gain outputGain (single-precision values,
kind 7 = high shelf, 8 = low shelf). Prints one line per case: a0 a1 a2 b0 b1 b2.

Single precision where the design takes it: the inputs, min(f, 22000 Hz), the base-10 logarithm of the gain and
its product with 20. Everything else in double. w0 comes from min(f, 22000 Hz) alone (no 0.7 fs limit) and alpha
from the Q as given."""
import math
import sys

import numpy as np

f32 = np.float32


def shelf(kind, fs, f, q, g, output_gain):
    fs, f, q, g, output_gain = f32(fs), f32(f), f32(q), f32(g), f32(output_gain)
    limited = min(f, f32(22000.0))
    w0 = 2.0 * math.pi * float(limited) / float(fs)
    log_gain = f32(math.log10(float(g)))  # the correctly rounded single-precision logarithm
    db = f32(f32(20.0) * log_gain)
    a = 10.0 ** (float(db) / 40.0)
    alpha = math.sin(w0) / (2.0 * float(q))
    s = 2.0 * math.sqrt(a) * alpha
    c = math.cos(w0)
    if kind == 7:
        n = [a * ((a + 1) + (a - 1) * c + s), -2.0 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s)]
        d = [(a + 1) - (a - 1) * c + s, 2.0 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s]
    elif kind == 8:
        n = [a * ((a + 1) - (a - 1) * c + s), 2.0 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - s)]
        d = [(a + 1) + (a - 1) * c + s, -2.0 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - s]
    else:
        raise ValueError("kind %d is not a second-order shelf" % kind)
    gain = float(output_gain)
    return [1.0, d[1] / d[0], d[2] / d[0], n[0] / d[0] * gain, n[1] / d[0] * gain, n[2] / d[0] * gain]


with open(sys.argv[1]) as cases:
    for line in cases:
        fields = line.split()
        if not fields:
            continue
        values = shelf(int(fields[0]), *(float(v) for v in fields[1:]))
        print(" ".join(repr(v) for v in values))
