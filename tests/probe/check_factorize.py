"""The circuit library's filter factorizer against numpy and scipy, over random proper analog transfer functions of
orders 3 to 10 with real and complex roots, at 44.1, 48, 176.4 and 192 kHz:

- the section polynomials multiply out to the monic numerator and denominator (numpy.polymul);
- the gain step leaves the section denominators as they were, and the section numerators multiply out to
  numerator / (leading coefficient of the denominator);
- the number of sections is the count the factorizer computes, and every pole lies in exactly one section;
- the cascade's digital response (scipy.signal.sosfreqz) equals the analog function at s = K (1 - e^-jw) / (1 + e^-jw),
  K = 2 fs formed in single precision, to 1e-9 plus what rounding the digital coefficients of sections with poles
  far below fs can cost;
- the product of the sections' gains at z = 1 is num[0] / den[0], and at z = -1 it is num[N] / den[N] when both
  degrees are N.

Usage: check_factorize.py PROBE."""
import json
import sys

import numpy as np
import scipy.signal

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("factorize")
rng = np.random.default_rng(37)
P = np.polynomial.polynomial
RATES = [44100.0, 48000.0, 176400.0, 192000.0]


def random_roots(degree, left_half):
    """Real roots and conjugate pairs (each pair as two entries) with magnitudes log-uniform from 20 Hz to 20 kHz in
    rad/s; in the left half plane, or on either side for zeros."""
    roots = []
    while len(roots) < degree:
        magnitude = 2 * np.pi * np.exp(rng.uniform(np.log(20.0), np.log(20000.0)))
        side = -1.0 if left_half or rng.uniform() < 0.7 else 1.0
        if degree - len(roots) >= 2 and rng.uniform() < 0.5:
            q = rng.uniform(0.55, 5.0)
            re = side * magnitude / (2 * q)
            im = np.sqrt(magnitude * magnitude - re * re)
            roots += [complex(re, im), complex(re, -im)]
        else:
            roots.append(complex(side * magnitude, 0.0))
    return roots


def separated(roots):
    """Whether no two roots lie within 2 % of each other (conjugates of one pair excepted): the factorizer's root
    finder gets clustered roots only to a few digits, which no property below could then hold to."""
    for i, a in enumerate(roots):
        for b in roots[i + 1:]:
            if b != a.conjugate() and abs(a - b) < 0.02 * abs(a):
                return False
    return True


def coefficients(roots, lead, order):
    c = np.real(P.polyfromroots(roots)) * lead if roots else np.array([lead])
    return list(c) + [0.0] * (order + 1 - len(c))


def factorize(order, rate, numerator, denominator):
    return run_probe(probe, "factorize", json.dumps(
        {"N": order, "fs": rate, "numerator": numerator, "denominator": denominator}))


def product(polynomials):
    result = np.array([1.0])
    for p in polynomials:
        result = P.polymul(result, np.trim_zeros(np.array(p, dtype=float), "b") if any(p) else [0.0])
    return result


def scale_of(roots):
    """For each power of s, the size of the terms that make up that coefficient of prod (s - r): the coefficients of
    prod (s + |r|). Errors in a coefficient are measured against this, not against the coefficient itself, which
    can cancel."""
    return np.real(P.polyfromroots([-abs(r) for r in roots])) if roots else np.array([1.0])


def expect_product(label, actual, expected, roots, tolerance):
    expected = np.array(expected, dtype=float)
    actual = np.array(list(actual) + [0.0] * (len(expected) - len(actual)))
    scale = scale_of(roots) * max(abs(expected[len(roots)]), 1e-300)
    error = np.max(np.abs(actual - expected) / scale)
    checks.expect(error <= tolerance, f"{label}: relative error {error:.3g}")


def match_poles(label, poles, denominators):
    """Every pole is a root of exactly one section denominator."""
    section_roots = []
    for s, d in enumerate(denominators):
        trimmed = np.trim_zeros(np.array(d, dtype=float), "b")
        section_roots += [(s, r) for r in P.polyroots(trimmed)]
    used = [0] * len(section_roots)
    for pole in poles:
        distances = [abs(r - pole) for _, r in section_roots]
        best = int(np.argmin(distances))
        checks.expect(distances[best] <= 1e-6 * abs(pole), f"{label}: pole {pole} in no section")
        used[best] += 1
    checks.expect(all(u == 1 for u in used), f"{label}: a section root taken {used}")


