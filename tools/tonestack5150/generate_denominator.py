#!/usr/bin/env python3
"""Generates the middle denominator coefficients a1 .. a5 of the 5150 II lead tone stack from its network.

Usage: python3 generate_denominator.py [--check]
Writes externals/VantorLib/models/Peavey5150II/Peavey5150IITonestackLeadDenominator.cpp and
tools/tonestack5150/network_polynomials.json (the network's full numerator and denominator, for the reference
checks); with --check, compares instead and exits 1 when either committed file differs.

The network, driven from an ideal source through Rs (node P):
    P - 47k - Y - 0.01 - ground, Y - CY - ground            (input load)
    P - C - Ttop, Ttop - T1 - W, W - T2 - Tbot               (treble pot, mid-shift capacitance C)
    P - RSLOPE - X, X - CB - Tbot, X - CM - Mw               (slope resistor, bass and mid capacitors)
    Tbot - B - Mtop, Mtop - M1 - Mw, Mw - M2 - ground        (bass leg, mid pot)
    Mtop - 47000.01 - ground, W - 1000000.01 - ground        (fixed loads)
    W - V1 - Vw, Vw - V2 - ground, Vw - CV - ground          (volume pot, shunt capacitor)
    Vw - COUT - out, out - RLOAD - ground                    (output coupling; H = v(out) / v(source))
The determinant of the nodal admittance matrix and the output cofactor are taken fraction-free over a polynomial
ring in s, C and the conductances of the legs, then multiplied by the product of all resistances, which makes
every coefficient of s^k a multilinear polynomial in Rs, B, M1, M2, T1, T2, V1, V2 and C.

The tone stack keeps its given numerator, a0 and a6; this network supplies a1 .. a5. The generator checks
that the network gives the same monomials as the given b2 .. b5, a0 and a6, the monomial counts and degrees
of a1 .. a5 (200, 319, 356, 338, 231), positive constants, and a denominator whose roots lie in the left
half-plane on a 5^5 knob grid for four source impedances, before it writes anything.
"""
import itertools
import os
import sys
import time

import sympy as sp

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from generator_outputs import polynomials_json, write_or_check  # noqa: E402
from network_determinants import fraction_free_determinants  # noqa: E402
TARGET = os.path.join(ROOT, "externals/VantorLib/models/Peavey5150II/Peavey5150IITonestackLeadDenominator.cpp")
POLYNOMIALS = os.path.join(HERE, "network_polynomials.json")

Q = sp.Rational
NAMES = ["Rs", "B", "M1", "M2", "T1", "T2", "V1", "V2", "C"]
LEGS = NAMES[:8]

# Fixed parts (ohms, farads), exact.
R_LOAD_IN = Q(47000)
R_SMALL = Q(1, 100)
C_Y = Q(483, 10000)
R_SLOPE = Q(34800)
C_BASS = Q(203, 10 ** 10)
C_MID = Q(267, 10 ** 10)
R_MID_LOAD = Q(4700001, 100)
R_W_LOAD = Q(100000001, 100)
C_SHUNT = Q(258, 10 ** 14)
C_OUT = Q(202, 10 ** 8)
R_OUT_LOAD = Q(376700)

NODES = ["P", "Y", "Ttop", "W", "Tbot", "X", "Mtop", "Mw", "Vw", "out"]
# (a, b, kind, value): kind "leg" (value: name), "R", "C" (value: farads) or "Cvar".
ELEMENTS = [
    ("G", "P", "leg", "Rs"), ("P", "Y", "R", R_LOAD_IN), ("Y", "G", "R", R_SMALL), ("Y", "G", "C", C_Y),
    ("P", "Ttop", "Cvar", "C"), ("Ttop", "W", "leg", "T1"), ("W", "Tbot", "leg", "T2"),
    ("P", "X", "R", R_SLOPE), ("X", "Tbot", "C", C_BASS), ("X", "Mw", "C", C_MID),
    ("Tbot", "Mtop", "leg", "B"), ("Mtop", "Mw", "leg", "M1"), ("Mw", "G", "leg", "M2"),
    ("Mtop", "G", "R", R_MID_LOAD), ("W", "G", "R", R_W_LOAD),
    ("W", "Vw", "leg", "V1"), ("Vw", "G", "leg", "V2"), ("Vw", "G", "C", C_SHUNT),
    ("Vw", "out", "C", C_OUT), ("out", "G", "R", R_OUT_LOAD),
]

