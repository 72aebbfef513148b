#!/usr/bin/env python3
"""Generator of the two tap evaluations of the Purple Nightmare reactive power-amp filter.

It reads the core constants of the power-stage network (brannoch_power_amp_cores.csv, beside this script), builds
the port polynomials of the network with their fixed element values as exact decimals, forms the four closed
formulas (tap 0 denominator and numerator, tap 2 denominator and numerator) in exact rational arithmetic,
multiplies them out, merges equal monomials, checks the result against the known structure of the network and
writes one straight-line C++ function per tap:

    externals/VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpTap0.cpp
    externals/VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpTap2.cpp

Each function sums the expanded terms of every coefficient: every term is its constant (rounded to the nearest
double) times its symbols, multiplied left to right in SYMBOL_ORDER with the constant first; a partial product that
several terms begin with is formed once per tap; every coefficient has one running sum. The terms are taken constant
by constant (a depth-first walk of each constant's partial products): a partial product is used soon after it is
formed, so the compiler keeps nearly every value in a register and the code stays small (the run time of these units
is mostly the fetching of their instructions).

Usage (Debian's python3, standard library only):
    tools/generators/brannoch_power_amp.py                 rewrite the two committed units
    tools/generators/brannoch_power_amp.py --output-dir D  write them into D instead
    tools/generators/brannoch_power_amp.py --check         regenerate in memory; fail unless the committed units match
The self-checks run on every invocation and fail the generation.
"""
import argparse
import csv
import os
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CORES_CSV = os.path.join(HERE, "brannoch_power_amp_cores.csv")
MODEL_DIR = os.path.join(ROOT, "externals", "VantorLib", "models", "BrannochReravuZoduzirir")
UNIT_NAMES = {0: "BrannochReravuZoduzirirPowerAmpTap0.cpp", 2: "BrannochReravuZoduzirirPowerAmpTap2.cpp"}
HEADER_NAME = "BrannochReravuZoduzirirPowerAmpTaps.h"

