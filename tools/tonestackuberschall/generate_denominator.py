#!/usr/bin/env python3
"""Generates the denominator coefficients a1 .. a6 of the Uberschall clean tone stack from a network.

Usage: python3 generate_denominator.py [--check]
Writes externals/VantorLib/models/Uberschall/UberschallTonestackCleanDenominator.cpp and
tools/tonestackuberschall/network_polynomials.json (the network's full numerator and denominator, for the reference
checks); with --check, compares instead and exits 1 when either committed file differs.

The tone stack keeps its given numerator b1 .. b6 and its given a0; a1 .. a6 come from this network on the same
legs (Zs, Rm, Rpr, Rt1, Rt2, Rv1 and Rq = the volume pot's t leg in parallel with 1 MOhm), driven from an ideal
source through Zs (node P), the output at the volume wiper V:
    P - RSLOPE - X, X - CB - N, X - CM - Mt, Mt - Rm - ground        (slope resistor, lower caps, mids leg)
    X - RX - Z1, Z1 - CX - ground                                    (shunt on the slope node)
    P - CT - Tt, Tt - Rt1 - W, W - Rt2 - N, N - RN - ground          (treble cap and pot, lower return)
    W - CP - Pr, Pr - Rpr - ground                                   (presence leg)
    W - Rv1 - V, V - Rq - ground, V - RV - ground                    (volume pot, output load)
    V - RO - Z0, Z0 - CO - ground                                    (output shunt)
At DC the network is the loop RN - Rt2 - Rv1 - Rq with RV across Rq: the given a0 has exactly that form,
a0 = K (Rq (Rt2 + Rv1 + RN) + RV (Rq + Rt2 + Rv1 + RN)), from which RN and RV are read, and the network's a0 equals
the given one monomial by monomial. The network gives the given numerator's monomials and the monomial counts and
degrees of a1 .. a6 the tone stack's shape asks for (32, 76, 110, 119, 109, 73; only a0 .. a3 with a constant term);
its other values are a least-squares fit to the given numerator, rounded, which it does not reproduce exactly. The
filter's function is the given numerator over the given a0 and this network's a1 .. a6.

The determinant of the nodal admittance matrix and the output cofactor are taken fraction-free over a polynomial
ring in s and the conductances of the legs, then multiplied by the product of all resistances, which makes every
coefficient of s^k a multilinear polynomial in the legs. The generator checks the a0 match, the numerator's monomials, the
monomial counts and degrees of a1 .. a6, positive constants, and a denominator (given a0 with the network's a1 .. a6) whose roots lie
in the left half-plane on a 5^4 knob grid for the source impedances 23195.9, 46391.8 and 92783.5 ohms, before it
writes anything.
"""
import itertools
import os
import struct
import sys
import time

import sympy as sp

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from generator_outputs import polynomials_json, write_or_check  # noqa: E402
from network_determinants import fraction_free_determinants  # noqa: E402
TARGET = os.path.join(ROOT, "externals/VantorLib/models/Uberschall/UberschallTonestackCleanDenominator.cpp")
POLYNOMIALS = os.path.join(HERE, "network_polynomials.json")

Q = sp.Rational
LEGS = ["Zs", "Rm", "Rpr", "Rt1", "Rt2", "Rv1", "Rq"]

# The given a0 (its constants as printed, in ohms).
A0_TEXT = ("Rq*(0.053388910000000005*(Rt2 + Rv1) + 78771.91 + 25092.7877 + 11745.560200000002 + 38.07450000000001"
           " + 5.412000000000001 + 24.6 + 0.054119999999999994 + 11.562000000000001) + 78851.61262000001*(Rt2 + Rv1)"
           " + 54352617900.00001 + 37460231.4 + 17534576.4")
K_A0 = Q("0.05338891")        # the given coefficient of Rq Rt2
R_N = Q(690000)               # ohms, the lower return: a0's constant over its Rt2 coefficient
R_V = Q("78851.61262") / K_A0  # ohms, the output load beside Rq: a0's Rt2 coefficient over K

# Fixed parts of the network (ohms, farads), exact.
R_SLOPE = Q(93000)
R_X = Q(190000)
R_O = Q(6200)
C_B = Q(21, 10 ** 9)
C_M = Q(21, 10 ** 9)
C_T = Q(144, 10 ** 12)
C_P = Q(2, 10 ** 9)
C_X = Q(222, 10 ** 12)
C_O = Q(32, 10 ** 12)

