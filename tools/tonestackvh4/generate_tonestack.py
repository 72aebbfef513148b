#!/usr/bin/env python3
"""Generates the coefficient function of the VH4 tone stacks (both channels) from their network.

Usage: python3 generate_tonestack.py [--check]
Writes externals/VantorLib/models/DiezelVH4/DiezelVH4TonestackPolynomials.h; with --check, compares instead and
exits 1 when the committed header differs.

The network, driven from an ideal source through Rs (node D); with the source at zero, Rs runs from D to ground:
    D - 220n - C1, C1 - 1000000.01 - ground, C1 - 470000.01 - J1 - 10u - ground     (coupling and its loads)
    C1 - 10000.01 - SI, SI - 560p - TT, SI - 39000.01 - CJ                            (stack input)
    CJ - 22n - BJ, CJ - 22n - MW                                                      (bass and mid capacitors)
    TT - trebleUpper - TW, TW - trebleLower - BJ                                      (treble pot)
    BJ - bassAndMid - MW, MW - midLower - ground                                      (bass pot and mid pot)
    TW - volumeUpper - VW, VW - volumeLower - ground                                  (volume pot)
    VW - 10000 - OUT, OUT - 1245.7536997818 - J2 - 118.932676968641p - ground         (output load)
H = v(OUT) / v(source). With Y the 12x12 nodal admittance matrix, P the product of the thirteen resistances and
K = 247141.04024016: A = K P det Y and B = K P cofactor(D, OUT) / Rs. The determinants are taken fraction-free
over a polynomial ring in s and the conductances of the seven variable resistances; since they are linear in each
conductance, P times a monomial of conductances is a product of resistances, so every coefficient of s^k becomes a
sum of products of the seven resistances with exact rational constants.

Before it writes anything the generator checks the products per coefficient (A: 5, 25, 59, 90, 105, 108, 52 for
s^0 .. s^6; B: 3, 8, 10, 10, 4 for s^2 .. s^6), each resistance at most once per product, Rs only in A, the volume
lower leg in every product of B, A(0) = K times the sum of the five legs, and the four check rows of the two
channels at Rs = 41095.890410958906 to 1e-11.
"""
import os
import sys
import time

import sympy as sp

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from network_determinants import fraction_free_determinants  # noqa: E402
TARGET = os.path.join(ROOT, "externals/VantorLib/models/DiezelVH4/DiezelVH4TonestackPolynomials.h")

Q = sp.Rational
SCALE = Q("247141.04024016")
# The seven variable resistances, in the order of the generated function's record.
NAMES = ["sourceResistance", "bassAndMid", "midLower", "trebleUpper", "trebleLower", "volumeUpper", "volumeLower"]
SHORT = ["Rs", "Rbm", "Rml", "Rtu", "Rtl", "Rvu", "Rvl"]

NODES = ["D", "C1", "J1", "SI", "TT", "CJ", "BJ", "MW", "TW", "VW", "OUT", "J2"]
# (from, to, kind, value): kind "var" (value: name), "R" (ohms) or "C" (farads); "G" is ground.
ELEMENTS = [
    ("D", "G", "var", "sourceResistance"),
    ("D", "C1", "C", Q(220, 10 ** 9)),
    ("C1", "G", "R", Q("1000000.01")),
    ("C1", "J1", "R", Q("470000.01")),
    ("J1", "G", "C", Q(10, 10 ** 6)),
    ("C1", "SI", "R", Q("10000.01")),
    ("SI", "TT", "C", Q(560, 10 ** 12)),
    ("SI", "CJ", "R", Q("39000.01")),
    ("CJ", "BJ", "C", Q(22, 10 ** 9)),
    ("CJ", "MW", "C", Q(22, 10 ** 9)),
    ("TT", "TW", "var", "trebleUpper"),
    ("TW", "BJ", "var", "trebleLower"),
    ("BJ", "MW", "var", "bassAndMid"),
    ("MW", "G", "var", "midLower"),
    ("TW", "VW", "var", "volumeUpper"),
    ("VW", "G", "var", "volumeLower"),
    ("VW", "OUT", "R", Q(10000)),
    ("OUT", "J2", "R", Q("1245.7536997818")),
    ("J2", "G", "C", Q("118.932676968641") / 10 ** 12),
]

A_COUNTS = [5, 25, 59, 90, 105, 108, 52]
B_COUNTS = {2: 3, 3: 8, 4: 10, 5: 10, 6: 4}

