"""A plain numpy port of the pitch detector's window analysis, written from its description: the autocorrelation
of the zero-padded window, the running energies, the peak search of algorithms 0-2 (and the difference search of
algorithm 3), the walk from the chosen peak down to the nearest minimum of the squared difference and the parabolic
refinement. The detector is not exact everywhere (octave choices, a short period read by a parabola): this port
gives the values the detector must reproduce there.

Usage: pitch_reference.py FILE, where every line of FILE holds an algorithm followed by the N samples of one
window; prints 'frequency clarity' (cycles per sample) per line. Imported by the probe checks as well."""
import sys

import numpy as np

SMALLEST_ENERGY = 1.1754943508222875e-38


def autocorrelation(x):
    n = len(x)
    spectrum = np.fft.rfft(x, 2 * n)
    return np.fft.irfft(spectrum.real ** 2 + spectrum.imag ** 2, 2 * n)


def energies(x):
    """head[t] = sum x[j]^2 for j < N - t, tail[t] = sum x[j]^2 for j >= t, by running subtraction, t = 0 .. N/2 + 1."""
    n = len(x)
    total = 0.0
    for v in x:
        total += v * v
    head = np.zeros(n // 2 + 2)
    tail = np.zeros(n // 2 + 2)
    head[0] = tail[0] = total
    for t in range(1, n // 2 + 2):
        tail[t] = tail[t - 1] - x[t - 1] * x[t - 1]
        head[t] = head[t - 1] - x[n - t] * x[n - t]
    return head, tail


def parabola_peak(before, centre, after):
    return centre - ((after - before) / 4) ** 2 / ((before + after) / 2 - centre)


def detect(x, algorithm):
    x = np.asarray(x, dtype=np.float64)
    r = autocorrelation(x)
    head, tail = energies(x)
    half = len(x) // 2
    if algorithm == 3:
        return detect_difference(r, head, tail, half)

    start = next((t for t in range(1, half + 1) if r[t] < 0), half)

    def is_peak(t):
        return r[t] > 0 and r[t] > r[t - 1] and r[t] >= r[t + 1]

    best = [0.0, 1.0, start]  # numerator, denominator, lag

    def offer(numerator, denominator, t):
        if numerator * best[1] > best[0] * denominator:
            best[:] = [numerator, denominator, t]
            return True
        return False

    stopped = False
    t = start
    while t < half:
        if not is_peak(t):
            t += 1
            continue
        rho = parabola_peak(r[t - 1], r[t], r[t + 1])
        if algorithm == 0:
            won = offer(rho, head[t] + tail[t], t)
        else:
            won = offer(rho * rho, head[t] * tail[t], t)
        if won and algorithm not in (0, 1) and rho * rho > 0.25 * head[t] * tail[t]:
            stopped = True
            break
        t += 2

    if stopped:
        first = best[2]
        step = 0.1 / first
        end = min(first + 2 + int(np.floor(0.5 / step)), half)
        weight = 1.0
        t = first + 2
        while t < end:
            if not is_peak(t):
                t += 1
                continue
            rho = parabola_peak(r[t - 1], r[t], r[t + 1])
            weight -= step
            offer((weight * rho) ** 2, head[t] * tail[t], t)
            t += 2

    lag = best[2]

    def difference(t):
        return head[t] + tail[t] - 2 * r[t]

    # The autocorrelation's peak lies short of the period (the window's taper); the valley of the difference
    # does not. Only a peak that was found is walked: the start lag itself is no period.
    if lag != start:
        for _ in range(max(2, lag // 4)):
            neighbours = [t for t in (lag - 1, lag + 1) if 1 <= t <= half]
            nearest = min(neighbours, key=difference)
            if difference(nearest) >= difference(lag):
                break
            lag = nearest

    o = (difference(lag + 1) - difference(lag - 1)) / 4
    q = (difference(lag - 1) + difference(lag + 1)) / 2 - difference(lag)
    offset, minimum = (-o / q, difference(lag) - o * o / q) if abs(q) > abs(o) else (0.0, difference(lag))
    energy = head[lag] + tail[lag]
    clarity = 1 - minimum / energy if energy >= SMALLEST_ENERGY else 0.0
    return 1.0 / (lag + offset), min(max(clarity, 0.0), 1.0)


def detect_difference(r, head, tail, half):
    d = r.copy()
    c = head.copy()
    cubic, quadratic, linear = (float(np.float32(v)) for v in (0.4624, 0.0152, 0.5528))
    s = 0.0
    total = 0.0
    for t in range(1, half):
        s += 1.0 / half
        d[t] = (head[t] + tail[t] - 2 * r[t]) * (((cubic * s - quadratic) * s + linear) * s + 1)
        total += d[t]
        c[t] = d[t] * t / total
    c[0] = 1.0

    best, lag, limit = 1.0, 1, half - 1
    i = 1
    while i < limit:
        if not (c[i - 1] > c[i] <= c[i + 1]):
            i += 1
            continue
        value = parabola_peak(c[i - 1], c[i], c[i + 1])
        if value < best:
            best, lag = value, i
            if value < float(np.float32(0.1)):
                limit = min(limit, i + 1 + i // 5)
        i += 2

    o = (d[lag + 1] - d[lag - 1]) / 4
    q = (d[lag - 1] + d[lag + 1]) / 2 - d[lag]
    offset = -o / q if abs(q) > abs(o) else 0.0
    return 1.0 / (lag + offset), min(max(1 - best, 0.0), 1.0)


if __name__ == "__main__":
    with open(sys.argv[1]) as lines:
        for line in lines:
            values = line.split()
            if values:
                frequency, clarity = detect([float(v) for v in values[1:]], int(values[0]))
                print(repr(frequency), repr(clarity))
