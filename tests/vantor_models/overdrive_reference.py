"""A numpy model of the overdrive pedal, written from its description: the pedal's eight controls mapped onto the
op-amp overdrive modeller's values (with the single-precision parameter arithmetic of the framework), then the six
steps per sample: input high-pass, drive gain and input clipper, one-pole low-pass, dry path, tone and level network
(scipy.signal.bilinear of its analog polynomials) and output clipper. The recursive steps run through
scipy.signal.lfilter.

As a program: overdrive_reference.py INPUT CASES. INPUT holds the input samples (float64, native order); each line of
CASES is "rate drive tone level mode moreGain clipping fat output", output naming a float64 file with the samples the
pedal produced. Prints per case the largest difference from the model relative to the model's peak, and the largest
per-sample relative difference over the samples above 1/1000 of the peak."""
import sys

import numpy as np
import scipy.signal

f32 = np.float32
TWO_PI = 2.0 * np.pi


def taper(kind, v):
    """The pot tapers in single precision (bend factor 5.5)."""
    v = f32(v)

    def t1(x):
        return x / (f32(5.5) - f32(4.5) * x)

    def t2(x):
        return f32(5.5) * x / (f32(4.5) * x + f32(1))

    if kind == 1:
        return t1(v)
    if kind == 3:
        return f32(0.5) * t1(f32(2) * v) if v < f32(0.5) else f32(0.5) * (f32(1) + t2(f32(2) * v - f32(1)))
    raise ValueError(kind)


def normalised(plain, low, high, limit=True):
    """The framework's plain value -> position of a linear range, in single precision."""
    plain, low, high = f32(plain), f32(low), f32(high)
    if limit and plain >= high:
        return f32(1)
    if limit and plain <= low:
        return f32(0)
    return (plain - low) / (high - low)


def in_range(position, low, high):
    """Position -> plain value of a linear range, in single precision."""
    return f32(low) + (f32(high) - f32(low)) * f32(position)


def through_range(plain, low, high, limit=True):
    return in_range(normalised(plain, low, high, limit), low, high)


def switch(v):
    k = int(2 * float(v))
    return k - 1 if k >= 2 else k


def modeller_values(drive, tone, level, mode, more_gain, clipping, fat):
    """What the pedal leaves in the modeller once all its controls are applied."""
    lpf, knee, saturation = 1.85, 0.85, 0.25  # set at construction
    k = switch(f32(clipping))
    if k == 0:
        lpf, knee, saturation = 1.85, 0.85, 0.22
    elif k == 1:
        lpf, knee, saturation = 6.0, 0.85, 0.45
    output_saturation = 0.2
    k = switch(f32(mode))
    if k in (0, 1):
        output_saturation = (0.2, 0.8)[k]
    hpf = 700.0 if f32(fat) < f32(0.5) else 175.0  # 175 Hz lies below the range: not limited

    def limit(s):
        return min(max(float(s), 0.005), 2.995)

    return dict(
        drive=float(in_range(f32(drive), 0, 1)), tone=f32(tone), level=f32(level),
        lpf=float(through_range(lpf, 0.1, 10)), hpf=float(through_range(hpf, 200, 1000, limit=False)),
        dry=float(through_range(1.0, 0, 2)), saturation=limit(through_range(saturation, 0, 3)),
        knee=float(normalised(knee, 0, 1)), output_gain=float(f32(10) ** (through_range(0.0, -12, 12) / f32(20))),
        output_saturation=limit(through_range(output_saturation, 0, 3)), output_knee=float(normalised(0.85, 0, 1)),
        series=330000.0 if f32(more_gain) >= f32(0.5) else 51000.0)


def tone_polynomials(T, L, S):
    """Analog numerator and denominator of the tone and level network, descending powers of s."""
    u, v, q = T * (1 - T), L * (1 - L), T * (0.5 - T)
    b = [0.0, L * (4.9368e14 + 4.488e16 * u + 2.244e15 * T), 1.02e19 * L]
    a = [S * (1.086096e8 + 9.8736e9 * u + 2.1296e7 * v + 1.936e9 * u * v),
         4.9368e14 + 4.488e16 * u + 9.68e13 * v + 8.8e15 * u * v
         + S * (4.537368e12 + 4.488e12 * q + 8.8968e11 * v + 8.8e11 * q * v),
         (1.02e19 + 2e18 * v) * (1 + S / 1e4)]
    return b, a


def clip(u, knee_pos, sat_pos, knee_neg, sat_neg):
    """The soft clipper as described: S = 1, offset 0."""
    upper, lower = knee_pos * sat_pos, -knee_neg * sat_neg
    with np.errstate(all="ignore"):
        above = (u - sat_pos * knee_pos ** 2) / (1 - 2 * knee_pos + u / sat_pos)
        below = (u + sat_neg * knee_neg ** 2) / (1 - 2 * knee_neg - u / sat_neg)
    return np.where(u > upper, above, np.where(u < lower, below, u))


def grimhollow(x, rate, drive, tone, level, mode, more_gain, clipping, fat):
    m = modeller_values(drive, tone, level, mode, more_gain, clipping, fat)
    r = float(taper(3, m["drive"])) * 500000.0 + m["series"]
    gain = r / 4700.0
    corner = float(f32(m["lpf"] * (1.0 / (TWO_PI * r * 51e-12))))
    w = corner * TWO_PI / rate
    a = w / (1.0 + w)
    c = 1.0 / (m["hpf"] * TWO_PI / rate + 1.0)

    T = float(min(max(taper(3, m["tone"]), f32(0.005)), f32(0.995)))
    L = float(min(max(taper(1, m["level"]), f32(0.005)), f32(0.995)))
    bz, az = scipy.signal.bilinear(*tone_polynomials(T, L, 1000.0), fs=rate)

    h = scipy.signal.lfilter([c, -c], [1.0, -c], x)                                    # 1. high-pass
    v = clip(h * gain, m["knee"], m["saturation"], m["knee"], m["saturation"])           # 2. gain, input clipper
    low = scipy.signal.lfilter([a], [1.0, -(1.0 - a)], v)                               # 3. low-pass
    dry = x * m["dry"] + low                                                             # 4. dry path
    o = scipy.signal.lfilter(bz / az[0], az / az[0], dry)                                # 5. tone and level
    return clip(o * m["output_gain"], 0.05, 10.0, m["output_knee"], m["output_saturation"])  # 6. output clipper


if __name__ == "__main__":
    x = np.fromfile(sys.argv[1], dtype=np.float64)
    for line in open(sys.argv[2]):
        fields = line.split()
        if not fields:
            continue
        rate, *knobs = (float(v) for v in fields[:8])
        y = np.fromfile(fields[8], dtype=np.float64)
        reference = grimhollow(x, rate, *knobs)
        peak = np.max(np.abs(reference))
        difference = np.abs(y - reference)
        loud = np.abs(reference) > 1e-3 * peak
        print(repr(float(np.max(difference) / peak)), repr(float(np.max(difference[loud] / np.abs(reference[loud])))))
