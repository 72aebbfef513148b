#!/usr/bin/env python3
"""Generates the polynomial coefficient functions of the BrannochReravuZoduzirir head's lead and crunch tone stacks.

Usage: python3 tools/generators/brannoch_tonestacks.py [--out FOLDER] [--check]
Writes externals/VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestackPolynomials.cpp (or the
file of that name in FOLDER); with --check it writes into a scratch folder and exits 1 when the result differs from
the committed file byte for byte.

Each network is a graph of resistors and capacitors between a source node IN (an ideal voltage source), ground and
an output node. With every resistance and the switched capacitance kept as a symbol and the fixed parts as exact
decimals (fractions), the transfer function H = N / D is read off the graph:
  D = the sum over the spanning trees of the graph with IN merged into ground,
  N = the sum over the two-tree spanning forests in which one tree holds IN and the output and the other ground,
each tree contributing the product of s C over its capacitors times the product of R over the resistors it does
not hold. The edge sets of size (nodes - 1) and (nodes - 2) are enumerated outright; equal monomials are merged.
The crunch stack's polynomials are stored scaled by a fixed constant, folded exactly into its coefficients.

Every constant is rounded once from its exact value to a double and written with 17 significant digits. The
generator checks the term counts and the known closed forms before it writes anything. Needs nothing but the
standard library.
"""
import argparse
import filecmp
import itertools
import os
import sys
import tempfile
from fractions import Fraction as Q

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RELATIVE_TARGET = "externals/VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestackPolynomials.cpp"
FILE_NAME = os.path.basename(RELATIVE_TARGET)

# Element tables: (name, node a, node b, kind "R" or "C", exact value or None for a symbol).
LEAD = {
    "class": "BrannochReravuZoduzirirLeadTonestack",
    "symbols": ["Rs", "C1", "Rtu", "Rtl", "Rbm", "Rml", "Rvu", "Rvl"],
    "output": "Y",
    "scale": Q(1),
    "elements": [
        ("Rs", "IN", "A", "R", None),
        ("C1", "A", "T", "C", None),
        ("Rtu", "T", "O", "R", None),
        ("Rtl", "O", "B", "R", None),
        ("R1", "A", "J", "R", Q("47000.01")),
        ("C2", "J", "B", "C", Q("47e-9")),
        ("C3", "J", "W", "C", Q("22e-9")),
        ("Rbm", "B", "W", "R", None),
        ("Rml", "W", "G", "R", None),
        ("Rvu", "O", "X", "R", None),
        ("Rvl", "X", "G", "R", None),
        ("C4", "X", "Y", "C", Q("47e-9")),
        ("RY", "Y", "G", "R", Q("1.1e6")),
    ],
}

CRUNCH = {
    "class": "BrannochReravuZoduzirirCrunchTonestack",
    "symbols": ["Rs", "C1", "Rtu", "Rtl", "Rb", "Rm", "Rvu", "Rvl"],
    "output": "X",
    "scale": Q("405219.812320161"),
    "elements": [
        ("Rs", "IN", "A", "R", None),
        ("C1", "A", "T", "C", None),
        ("Rtu", "T", "O", "R", None),
        ("Rtl", "O", "B", "R", None),
        ("Rb", "B", "G", "R", None),
        ("C6", "B", "G", "C", Q("4.7e-9")),
        ("R1", "A", "J", "R", Q("68000.01")),
        ("C2", "J", "B", "C", Q("22e-9")),
        ("C3", "J", "W", "C", Q("39e-9")),
        ("Rm", "W", "G", "R", None),
        ("Rvu", "O", "X", "R", None),
        ("Rvl", "X", "G", "R", None),
        ("R10", "X", "G", "R", Q("10e3")),
        ("C5", "X", "G", "C", Q("1.5e-9")),
        ("RZ", "X", "Z", "R", Q("2090.62388414")),
        ("CZ", "Z", "G", "C", Q("115.845859203e-12")),
    ],
}


def components(nodes, edges):
    """Union-find over the nodes; returns the root map, or None when the edges close a loop."""
    parent = {n: n for n in nodes}

    def find(n):
        while parent[n] != n:
            parent[n] = parent[parent[n]]
            n = parent[n]
        return n

    for _, a, b, _, _ in edges:
        ra, rb = find(a), find(b)
        if ra == rb:
            return None
        parent[ra] = rb
    return {n: find(n) for n in nodes}


