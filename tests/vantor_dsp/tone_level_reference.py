"""Reference of the overdrive's tone and level network: its analog polynomials written again from the component
products, the analog response by scipy.signal.freqs and the digital image by scipy.signal.bilinear.

Usage: tone_level_reference.py CASES. Each line of CASES: rate T L S, then the filter's analog denominator and
numerator and its digital denominator and numerator (three coefficients each, ascending powers). Prints, per line:
|H| at 0 Hz, 1 kHz and 10 kHz, the largest relative difference of the analog coefficients from the polynomials
written here, and of the digital coefficients from scipy.signal.bilinear."""
import sys

import numpy as np
import scipy.signal


def polynomials(T, L, S):
    u, v, q = T * (1 - T), L * (1 - L), T * (0.5 - T)
    num = [1.02e19 * L, L * (4.9368e14 + 4.488e16 * u + 2.244e15 * T), 0.0]
    den = [(1.02e19 + 2e18 * v) * (1 + S / 1e4),
           4.9368e14 + 4.488e16 * u + 9.68e13 * v + 8.8e15 * u * v
           + S * (4.537368e12 + 4.488e12 * q + 8.8968e11 * v + 8.8e11 * q * v),
           S * (1.086096e8 + 9.8736e9 * u + 2.1296e7 * v + 1.936e9 * u * v)]
    return den, num


def relative(a, b):
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    return float(np.max(np.abs(a - b) / np.maximum(np.abs(b), 1e-300)))


for line in open(sys.argv[1]):
    values = [float(x) for x in line.split()]
    if not values:
        continue
    rate, T, L, S = values[:4]
    analog_den, analog_num, digital_den, digital_num = (values[4 + 3 * i: 7 + 3 * i] for i in range(4))
    den, num = polynomials(T, L, S)
    analog_error = max(relative(analog_den, den), relative(analog_num[:2], num[:2]))
    # scipy takes descending powers; the numerator has no s^2 term.
    b_desc, a_desc = np.array(num[::-1]), np.array(den[::-1])
    _, h = scipy.signal.freqs(b_desc, a_desc, worN=2 * np.pi * np.array([0.0, 1000.0, 10000.0]))
    bz, az = scipy.signal.bilinear(b_desc, a_desc, fs=rate)
    digital_error = max(relative(digital_den, az / az[0]), relative(digital_num, bz / az[0]))
    print(" ".join(repr(float(x)) for x in list(np.abs(h)) + [analog_error, digital_error]))