# The given coefficients the network must reproduce monomial by monomial.
GIVEN = {
    "b2": "4.99580555173599e20*(B*V2*C + M1*V2*C + M2*V2*C + T2*V2*C) + 1.06293712527635e16*(B*M1*V2*C + B*M2*V2*C + M1*T2*V2*C + M2*T2*V2*C) + 2.19815444276383e13*M2*V2 + 1.09907722138192e13*(B*V2 + M1*V2) + 2.33846167560798e8*(B*M1*V2 + B*M2*V2)",
    "b3": "1.19799444107979e18*(B*V2*C + M1*V2*C + M2*V2*C + T2*V2*C) + 4.74707824316258e13*M2*T2*V2*C + 3.64800102178066e13*(B*M2*V2*C + M1*T2*V2*C) + 2.54892380039874e13*B*M1*V2*C + 2.19815444276383e13*M2*T1*V2*C + 1.09907722138192e13*(B*T1*V2*C + B*T2*V2*C + M1*M2*V2*C + M1*T1*V2*C) + 7.2539118592751e9*M2*V2 + 3.62695592963755e9*(B*V2 + M1*V2) + 2.33846167560798e8*(B*M1*M2*V2*C + B*M1*T1*V2*C + B*M1*T2*V2*C + B*M2*T1*V2*C + B*M2*T2*V2*C + M1*M2*T2*V2*C) + 3.18966247383702e5*B*M2*V2 + 2.41796988704022e5*M1*M2*V2 + 7.716925867968e4*B*M1*V2 + 5.14461568633755*B*M1*M2*V2",
    "b4": "3.40933929925048e14*(B*V2*C + M1*V2*C + M2*V2*C + T2*V2*C) + 2.22453286759716e10*(B*M2*V2*C + M1*T2*V2*C) + 1.49914168166965e10*(B*T2*V2*C + M1*M2*V2*C) + 1.45078237185502e10*M2*T2*V2*C + 7.2539118592751e9*(B*M1*V2*C + M2*T1*V2*C) + 3.62695592963755e9*(B*T1*V2*C + M1*T1*V2*C) + 5.60763236087724e5*(B*M2*T2*V2*C + M1*M2*T2*V2*C) + 3.18966247383702e5*(B*M1*M2*V2*C + B*M1*T2*V2*C + B*M2*T1*V2*C) + 2.41796988704022e5*M1*M2*T1*V2*C + 7.716925867968e4*B*M1*T1*V2*C + 7.97930304520261e1*(B*M2*V2 + M1*M2*V2) + 5.14461568633755*(B*M1*M2*T1*V2*C + B*M1*M2*T2*V2*C) + 1.69772369095296e-3*B*M1*M2*V2",
    "b5": "3.75027322917553e6*(B*M2*V2*C + B*T2*V2*C + M1*M2*V2*C + M1*T2*V2*C) + 1.59586060904052e2*(B*M2*T2*V2*C + M1*M2*T2*V2*C) + 7.97930304520261e1*(B*M1*M2*V2*C + B*M1*T2*V2*C + B*M2*T1*V2*C + M1*M2*T1*V2*C) + 1.69772369095296e-3*(B*M1*M2*T1*V2*C + B*M1*M2*T2*V2*C)",
    "a0": "5.82074064126104e20*(B + M1 + M2 + T2 + V1 + V2) + 1.29666259791689e16*(M1*V1 + M1*V2 + M2*V1 + M2*V2) + 1.23845519208635e16*(Rs*B + Rs*M1 + Rs*M2 + Rs*T2 + Rs*V1 + Rs*V2 + B*M1 + B*M2 + M1*T2 + M2*T2) + 5.82074058305363e14*(B*V1 + B*V2 + T2*V1 + T2*V2) + 2.75885600432188e11*(Rs*M1*V1 + Rs*M1*V2 + Rs*M2*V1 + Rs*M2*V2) + 2.6350104863517e11*(Rs*B*M1 + Rs*B*M2 + Rs*M1*T2 + Rs*M2*T2) + 1.2384551797018e10*(Rs*B*V1 + Rs*B*V2 + Rs*T2*V1 + Rs*T2*V2 + B*M1*V1 + B*M1*V2 + B*M2*V1 + B*M2*V2 + M1*T2*V1 + M1*T2*V2 + M2*T2*V1 + M2*T2*V2) + 2.6350104600016e5*(Rs*B*M1*V1 + Rs*B*M1*V2 + Rs*B*M2*V1 + Rs*B*M2*V2 + Rs*M1*T2*V1 + Rs*M1*T2*V2 + Rs*M2*T2*V1 + Rs*M2*T2*V2)",
}
A6_MONOMIAL_COUNT = 72
MIDDLE_COUNTS = {1: 200, 2: 319, 3: 356, 4: 338, 5: 231}
MIDDLE_DEGREES = {1: (1, 6), 2: (1, 7), 3: (1, 8), 4: (2, 9), 5: (3, 9)}