trials = 0
while trials < 400:
    order = int(rng.integers(3, 11))
    rate = RATES[trials % len(RATES)]
    pole_degree = order if rng.uniform() < 0.8 else int(rng.integers(1, order + 1))
    zero_degree = pole_degree if rng.uniform() < 0.4 else int(rng.integers(0, pole_degree + 1))
    poles = random_roots(pole_degree, True)
    zeros = random_roots(zero_degree, False)
    if not separated(poles) or not separated(zeros):
        continue
    trials += 1
    numerator = coefficients(zeros, rng.uniform(0.1, 10.0) * rng.choice([-1.0, 1.0]), order)
    denominator = coefficients(poles, rng.uniform(0.1, 10.0), order)
    label = f"trial {trials} (N {order}, degrees {zero_degree}/{pole_degree}, {rate:g} Hz)"

    result = factorize(order, rate, numerator, denominator)
    checks.expect(result["rootsUsable"], f"{label}: roots refused")
    count = result["activeCount"]
    checks.expect(count == result["sectionCount"] == result["polynomialsWritten"] > 0,
                  f"{label}: {count} sections, counted {result['sectionCount']}, "
                  f"written {result['polynomialsWritten']}")
    if count != result["polynomialsWritten"]:
        continue

    found_zeros = [complex(re, im) for re, im in result["zeros"]]
    found_poles = [complex(re, im) for re, im in result["poles"]]

    # The section polynomials multiply out to the monic numerator and denominator.
    lead_num = numerator[zero_degree]
    lead_den = denominator[pole_degree]
    expect_product(f"{label}: zero polynomials", product(result["zeroPolynomials"]),
                   np.array(numerator[:zero_degree + 1]) / lead_num, zeros, 1e-12)
    expect_product(f"{label}: pole polynomials", product(result["polePolynomials"]),
                   np.array(denominator[:pole_degree + 1]) / lead_den, poles, 1e-12)

    # After the gain step: denominators unchanged; numerators multiply out to numerator / L_den.
    for s in range(count):
        d = result["analogDenominators"][s]
        checks.expect(d == result["polePolynomials"][s][:len(d)], f"{label}: section {s} denominator changed")
    expect_product(f"{label}: section numerators", product(result["analogNumerators"]),
                   np.array(numerator[:zero_degree + 1]) / lead_den, zeros, 1e-12)

    match_poles(label, found_poles, result["analogDenominators"])

    # The digital response against the analog function through the bilinear map.
    # The sections never read a0, which the transform leaves at 1 or a bit off it.
    sos = []
    for b, a in zip(result["digitalNumerators"], result["digitalDenominators"]):
        checks.expect(abs(a[0] - 1.0) <= 4 * np.finfo(float).eps, f"{label}: digital a0 {a[0]!r}")
        sos.append(list(b) + [0.0] * (3 - len(b)) + [1.0] + list(a[1:]) + [0.0] * (3 - len(a)))
    frequencies = np.geomspace(10.0, 0.45 * rate, 64)
    w = 2 * np.pi * frequencies / rate
    _, digital = scipy.signal.sosfreqz(np.array(sos), worN=w)
    K = float(np.float32(rate) + np.float32(rate))
    zinv = np.exp(-1j * w)
    s = K * (1 - zinv) / (1 + zinv)
    analog = P.polyval(s, numerator) / P.polyval(s, denominator)
    # Rounding the digital coefficients of a section whose poles lie far below fs moves its response by up to
    # eps times the condition number sum |c_k z^-k| / |sum c_k z^-k| of its polynomials; the tolerance grows by that.
    condition = np.zeros(len(w))
    for b, a in zip(result["digitalNumerators"], result["digitalDenominators"]):
        for c in (b, a):
            terms = np.array([v * zinv ** k for k, v in enumerate(c)])
            condition += np.sum(np.abs(terms), axis=0) / np.abs(np.sum(terms, axis=0))
    ratio = np.abs(digital - analog) / np.abs(analog) / (1e-9 + 4 * np.finfo(float).eps * condition)
    worst = int(np.argmax(ratio))
    checks.expect(ratio[worst] <= 1.0, f"{label}: response error {np.abs(digital - analog)[worst] / np.abs(analog)[worst]:.3g} "
                  f"at {frequencies[worst]:.1f} Hz, condition {condition[worst]:.3g}")

    # Gains at z = 1 and z = -1.
    dc = np.prod([np.sum(b) / (1.0 + np.sum(a[1:]))
                  for b, a in zip(result["digitalNumerators"], result["digitalDenominators"])])
    expected_dc = numerator[0] / denominator[0]
    checks.expect(abs(dc - expected_dc) <= 1e-9 * abs(expected_dc), f"{label}: gain at z = 1 {dc} vs {expected_dc}")
    if zero_degree == order and pole_degree == order:
        def alternating(c):
            return sum(v * (-1) ** k for k, v in enumerate(c))
        nyquist = np.prod([alternating(b) / alternating([1.0] + list(a[1:]))
                           for b, a in zip(result["digitalNumerators"], result["digitalDenominators"])])
        expected_nyquist = numerator[order] / denominator[order]
        checks.expect(abs(nyquist - expected_nyquist) <= 1e-9 * abs(expected_nyquist),
                      f"{label}: gain at z = -1 {nyquist} vs {expected_nyquist}")

checks.exit()