NODES = ["P", "X", "N", "Mt", "Tt", "W", "Pr", "V", "Z0", "Z1"]
# (a, b, kind, value): kind "leg" (value: name), "R" (ohms) or "C" (farads); "G" is ground.
ELEMENTS = [
    ("G", "P", "leg", "Zs"), ("P", "X", "R", R_SLOPE), ("X", "N", "C", C_B), ("X", "Mt", "C", C_M),
    ("Mt", "G", "leg", "Rm"), ("X", "Z1", "R", R_X), ("Z1", "G", "C", C_X),
    ("P", "Tt", "C", C_T), ("Tt", "W", "leg", "Rt1"), ("W", "N", "leg", "Rt2"), ("N", "G", "R", R_N),
    ("W", "Pr", "C", C_P), ("Pr", "G", "leg", "Rpr"),
    ("W", "V", "leg", "Rv1"), ("V", "G", "leg", "Rq"), ("V", "G", "R", R_V), ("V", "Z0", "R", R_O), ("Z0", "G", "C", C_O),
]

# Monomial counts and (lowest, highest) degree in the legs of a1 .. a6 of the tone stack's shape.
COUNTS = {1: 32, 2: 76, 3: 110, 4: 119, 5: 109, 6: 73}
DEGREES = {1: (0, 3), 2: (0, 4), 3: (0, 5), 4: (1, 6), 5: (2, 6), 6: (3, 6)}
# The given numerator's monomials, b1 .. b6: the legs besides Rq of each term (every term carries Rq).
NUMERATOR_MONOMIALS = {
    1: ["", "Rt2"],
    2: ["", "Rm", "Rpr", "Rt1", "Rt2", "Rm Rt2", "Rpr Rt2"],
    3: ["", "Rm", "Rpr", "Rt1", "Rt2", "Rm Rpr", "Rm Rt1", "Rm Rt2", "Rpr Rt1", "Rpr Rt2", "Rm Rpr Rt2"],
    4: ["", "Rm", "Rpr", "Rt1", "Rt2", "Rm Rpr", "Rm Rt1", "Rm Rt2", "Rpr Rt1", "Rpr Rt2", "Rm Rpr Rt1", "Rm Rpr Rt2"],
    5: ["Rm", "Rpr", "Rt2", "Rm Rpr", "Rm Rt1", "Rm Rt2", "Rpr Rt1", "Rpr Rt2", "Rm Rpr Rt1", "Rm Rpr Rt2"],
    6: ["Rm Rpr", "Rpr Rt2", "Rm Rpr Rt1", "Rm Rpr Rt2"],
}
STABILITY_ZS = (23195.876288659794, 46391.75257731959, 92783.50515463918)


def network_polynomials():
    """{"a0".."a6", "b0".."b6": {exponents over LEGS: Rational}} of the fraction-free network, scaled to the given
    a0."""
    s = sp.Symbol("s")
    g = {name: sp.Symbol("g_" + name) for name in LEGS}
    gens = [s] + [g[name] for name in LEGS]
    ring = sp.QQ[tuple(gens)]
    index = {node: i for i, node in enumerate(NODES)}
    n = len(NODES)
    Y = [[ring.zero] * n for _ in range(n)]
    fixed_product = Q(1)
    for a, b, kind, value in ELEMENTS:
        if kind == "leg":
            y = ring(g[value])
        elif kind == "R":
            y = ring(1 / value)
            fixed_product *= value
        else:
            y = ring(s * value)
        for x, z in ((a, b), (b, a)):
            if x in index:
                Y[index[x]][index[x]] += y
                if z in index:
                    Y[index[x]][index[z]] -= y
    # Fraction-free over the integers: the matrix times the common denominator L of its entries.
    i, o = index["P"], index["V"]
    determinant, minor, integer_ring, L = fraction_free_determinants(Y, gens, o, i)
    cofactor = minor * integer_ring(g["Zs"]) * (-1) ** (i + o)
    divisors = {"a": sp.Integer(L) ** n, "b": sp.Integer(L) ** (n - 1)}

    def to_resistances(poly, prefix):
        out = {}
        for monomial, coefficient in poly.terms():
            power, g_exps = monomial[0], monomial[1:]
            assert all(e <= 1 for e in g_exps)
            exps = tuple(1 - e for e in g_exps)
            key = f"{prefix}{power}"
            out.setdefault(key, {})
            out[key][exps] = out[key].get(exps, 0) + sp.Integer(int(coefficient)) * fixed_product / divisors[prefix]
        return out

    polys = to_resistances(determinant, "a")
    polys.update(to_resistances(cofactor, "b"))
    rq_rt2 = tuple(1 if name in ("Rq", "Rt2") else 0 for name in LEGS)
    scale = K_A0 / polys["a0"][rq_rt2]
    return {key: {exps: c * scale for exps, c in terms.items()} for key, terms in polys.items()}


def given_a0():
    symbols = {name: sp.Symbol(name) for name in LEGS}
    poly = sp.Poly(sp.expand(sp.sympify(A0_TEXT, locals=symbols)), *[symbols[n] for n in LEGS])
    return {e: float(c) for e, c in poly.terms()}


