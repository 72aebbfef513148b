"""The circuit library's polynomial root finder against reference roots: polynomials built with numpy.poly from chosen
roots (and numpy.roots as a second, independent solver), widely spread roots, and the poles of a tenth-order reactive
power-amp filter.

Usage: check_roots.py PROBE."""
import sys

import numpy as np

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("roots")
rng = np.random.default_rng(35)


def find_roots(coefficients):
    """Runs the probe on ascending coefficients; returns (count, roots in the order found)."""
    result = run_probe(probe, "roots", *[repr(float(c)) for c in coefficients])
    return result["count"], [complex(re, im) for re, im in result["roots"]]


def polynomial(roots, lead):
    """Ascending coefficients of lead * prod (x - r)."""
    return list(np.real(np.poly(roots)) * lead)[::-1]


def random_roots(degree, low, high):
    """Negative real roots and left-half-plane conjugate pairs with magnitudes log-uniform in [low, high]."""
    roots = []
    while len(roots) < degree:
        magnitude = 10 ** rng.uniform(np.log10(low), np.log10(high))
        if degree - len(roots) >= 2 and rng.uniform() < 0.4:
            q = rng.uniform(0.55, 10.0)
            re = -magnitude / (2 * q)
            im = np.sqrt(magnitude * magnitude - re * re)
            roots += [complex(re, im), complex(re, -im)]
        else:
            roots.append(complex(-magnitude, 0.0))
    return roots


def separation(root, roots):
    """The distance from root to the nearest other root (its conjugate included), relative to its magnitude."""
    others = [abs(root - r) for r in roots if r != root]
    return min(others) / abs(root) if others else np.inf


def check_pairs(found, label):
    """Every complex root is followed directly by its conjugate."""
    i = 0
    while i < len(found):
        if found[i].imag != 0:
            checks.expect(i + 1 < len(found) and found[i + 1] == found[i].conjugate(),
                          f"{label}: root {i} ({found[i]}) is not followed by its conjugate")
            i += 2
        else:
            i += 1


def nearest(found, target):
    return min(abs(f - target) for f in found) / abs(target) if found else np.inf


# Random polynomials of degree 1-10, roots 1 .. 1e6, leading factor 1e-40 .. 1e40. Roots that lie within 5 % of
# another root are ill-conditioned and only counted.
for trial in range(300):
    degree = int(rng.integers(1, 11))
    chosen = random_roots(degree, 1.0, 1e6)
    lead = 10 ** rng.uniform(-40, 40)
    c = polynomial(chosen, lead)
    count, found = find_roots(c)
    label = f"random {trial} (degree {degree})"
    checks.expect(count == degree, f"{label}: {count} roots written")
    check_pairs(found, label)
    independent = list(np.roots(c[::-1]))
    for root in chosen:
        if separation(root, chosen) < 0.05:
            continue
        error = nearest(found, root)
        checks.expect(error <= 1e-9, f"{label}: root {root} found to {error:.3g}")
        numpy_error = nearest(found, min(independent, key=lambda r: abs(r - root)))
        checks.expect(numpy_error <= 1e-9, f"{label}: root {root} against numpy.roots {numpy_error:.3g}")
    if count == degree:
        rebuilt = np.real(np.poly(found)) * c[-1]
        expected = np.array(c[::-1])
        error = np.max(np.abs(rebuilt - expected) / np.abs(expected))
        checks.expect(error <= 1e-9, f"{label}: numpy.poly of the roots gives the coefficients to {error:.3g}")

# Widely spread roots, 1e2 .. 1e15 at degree 10: each root to 1e-6 of its own magnitude.
for trial in range(60):
    chosen = random_roots(10, 1e2, 1e15)
    lead = 10 ** rng.uniform(-43, 10)
    count, found = find_roots(polynomial(chosen, lead))
    label = f"spread {trial}"
    checks.expect(count == 10, f"{label}: {count} roots written")
    check_pairs(found, label)
    for root in chosen:
        error = nearest(found, root)
        checks.expect(error <= 1e-6, f"{label}: root {root:.6g} found to {error:.3g}")

# The poles (rad/s) of the tenth-order reactive power-amp filter at its default settings, from 97 rad/s to 3.9e8 rad/s,
# under its leading coefficient, and the same set stretched so that it reaches 1e15 rad/s.
power_amp = [-97.0611, -450.288, complex(-307.266, 868.943), complex(-307.266, -868.943),
             complex(-805.999, 847.305), complex(-805.999, -847.305), -10954.4, -1.73426e6, -7.36522e6, -3.87964e8]
stretched = [complex(r) * (abs(r) / 97.0) ** 0.97 for r in power_amp]
for label, chosen, lead in (("power amp", power_amp, 6.58228866708e-39), ("stretched", stretched, 1e-43)):
    chosen = [complex(r) for r in chosen]
    count, found = find_roots(polynomial(chosen, lead))
    checks.expect(count == 10, f"{label}: {count} roots written")
    check_pairs(found, label)
    for root in chosen:
        error = nearest(found, root)
        checks.expect(error <= 1e-6, f"{label}: root {root:.6g} found to {error:.3g}")

# Clusters of near-equal roots: the full count of finite roots, each near the cluster.
for trial in range(40):
    centre = -10 ** rng.uniform(0, 6)
    degree = int(rng.integers(3, 11))
    chosen = [centre * (1 + rng.uniform(-1e-4, 1e-4)) for _ in range(degree)]
    count, found = find_roots(polynomial(chosen, 10 ** rng.uniform(-20, 20)))
    label = f"cluster {trial} (degree {degree})"
    checks.expect(count == degree, f"{label}: {count} roots written")
    checks.expect(all(np.isfinite(f.real) and np.isfinite(f.imag) for f in found), f"{label}: roots not finite")
    checks.expect(all(abs(f - centre) <= 0.05 * abs(centre) for f in found), f"{label}: a root far from the cluster")

checks.exit()
