"""The tone and volume network behind the fuzz pedal's tone and volume filter, analysed symbolically.

The filter's coefficient function keeps a0, a1 and the numerator b0..b6 as fixed formulas in the eight knob and load
resistances (GIVEN below). The remaining denominator coefficients a2..a6 come from this network, whose fixed part
values are fitted once (fit_network.py, result in network-values.json) and folded into constants by
generate_coefficients.py.

The network, from the fuzz stage to the pedal's output (node names in brackets):

    fuzz stage (ideal source) [in] -- R0 -- [a] -- C_in -- [tone]
    [tone] -- R_lp -- [lp] -- C_lp -- ground                          low-pass leg
    [tone] -- RV1 -- [v1] -- C_v1 -- [hp]                             Voice: a 500 k pot whose wiper takes the
    [tone] -- RV2 -- [v2] -- C_v2 -- [hp]                             signal and whose ends feed two capacitors
    [hp] -- RS -- ground                                              high-pass leg, Scoop (50 k + 1.5 k)
    [lp] -- RF2 -- [filter] -- RF1 -- [hp]                            Filter pot between the two legs
    [filter] -- C_rec -- [rec] -- R_rec -- virtual ground             input of the recovery stage
    recovery stage: inverting amplifier, output -(R_fb / R_rec) v(rec) behind R_out
    [out] -- R_out -- [o] -- C_vol -- [top] -- RL1 -- [loud] -- RL2 -- ground   Loudness pot, output at [loud]

The recovery stage buffers the tone network from the Loudness section, so the denominator is the product of the two
sections' denominators and every pole is that of a passive RC network: real and negative for every knob setting.
Each pot leg and R0 lies where a capacitor blocks DC through it, so a1 is linear in each resistance, and every
coefficient is multilinear in the resistances.

R_rec (10 kOhm) is a design choice rather than a fitted value: a1 and the numerator fix only the sum of C_rec R_rec
and C_vol R_out, and R_rec sets how fast the fastest pole may get (with the Filter pot at an end, C_rec would
otherwise meet C_lp through a 1 Ohm leg). 10 kOhm keeps every pole below about 5.5 kHz.
"""
import json
import os
from fractions import Fraction

import sympy as sp
from sympy.polys.matrices import DomainMatrix

HERE = os.path.dirname(os.path.abspath(__file__))
VALUES_FILE = os.path.join(HERE, "network-values.json")

# The knob and load resistances, in the order the generated terms are sorted by.
RESISTANCE_NAMES = ("RV1", "RV2", "RF1", "RF2", "RS", "RL1", "RL2", "R0")

# The fixed parts: name -> (unit, what it is, starting value of the fit or the fixed design value).
COMPONENTS = {
    "C_in": ("F", "input coupling capacitor, in series with R0", "1e-6"),
    "C_v1": ("F", "Voice capacitor at the RV1 leg", "3.3e-9"),
    "C_v2": ("F", "Voice capacitor at the RV2 leg", "33e-9"),
    "R_lp": ("Ohm", "series resistor of the low-pass leg", "33000"),
    "C_lp": ("F", "shunt capacitor of the low-pass leg", "100e-9"),
    "C_rec": ("F", "coupling capacitor from the Filter wiper to the recovery stage", "1e-6"),
    "R_rec": ("Ohm", "input resistor of the recovery stage (fixed by design, not fitted)", "10000"),
    "R_fb": ("Ohm", "feedback resistor of the recovery stage (gain -R_fb / R_rec)", "220000"),
    "R_out": ("Ohm", "output resistance of the recovery stage", "10000"),
    "C_vol": ("F", "coupling capacitor into the Loudness pot", "47e-6"),
}
FIXED = ("R_rec",)
FITTED = tuple(name for name in COMPONENTS if name not in FIXED)

