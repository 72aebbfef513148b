"""The circuit library's cascade sections against scipy: the magnitude response against scipy.signal.freqz, block
processing against scipy.signal.lfilter (for any block split, in place or not), and the text dumps against Python's
own "%f" formatting.

Usage: check_sections.py PROBE."""
import json
import sys

import numpy as np
import scipy.signal

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("sections")
rng = np.random.default_rng(35)
ORDERS = {"zero": 0, "first": 1, "biquad": 2}


def run_section(**description):
    return run_probe(probe, "section", json.dumps(description))


def stable_denominator(order):
    """1 + a1 z^-1 (+ a2 z^-2) with poles inside radius 0.97."""
    if order == 1:
        return [1.0, -rng.uniform(-0.97, 0.97)]
    if rng.uniform() < 0.5:
        r, theta = rng.uniform(0.1, 0.97), rng.uniform(0.01, np.pi - 0.01)
        return [1.0, -2 * r * np.cos(theta), r * r]
    p, q = rng.uniform(-0.97, 0.97, size=2)
    return [1.0, -(p + q), p * q]


# Magnitude response: random sections with a0 != 1 (everything is divided by a0), at w in (0, pi]. Near a zero of
# the numerator or the denominator the squared-magnitude forms cancel; points there are left out.
for trial in range(200):
    kind = "first" if trial % 2 else "biquad"
    order = ORDERS[kind]
    b = list(rng.uniform(-2, 2, size=order + 1))
    a0 = rng.uniform(0.3, 3.0) * rng.choice([-1, 1])
    a = [a0] + list(rng.uniform(-2, 2, size=order) * abs(a0))
    w = list(np.linspace(0.0, np.pi, 48))
    result = run_section(section=kind, digitalNumerator=b, digitalDenominator=a, w=w)
    _, h = scipy.signal.freqz(b, a, worN=np.array(w))
    for (point, linear, decibels), expected in zip(result["response"], h):
        z = np.exp(-1j * point * np.arange(order + 1))
        near_zero = min(abs(np.dot(b, z)) / np.sum(np.abs(b)), abs(np.dot(a, z)) / np.sum(np.abs(a))) < 0.05
        if near_zero:
            continue
        error = abs(linear - abs(expected)) / abs(expected)
        checks.expect(error <= 1e-12, f"{kind} {trial} at w = {point:.4f}: {linear!r} against {abs(expected)!r}")
        error = abs(decibels - 20 * np.log10(abs(expected)))
        checks.expect(error <= 1e-10, f"{kind} {trial} at w = {point:.4f}: {decibels!r} dB")

# Processing: 10 000 samples of noise in blocks of several sizes, in place and not, against lfilter. The digital a0
# is not read (lfilter gets 1 in its place); every split gives the same bits.
for trial in range(24):
    kind = ["zero", "first", "biquad"][trial % 3]
    order = ORDERS[kind]
    b = list(rng.uniform(-1, 1, size=order + 1))
    a = stable_denominator(order) if order > 0 else [1.0]
    given_a = [rng.uniform(0.5, 4.0)] + a[1:]
    seed = int(rng.integers(1, 1000))
    expected = None
    outputs = []
    for blocks in ([1], [17, 5, 64, 3], [10000], [4096, 1]):
        for in_place in (False, True):
            result = run_section(section=kind, digitalNumerator=b, digitalDenominator=given_a,
                                 input=f"noise:10000:{seed}", blocks=blocks, inPlace=in_place)
            x = np.array(result["input"])
            y = np.array(result["output"])
            if expected is None:
                expected = scipy.signal.lfilter(b, a, x)
            peak = np.max(np.abs(expected))
            error = np.max(np.abs(y - expected)) / peak
            checks.expect(error <= 1e-12, f"{kind} {trial} blocks {blocks} in place {in_place}: error {error:.3g}")
            outputs.append(y)
            if order > 0:
                latest = [x[-1], x[-2]]
                checks.expect(result["inputMemory"][1:3] == latest, f"{kind} {trial}: input memory")
                checks.expect(result["outputMemory"][1:3] == [y[-1], y[-2]], f"{kind} {trial}: output memory")
    checks.expect(all(np.array_equal(outputs[0], y) for y in outputs), f"{kind} {trial}: block splits differ")


def number_text(value):
    """A number as the library prints it: "0" for zero, "%f" otherwise."""
    return "0" if value == 0 else "%f" % value


def fraction(title, top, bottom, variable, gain_text=""):
    def line(c):
        terms = []
        for i, value in enumerate(c):
            suffix = "" if i == 0 else (f"*z^-{i}" if variable == "z" else ("*s" if i == 1 else f"*s^{i}"))
            terms.append(number_text(value) + suffix)
        return " + ".join(terms)

    top_line, bottom_line = line(top), line(bottom)
    rule = "-" * max(len(top_line), len(bottom_line))
    gain = f" Gain = {gain_text}" if gain_text else ""
    pad = " " * len(title)
    return f"\n{pad}{top_line}\n{title}{rule}{gain}\n{pad}{bottom_line}\n"


# Text dumps of random sections: zeros, negative and large numbers.
for trial in range(60):
    kind = ["zero", "first", "biquad"][trial % 3]
    order = ORDERS[kind]

    def coefficients():
        values = rng.uniform(-1, 1, size=order + 1) * 10.0 ** rng.integers(-7, 8, size=order + 1)
        values[rng.uniform(size=order + 1) < 0.2] = 0.0
        return [float(v) for v in values]

    section = {"section": kind, "analogNumerator": coefficients(), "analogDenominator": coefficients(),
               "digitalNumerator": coefficients(), "digitalDenominator": coefficients()}
    result = run_probe(probe, "section", json.dumps(section))
    label = f"{kind} {trial}"
    zeta = fraction("Digital Filter TF = ", section["digitalNumerator"], section["digitalDenominator"], "z")
    checks.expect(result["zeta"] == zeta, f"{label}: {result['zeta']!r} against {zeta!r}")
    laplace = fraction("Analog Filter TF = ", section["analogNumerator"], section["analogDenominator"], "s")
    checks.expect(result["laplaceWithoutGain"] == laplace, f"{label}: {result['laplaceWithoutGain']!r}")
    gain = result["gain"]
    if np.isfinite(gain):
        laplace = fraction("Analog Filter TF = ", section["analogNumerator"], section["analogDenominator"], "s",
                           number_text(gain))
        checks.expect(result["laplace"] == laplace, f"{label}: {result['laplace']!r} against {laplace!r}")

checks.exit()