def add_tree(polynomial, network, tree):
    """Adds the monomial of one tree (or forest) to polynomial: {(power of s, symbols): exact constant}."""
    names = {e[0] for e in tree}
    power, constant, symbols = 0, Q(1), []
    for name, _, _, kind, value in network["elements"]:
        if kind == "C" and name in names:
            power += 1
        elif kind == "R" and name not in names:
            pass
        else:
            continue
        if value is None:
            symbols.append(name)
        else:
            constant *= value
    key = (power, tuple(s for s in network["symbols"] if s in symbols))
    polynomial[key] = polynomial.get(key, Q(0)) + constant


def polynomials(network):
    """D and N of the network as {(power, symbols): constant}, exact and unscaled."""
    edges = network["elements"]
    nodes = sorted({e[1] for e in edges} | {e[2] for e in edges})
    merged = [(n, "G" if a == "IN" else a, "G" if b == "IN" else b, k, v) for n, a, b, k, v in edges]
    merged_nodes = [n for n in nodes if n != "IN"]
    denominator, numerator = {}, {}
    for subset in itertools.combinations(range(len(edges)), len(merged_nodes) - 1):
        if components(merged_nodes, [merged[i] for i in subset]) is not None:
            add_tree(denominator, network, [edges[i] for i in subset])
    out = network["output"]
    for subset in itertools.combinations(range(len(edges)), len(nodes) - 2):
        roots = components(nodes, [edges[i] for i in subset])
        if roots is not None and roots["IN"] == roots[out] and roots["IN"] != roots["G"]:
            add_tree(numerator, network, [edges[i] for i in subset])
    return denominator, numerator


def by_power(polynomial, order):
    rows = [[] for _ in range(order + 1)]
    for (power, symbols), constant in polynomial.items():
        rows[power].append((symbols, constant))
    for row in rows:
        row.sort(key=lambda term: (len(term[0]), term[0]))
    return rows


def coefficient(polynomial, power, symbols):
    return polynomial.get((power, tuple(symbols)), Q(0))


def expect(condition, message):
    if not condition:
        sys.exit(f"brannoch_tonestacks: check failed: {message}")


def check_lead(d, n):
    dr, nr = by_power(d, 4), by_power(n, 4)
    expect([len(r) for r in dr] == [5, 35, 81, 92, 38], f"lead denominator terms {[len(r) for r in dr]}")
    expect([len(r) for r in nr] == [0, 0, 5, 9, 4], f"lead numerator terms {[len(r) for r in nr]}")
    expect(sum(len(r) for r in dr + nr) == 269, "lead: 269 terms")
    expect({k: v for k, v in d.items() if k[0] == 0} == {(0, (s,)): Q(1) for s in ["Rtl", "Rbm", "Rml", "Rvu", "Rvl"]},
           "lead D0 = Rbm + Rml + Rtl + Rvu + Rvl")
    n2 = {k: v for k, v in n.items() if k[0] == 2}
    c4ry = Q("47e-9") * Q("1.1e6")
    expect(c4ry == Q("0.0517"), "C4 RY = 0.0517")
    expected = {(2, ("C1", "Rtl", "Rvl")): c4ry, (2, ("C1", "Rbm", "Rvl")): c4ry, (2, ("C1", "Rml", "Rvl")): c4ry,
                (2, ("Rbm", "Rvl")): Q("2.4299e-9"), (2, ("Rml", "Rvl")): Q("3.5673e-9")}
    expect(n2 == expected, f"lead N2 {n2}")