def check_network(polys):
    given = given_a0()
    mine = polys["a0"]
    assert set(mine) == set(given), "a0: the network's monomials differ from the given"
    for exps, c in given.items():
        assert abs(float(mine[exps]) - c) <= 1e-9 * abs(c), f"a0: monomial {exps}: {float(mine[exps])} vs {c}"
    for k in range(1, 7):
        terms = polys[f"a{k}"]
        assert len(terms) == COUNTS[k], f"a{k}: {len(terms)} monomials, expected {COUNTS[k]}"
        degrees = [sum(e) for e in terms]
        assert (min(degrees), max(degrees)) == DEGREES[k], f"a{k}: degrees {min(degrees)} .. {max(degrees)}"
        assert all(c > 0 for c in terms.values()), f"a{k}: a constant is not positive"
        assert all(any(e[i] for e in terms) for i in range(len(LEGS))), f"a{k}: a leg does not occur"
        assert any(sum(e) == 0 for e in terms) == (k <= 3), f"a{k}: constant term"
    assert not polys.get("a7"), "the network is of order 6"
    assert not polys.get("b0"), "the network blocks DC"
    for k, monomials in NUMERATOR_MONOMIALS.items():
        expected = {tuple(1 if name in m.split() + ["Rq"] else 0 for name in LEGS) for m in monomials}
        assert set(polys[f"b{k}"]) == expected, f"b{k}: the network's monomials differ from the given"


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def legs(knobs, zs):
    """The knob laws in single precision and the legs, as the filter forms them."""
    def clamp(t):
        t = t if t < float32(0.995) else float32(0.995)
        return t if t > float32(0.005) else float32(0.005)

    def audio(x):
        x = float32(x)
        return clamp(float32(x / float32(float32(float32(-4.5) * x) + float32(5.5))))

    t0, t1, t2, t3 = clamp(float32(knobs[0])), audio(knobs[1]), audio(knobs[2]), audio(knobs[3])
    rv2 = 1000000.0 * t3
    return [zs, 25000.0 * t0, 220000.0 * t2 + 22000.0, 220000.0 * (1 - t1), 220000.0 * t1,
            1000000.0 * (1 - t3), rv2 * 1000000.0 / (rv2 + 1000000.0)]


def evaluate(terms, values):
    import numpy as np
    exps = np.array(list(terms.keys()), float)
    constants = np.array([float(c) for c in terms.values()])
    return float(np.sum(constants * np.prod(np.power(np.asarray(values), exps), axis=1)))


def check_stability(polys):
    import numpy as np
    given = given_a0()
    for zs in STABILITY_ZS:
        for knobs in itertools.product((0.0, 0.25, 0.5, 0.75, 1.0), repeat=4):
            q = legs(knobs, zs)
            den = [evaluate(given, q)] + [evaluate(polys[f"a{k}"], q) for k in range(1, 7)]
            roots = np.roots(den[::-1])
            assert np.all(roots.real < 0), f"unstable at knobs {knobs}, Zs {zs}"


def number(c):
    text = "%.17g" % float(c)
    if "." not in text and "e" not in text:
        text += ".0"
    return text


def emit(polys):
    lines = [
        "// Generated by tools/tonestackuberschall/generate_denominator.py from the clean tone stack's network; do not",
        "// edit. Rerun: python3 tools/tonestackuberschall/generate_denominator.py (needs python3-sympy).",
        "",
        '#include "VantorLib/models/Uberschall/UberschallTonestackClean.h"',
        "",
        "namespace VantorLib",
        "{",
        "",
        "void UberschallTonestackClean::computeDenominator (const Legs& q, double* a) noexcept",
        "{",
        "    const double Zs = q.Zs, Rm = q.Rm, Rpr = q.Rpr, Rt1 = q.Rt1, Rt2 = q.Rt2, Rv1 = q.Rv1, Rq = q.Rq;",
    ]
    for k in range(1, 7):
        terms = sorted(polys[f"a{k}"].items(), key=lambda item: (sum(item[0]), tuple(-e for e in item[0])))
        parts = [number(c) + "".join(" * " + n for n, e in zip(LEGS, exps) if e) for exps, c in terms]
        lines.append(f"    a[{k}] = " + "\n           + ".join(parts) + ";")
    lines += ["}", "", "} // namespace VantorLib", ""]
    return "\n".join(lines)


def main():
    start = time.time()
    polys = network_polynomials()
    check_network(polys)
    check_stability(polys)
    outputs = {TARGET: emit(polys), POLYNOMIALS: polynomials_json(polys, LEGS)}
    write_or_check(outputs, start)


if __name__ == "__main__":
    main()