def network_polynomials():
    """{"a0".."a6", "b0".."b6": {monomial exponents over NAMES: Rational}} of the fraction-free network."""
    s = sp.Symbol("s")
    g = {name: sp.Symbol("g_" + name) for name in LEGS}
    C = sp.Symbol("C")
    gens = [s, C] + [g[name] for name in LEGS]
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
        elif kind == "C":
            y = ring(s * value)
        else:
            y = ring(s * C)
        for x, z in ((a, b), (b, a)):
            if x in index:
                Y[index[x]][index[x]] += y
                if z in index:
                    Y[index[x]][index[z]] -= y
    # Fraction-free over the integers: the matrix times the common denominator L of its entries.
    i, o = index["P"], index["out"]
    determinant, minor, integer_ring, L = fraction_free_determinants(Y, gens, o, i)
    cofactor = minor * integer_ring(g["Rs"]) * (-1) ** (i + o)
    divisors = {"a": sp.Integer(L) ** n, "b": sp.Integer(L) ** (n - 1)}

    def to_resistances(poly, prefix):
        out = {}
        for monomial, coefficient in poly.terms():
            power, c_exp, g_exps = monomial[0], monomial[1], monomial[2:]
            assert all(e <= 1 for e in g_exps) and c_exp <= 1
            exps = tuple(1 - e for e in g_exps) + (c_exp,)
            key = f"{prefix}{power}"
            out.setdefault(key, {})
            out[key][exps] = out[key].get(exps, 0) + sp.Integer(int(coefficient)) * fixed_product / divisors[prefix]
        return out

    polys = to_resistances(determinant, "a")
    polys.update(to_resistances(cofactor, "b"))
    # Scaled so that a0, which the network reproduces exactly up to a common factor, equals the given a0.
    b_leg = tuple(1 if name == "B" else 0 for name in NAMES)
    scale = sp.Rational(given_monomials(GIVEN["a0"])[b_leg]) / polys["a0"][b_leg]
    return {key: {exps: c * scale for exps, c in terms.items()} for key, terms in polys.items()}


def given_monomials(text):
    symbols = {name: sp.Symbol(name) for name in NAMES}
    poly = sp.Poly(sp.expand(sp.sympify(text, locals=symbols)), *[symbols[n] for n in NAMES])
    return dict(poly.terms())


def check_network(polys):
    for key, text in GIVEN.items():
        given = given_monomials(text)
        assert set(polys.get(key, {})) == set(given), f"{key}: the network's monomials differ from the given"
    assert len(polys["a6"]) == A6_MONOMIAL_COUNT, "a6: monomial count"
    assert all(e[8] for e in polys["a6"]), "a6: C in every monomial"
    for key in ("b0", "b1", "b6"):
        assert not polys.get(key), f"{key} is not zero"
    for k, count in MIDDLE_COUNTS.items():
        terms = polys[f"a{k}"]
        assert len(terms) == count, f"a{k}: {len(terms)} monomials, expected {count}"
        degrees = [sum(e) for e in terms]
        assert (min(degrees), max(degrees)) == MIDDLE_DEGREES[k], f"a{k}: degrees {min(degrees)} .. {max(degrees)}"
        assert all(c > 0 for c in terms.values()), f"a{k}: a constant is not positive"
        assert all(any(e[i] for e in terms) for i in range(9)), f"a{k}: a quantity does not occur"