def check_crunch(d, n):
    dr, nr = by_power(d, 6), by_power(n, 6)
    expect([len(r) for r in dr] == [7, 45, 100, 122, 93, 41, 8], f"crunch denominator terms {[len(r) for r in dr]}")
    expect([len(r) for r in nr] == [0, 3, 8, 9, 5, 1, 0], f"crunch numerator terms {[len(r) for r in nr]}")
    expect(sum(len(r) for r in dr + nr) == 442, "crunch: 442 terms")
    # D0 = Rvl (Rb + Rtl + Rvu) + 1e4 (Rb + Rtl + Rvl + Rvu), N1 = 1e4 C1 Rvl (Rb + Rtl) + 2.2e-4 Rb Rvl.
    d0 = {k: v for k, v in d.items() if k[0] == 0}
    expected = {(0, ("Rtl", "Rvl")): Q(1), (0, ("Rb", "Rvl")): Q(1), (0, ("Rvu", "Rvl")): Q(1)}
    for s in ["Rtl", "Rb", "Rvu", "Rvl"]:
        expected[(0, (s,))] = Q(10000)
    expected = {(p, tuple(x for x in CRUNCH["symbols"] if x in syms)): v for (p, syms), v in expected.items()}
    expect(d0 == expected, f"crunch D0 {d0}")
    n1 = {k: v for k, v in n.items() if k[0] == 1}
    expected = {(1, ("C1", "Rtl", "Rvl")): Q(10000), (1, ("C1", "Rb", "Rvl")): Q(10000), (1, ("Rb", "Rvl")): Q("2.2e-4")}
    expect(n1 == expected, f"crunch N1 {n1}")
    expect(all("Rvl" in syms for (_, syms) in n), "every crunch numerator term holds Rvl")
    expect(all("Rvl" in syms for (p, syms) in d if p == 6), "every crunch D6 term holds Rvl")


def literal(value):
    return format(float(value), ".16e")


def emit_sum(target, terms, scale):
    if not terms:
        return [f"    {target} = 0.0;"]
    parts = []
    for symbols, constant in terms:
        parts.append(" * ".join([literal(constant * scale)] + list(symbols)))
    lines = [f"    {target} = {parts[0]}"]
    for p in parts[1:]:
        lines.append(f"        + {p}")
    lines[-1] += ";"
    return lines


def emit_function(network, order, d, n):
    cls = network["class"]
    lines = [f"void {cls}::evaluatePolynomials (const Legs& q, double* d, double* n) noexcept", "{"]
    lines.append("    const double " + ", ".join(f"{s} = q.{s}" for s in network["symbols"]) + ";")
    for k, row in enumerate(by_power(d, order)):
        lines += emit_sum(f"d[{k}]", row, network["scale"])
    for k, row in enumerate(by_power(n, order)):
        lines += emit_sum(f"n[{k}]", row, network["scale"])
    lines.append("}")
    return lines


def render():
    lead_d, lead_n = polynomials(LEAD)
    check_lead(lead_d, lead_n)
    crunch_d, crunch_n = polynomials(CRUNCH)
    check_crunch(crunch_d, crunch_n)
    lines = [
        "// Generated by tools/generators/brannoch_tonestacks.py from the element tables of the BrannochReravuZoduzirir",
        "// head's lead and crunch tone stacks (spanning-tree expansion of each network). Do not edit; rerun",
        "//     python3 tools/generators/brannoch_tonestacks.py",
        "// from the repository root to write it again (--check compares instead).",
        "// clang-format off",
        "",
        '#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestacks.h"',
        "",
        "namespace VantorLib",
        "{",
        "",
    ]
    lines += emit_function(LEAD, 4, lead_d, lead_n)
    lines.append("")
    lines += emit_function(CRUNCH, 6, crunch_d, crunch_n)
    lines += ["", "} // namespace VantorLib", "// clang-format on", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", help="folder to write into instead of the model folder")
    parser.add_argument("--check", action="store_true", help="compare with the committed file")
    args = parser.parse_args()
    text = render()
    committed = os.path.join(ROOT, RELATIVE_TARGET)
    if args.check:
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, FILE_NAME)
            with open(path, "w", newline="\n") as f:
                f.write(text)
            same = os.path.exists(committed) and filecmp.cmp(path, committed, shallow=False)
        print(f"brannoch_tonestacks: {'matches' if same else 'DIFFERS FROM'} {RELATIVE_TARGET}")
        sys.exit(0 if same else 1)
    path = os.path.join(args.out, FILE_NAME) if args.out else committed
    with open(path, "w", newline="\n") as f:
        f.write(text)
    print(f"brannoch_tonestacks: wrote {path}")


if __name__ == "__main__":
    main()