# The check rows: (Rm, Rt, knobs) -> A, B at Rs = 41095.890410958906 (twelve significant digits).
CHECK_ZS = 41095.890410958906
CHECK_ROWS = [
    ((22000.0, 220000.0, (0.5, 0.5, 0.5, 0.5)),
     [3.02956895052e11, 4.53814589126e12, 4.43842414092e11, 2.79510019856e9, 2.78067266419e6, 329.695425184,
      2.83248732981e-3],
     [0, 0, 1.67899752513e7, 7.89194969802e7, 3.10758707838e4, 5.89845981506, 8.73238747529e-7]),
    ((25000.0, 250000.0, (0.5, 0.5, 0.5, 0.5)),
     [3.07405433777e11, 4.60481413681e12, 4.50827657295e11, 2.87572299106e9, 2.92786272335e6, 380.220512858,
      3.29213350509e-3],
     [0, 0, 1.72188171421e7, 8.09359670369e7, 3.53678173728e4, 7.07615902464, 1.04763342225e-6]),
    ((22000.0, 220000.0, (0.0, 0.5, 0.5, 0.5)),
     [2.66170900311e11, 3.98636690159e12, 3.78842455818e11, 1.49385364042e9, 4.32643766884e5, 33.4107433304,
      2.74921763884e-4],
     [0, 0, 3.58830738482e6, 1.68663115204e7, 5.95245069682e3, 0.572940472548, 8.47567204398e-8]),
    ((22000.0, 220000.0, (0.5, 0.5, 1.0, 0.5)),
     [3.29870554594e11, 4.94130508287e12, 4.83357741748e11, 3.04975370859e9, 3.00163597859e6, 319.071083211,
      2.70534041866e-3],
     [0, 0, 1.70297304229e7, 8.00467577664e7, 3.3010457778e4, 9.40509238536, 1.39274184918e-6]),
]


def network_polynomials():
    """({k: {exponents over NAMES: Rational}} for A, the same for B): products of resistances per power of s."""
    s = sp.Symbol("s")
    g = {name: sp.Symbol("g_" + name) for name in NAMES}
    gens = [s] + [g[name] for name in NAMES]
    ring = sp.QQ[tuple(gens)]
    index = {node: i for i, node in enumerate(NODES)}
    n = len(NODES)
    Y = [[ring.zero] * n for _ in range(n)]
    fixed_product = Q(1)
    for a, b, kind, value in ELEMENTS:
        if kind == "var":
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
    i, o = index["D"], index["OUT"]
    determinant, minor, _, L = fraction_free_determinants(Y, gens, o, i)
    cofactor = minor * (-1) ** (i + o)

    def to_resistances(poly, divisor, extra):
        """K P poly / divisor as {k: {resistance exponents: constant}}; extra: exponents taken off (B's 1/Rs)."""
        out = {}
        for monomial, coefficient in poly.terms():
            power, g_exps = monomial[0], monomial[1:]
            assert all(e <= 1 for e in g_exps), "a conductance occurs twice in a product"
            exps = tuple(1 - e - x for e, x in zip(g_exps, extra))
            assert all(e in (0, 1) for e in exps), "a resistance occurs twice in a product or divides"
            terms = out.setdefault(power, {})
            terms[exps] = terms.get(exps, 0) + sp.Integer(int(coefficient)) * SCALE * fixed_product / divisor
        return out

    no_extra = (0,) * len(NAMES)
    rs_extra = (1,) + (0,) * (len(NAMES) - 1)
    A = to_resistances(determinant, sp.Integer(L) ** n, no_extra)
    B = to_resistances(cofactor, sp.Integer(L) ** (n - 1), rs_extra)
    return A, B


def float32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def legs(knobs, rm, rt, zs):
    """The seven resistances as the tone stack forms them (knob laws in single precision)."""
    def clamp(t):
        t = t if t < float32(0.995) else float32(0.995)
        return t if t > float32(0.005) else float32(0.005)

    def audio(x):
        x = float32(x)
        return clamp(float32(x / float32(float32(float32(-4.5) * x) + float32(5.5))))

    t0, t1, t2, t3 = audio(knobs[0]), clamp(float32(knobs[1])), clamp(float32(knobs[2])), audio(knobs[3])
    return [zs, t0 * 1000000.0 + (1.0 - t1) * rm, t1 * rm, (1.0 - t2) * rt, t2 * rt,
            (1.0 - t3) * 470000.0 + 470000.0, t3 * 470000.0]