def float32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def quantities(knobs, zs):
    """The knob laws in single precision and the quantities, as the filter forms them."""
    def clamp(t):
        t = t if t < float32(0.995) else float32(0.995)
        return t if t > float32(0.005) else float32(0.005)

    def audio(x):
        x = float32(x)
        return clamp(float32(x / float32(float32(float32(-4.5) * x) + float32(5.5))))

    tb, tm, tc, tt, tv = audio(knobs[0]), clamp(float32(knobs[1])), clamp(float32(knobs[2])), \
        clamp(float32(knobs[3])), audio(knobs[4])
    vb = tv * 1e6
    return [zs + 470000.0, tb * 1e6, (1 - tm) * 50000.0, tm * 50000.0, (1 - tt) * 250000.0, tt * 250000.0,
            (1 - tv) * 1e6, (vb * 2200000.0) / (vb + 2200000.0), 2.35e-10 + tc * 1.4099999999999999e-9]


_COMPILED = {}


def evaluate(terms, q):
    """The polynomial at the quantities q (floats)."""
    import numpy as np
    key = id(terms)
    if key not in _COMPILED:
        _COMPILED[key] = (terms, np.array(list(terms.keys()), float), np.array([float(c) for c in terms.values()]))
    _, exps, constants = _COMPILED[key]
    return float(np.sum(constants * np.prod(np.power(np.asarray(q), exps), axis=1)))


def check_stability(polys):
    import numpy as np
    given = {k: given_monomials(GIVEN[k]) for k in ("a0",)}
    a6 = None
    for zs in (1000.0, 12975.63, 50000.0, 200000.0):
        for knobs in itertools.product((0.0, 0.25, 0.5, 0.75, 1.0), repeat=5):
            q = quantities(knobs, zs)
            den = [evaluate(given["a0"], q)] + [evaluate(polys[f"a{k}"], q) for k in range(1, 6)]
            den.append(a6_given(q))
            roots = np.roots(den[::-1])
            assert np.all(roots.real < 0), f"unstable at knobs {knobs}, Zs {zs}"


A6_TEXT = None


def a6_given(q):
    global A6_TEXT
    if A6_TEXT is None:
        with open(os.path.join(HERE, "given_a6.txt")) as f:
            A6_TEXT = given_monomials(f.read())
    return evaluate(A6_TEXT, q)


def emit(polys):
    lines = [
        "// Generated by tools/tonestack5150/generate_denominator.py from the tone stack's network; do not edit.",
        "// Rerun: python3 tools/tonestack5150/generate_denominator.py (needs python3-sympy).",
        "",
        '#include "VantorLib/models/Peavey5150II/Peavey5150IITonestackLead.h"',
        "",
        "namespace VantorLib",
        "{",
        "",
        "void Peavey5150IITonestackLead::computeMiddleDenominator (const Quantities& q, double* a) noexcept",
        "{",
        "    const double Rs = q.Rs, B = q.B, M1 = q.M1, M2 = q.M2, T1 = q.T1, T2 = q.T2, V1 = q.V1, V2 = q.V2, C = q.C;",
    ]
    for k in range(1, 6):
        terms = sorted(polys[f"a{k}"].items(), key=lambda item: (sum(item[0]), tuple(-e for e in item[0])))
        parts = []
        for exps, c in terms:
            number = "%.17g" % float(c)
            if "." not in number and "e" not in number:
                number += ".0"
            parts.append(number + "".join(" * " + n for n, e in zip(NAMES, exps) if e))
        lines.append(f"    a[{k}] = " + "\n           + ".join(parts) + ";")
    lines += ["}", "", "} // namespace VantorLib", ""]
    return "\n".join(lines)


def main():
    start = time.time()
    polys = network_polynomials()
    check_network(polys)
    check_stability(polys)
    outputs = {TARGET: emit(polys), POLYNOMIALS: polynomials_json(polys, NAMES)}
    write_or_check(outputs, start)


if __name__ == "__main__":
    main()