# The coefficients the filter keeps as they are: a0, a1 and b3..b6 (b0 = b1 = b2 = 0). Each text is valid C++ and
# valid Python over the eight resistances; the generator writes it into the coefficient function verbatim.
GIVEN = {
    "a0": "91175297.9500103",
    "a1": "(334393.092590878 + 25079649.140862104 + 24198919.733809102) + 91.17529795001029 * R0"
          " + 194.77778901060751 * RF1 + 103.60249106059665 * RF2 + 4285.2390036504803 * (RL1 + RL2)"
          " + 191.46812569502202 * RS + 0.30087848323503397 * RV1 + 3.0087848323503401 * RV2",
    "b3": "-0.0011045012384501352 * RL2 * (RF1 + RS)",
    "b4": "-RL2 * (1.32308243447337e-6 * RS + 3.64485408688545e-12 * RV1 * (RF1 + RS)"
          " + 3.6448540868854506e-11 * RV2 * (RF1 + RS) + 4.009339495573995e-11 * RS * (RF1 + RF2))",
    "b5": "-RL2 * (1.323082434473365e-13 * RF2 * RS + 3.969247303420105e-15 * RS * (RV1 + RV2)"
          " + 1.2028018486722e-19 * (RV1 * RV2 * (RF1 + RS) + RS * (RV1 + RV2) * (RF1 + RF2)))",
    "b6": "-3.969247303420105e-22 * RF2 * RL2 * RS * (RV1 + RV2)",
}


def knob_resistances(p0, p1, p2, p3, load=10000.0):
    """The eight resistances (ohms) for the knobs Voice, Filter, Scoop and Loudness (numbers or numpy arrays)."""
    return (500000.0 * p0 + 1.0, 500000.0 * (1.0 - p0) + 1.0,
            100000.0 * (1.0 - p1) + 1.0, 100000.0 * p1 + 1.0,
            50000.0 * p2 + 1500.0,
            100000.0 * (1.0 - p3) + 150.0, 100000.0 * p3 + 1.0,
            load)


# The generators of the polynomial ring the analysis works in: s, the conductance of every resistor (knob legs, R0
# and fixed resistors), the capacitors and the feedback resistor R_fb (which only scales the numerator).
_RESISTOR_NAMES = RESISTANCE_NAMES + tuple(n for n in COMPONENTS if n.startswith("R_") and n != "R_fb")
_CAPACITOR_NAMES = tuple(n for n in COMPONENTS if n.startswith("C_"))
_RING, *_GENERATORS = sp.ring(("s",) + tuple("G_" + n for n in _RESISTOR_NAMES) + _CAPACITOR_NAMES + ("R_fb",),
                              sp.QQ)
_S = _GENERATORS[0]
_G = dict(zip(_RESISTOR_NAMES, _GENERATORS[1:1 + len(_RESISTOR_NAMES)]))
_C = dict(zip(_CAPACITOR_NAMES, _GENERATORS[1 + len(_RESISTOR_NAMES):-1]))
_RFB = _GENERATORS[-1]

# The variables of the results: the eight resistances, then the fixed resistors, the capacitors and R_fb.
VARIABLES = RESISTANCE_NAMES + _RESISTOR_NAMES[len(RESISTANCE_NAMES):] + _CAPACITOR_NAMES + ("R_fb",)


def _node_voltage(elements, driven, output):
    """(numerator, denominator) of the voltage at `output` when `driven` is held at 1 V, for a list of (node, node,
    admittance) with ground "0": Cramer's rule on the nodal admittance matrix, two determinants in the ring."""
    nodes = sorted({n for a, b, _ in elements for n in (a, b)} - {"0", driven})
    index = {n: i for i, n in enumerate(nodes)}
    size = len(nodes)
    Y = [[_RING.zero] * size for _ in range(size)]
    rhs = [_RING.zero] * size
    for a, b, y in elements:
        for p, q in ((a, b), (b, a)):
            if p not in index:
                continue
            Y[index[p]][index[p]] += y
            if q in index:
                Y[index[p]][index[q]] -= y
            elif q == driven:
                rhs[index[p]] += y
    Yout = [row[:] for row in Y]
    for i in range(size):
        Yout[i][index[output]] = rhs[i]
    domain = _RING.to_domain()
    determinant = lambda rows: DomainMatrix(rows, (size, size), domain).det()
    return determinant(Yout), determinant(Y)


_cache = {}