def value(terms, r):
    total = 0.0
    for exps, c in terms.items():
        product = float(c)
        for e, x in zip(exps, r):
            if e:
                product *= x
        total += product
    return total


def check(A, B):
    assert sorted(A) == list(range(7)), "A is not of degree 6"
    assert [len(A[k]) for k in range(7)] == A_COUNTS, f"A: {[len(A[k]) for k in range(7)]} products"
    assert sorted(B) == sorted(B_COUNTS), f"B has powers {sorted(B)}"
    assert {k: len(B[k]) for k in B} == B_COUNTS, f"B: { {k: len(B[k]) for k in B} } products"
    assert all(c > 0 for k in A for c in A[k].values()) and all(c > 0 for k in B for c in B[k].values()), \
        "a constant is not positive"
    assert all(e[0] == 0 for k in B for e in B[k]), "Rs occurs in B"
    assert all(e[6] == 1 for k in B for e in B[k]), "a product of B lacks the volume lower leg"
    five = {tuple(1 if i == j else 0 for i in range(7)): SCALE for j in (1, 2, 4, 5, 6)}
    assert A[0] == five, "A(0) is not K times the sum of the five legs"
    for (rm, rt, knobs), row_a, row_b in CHECK_ROWS:
        r = legs(knobs, rm, rt, CHECK_ZS)
        for k in range(7):
            a = value(A[k], r)
            assert abs(a - row_a[k]) <= 1e-11 * abs(row_a[k]), f"check row {knobs}: A[{k}] = {a!r}"
            b = value(B[k], r) if k in B else 0.0
            assert (b == 0.0 and row_b[k] == 0) or abs(b - row_b[k]) <= 1e-11 * abs(row_b[k]), \
                f"check row {knobs}: B[{k}] = {b!r}"


def constant_text(c):
    text = "%.17g" % float(c)
    if "." not in text and "e" not in text:
        text += ".0"
    return text


def ordered(terms):
    """Products by number of factors, then by the order of the record."""
    return sorted(terms.items(), key=lambda item: (sum(item[0]), tuple(-e for e in item[0])))


def polynomial_text(name, k, terms):
    parts = [constant_text(c) + "".join(" * " + SHORT[i] for i, e in enumerate(exps) if e)
             for exps, c in ordered(terms)]
    return f"    {name}[{k}] = " + "\n           + ".join(parts) + ";"


def emit(A, B):
    lines = [
        "// Generated by tools/tonestackvh4/generate_tonestack.py from the tone stacks' network; do not edit.",
        "// Rerun: python3 tools/tonestackvh4/generate_tonestack.py (needs python3-sympy).",
        "// clang-format off",
        "",
        "#pragma once",
        "",
        "namespace VantorLib",
        "{",
        "",
        "/** The seven variable resistances of the VH4 tone stacks' network, in ohms. */",
        "struct DiezelVH4TonestackResistances",
        "{",
        "    double " + ", ".join(NAMES) + ";",
        "};",
        "",
        "/** The network's denominator A[0 .. 6] and numerator B[0 .. 6] (coefficients of s^k) at the given",
        "    resistances: sums of products of the resistances with the network's fixed elements folded into the",
        "    constants. Straight-line arithmetic; nothing is allocated. */",
        "inline void computeDiezelVH4TonestackPolynomials (const DiezelVH4TonestackResistances& r, double* A,",
        "                                                  double* B) noexcept",
        "{",
        "    const double " + ", ".join(f"{s} = r.{n}" for s, n in zip(SHORT, NAMES)) + ";",
    ]
    for k in range(7):
        lines.append(polynomial_text("A", k, A[k]))
    for k in range(7):
        lines.append(polynomial_text("B", k, B[k]) if k in B else f"    B[{k}] = 0.0;")
    lines += ["}", "", "} // namespace VantorLib", "// clang-format on", ""]
    return "\n".join(lines)


def main():
    start = time.time()
    A, B = network_polynomials()
    check(A, B)
    text = emit(A, B)
    if "--check" in sys.argv:
        stale = not os.path.exists(TARGET) or open(TARGET).read() != text
        if stale:
            print("differs from the generator's output:", TARGET)
        print(f"generator ran in {time.time() - start:.1f} s")
        sys.exit(1 if stale else 0)
    with open(TARGET, "w") as f:
        f.write(text)
    print(f"wrote {TARGET} in {time.time() - start:.1f} s")


if __name__ == "__main__":
    main()