# The multiplication order of every partial product.
SYMBOL_ORDER = ["X5", "Csh", "X6", "X7", "X8", "X9", "X10", "X0", "X1", "X2", "X3", "Rmu", "Rml", "X4", "Rsh", "Rru"]
# The layout of the symbol array the functions read (BrannochReravuZoduzirirPowerAmpTaps.h).
ARRAY_ORDER = ["Rml", "Rmu", "Rsh", "Rru", "Csh", "X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "X10"]
BIT = {name: 1 << i for i, name in enumerate(SYMBOL_ORDER)}

# Fixed element values of the network, exact.
MEG_INV = Fraction("1e-6")  # the fixed 1 MOhm resistor (as 1/R) and the 1 uF Sharp-branch capacitor
R_BYPASS = Fraction("470.01")  # ohms, in series with Csh
C_RUMBLE = Fraction("3.3e-6")  # farads
LC_RUMBLE = Fraction("1.98e-6")  # 0.6 H x 3.3 uF
IMPEDANCE_RATIO = Fraction(625)  # output transformer, 25 : 1
TURNS_RATIO = Fraction(25)


class GenerationError(Exception):
    pass


# ---------------------------------------------------------------------------------------------------------------------
# Multilinear polynomials in s and the sixteen symbols: {(power of s, symbol mask): Fraction}.


def poly(*terms):
    """poly((power, [names], constant), ...)"""
    out = {}
    for power, names, constant in terms:
        mask = 0
        for n in names:
            mask |= BIT[n]
        key = (power, mask)
        out[key] = out.get(key, Fraction(0)) + Fraction(constant)
    return {k: v for k, v in out.items() if v != 0}


def add(*polys):
    out = {}
    for p in polys:
        for k, v in p.items():
            out[k] = out.get(k, Fraction(0)) + v
    return {k: v for k, v in out.items() if v != 0}


def mul(*polys):
    out = {(0, 0): Fraction(1)}
    for p in polys:
        product = {}
        for (pa, ma), va in out.items():
            for (pb, mb), vb in p.items():
                if ma & mb:
                    raise GenerationError("a symbol would occur twice in one product")
                key = (pa + pb, ma | mb)
                product[key] = product.get(key, Fraction(0)) + va * vb
        out = {k: v for k, v in product.items() if v != 0}
    return out


def scale(p, factor):
    return {k: v * factor for k, v in p.items()}


def sym(*names):
    return poly((0, names, 1))


def s_poly(coefficients):
    """A polynomial in s and Rru from {(power, rru flag): Fraction}."""
    return poly(*((power, ["Rru"] if rru else [], value) for (power, rru), value in coefficients.items()))


# ---------------------------------------------------------------------------------------------------------------------
# Core constants.


def read_cores(path=CORES_CSV):
    """{(table, polynomial, part): {(power, rru): (text, Fraction)}}"""
    cores = {}
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            key = (row["table"], row["polynomial"], row["part"])
            cell = (int(row["power"]), int(row["rru"]))
            if cell in cores.setdefault(key, {}):
                raise GenerationError(f"duplicate core constant {key} {cell}")
            cores[key][cell] = (row["value"], Fraction(row["value"]))
    return cores


def core_values(cores, key):
    return {cell: value for cell, (_, value) in cores[key].items()}


def relative_gap(a, b):
    a, b = Fraction(a), Fraction(b)
    return abs(a - b) / max(abs(a), abs(b))


def check_core_relations(cores, tolerance=Fraction(1, 10**14)):
    """The fixed relations between the printed core constants; they catch transcription slips."""
    failures = []
    worst = Fraction(0)

    def expect_equal(a, b, what):
        nonlocal worst
        gap = relative_gap(a, b)
        worst = max(worst, gap)
        if gap > tolerance:
            failures.append(f"{what}: {float(a)!r} against {float(b)!r} ({float(gap):.2e})")

    def value(key, power, rru):
        cell = cores[key].get((power, rru))
        return None if cell is None else cell[1]

    polynomials = [k for k in cores if k[0] in ("K", "PQ", "EF")]
    # In every core polynomial the Rru factor one power above its lowest power is 3.3e-6 times its lowest entry,
    # and the lowest power holds no Rru.
    for key in polynomials:
        lowest = min(power for power, _ in cores[key])
        if value(key, lowest, 1) is not None:
            failures.append(f"{key}: Rru at the lowest power")
        expect_equal(value(key, lowest + 1, 1) or 0, C_RUMBLE * value(key, lowest, 0), f"{key}: first Rru factor")
    # The s^1 row of each K_aNc is 1e-6 times the s^0 row of K_aDc (the c = N half is printed).
    for a in "DN":
        for part in ("free", "x4", "x4x5"):
            upper, lower = ("K", a + "NN", part), ("K", a + "DN", part)
            expect_equal(value(upper, 1, 0), MEG_INV * value(lower, 0, 0), f"{upper} s^1 against {lower} s^0")
            if value(upper, 1, 1) is not None or value(upper, 0, 0) is not None:
                failures.append(f"{upper}: terms below s^1 other than its constant")
    # The s^1 entries of the Sharp-open polynomials are 1e-6 times the s^0 entries of the Sharp-shorted ones.
    pairs = [("PQ", "P_N", "P_D"), ("PQ", "Q_N", "Q_D"), ("EF", "E_DN", "E_DD"), ("EF", "E_NN", "E_ND"),
             ("EF", "F_DN", "F_DD"), ("EF", "F_NN", "F_ND")]
    for table, upper, lower in pairs:
        expect_equal(value((table, upper, ""), 1, 0), MEG_INV * value((table, lower, ""), 0, 0),
                     f"{upper} s^1 against {lower} s^0")
    for upper, lower in (("P_N", "P_D"), ("Q_N", "Q_D")):
        expect_equal(value(("PQ", upper, ""), 2, 1), MEG_INV * value(("PQ", lower, ""), 1, 1),
                     f"{upper} Rru at s^2 against {lower} Rru at s^1")
    # The top entries of the tap 0 numerator cores equal those of the tap 2 cores.
    for mine, theirs in (("P_D", "E_ND"), ("P_N", "E_NN"), ("Q_D", "F_ND"), ("Q_N", "F_NN")):
        for power, rru in ((4, 1), (5, 0)):
            expect_equal(value(("PQ", mine, ""), power, rru), value(("EF", theirs, ""), power, rru),
                         f"{mine} against {theirs} at s^{power} rru {rru}")
    # g0 .. h2 are the two passive kernel rows to the rows' twelve digits.
    kernel = {("T_D", 0): "8.53459600435e+28", ("T_D", 1): "2.72758742657e+23", ("T_N", 0): "8.53459591901e+22",
              ("T_N", 1): "1.05964094722e+19", ("T_N", 2): "3.29286068273e+13"}
    for (name, power), text in kernel.items():
        got = "%.11e" % float(value(("T", name, ""), power, 0))
        if got != text:
            failures.append(f"{name} s^{power}: {got} is not the kernel row's {text}")
    if failures:
        raise GenerationError("core constants: " + "; ".join(failures))
    return worst


# ---------------------------------------------------------------------------------------------------------------------
# The network.


def port_polynomials():
    W_N = poly((0, ["Rml", "Rmu"], 1), (0, ["Rml", "X10"], 1), (0, ["Rml", "Rmu", "X10"], MEG_INV))
    W_D = poly((0, ["Rml"], 1), (0, ["Rmu"], 1), (0, ["X10"], 1), (0, ["Rml", "X10"], MEG_INV),
               (0, ["Rmu", "X10"], MEG_INV))
    S_N = poly((0, ["Rsh"], 1), (1, ["Csh", "Rsh"], R_BYPASS))
    S_D = poly((0, [], 1), (1, ["Csh", "Rsh"], 1), (1, ["Csh"], R_BYPASS))
    L_1 = poly((0, ["X1"], 1), (1, ["X7"], 1))
    L_2 = poly((0, ["X2"], 1), (1, ["X8"], 1), (2, ["X2", "X8", "X6"], 1))
    L_3 = poly((0, ["X3"], 1), (1, ["X9"], 1))
    L_D = mul(L_1, L_2, L_3)
    L_N = add(mul(sym("X0"), L_D), mul(poly((1, ["X1", "X7"], 1)), L_2, L_3),
              mul(poly((1, ["X2", "X8"], 1)), L_1, L_3), mul(poly((1, ["X3", "X9"], 1)), L_1, L_2))
    SB_N = add(mul(poly((1, [], MEG_INV)), S_N), S_D)
    RB_N = poly((0, [], 1), (1, ["Rru"], C_RUMBLE), (2, [], LC_RUMBLE))
    FS_N = mul(SB_N, RB_N)
    ports = dict(W_N=W_N, W_D=W_D, S_N=S_N, S_D=S_D, L_D=L_D, L_N=L_N, FS_N=FS_N)
    expected = dict(L_D=12, L_N=28, W_D=5, W_N=3, S_D=3, S_N=2)
    for name, count in expected.items():
        if len(ports[name]) != count:
            raise GenerationError(f"{name} has {len(ports[name])} terms, expected {count}")
    return ports


def build_polynomials(cores):
    """{0: {"den": poly, "num": poly}, 2: {...}} before the Sharp trim."""
    p = port_polynomials()
    W = {"N": p["W_N"], "D": p["W_D"]}
    S = {"N": p["S_N"], "D": p["S_D"]}
    x4 = sym("X4")
    load_series = add(p["L_N"], mul(scale(x4, 1 / IMPEDANCE_RATIO), p["L_D"]))  # L_N + (X4/625) L_D
    x4_LN = mul(x4, p["L_N"])

    def core(table, name, part=""):
        return s_poly(core_values(cores, (table, name, part)))

    den0 = {}
    for a in "DN":
        for b in "DN":
            name = a + b + "N"
            bracket = add(mul(core("K", name, "free"), load_series),
                          mul(add(core("K", name, "x4"), mul(sym("X5"), core("K", name, "x4x5"))), x4_LN))
            den0 = add(den0, mul(W[a], S[b], bracket))
    num0 = {}
    for b in "DN":
        bracket = add(mul(core("PQ", "P_" + b), load_series), mul(core("PQ", "Q_" + b), x4_LN))
        num0 = add(num0, mul(S[b], bracket))
    num0 = mul(sym("Rml"), num0)
    den2 = {}
    sum_wse = {}
    for a in "DN":
        for b in "DN":
            e = core("EF", f"E_{a}{b}")
            f = core("EF", f"F_{a}{b}")
            den2 = add(den2, mul(W[a], S[b], add(mul(e, load_series), mul(f, x4_LN))))
            sum_wse = add(sum_wse, mul(W[a], S[b], e))
    passive = mul(p["FS_N"], add(mul(p["W_D"], core("T", "T_D")), mul(p["W_N"], core("T", "T_N"))))
    control = add(mul(scale(sym("X5"), 1 / TURNS_RATIO), sum_wse), passive)
    num2 = mul(x4_LN, control)
    return {0: {"den": den0, "num": num0}, 2: {"den": den2, "num": num2}}


# ---------------------------------------------------------------------------------------------------------------------
# Expected structure (the self-checks).

TERM_COUNTS = {
    (0, "den"): [28, 287, 1197, 2775, 4276, 4930, 4525, 3304, 1795, 632, 107],
    (0, "num"): [3, 30, 123, 283, 438, 517, 496, 382, 218, 80, 14],
    (2, "den"): [21, 210, 861, 1981, 3042, 3451, 3016, 2018, 974, 296, 42],
    (2, "num"): [14, 154, 672, 1592, 2455, 2738, 2311, 1478, 681, 198, 27],
}
NEGATIVE_COUNTS = {
    (0, "den"): [0, 4, 36, 127, 263, 397, 447, 361, 197, 63, 9],
    (0, "num"): [0, 0, 0, 6, 42, 114, 164, 138, 66, 14, 0],
    (2, "den"): [0] * 11,
    (2, "num"): [0] * 11,
}
TAP_TOTALS = {0: (26440, 2448), 2: (28232, 0)}
TAP2_PARTIAL_PRODUCTS = 152532
TAP2_CONSTANTS = 726
TAP2_PARTIALS_BY_LENGTH = [1952, 5334, 9912, 15172, 20918, 25028, 24892, 21008, 14672, 8308, 3744, 1272, 288, 32]


def coefficient_terms(polynomial):
    """[k] -> {mask: Fraction}"""
    out = [dict() for _ in range(11)]
    for (power, mask), value in polynomial.items():
        if power > 10:
            raise GenerationError("a power of s above 10")
        out[power][mask] = value
    return out


def check_term_counts(polys):
    failures = []
    for tap in (0, 2):
        total = negative = 0
        for which in ("den", "num"):
            terms = coefficient_terms(polys[tap][which])
            counts = [len(t) for t in terms]
            negatives = [sum(1 for v in t.values() if v < 0) for t in terms]
            if counts != TERM_COUNTS[(tap, which)]:
                failures.append(f"tap {tap} {which} term counts {counts}")
            if negatives != NEGATIVE_COUNTS[(tap, which)]:
                failures.append(f"tap {tap} {which} negative counts {negatives}")
            total += sum(counts)
            negative += sum(negatives)
        if (total, negative) != TAP_TOTALS[tap]:
            failures.append(f"tap {tap}: {total} terms, {negative} negative")
    if failures:
        raise GenerationError("; ".join(failures))


# ---------------------------------------------------------------------------------------------------------------------
# Emission.


def names_of(mask):
    return [n for n in SYMBOL_ORDER if mask & BIT[n]]


def sort_key(mask):
    """Symbol sets ordered lexicographically in SYMBOL_ORDER, a set without a symbol before one with it. Of two sets
    that differ only in Rml, Rmu, X10, Rru and Rsh this puts the one with the smaller (master code, Rumble and Sharp
    code) first, whatever lies between them, and it keeps the sets that share a prefix together."""
    return tuple(1 if mask & BIT[n] else 0 for n in SYMBOL_ORDER)


COEFFICIENTS = [("num", k) for k in range(11)] + [("den", k) for k in range(11)]
VARIANT_SYMBOLS = ("Rml", "Rmu", "X10", "Rru", "Rsh")
VARIANT_MASK = sum(BIT[n] for n in VARIANT_SYMBOLS)


def variant_codes(mask):
    """(master code, Rumble and Sharp code) of a symbol set."""
    master = (1 if mask & BIT["Rml"] else 0) + (2 if mask & BIT["Rmu"] else 0) + (4 if mask & BIT["X10"] else 0)
    rumble_sharp = (1 if mask & BIT["Rru"] else 0) + (2 if mask & BIT["Rsh"] else 0)
    return master, rumble_sharp


def out_of_order(earlier, later):
    """Two consecutive terms of one sum whose sets differ only in Rml, Rmu, X10, Rru and Rsh must come with rising
    (master code, Rumble and Sharp code)."""
    return (earlier ^ later) & ~VARIANT_MASK == 0 and not variant_codes(later) > variant_codes(earlier)


def emission_plan(tap, polys):
    """The tap's partial products and running sums, in the order the unit evaluates them.

    The terms are taken constant by constant (constants ordered by the first and last coefficient they serve, then
    from the largest magnitude down: of the orders tried, the most accurate), and within a constant in the order of
    sort_key: a depth-first walk of the constant's partial products, so that a partial product is used soon after it
    is formed and few values are alive at once. Where that puts two variants of one symbol set out of order in a sum,
    the later-formed term's addition is moved behind its neighbour's.

    Returns (statements, stats): statements are ("mul", index, source, symbol) with source an index or a constant,
    ("first", coefficient, index), ("first_negated", coefficient, index) (a sum that starts from a negative term),
    ("add", coefficient, index), ("sub", coefficient, index) and ("store", coefficient) after a coefficient's last term;
    coefficients are ("den"|"num", k)."""
    by_constant = {}
    for which in ("num", "den"):
        for k, terms in enumerate(coefficient_terms(polys[tap][which])):
            for mask, value in terms.items():
                by_constant.setdefault(float(abs(value)), []).append((sort_key(mask), which, k, mask, value < 0))
    rank = {c: i for i, c in enumerate(COEFFICIENTS)}

    def constant_key(magnitude):
        served = [rank[(which, k)] for _, which, k, _, _ in by_constant[magnitude]]
        return min(served), max(served), -magnitude

    partials = {}  # (magnitude, prefix names tuple) -> index
    by_length = [0] * 16
    stream = []  # ("mul", ...) statements and the sums' terms [coefficient, index, negative, mask]
    sums = {c: [] for c in COEFFICIENTS}
    for magnitude in sorted(by_constant, key=constant_key):
        for _, which, k, mask, negative in sorted(by_constant[magnitude]):
            names = names_of(mask)
            source = magnitude
            for j in range(len(names)):
                key = (magnitude, tuple(names[: j + 1]))
                index = partials.get(key)
                if index is None:
                    index = len(partials)
                    partials[key] = index
                    by_length[j + 1] += 1
                    stream.append(("mul", index, source, names[j]))
                source = index
            term = [(which, k), source, negative, mask, len(stream)]
            stream.append(term)
            sums[(which, k)].append(term)
    # Put the variants in order: swap neighbours until no sum holds two out of order (each swap removes one
    # inversion between two variants of one set, so this ends). A term's addition can always move later.
    for terms in sums.values():
        swapped = True
        while swapped:
            swapped = False
            for i in range(len(terms) - 1):
                if out_of_order(terms[i][3], terms[i + 1][3]):
                    terms[i], terms[i + 1] = terms[i + 1], terms[i]
                    swapped = True
    # Each addition goes where its term was formed, or right behind the sum's previous addition if that is later.
    placed = []
    for position, st in enumerate(stream):
        if st[0] == "mul":
            placed.append(((position, 0), position, st))
    for coefficient, terms in sums.items():
        previous = (-1, 0)
        for i, (_, index, negative, _, position) in enumerate(terms):
            at = (position, 0) if position > previous[0] else (previous[0], previous[1] + 1)
            if i == 0:
                kind = "first_negated" if negative else "first"
            else:
                kind = "sub" if negative else "add"
            placed.append((at, position, (kind, coefficient, index)))
            previous = at
        placed.append(((previous[0], previous[1] + 1), previous[0], ("store", coefficient)))
    placed.sort(key=lambda p: (p[0], p[1]))
    statements = [st for _, _, st in placed]

    constants = {m for m, _ in partials}
    # Largest number of values alive at once: partial products formed with a later use still to come, and running
    # sums started and not yet stored.
    last_use = {}
    for position, st in enumerate(statements):
        if st[0] == "mul" and not isinstance(st[2], float):
            last_use[st[2]] = position
        elif st[0] in ("first", "first_negated", "add", "sub"):
            last_use[st[2]] = position
    alive = peak = 0
    ends = {}
    for position, st in enumerate(statements):
        if st[0] == "mul":
            alive += 1
            ends.setdefault(last_use[st[1]], []).append(st[1])
        elif st[0] in ("first", "first_negated"):
            alive += 1
        elif st[0] == "store":
            alive -= 1
        peak = max(peak, alive)
        alive -= len(ends.pop(position, []))
    stats = dict(partials=len(partials), constants=len(constants), by_length=by_length[1:15], peak_alive=peak,
                 terms=sum(len(t) for t in sums.values()))
    return statements, stats


def check_sum_order(tap, statements):
    """Every coefficient is one running sum over all its terms, and no two neighbouring variants are out of order."""
    masks = {}
    sequences = {}
    failures = []
    for st in statements:
        if st[0] == "mul":
            _, index, source, symbol = st
            masks[index] = (0 if isinstance(source, float) else masks[source]) | BIT[symbol]
        elif st[0] == "store":
            if st[1] in sequences.get("stored", ()):
                failures.append(f"tap {tap} {st[1]} stored twice")
            sequences.setdefault("stored", set()).add(st[1])
        else:
            if st[1] in sequences.get("stored", ()):
                failures.append(f"tap {tap} {st[1]} summed after its store")
            sequence = sequences.setdefault(st[1], [])
            if (st[0] in ("first", "first_negated")) != (not sequence):
                failures.append(f"tap {tap} {st[1]}: not one running sum")
            sequence.append(masks[st[2]])
    for coefficient, sequence in sequences.items():
        if coefficient == "stored":
            continue
        for earlier, later in zip(sequence, sequence[1:]):
            if out_of_order(earlier, later):
                failures.append(f"tap {tap} {coefficient}: {names_of(later)} after {names_of(earlier)}")
    if len(sequences.get("stored", ())) != len(COEFFICIENTS):
        failures.append(f"tap {tap}: not every coefficient is stored")
    if failures:
        raise GenerationError("; ".join(failures[:10]))


def check_partial_products(stats):
    failures = []
    if stats[2]["partials"] != TAP2_PARTIAL_PRODUCTS:
        failures.append(f"tap 2 forms {stats[2]['partials']} partial products")
    if stats[2]["constants"] != TAP2_CONSTANTS:
        failures.append(f"tap 2 has {stats[2]['constants']} distinct constants")
    if stats[2]["by_length"] != TAP2_PARTIALS_BY_LENGTH:
        failures.append(f"tap 2 partial products by length {stats[2]['by_length']}")
    if failures:
        raise GenerationError("; ".join(failures))


def unit_text(tap, statements, stats):
    name = f"evaluateTap{tap}"
    out = []
    w = out.append
    w("// Generated by tools/generators/brannoch_power_amp.py from tools/generators/brannoch_power_amp_cores.csv;")
    w("// do not edit. Rerun that script (Debian's python3) to rewrite this file; its --check mode compares it.")
    w("//")
    w(f"// Tap {tap} of the Purple Nightmare reactive power-amp filter: {stats['terms']} terms, "
      f"{stats['partials']} partial products")
    w(f"// from {stats['constants']} constants. Each term is its constant times its symbols, multiplied left to right "
      "with the")
    w("// constant first; each coefficient is one running sum, stored once its last term is in. The terms come constant")
    w("// by constant, so that few values are alive at once. Compile without reassociation or contraction.")
    w("")
    w(f'#include "VantorLib/models/BrannochReravuZoduzirir/{HEADER_NAME}"')
    w("")
    w("namespace VantorLib::BrannochReravuZoduzirirPowerAmpTaps")
    w("{")
    w(f"void {name} (const double* symbols, double* den, double* num) noexcept")
    w("{")
    for i, n in enumerate(ARRAY_ORDER):
        w(f"    const double {n} = symbols[{i}];")
    accumulators = [f"{which}{k}" for which in ("num", "den") for k in range(11)]
    w("    double " + ", ".join(f"a_{a}" for a in accumulators) + ";")
    for st in statements:
        kind = st[0]
        if kind == "mul":
            _, index, source, symbol = st
            left = repr(source) if isinstance(source, float) else f"p{source}"
            w(f"    const double p{index} = {left} * {symbol};")
        elif kind == "store":
            _, (which, k) = st
            w(f"    {which}[{k}] = a_{which}{k};")
        else:
            _, (which, k), index = st
            op = {"first": "= ", "first_negated": "= -", "add": "+= ", "sub": "-= "}[kind]
            w(f"    a_{which}{k} {op}p{index};")
    w("}")
    w("} // namespace VantorLib::BrannochReravuZoduzirirPowerAmpTaps")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------------------------------
# Entry points (also used by the reference checks).


def generate():
    """Runs the whole generation with its self-checks: (polys, {tap: unit text}, {tap: stats}, worst core gap)."""
    cores = read_cores()
    worst = check_core_relations(cores)
    polys = build_polynomials(cores)
    check_term_counts(polys)
    texts, stats = {}, {}
    for tap in (0, 2):
        statements, stats[tap] = emission_plan(tap, polys)
        check_sum_order(tap, statements)
        texts[tap] = unit_text(tap, statements, stats[tap])
    check_partial_products(stats)
    return polys, texts, stats, worst


def term_lists():
    """{(tap, "den"|"num", k): [(Fraction constant, frozenset of symbol names)]} of the expanded polynomials."""
    cores = read_cores()
    polys = build_polynomials(cores)
    out = {}
    for tap in (0, 2):
        for which in ("den", "num"):
            for k, terms in enumerate(coefficient_terms(polys[tap][which])):
                out[(tap, which, k)] = [(v, frozenset(names_of(m))) for m, v in terms.items()]
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--output-dir", help="write the units here instead of the model folder")
    parser.add_argument("--check", action="store_true", help="compare with the committed units; write nothing")
    args = parser.parse_args()
    try:
        _, texts, stats, worst = generate()
    except GenerationError as error:
        print(f"brannoch_power_amp: {error}", file=sys.stderr)
        return 1
    for tap in (0, 2):
        st = stats[tap]
        print(f"tap {tap}: {st['terms']} terms, {st['partials']} partial products from {st['constants']} constants, "
              f"at most {st['peak_alive']} alive; by length {st['by_length']}")
    print(f"core relations hold to {float(worst):.2e} relative")
    if args.check:
        stale = []
        for tap, text in texts.items():
            path = os.path.join(MODEL_DIR, UNIT_NAMES[tap])
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                stale.append(UNIT_NAMES[tap])
        if stale:
            print("brannoch_power_amp: out of date: " + ", ".join(stale), file=sys.stderr)
            return 1
        print("both units match")
        return 0
    folder = args.output_dir or MODEL_DIR
    os.makedirs(folder, exist_ok=True)
    for tap, text in texts.items():
        with open(os.path.join(folder, UNIT_NAMES[tap]), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