def transfer_function():
    """(den, num): the network's coefficients of s^0 .. s^6 (ascending), each a dict from exponent tuples over
    VARIABLES to exact fractions, normalised so that den[0] = 1. Every exponent of a resistance is 0 or 1 and no
    coefficient divides by a part value: the normalisation turns conductances back into resistances."""
    if "tf" in _cache:
        return _cache["tf"]
    s, G, C = _S, _G, _C
    tone = [
        ("in", "a", G["R0"]), ("a", "tone", s * C["C_in"]),
        ("tone", "lp", G["R_lp"]), ("lp", "0", s * C["C_lp"]),
        ("tone", "v1", G["RV1"]), ("v1", "hp", s * C["C_v1"]),
        ("tone", "v2", G["RV2"]), ("v2", "hp", s * C["C_v2"]),
        ("hp", "0", G["RS"]),
        ("lp", "filter", G["RF2"]), ("filter", "hp", G["RF1"]),
        ("filter", "rec", s * C["C_rec"]), ("rec", "0", G["R_rec"]),
    ]
    loudness = [
        ("out", "o", G["R_out"]), ("o", "top", s * C["C_vol"]),
        ("top", "loud", G["RL1"]), ("loud", "0", G["RL2"]),
    ]
    tone_num, tone_den = _node_voltage(tone, "in", "rec")
    loud_num, loud_den = _node_voltage(loudness, "out", "loud")
    # The recovery stage: the current into its virtual ground through R_rec, times -R_fb.
    num = -_RFB * G["R_rec"] * tone_num * loud_num
    den = tone_den * loud_den

    dc = [(e, c) for e, c in den.terms() if e[0] == 0]
    if len(dc) != 1:
        raise RuntimeError("the network's DC denominator is not a single product of conductances")
    dc_exponents, dc_coefficient = dc[0]
    resistors = len(_RESISTOR_NAMES)

    def normalise(poly):
        coefficients = [dict() for _ in range(7)]
        for e, c in poly.terms():
            order = e[0]
            if order > 6:
                raise RuntimeError(f"the network has a term in s^{order}")
            # A conductance G^g over the DC product G^d becomes the resistance R^(d - g).
            r = tuple(dc_exponents[1 + i] - e[1 + i] for i in range(resistors))
            rest = tuple(e[j] - dc_exponents[j] for j in range(1 + resistors, len(e)))
            if min(r + rest) < 0 or max(r) > 1:
                raise RuntimeError(f"a term of s^{order} is not multilinear in the resistances")
            value = Fraction(int(c.numerator), int(c.denominator)) / Fraction(int(dc_coefficient.numerator),
                                                                              int(dc_coefficient.denominator))
            coefficients[order][r + rest] = coefficients[order].get(r + rest, 0) + value
        return coefficients

    result = (normalise(den), normalise(num))
    if len(result[0][6]) == 0 or result[0][0] != {(0,) * len(VARIABLES): 1}:
        raise RuntimeError("the network is not of order 6 with a constant DC term")
    _cache["tf"] = result
    return result


def as_expression(coefficient):
    """A coefficient dict of transfer_function() as a sympy expression over the symbols named in VARIABLES."""
    symbols = sp.symbols(VARIABLES, positive=True)
    return sp.Add(*[sp.Rational(v.numerator, v.denominator) * sp.Mul(*[x**p for x, p in zip(symbols, e)])
                    for e, v in coefficient.items()])


def with_parts(coefficient, values):
    """A coefficient dict with the part values (exact fractions by name) put in: a dict from exponent tuples over the
    eight resistances to exact fractions."""
    fixed = VARIABLES[len(RESISTANCE_NAMES):]
    result = {}
    for e, v in coefficient.items():
        for name, p in zip(fixed, e[len(RESISTANCE_NAMES):]):
            v *= values[name] ** p
        key = e[:len(RESISTANCE_NAMES)]
        result[key] = result.get(key, 0) + v
    return result


def read_values(path=VALUES_FILE):
    """The component values of the values file as exact fractions (decimal text read digit for digit)."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    values = {name: Fraction(text) for name, text in data["components"].items()}
    missing = set(COMPONENTS) - set(values)
    if missing:
        raise RuntimeError(f"{path} lacks {sorted(missing)}")
    return values
