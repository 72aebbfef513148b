"""The Purple Nightmare reactive power-amp filter (probe stagefilter --class BrannochReravuZoduzirirPowerAmpReactive)
against independent references: a nodal/Thevenin model of the power-stage network with the kernel table, the
construction of the coefficients from numeric port polynomials, an exact rational evaluation of the expanded terms,
the published coefficient values, roots and responses, and scipy's bilinear transform."""
import itertools
import os
import re
import sys
import tempfile
from fractions import Fraction

import mpmath
import numpy as np
import scipy.signal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "generators"))
from probe_common import Checks, run_probe  # noqa: E402
from stagefilters.common import StageFilterProbe  # noqa: E402

CLASS = "BrannochReravuZoduzirirPowerAmpReactive"

# Network records: position 0 (unused), then X0 .. X9.
DEFAULT_LOAD = [32.0, 0.9425, 63.685, 8.84, 3.75, 14382.0, 0.0105, 0.00044, 0.0004875, 0.00275, 0.003]
INUSE_LOAD = [0.0, 4.0, 0.001, 0.001, 0.001, 14382.0, 0.0105, 1e-12, 1e-12, 1e-12, 1e-12]
SCALED_LOAD = [v * 1.25 for v in DEFAULT_LOAD]

DEFAULTS = [0.5] * 6  # Master Select 0.5: Master 2 (0.5, m = 0.1) in force
MASTER_HALF = 0.7222222  # a master value that gives m = 0.5
MASTER_NINE_TENTHS = 0.9444444  # m = 0.9

mpmath.mp.dps = 50


def knobs_with(**changes):
    names = ["select", "master1", "master2", "sharp", "rumble", "sharpcap"]
    knobs = list(DEFAULTS)
    for name, value in changes.items():
        knobs[names.index(name)] = value
    return knobs


class Filter:
    """One probe request (to one `probe stagefilter --batch` process per probe): symbols, trim and the four arrays."""

    cache = {}
    batches = {}

    def __init__(self, probe, tap, knobs, load="default", rate=176400.0, extra=()):
        load_text = load if isinstance(load, str) else ",".join(repr(float(v)) for v in load)
        arguments = ["--class", CLASS, "--tap", tap, "--rate", repr(float(rate)), "--load", load_text,
                     "--knobs", ",".join(repr(float(k)) for k in knobs), *extra]
        if probe not in Filter.batches:
            Filter.batches[probe] = StageFilterProbe(probe)
        got = Filter.batches[probe].request(*arguments)
        if "error" in got:
            raise RuntimeError(f"probe stagefilter {' '.join(map(str, arguments))} failed: {got['error']}")
        self.tap = tap
        self.knobs = knobs
        self.symbols = got["symbols"]
        self.trim = got["trim"]
        self.den = list(got["analogDenominator"])
        self.num = list(got["analogNumerator"])
        self.dden = np.array(got["digitalDenominator"])
        self.dnum = np.array(got["digitalNumerator"])
        self.json = got

    @classmethod
    def get(cls, probe, tap, knobs, load="default", rate=176400.0):
        key = (tap, tuple(knobs), load if isinstance(load, str) else tuple(load), rate)
        if key not in cls.cache:
            cls.cache[key] = Filter(probe, tap, knobs, load, rate)
        return cls.cache[key]

    def h(self, s, untrimmed=False):
        """H(s) from the probe's analog arrays, evaluated in 50-digit arithmetic."""
        s = mpmath.mpmathify(s)
        num = mpmath.polyval([mpmath.mpf(c) for c in reversed(self.num)], s)
        den = mpmath.polyval([mpmath.mpf(c) for c in reversed(self.den)], s)
        value = num / den
        return value / mpmath.mpf(self.trim) if untrimmed else value

    def db(self, hz):
        return float(20 * mpmath.log10(abs(self.h(2j * mpmath.pi * hz))))

    def phase(self, hz):
        return float(mpmath.degrees(mpmath.arg(self.h(2j * mpmath.pi * hz))))


# ---------------------------------------------------------------------------------------------------------------------
# The kernel table of the power-stage network, transcribed row for row.

KERNEL_TABLE = """
| tap 0 den | shorted | open | shorted-plate | 1.03993249966e+31 | 3.42115273888e+25 | 2.41188669964e+18 |
| tap 0 den | shorted | open | open-plate | 1.10297638891e+27 | 3.62758711578e+21 | 2.55895883384e+14 |
| tap 0 den | shorted | open | loop | 1.85488511727e+33 | -7.20506628157e+25 | 0 |
| tap 0 den | shorted | grounded | shorted-plate | 3.18674847496e+34 | 1.04945873615e+29 | 7.38130264778e+21 |
| tap 0 den | shorted | grounded | open-plate | 4.24771193742e+30 | 1.39885480024e+25 | 9.83875810000e+17 |
| tap 0 den | open | open | shorted-plate | 4.87718895572e+24 | 5.89826048830e+20 | 1.74986717725e+14 |
| tap 0 den | open | open | open-plate | 4.95901342268e+20 | 6.00321835289e+16 | 1.81161443328e+10 |
| tap 0 den | open | open | loop | 1.52515605292e+25 | 4.18943133207e+21 | -8.23215170683e+14 |
| tap 0 den | open | grounded | shorted-plate | 1.73520543570e+28 | 2.09172676659e+24 | 5.86117878117e+17 |
| tap 0 den | open | grounded | open-plate | 2.31290699628e+24 | 2.78812489473e+20 | 7.81253973188e+13 |
| tap 0 num | (none) | open | shorted-plate | 2.20937055321e+32 | -7.30112600107e+24 | 2.41188669964e+18 |
| tap 0 num | (none) | open | open-plate | 2.24470842618e+28 | -7.37467011541e+20 | 2.55895883384e+14 |
| tap 0 num | (none) | grounded | shorted-plate | 7.87994821584e+35 | -2.65267505647e+28 | 7.38130264778e+21 |
| tap 0 num | (none) | grounded | open-plate | 1.05034176264e+32 | -3.53582957425e+24 | 9.83875810000e+17 |
| tap 2 den | shorted | open | shorted-plate | 4.67627622192e+35 | 1.05224468759e+30 | 0 |
| tap 2 den | shorted | open | open-plate | 4.89887515010e+31 | 1.11640851084e+26 | 0 |
| tap 2 den | shorted | grounded | shorted-plate | 1.50151221912e+39 | 3.22027419437e+33 | 0 |
| tap 2 den | shorted | grounded | open-plate | 2.00141034896e+35 | 4.29239936716e+29 | 0 |
| tap 2 den | open | open | shorted-plate | 2.91764097001e+29 | 3.52630520468e+25 | 2.41188669964e+18 |
| tap 2 den | open | open | open-plate | 2.96552260491e+25 | 3.58609016366e+21 | 2.55895883384e+14 |
| tap 2 den | open | grounded | shorted-plate | 1.03923915183e+33 | 1.25388577625e+29 | 7.38130264778e+21 |
| tap 2 den | open | grounded | open-plate | 1.38523281199e+29 | 1.67134168943e+25 | 9.83875810000e+17 |
| tap 2 num | shorted | open | passive | 8.53459600435e+28 | 2.72758742657e+23 | 0 |
| tap 2 num | open | open | passive | 8.53459591901e+22 | 1.05964094722e+19 | 3.29286068273e+13 |
"""


def kernel_rows():
    rows = {}
    for line in KERNEL_TABLE.strip().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        key = (cells[0], cells[1], cells[2], cells[3])
        rows[key] = [float(c) for c in cells[4:7]]
    assert len(rows) == 24
    return rows


KERNEL = kernel_rows()


def row(array, wiper, fb, term):
    return KERNEL.get((array, wiper, fb, term), [0.0, 0.0, 0.0])


# ---------------------------------------------------------------------------------------------------------------------
# Network oracle: impedances from the elements, master by nodal analysis, the kernel rows; 50-digit arithmetic.


def combine_network(k, wipers, fbs, tap, x4, x5, z_l, v_th):
    """The tap's transfer from the coefficient rows k(array, wiper, feedback, term), the wiper and feedback branch
    weights and the load; the same sums for 50-digit scalars and for arrays of complex doubles."""
    if tap == 0:
        num = sum(f * (k("tap 0 num", "(none)", fb, "shorted-plate") * (x4 + 625 * z_l)
                       + k("tap 0 num", "(none)", fb, "open-plate") * x4 * z_l) for fb, f in fbs.items())
        den = sum(w * f * (k("tap 0 den", wi, fb, "shorted-plate") * (x4 + 625 * z_l)
                           + k("tap 0 den", wi, fb, "open-plate") * x4 * z_l
                           + k("tap 0 den", wi, fb, "loop") * x4 * x5 * z_l)
                  for wi, w in wipers.items() for fb, f in fbs.items())
        return v_th * num / den
    num = sum(w * f * x4 * z_l * (k("tap 2 num", wi, fb, "passive") + 25 * x5 * k("tap 2 den", wi, fb, "shorted-plate"))
              for wi, w in wipers.items() for fb, f in fbs.items())
    den = sum(w * f * (k("tap 2 den", wi, fb, "shorted-plate") * (x4 + 625 * z_l) + k("tap 2 den", wi, fb, "open-plate")
                       * x4 * z_l) for wi, w in wipers.items() for fb, f in fbs.items())
    return num / den


def network_at(y, s, v_th, z_w, tap, const, coeff):
    """H(s) from the element values y, the master's Thevenin voltage v_th and wiper impedance z_w: in the number
    type of s and y, const making the circuit's literal values and coeff the coefficient rows' entries of that type."""
    # Feedback shunt: Sharp branch (Rsh || (470.01 + 1/(s Csh))) + 1/(s 1e-6), Rumble branch Rru + 0.6 s + 1/(3.3e-6 s).
    z_cap = 1 / (s * y["Csh"])
    z_s = 1 / (1 / y["Rsh"] + 1 / (const("470.01") + z_cap))
    z_sb = z_s + 1 / (s * const("1e-6"))
    z_rb = y["Rru"] + const("0.6") * s + 1 / (const("3.3e-6") * s)
    z_fs = 1 / (1 / z_sb + 1 / z_rb)
    # Loudspeaker.
    z1 = 1 / (1 / y["X1"] + 1 / (s * y["X7"]))
    z2 = 1 / (1 / y["X2"] + 1 / (s * y["X8"]) + s * y["X6"])
    z3 = 1 / (1 / y["X3"] + 1 / (s * y["X9"]))
    z_l = y["X0"] + z1 + z2 + z3
    x4, x5 = y["X4"], y["X5"]

    def k(array, wiper, fb, term):
        c = row(array, wiper, fb, term)
        return coeff(c[0]) + coeff(c[1]) * s + coeff(c[2]) * s * s

    wipers = {"open": z_w, "shorted": const("1")}
    fbs = {"open": z_fs, "grounded": const("1")}
    return combine_network(k, wipers, fbs, tap, x4, x5, z_l, v_th)


def master_divider(y):
    """(Thevenin voltage, impedance) at the master's wiper from the 50-digit element values y: it does not depend on s.
    Source 1 V at `in`; nodes top and wiper. Conductance matrix with the source through X10."""
    mp = mpmath.mpf
    g_top = 1 / y["X10"] + mp("1e6") ** -1 + 1 / y["Rmu"]
    matrix = mpmath.matrix([[g_top, -1 / y["Rmu"]], [-1 / y["Rmu"], 1 / y["Rmu"] + 1 / y["Rml"]]])
    v_th = mpmath.lu_solve(matrix, mpmath.matrix([1 / y["X10"], 0]))[1]
    # Impedance at the wiper with the source shorted: inject 1 A into the wiper.
    z_w = mpmath.lu_solve(matrix, mpmath.matrix([0, 1]))[1]
    return v_th, z_w


def network_response(sym, tap, s):
    """H(s) of the network (untrimmed) from the symbols the probe reports."""
    mp = mpmath.mpf
    y = {k: mp(v) for k, v in sym.items()}
    v_th, z_w = master_divider(y)
    return network_at(y, mpmath.mpmathify(s), v_th, z_w, tap, const=mp, coeff=mp)


def network_response_array(sym, tap, s):
    """network_response over an array of s in complex doubles: the same network for checks whose tolerance lies far
    above double rounding (the master's divider, which does not depend on s, in 50 digits as there)."""
    v_th, z_w = (float(v) for v in master_divider({k: mpmath.mpf(v) for k, v in sym.items()}))
    y = {k: float(v) for k, v in sym.items()}
    s = np.asarray(s, dtype=complex)
    return network_at(y, s, v_th, z_w, tap, const=float, coeff=lambda c: c)


ORACLE_FREQUENCIES = [20, 50, 100, 150, 200, 500, 1000, 2000, 5000, 10000, 20000, 88200]
ORACLE_SETTINGS = [
    DEFAULTS,
    knobs_with(select=0.0, master1=0.0), knobs_with(select=0.0, master1=1.0),
    knobs_with(select=0.5, master2=MASTER_HALF),
    knobs_with(sharp=0.0), knobs_with(sharp=0.9), knobs_with(sharp=0.95), knobs_with(sharp=1.0),
    knobs_with(rumble=0.0), knobs_with(rumble=1.0),
    knobs_with(sharpcap=0.0), knobs_with(sharpcap=0.2), knobs_with(sharpcap=0.6), knobs_with(sharpcap=1.0),
]


def check_network_oracle(checks, probe):
    worst = 0.0
    for load in (DEFAULT_LOAD, INUSE_LOAD, SCALED_LOAD):
        for tap in (0, 2):
            for knobs in ORACLE_SETTINGS:
                f = Filter.get(probe, tap, knobs, load)
                for hz in ORACLE_FREQUENCIES:
                    s = 2j * mpmath.pi * hz
                    mine = f.h(s, untrimmed=True)
                    ref = network_response(f.symbols, tap, s)
                    gap = float(abs(mine / ref - 1))
                    worst = max(worst, gap)
                    checks.expect(gap <= 1e-10, f"network: tap {tap} load {load[1]} knobs {knobs} {hz} Hz: {gap:.3g}")
    print(f"network oracle: worst {worst:.3g}")


# ---------------------------------------------------------------------------------------------------------------------
# Coefficient oracle: numeric port polynomials (ascending powers of s) times the kernel rows.

P = np.polynomial.polynomial


def construct_coefficients(sym, tap):
    y = sym
    W = {"open": y["Rml"] * (y["Rmu"] + y["X10"] + 1e-6 * y["Rmu"] * y["X10"]),
         "shorted": y["Rml"] + y["Rmu"] + y["X10"] + 1e-6 * (y["Rml"] + y["Rmu"]) * y["X10"]}
    s_n = np.array([y["Rsh"], 470.01 * y["Rsh"] * y["Csh"]])
    s_d = np.array([1.0, y["Csh"] * (y["Rsh"] + 470.01)])
    sb_n = P.polyadd(P.polymul([0.0, 1e-6], s_n), s_d)
    sb_d = P.polymul([0.0, 1e-6], s_d)
    rb_n = np.array([1.0, 3.3e-6 * y["Rru"], 1.98e-6])
    rb_d = np.array([0.0, 3.3e-6])
    FS = {"open": P.polymul(sb_n, rb_n), "grounded": P.polyadd(P.polymul(sb_d, rb_n), P.polymul(sb_n, rb_d))}
    l1 = np.array([y["X1"], y["X7"]])
    l2 = np.array([y["X2"], y["X8"], y["X2"] * y["X8"] * y["X6"]])
    l3 = np.array([y["X3"], y["X9"]])
    l_d = P.polymul(P.polymul(l1, l2), l3)
    l_n = P.polyadd(y["X0"] * l_d, P.polyadd(
        P.polymul([0.0, y["X1"] * y["X7"]], P.polymul(l2, l3)), P.polyadd(
            P.polymul([0.0, y["X2"] * y["X8"]], P.polymul(l1, l3)),
            P.polymul([0.0, y["X3"] * y["X9"]], P.polymul(l1, l2)))))
    x4, x5 = y["X4"], y["X5"]
    shorted_plate = P.polyadd(x4 * l_d, 625.0 * l_n)
    open_plate = x4 * l_n

    def k(array, wiper, fb, term):
        return np.array(row(array, wiper, fb, term))

    den = np.zeros(1)
    num = np.zeros(1)
    for wiper in ("open", "shorted"):
        for fb in ("open", "grounded"):
            wf = P.polymul([W[wiper]], FS[fb])
            if tap == 0:
                a = "tap 0 den"
                bracket = P.polyadd(P.polyadd(P.polymul(k(a, wiper, fb, "shorted-plate"), shorted_plate),
                                              P.polymul(k(a, wiper, fb, "open-plate"), open_plate)),
                                    P.polymul(k(a, wiper, fb, "loop"), x5 * open_plate))
            else:
                a = "tap 2 den"
                bracket = P.polyadd(P.polymul(k(a, wiper, fb, "shorted-plate"), shorted_plate),
                                    P.polymul(k(a, wiper, fb, "open-plate"), open_plate))
                passive = P.polyadd(k("tap 2 num", wiper, fb, "passive"), 25.0 * x5 * k(a, wiper, fb, "shorted-plate"))
                num = P.polyadd(num, P.polymul(wf, P.polymul(passive, open_plate)))
            den = P.polyadd(den, P.polymul(wf, bracket))
    if tap == 0:
        for fb in ("open", "grounded"):
            a = "tap 0 num"
            bracket = P.polyadd(P.polymul(k(a, "(none)", fb, "shorted-plate"), shorted_plate),
                                P.polymul(k(a, "(none)", fb, "open-plate"), open_plate))
            num = P.polyadd(num, P.polymul(FS[fb], bracket))
        num = y["Rml"] * num
    den = np.concatenate([den, np.zeros(11 - len(den))])[:11]
    num = np.concatenate([num, np.zeros(11 - len(num))])[:11]
    return den, num


def check_coefficient_oracle(checks, probe):
    worst = 0.0
    for load in ("default", "inuse"):
        for master, sharp, rumble, sharpcap in itertools.product([0, 0.25, 0.5, 0.75, 1], [0, 0.5, 0.95, 1],
                                                                [0, 0.5, 1], [0, 0.5, 1]):
            knobs = knobs_with(select=0.0, master1=master, sharp=sharp, rumble=rumble, sharpcap=sharpcap)
            for tap in (0, 2):
                f = Filter(probe, tap, knobs, load)
                den, num = construct_coefficients(f.symbols, tap)
                num = num * f.trim
                for name, mine, ref in (("den", f.den, den), ("num", f.num, num)):
                    for k in range(11):
                        gap = abs(mine[k] - ref[k]) / abs(ref[k])
                        worst = max(worst, gap)
                        checks.expect(gap <= 5e-12, f"construction: tap {tap} {load} {knobs} {name}[{k}] "
                                                    f"{mine[k]!r} vs {ref[k]!r} ({gap:.3g})")
    print(f"coefficient oracle: worst {worst:.3g}")


# ---------------------------------------------------------------------------------------------------------------------
# Accuracy: the same expanded terms, evaluated exactly at the same double inputs.


def check_accuracy(checks, probe):
    import brannoch_power_amp as generator

    terms = generator.term_lists()
    settings = [
        (DEFAULTS, "default"), (DEFAULTS, "inuse"),
        (knobs_with(select=0.5, master2=MASTER_HALF, sharp=0.0, rumble=1.0, sharpcap=0.5), "default"),
        (knobs_with(select=0.0, master1=0.0, sharp=1.0), "default"),
        (knobs_with(select=0.0, master1=1.0, sharp=0.0, rumble=0.0, sharpcap=0.0), "default"),
        (knobs_with(sharp=0.95, sharpcap=1.0), "inuse"),
        (knobs_with(select=0.5, master2=MASTER_HALF, sharp=0.0, rumble=1.0, sharpcap=0.5), "inuse"),
        (knobs_with(rumble=0.0, sharpcap=0.0), "inuse"),
        (knobs_with(sharp=0.3, rumble=0.7, sharpcap=0.9), SCALED_LOAD),
        (knobs_with(select=0.0, master1=0.3, master2=0.9, sharp=0.99), "default"),
    ]
    # Every constant and symbol is a double, m 2^e with integer m and e: a term's product is exact as the product of
    # the m times 2 to the sum of the e, and a sum is exact over the smallest such power. Integers do in one
    # multiplication what fractions do with a gcd each.
    def dyadic(x):
        m, d = float(x).as_integer_ratio()
        return m, 1 - d.bit_length()

    term_factors = {key: [(*dyadic(constant), tuple(names)) for constant, names in entries]
                    for key, entries in terms.items()}

    def exact_sums(entries, values):
        """(the sum of the terms, the sum of their magnitudes), exact."""
        products = []
        for m, e, names in entries:
            for n in names:
                vm, ve = values[n]
                m *= vm
                e += ve
            products.append((m, e))
        low = min(e for _, e in products)
        total = sum(m << (e - low) for m, e in products)
        size = sum(abs(m) << (e - low) for m, e in products)
        scale = Fraction(2) ** low
        return Fraction(total) * scale, Fraction(size) * scale

    worst = 0.0
    for knobs, load in settings:
        for tap in (0, 2):
            f = Filter(probe, tap, knobs, load)
            values = {name: dyadic(v) for name, v in f.symbols.items()}
            for which, mine in (("den", f.den), ("num", f.num)):
                for k in range(11):
                    exact, magnitude = exact_sums(term_factors[(tap, which, k)], values)
                    if which == "num":
                        exact *= Fraction(f.trim)
                        magnitude *= abs(Fraction(f.trim))
                    gap = float(abs(Fraction(mine[k]) - exact) / abs(exact))
                    worst = max(worst, gap)
                    bound = 1.2e-14 + (2.3e-16 if which == "num" and f.trim != 1.0 else 0.0)
                    checks.expect(gap <= bound, f"accuracy: tap {tap} {load} {knobs} {which}[{k}]: {gap:.3g}")
                    if tap == 0 and which == "den" and k == 9 and knobs == settings[2][0] and load == "default":
                        ratio = float(magnitude / abs(exact))
                        checks.expect(abs(float(exact) / 3.60e11 - 1) < 0.005 and abs(ratio - 2.82) < 0.01,
                                      f"accuracy: den[9] {float(exact):.4g}, magnitude ratio {ratio:.4f}")
    print(f"accuracy: worst {worst:.3g}")


# ---------------------------------------------------------------------------------------------------------------------
# Anchors: published values to their printed digits.


def within_printed(value, text):
    """|value - printed| within half a unit of the printed text's last digit."""
    mantissa, _, exponent = text.lower().partition("e")
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    unit = 10.0 ** (int(exponent or 0) - decimals)
    ref = float(text)
    return abs(value - ref) <= 0.5 * unit * (1 + 1e-9)


def check_anchors(checks, probe):
    cases = [
        (0, DEFAULTS, "default", "den", {0: "9.00354028294e44", 1: "1.30711164055e43", 5: "5.64865321608e31",
                                         9: "1.29710864482e11", 10: "326.664244757"}),
        (0, DEFAULTS, "default", "num", {0: "6.98363971297e44", 10: "4.38969147549"}),
        (0, DEFAULTS, "default", "num", dict(enumerate(["6.98364e44", "1.45724e43", "4.88345e40", "7.11970e37",
                                                        "7.43491e34", "4.76047e31", "1.05647e28", "2.37287e23",
                                                        "-7.37295e15", "2.36229e9", "4.38969"]))),
        (2, DEFAULTS, "default", "den", dict(enumerate(["1.56114185e49", "3.03264903e47", "1.01106897e45",
                                                        "1.48163023e42", "1.55007408e39", "9.99944497e35",
                                                        "2.31461737e32", "6.99237410e27", "4.45533197e22",
                                                        "2.22519903e15", "3.95073066e6"]))),
        (2, DEFAULTS, "default", "num", dict(enumerate(["3.7100425e48", "9.5654189e46", "6.7993428e44",
                                                        "1.5242140e42", "1.4814539e39", "1.0695893e36",
                                                        "3.2157307e32", "2.5403351e28", "2.0063474e23",
                                                        "1.0035464e16", "1.7815458e7"]))),
        (2, DEFAULTS, "default", "den", {0: "1.56114185094e49", 10: "3.95073066181e6"}),
        (2, DEFAULTS, "default", "num", {0: "3.7100424544e48", 10: "1.78154583078e7"}),
        (0, knobs_with(select=0.0), "inuse", "den", {0: "1.30430169814e33", 10: "6.58228866708e-39"}),
        (0, knobs_with(select=0.0), "inuse", "num", {0: "3.7311507594e32", 10: "8.27950579467e-41"}),
        (2, knobs_with(select=0.0), "inuse", "den", {0: "8.34077855363e36", 10: "7.45157093392e-35"}),
        (2, knobs_with(select=0.0), "inuse", "num", {0: "7.45824809539e36", 10: "6.66541746646e-35"}),
    ]
    for tap, knobs, load, which, expected in cases:
        f = Filter.get(probe, tap, knobs, load)
        values = f.den if which == "den" else f.num
        for k, text in expected.items():
            checks.expect(within_printed(values[k], text), f"anchor: tap {tap} {load} {which}[{k}] = {values[k]!r}, "
                                                           f"printed {text}")

    # The monomials of tap 2's end coefficients in the generator's term list.
    import brannoch_power_amp as generator

    terms = generator.term_lists()
    num0 = {names: float(c) for c, names in terms[(2, "num", 0)]}
    base = frozenset(["X0", "X1", "X2", "X3", "X4"])
    printed0 = {("Rml", "X5"): "1.16906905547893e37", ("Rml",): "8.53459600435258e28",
                ("Rmu", "X5"): "1.16906905547893e37", ("Rmu",): "8.53459600435258e28",
                ("X5", "X10"): "1.16906905547893e37", ("X10",): "8.53459600435258e28",
                ("Rml", "X5", "X10"): "1.89847929798108e31", ("Rml", "X10"): "1.70691919233592e23",
                ("Rmu", "X5", "X10"): "1.16906905547893e31", ("Rmu", "X10"): "8.53459600435257e22",
                ("Rml", "Rmu", "X5"): "7.29410242502149e30", ("Rml", "Rmu"): "8.53459591900662e22",
                ("Rml", "Rmu", "X5", "X10"): "7.29410242502149e24", ("Rml", "Rmu", "X10"): "8.53459591900662e16"}
    expected0 = {base | frozenset(extra): text for extra, text in printed0.items()}
    checks.expect(set(num0) == set(expected0), "tap 2 num[0]: the 14 monomials")
    # The printed constants come from a differently ordered evaluation: they agree with the expansion to the last
    # printed digit or within 6e-15 relative.
    for names, text in expected0.items():
        got = num0.get(names)
        checks.expect(got is not None and (within_printed(got, text) or abs(got / float(text) - 1) <= 6e-15),
                      f"tap 2 num[0] {sorted(names)}: {got!r} vs {text}")
    num10 = {names: float(c) for c, names in terms[(2, "num", 10)]}
    common = frozenset(["Csh", "X2", "X4", "X6", "X7", "X8", "X9"])
    bracket = {("X5",): "1.71729659845427e14", ("X5", "Rsh"): "421488219016.251", ("Rsh",): "30644.0134999134"}
    expected10 = {}
    for master, factor in ((("Rml", "Rmu"), 1.0), (("Rml", "X10"), 1.0), (("Rml", "Rmu", "X10"), 1e-6)):
        for load_symbol in ("X0", "X1", "X3"):
            for extra, text in bracket.items():
                expected10[common | frozenset(master) | {load_symbol} | frozenset(extra)] = (float(text) * factor, text)
    checks.expect(set(num10) == set(expected10), "tap 2 num[10]: the 27 monomials")
    for names, (value, text) in expected10.items():
        got = num10.get(names)
        checks.expect(got is not None and (within_printed(got / (value / float(text)), text)
                                           or abs(got / value - 1) <= 6e-15),
                      f"tap 2 num[10] {sorted(names)}: {got!r} vs {value!r}")
        checks.expect("Rru" not in names, "tap 2 num[10] holds no Rru")


# ---------------------------------------------------------------------------------------------------------------------
# Roots.


def roots_of(coefficients):
    """Roots (rad/s) of a polynomial given in ascending powers of s, in 50 digits, with s scaled."""
    c = [mpmath.mpf(v) for v in coefficients]
    while c and c[-1] == 0:
        c.pop()
    scale = (abs(c[0]) / abs(c[-1])) ** (mpmath.mpf(1) / (len(c) - 1))
    scaled = [c[k] * scale ** k for k in range(len(c))]
    top = scaled[-1]
    roots = mpmath.polyroots([v / top for v in reversed(scaled)], maxsteps=800, extraprec=100)
    return [complex(r * scale) for r in roots]


def root_frequencies(roots):
    """(f Hz, Q or None, real part) per real root or complex pair, ascending in f."""
    out = []
    for r in roots:
        if r.imag < -abs(r) * 1e-12:
            continue
        f = abs(r) / (2 * np.pi)
        q = abs(r) / (-2 * r.real) if abs(r.imag) > abs(r) * 1e-12 else None
        out.append((f, q, r.real))
    return sorted(out)


def parse_root_list(text):
    """'14.645, 145.74 (Q 1.49), 343.35 k, 1.6026 M; the three highest unchanged' -> [(text f, hz, text Q or None)]"""
    text = text.split(";")[0]
    out = []
    for item in text.split(","):
        item = item.strip()
        m = re.fullmatch(r"([0-9.e+-]+)\s*(k|M)?(?:\s*\(Q ([0-9.-]+)\))?(?:\s*Q ([0-9.-]+))?", item)
        assert m, item
        factor = {"k": 1e3, "M": 1e6, None: 1.0}[m.group(2)]
        out.append((m.group(1), factor, m.group(3) or m.group(4)))
    return out


def expect_listed_roots(checks, label, roots, listed):
    found = root_frequencies(roots)
    for text, factor, q_text in listed:
        target = float(text) * factor
        best = min(found, key=lambda r: abs(r[0] - target))
        checks.expect(within_printed(best[0] / factor, text), f"{label}: {target} Hz, nearest {best[0]:.6g}")
        if q_text is not None:
            checks.expect(best[1] is not None and within_printed(abs(best[1]), q_text.lstrip("-")),
                          f"{label}: {target} Hz Q {q_text}, got {best[1]}")


DEFAULT_ROOTS = [
    (0, "den", "15.4478, 71.6656, 146.688 (Q 1.4998), 186.120 (Q 0.7255), 1743.44, 276.017 k, 1.17221 M, 61.7464 M"),
    (0, "num", "9.30364, 78.2146, 145.443 (Q 2.619), 169.882, 461.238, 6302.94, 1.59137 M (Q 3.002), 86.1714 M"),
    (2, "den", "10.1695, 78.4201, 145.443 (Q 2.619), 169.882, 445.389, 6302.88, 18072.7, 3.28263 M, 86.3342 M"),
    (2, "num", "10.1696, 22.4705, 78.4199, 187.065 (Q 1.549), 445.369, 1517.88, 18072.6, 3.28259 M, 86.3493 M"),
]

TAP0_POLE_ROWS = [
    (knobs_with(sharp=0.0), "14.645, 38.277, 145.74 (Q 1.49), 193.38 (Q 0.725), 1660.7, 343.35 k, 1.6026 M, 38.426 M"),
    (knobs_with(sharp=0.25), "15.084, 49.12, 146.03 (Q 1.49), 191.06 (Q 0.724), 1688.1, 318.87 k, 1.3959 M, 46.594 M"),
    (knobs_with(sharp=0.75), "15.741, 136.91, 148.67 (Q 1.50), 174.21 (Q 0.764), 1905.8, 193.10 k, 948.32 k, 98.792 M"),
    (knobs_with(sharp=0.9), "15.89, 151.03 (Q 1.43), 175.24 (Q 0.896), 233.97, 2352.5, 105.07 k, 826.95 k, 167.30 M"),
    (knobs_with(sharp=1.0), "15.975, 148.93 (Q 1.35), 194.24 (Q 0.988), 374.58, 6316.4, 22.950 k, 760.63 k, 321.55 M"),
    (knobs_with(rumble=0.0), "14.545, 65.645, 159.78 (Q 1.48), 184.23 (Q 0.506), 1739.0; the three highest unchanged"),
    (knobs_with(rumble=0.25), "14.887, 68.321, 156.48 (Q 1.47), 182.17 (Q 0.568), 1740.7; the three highest unchanged"),
    (knobs_with(rumble=0.75), "15.99, 73.879, 134.50 (Q 1.93), 196.36 (Q 0.921), 1745.9; the three highest unchanged"),
    (knobs_with(rumble=1.0), "16.305, 74.838, 130.20 (Q 2.74), 199.51 (Q 1.03), 1747.3; the three highest unchanged"),
    (knobs_with(sharpcap=0.0), "15.446, 70.905, 146.69 (Q 1.50), 186.48 (Q 0.727), 1696.9, 50.532 k (Q 0.512), 809.41 k"),
    (knobs_with(sharpcap=1.0), "15.444, 70.009, 146.69 (Q 1.50), 186.90 (Q 0.728), 1638.0, 15.365 k, 78.805 k, 810.52 k"),
    (knobs_with(master2=0.0), "15.602, 71.521, 146.83 (Q 1.48), 184.89 (Q 0.734), 1746.3, 1.1704 M (Q 0.664), 78.97 M"),
    (knobs_with(master2=1.0), "15.602, 71.521, 146.83 (Q 1.48), 184.89 (Q 0.734), 1746.3, 1.1704 M (Q 0.664), 78.97 M"),
    (knobs_with(master2=MASTER_HALF), "15.177, 71.920, 146.47 (Q 1.54), 188.32 (Q 0.711), 1738.1, 105.43 k, 1.2871 M, "
                                      "59.433 M"),
]

TAP2_SETTINGS = {
    "m = 0.005": knobs_with(master2=0.0), "m = 0.5": knobs_with(master2=MASTER_HALF),
    "m = 0.9": knobs_with(master2=MASTER_NINE_TENTHS), "Sharp 0.005": knobs_with(sharp=0.0),
    "Sharp 0.995": knobs_with(sharp=1.0), "Rumble 0.1": knobs_with(rumble=0.0), "Rumble 0.9": knobs_with(rumble=1.0),
    "SharpCap 0": knobs_with(sharpcap=0.0), "SharpCap 2": knobs_with(sharpcap=1.0),
}
TAP2_POLE_ROWS = {
    "m = 0.005": "10.2188, 78.4315, 145.443 Q 2.619, 169.882, 444.797, 6302.89, 61911.8, 1.63996e7, 8.63588e7",
    "m = 0.5": "10.09, 78.4017, 145.443 Q 2.619, 169.882, 446.393, 6302.79, 8399.69, 2.79931e6, 8.63335e7",
    "m = 0.9": "10.1695, 78.4201, 145.443 Q 2.619, 169.882, 445.389, 6302.88, 18072.6, 3.28262e6, 8.63342e7",
    "Sharp 0.005": "9.70993, 41.1838, 145.443 Q 2.619, 169.883, 619.938, 6303.34, 18274.8, 3.21413e6, 6.74818e7",
    "Sharp 0.995": "10.5503, 145.443 Q 2.619, 169.884, 243.529 Q 1.371, 6301.79, 17595.4, 3.45447e6, 3.2165e8",
    "Rumble 0.1": "9.55427, 65.8421, 145.443 Q 2.619, 169.886, 564.62, 6302.88, 18072.8, 3.28263e6, 8.63342e7",
    "Rumble 0.9": "10.8323, 105.1, 145.443 Q 2.619, 169.866, 312.02, 6302.88, 18072.7, 3.28263e6, 8.63342e7",
    "SharpCap 0": "10.1688, 77.4464, 145.443 Q 2.619, 169.882, 466.658, 6305.68, 8338.72, 17377.6, 3.41461e6",
    "SharpCap 2": "10.168, 76.3095, 145.443 Q 2.619, 169.882, 498.499, 3557.59, 6300.83, 17605.9, 3.41444e6",
}
TAP2_ZERO_ROWS = {
    "m = 0.005": "10.2189, 78.4313, 444.777, 61912, 1.63992e7, 8.63741e7",
    "m = 0.5": "10.0902, 78.4015, 446.373, 8399.48, 2.79928e6, 8.63485e7",
    "m = 0.9": "10.1696, 78.4199, 445.369, 18072.5, 3.28258e6, 8.63493e7",
    "Sharp 0.005": "9.71007, 41.1837, 619.908, 18274.5, 3.2141e6, 6.74992e7",
    "Sharp 0.995": "10.5505, 243.529 Q 1.371, 17595.4, 3.45447e6, 3.2165e8",
    "Rumble 0.1": "9.5544, 65.8421, 564.604, 18072.7, 3.28259e6, 8.63493e7",
    "Rumble 0.9": "10.8325, 105.097, 311.987, 18072.5, 3.28259e6, 8.63493e7",
    "SharpCap 0": "10.169, 77.4462, 466.635, 8343.79, 17377.6, 3.4146e6",
    "SharpCap 2": "10.1682, 76.3093, 498.473, 3557.03, 17605.9, 3.41442e6",
}


def check_roots(checks, probe):
    for tap, which, text in DEFAULT_ROOTS:
        f = Filter.get(probe, tap, DEFAULTS)
        expect_listed_roots(checks, f"defaults tap {tap} {which}", roots_of(f.den if which == "den" else f.num),
                            parse_root_list(text))
    for knobs, text in TAP0_POLE_ROWS:
        f = Filter.get(probe, 0, knobs)
        expect_listed_roots(checks, f"tap 0 poles {knobs}", roots_of(f.den), parse_root_list(text))
    for name, knobs in TAP2_SETTINGS.items():
        f = Filter.get(probe, 2, knobs)
        expect_listed_roots(checks, f"tap 2 poles {name}", roots_of(f.den), parse_root_list(TAP2_POLE_ROWS[name]))
        expect_listed_roots(checks, f"tap 2 zeros {name}", roots_of(f.num), parse_root_list(TAP2_ZERO_ROWS[name]))
    # The tap 0 right-half-plane zero pair at the defaults: Q -3.002.
    f = Filter.get(probe, 0, DEFAULTS)
    rhp = [r for r in roots_of(f.num) if r.real > 0]
    checks.expect(len(rhp) == 2 and within_printed(abs(rhp[0]) / (2 * np.pi) / 1e6, "1.59137")
                  and within_printed(abs(rhp[0]) / (2 * rhp[0].real), "3.002"), f"tap 0 RHP zero pair {rhp}")

    # Stability over the 108-setting grid on both records.
    jobs = []
    for load in ("default", "inuse"):
        for master, sharp, rumble, sharpcap in itertools.product([0.0, 0.5, MASTER_HALF, 1.0], [0.0, 0.5, 1.0],
                                                                [0.0, 0.5, 1.0], [0.0, 0.5, 1.0]):
            knobs = knobs_with(master2=master, sharp=sharp, rumble=rumble, sharpcap=sharpcap)
            t0 = Filter.get(probe, 0, knobs, load)
            t2 = Filter.get(probe, 2, knobs, load)
            jobs.append((f"grid {load} {knobs}", t0.den, t0.num, t2.den, t2.num))
    for label, *polynomials in jobs:
        counts = tuple(right_half_plane_count(p) for p in polynomials)
        checks.expect(counts == (0, 2, 0, 0), f"{label}: right-half-plane roots (tap 0 poles, tap 0 zeros, "
                                              f"tap 2 poles, tap 2 zeros) {counts}")


def right_half_plane_count(coefficients):
    """The number of roots with a real part >= 0 of a polynomial in ascending powers of s: the sign changes down the
    first column of its Routh array, exact over the doubles as fractions. Where that column holds a zero (a root on
    the imaginary axis, or one the array cannot tell) the roots themselves are counted."""
    c = [Fraction(v) for v in coefficients]
    while c and c[-1] == 0:
        c.pop()
    rows = [c[::-2], c[-2::-2]]
    while len(rows) < len(c):
        above, last = rows[-2], rows[-1]
        if not last or last[0] == 0:
            break
        rows.append([(last[0] * (above[i + 1] if i + 1 < len(above) else 0)
                      - above[0] * (last[i + 1] if i + 1 < len(last) else 0)) / last[0]
                     for i in range(max(len(above) - 1, 1))])
    column = [row[0] if row else Fraction(0) for row in rows]
    if len(column) < len(c) or any(x == 0 for x in column):
        return sum(1 for r in roots_of(coefficients) if r.real >= 0)
    return sum(1 for a, b in zip(column, column[1:]) if (a > 0) != (b > 0))


# ---------------------------------------------------------------------------------------------------------------------
# Responses.

FREQS = [20, 50, 100, 150, 200, 500, 1000, 2000, 5000, 10000, 20000]


def expect_db(checks, label, got, text):
    text = text.replace("−", "-").strip()
    decimals = len(text.split(".")[1]) if "." in text else 0
    tolerance = 0.5 * 10.0 ** -decimals + 0.002
    checks.expect(abs(got - float(text)) <= tolerance, f"{label}: {got:.4f} dB, printed {text}")


def expect_phase(checks, label, got, text):
    text = text.replace("−", "-").strip()
    decimals = len(text.split(".")[1]) if "." in text else 0
    gap = (got - float(text) + 180.0) % 360.0 - 180.0
    checks.expect(abs(gap) <= 0.5 * 10.0 ** -decimals + 0.02, f"{label}: {got:.3f} deg, printed {text}")


# Tap 0 at the defaults: gain, phase, gain with SharpCap 1e-8 F, gain with 2.2e-8 F.
TAP0_TABLE = """
20|+1.01|+9.5|+1.01|+1.01
50|+1.93|−2.0|+1.93|+1.92
100|+1.37|−18.6|+1.36|+1.35
150|−1.53|−10.9|−1.55|−1.57
200|+0.88|−11.4|+0.85|+0.82
500|−2.80|−37.1|−2.98|−3.19
1000|−5.68|−38.2|−5.98|−6.23
2000|−8.48|−41.1|−8.72|−8.48
5000|−12.99|−37.5|−12.20|−9.87
10000|−15.34|−26.9|−12.10|−8.55
20000|−16.31|−18.8|−9.38|−6.82
"""

# Tap 2 at the defaults: |H|, phase, |(X5/25) Z_P|.
TAP2_TABLE = """
20|−9.932|36.5|−9.931
50|−4.591|52.9|−4.589
100|+2.011|49.0|+2.015
150|+5.593|0.5|+5.601
200|−0.476|−8.2|−0.472
500|+0.396|21.1|+0.400
1000|+1.984|28.8|+1.988
2000|+4.624|37.5|+4.630
5000|+9.327|35.6|+9.337
10000|+11.728|24.1|+11.742
20000|+12.697|13.4|+12.714
"""

PAIR_DEFAULTS = {
    "tap 0": "+1.0|+1.9|+1.4|-1.5|+0.9|-2.8|-5.7|-8.5|-13.0|-15.3|-16.3",
    "tap 2": "-9.9|-4.6|+2.0|+5.6|-0.5|+0.4|+2.0|+4.6|+9.3|+11.7|+12.7",
    "product": "-8.9|-2.7|+3.4|+4.1|+0.4|-2.4|-3.7|-3.9|-3.7|-3.6|-3.6",
}
PAIR_INUSE = {
    "tap 0": "-4.1|+0.8|+2.4|+2.1|+1.3|-2.3|-3.8|-4.4|-4.6|-4.7|-4.9",
    "tap 2": "-1.0|-1.0|-1.0|-1.0|-1.0|-1.0|-1.0|-1.0|-1.0|-1.0|-1.0",
    "product": "-5.0|-0.2|+1.4|+1.1|+0.3|-3.3|-4.8|-5.4|-5.5|-5.6|-5.9",
}
TAP0_INUSE_ROWS = [
    (knobs_with(select=0.0), "-4.1|+0.8|+2.4|+2.1|+1.3|-2.3|-3.8|-4.4|-4.6|-4.7|-4.9"),
    (knobs_with(select=0.0, sharp=0.0), "-4.2|+0.4|+2.2|+1.9|+1.1|-3.1|-5.5|-6.5|-6.9|-7.0|-7.1"),
    (knobs_with(select=0.0, sharp=0.9), "-4.1|+1.0|+2.6|+1.9|+1.0|+1.2|+1.7|+1.9|+1.8|+1.6|+0.7"),
    (knobs_with(select=0.0, sharp=1.0), "-5.0|+0.2|+1.5|+0.3|-1.5|+3.8|+5.7|+6.1|+6.0|+5.2|+3.1"),
    (knobs_with(select=0.0, sharpcap=0.0), "-4.1|+0.8|+2.4|+2.1|+1.2|-2.4|-4.1|-4.5|-3.6|-1.3|+1.1"),
    (knobs_with(select=0.0, sharpcap=1.0), "-4.1|+0.8|+2.4|+2.1|+1.2|-2.6|-4.2|-4.1|-1.4|+1.3|+1.8"),
    (knobs_with(select=0.0, rumble=0.0), "-4.1|-0.3|+0.6|+0.5|+0.2|-2.1|-3.7|-4.3|-4.6|-4.7|-4.9"),
    (knobs_with(select=0.0, rumble=1.0), "-4.2|+1.9|+5.8|+4.9|+2.7|-2.7|-4.1|-4.5|-4.6|-4.7|-4.9"),
]


def check_responses(checks, probe):
    t0 = Filter.get(probe, 0, DEFAULTS)
    t2 = Filter.get(probe, 2, DEFAULTS)
    t0_8 = Filter.get(probe, 0, knobs_with(sharpcap=0.0))
    t0_22 = Filter.get(probe, 0, knobs_with(sharpcap=1.0))
    for line in TAP0_TABLE.strip().splitlines():
        hz, gain, phase, gain8, gain22 = line.split("|")
        hz = float(hz)
        expect_db(checks, f"tap 0 {hz} Hz", t0.db(hz), gain)
        expect_phase(checks, f"tap 0 phase {hz} Hz", t0.phase(hz), phase)
        expect_db(checks, f"tap 0 1e-8 F {hz} Hz", t0_8.db(hz), gain8)
        expect_db(checks, f"tap 0 2.2e-8 F {hz} Hz", t0_22.db(hz), gain22)
    for line in TAP2_TABLE.strip().splitlines():
        hz, gain, phase, leading = line.split("|")
        hz = float(hz)
        expect_db(checks, f"tap 2 {hz} Hz", t2.db(hz), gain)
        expect_phase(checks, f"tap 2 phase {hz} Hz", t2.phase(hz), phase)
        # The leading factor 25 X5 (Z_L || X4/625), from the elements.
        s = 2j * np.pi * hz
        y = t2.symbols
        z_l = (y["X0"] + 1 / (1 / y["X1"] + 1 / (s * y["X7"])) + 1 / (1 / y["X2"] + 1 / (s * y["X8"]) + s * y["X6"])
               + 1 / (1 / y["X3"] + 1 / (s * y["X9"])))
        z = 1 / (1 / z_l + 625 / y["X4"])
        expect_db(checks, f"tap 2 leading factor {hz} Hz", 20 * np.log10(abs(25 * y["X5"] * z)), leading)
    for records, table in (("default", PAIR_DEFAULTS), ("inuse", PAIR_INUSE)):
        knobs = DEFAULTS if records == "default" else knobs_with(select=0.0)
        a = Filter.get(probe, 0, knobs, records)
        b = Filter.get(probe, 2, knobs, records)
        for name, text in table.items():
            for hz, printed in zip(FREQS, text.split("|")):
                got = {"tap 0": a.db(hz), "tap 2": b.db(hz), "product": a.db(hz) + b.db(hz)}[name]
                expect_db(checks, f"{records} {name} {hz} Hz", got, printed)
    for knobs, text in TAP0_INUSE_ROWS:
        f = Filter.get(probe, 0, knobs, "inuse")
        for hz, printed in zip(FREQS, text.split("|")):
            expect_db(checks, f"in use tap 0 {knobs} {hz} Hz", f.db(hz), printed)

    # Edge cases.
    def pair(knobs, load="default"):
        return Filter.get(probe, 0, knobs, load), Filter.get(probe, 2, knobs, load)

    a, b = pair(knobs_with(select=0.0), "inuse")
    expect_db(checks, "in use tap 0 100 Hz", a.db(100), "+2.42")
    expect_db(checks, "in use tap 0 1 kHz", a.db(1000), "-3.85")
    expect_db(checks, "in use tap 2 1 kHz", b.db(1000), "-0.97")
    expect_db(checks, "in use product 1 kHz", a.db(1000) + b.db(1000), "-4.82")
    for hz in (10, 100, 1000, 10000, 20000):
        checks.expect(abs(b.db(hz) - (-0.972)) <= 0.0005 + 0.0003, f"in use tap 2 flat at {hz} Hz: {b.db(hz)}")
    a, _ = pair(knobs_with(select=0.0, sharp=1.0), "inuse")
    expect_db(checks, "in use Sharp 1 tap 0 1 kHz", a.db(1000), "+5.7")
    a, b = pair(DEFAULTS)
    expect_db(checks, "tap 0 1 kHz", a.db(1000), "-5.68")
    expect_db(checks, "tap 2 150 Hz", b.db(150), "+5.59")
    expect_db(checks, "tap 2 10 kHz", b.db(10000), "+11.73")
    expect_db(checks, "product 1 kHz", a.db(1000) + b.db(1000), "-3.70")
    a, b = pair(knobs_with(sharp=1.0, sharpcap=1.0))
    expect_db(checks, "Sharp 1 SharpCap 2: tap 0 5 kHz", a.db(5000), "+4.51")
    expect_db(checks, "Sharp 1 SharpCap 2: tap 2 5 kHz", b.db(5000), "+8.46")
    expect_db(checks, "Sharp 1 SharpCap 2: product 10 kHz", a.db(10000) + b.db(10000), "+14.87")
    a, b = pair(knobs_with(sharp=0.0))
    expect_db(checks, "Sharp 0: tap 0 10 kHz", a.db(10000), "-18.13")
    expect_db(checks, "Sharp 0: product 10 kHz", a.db(10000) + b.db(10000), "-6.40")
    a, b = pair(knobs_with(select=0.0, master1=0.0))
    expect_db(checks, "Master 1 at 0: tap 0 DC", a.db(1e-9), "-28.10")
    expect_db(checks, "Master 1 at 0: product 1 kHz", a.db(1000) + b.db(1000), "-29.61")
    a, b = pair(knobs_with(select=0.0, master1=1.0))
    expect_db(checks, "Master 1 at 1: tap 0 DC", a.db(1e-9), "+17.88")
    expect_db(checks, "Master 1 at 1: product 1 kHz", a.db(1000) + b.db(1000), "+16.37")
    a, b = pair(knobs_with(master2=MASTER_HALF))
    expect_db(checks, "m 0.5: tap 0 1 kHz", a.db(1000), "+8.09")
    expect_db(checks, "m 0.5: product 1 kHz", a.db(1000) + b.db(1000), "+10.08")
    a, b = pair(knobs_with(sharp=0.95))
    expect_db(checks, "Sharp 0.95: tap 2 10 kHz", b.db(10000), "+11.28")
    a, b = pair(knobs_with(sharp=1.0))
    expect_db(checks, "Sharp 1: tap 2 10 kHz", b.db(10000), "+10.86")
    expect_db(checks, "Sharp 1: tap 2 DC", b.db(1e-9), "-13.35")
    expect_db(checks, "Sharp 1: tap 2 at infinity", 20 * np.log10(b.num[10] / b.den[10]), "+12.22")
    a, b = pair(DEFAULTS)
    expect_db(checks, "tap 0 DC", a.db(1e-9), "-2.21")
    expect_db(checks, "tap 2 DC", b.db(1e-9), "-12.48")
    expect_db(checks, "tap 0 at infinity", 20 * np.log10(a.num[10] / a.den[10]), "-37.43")
    expect_db(checks, "tap 2 at infinity", 20 * np.log10(b.num[10] / b.den[10]), "+13.08")
    # Rumble peaks of the product.
    for knobs, hz_text, db_text in ((knobs_with(rumble=1.0), "127.9", "+10.61"), (knobs_with(rumble=0.0), "132.4",
                                                                                   "+2.34")):
        a, b = pair(knobs)
        grid = np.arange(100.0, 160.0, 0.05)
        product = [a.db(h) + b.db(h) for h in grid]
        peak = int(np.argmax(product))
        expect_db(checks, f"Rumble {knobs[4]}: product peak", product[peak], db_text)
        checks.expect(abs(grid[peak] - float(hz_text)) <= 0.1, f"Rumble {knobs[4]}: peak at {grid[peak]} Hz")
    # Rumble beyond its limits and Master 1 out of force leave everything as it was.
    for same, other in ((knobs_with(rumble=1.0), knobs_with(rumble=0.93)), (knobs_with(rumble=0.0),
                                                                            knobs_with(rumble=0.05)),
                        (DEFAULTS, knobs_with(master1=0.9))):
        for tap in (0, 2):
            x, y = Filter.get(probe, tap, same), Filter.get(probe, tap, other)
            checks.expect(x.den == y.den and x.num == y.num, f"tap {tap}: {other} differs from {same}")


# ---------------------------------------------------------------------------------------------------------------------
# The digital side.

IMPULSE_LENGTH = 1 << 20


def check_digital(checks, probe, folder):
    for rate in (44100.0, 176400.0, 192000.0):
        for load, knobs in (("default", DEFAULTS), ("inuse", knobs_with(select=0.0)), ("default",
                                                                                       knobs_with(sharp=1.0))):
            for tap in (0, 2):
                f = Filter.get(probe, tap, knobs, load, rate)
                fs = float(np.float32(rate))
                bz, az = scipy.signal.bilinear(np.array(f.num[::-1]), np.array(f.den[::-1]), fs=fs)
                largest = max(np.max(np.abs(az)), np.max(np.abs(bz)))
                checks.expect(np.max(np.abs(f.dden - az)) <= 1e-9 * largest and np.max(np.abs(f.dnum - bz)) <= 1e-9
                              * largest, f"digital tap {tap} {load} {knobs} {rate}: {f.dden} vs {az}")
    path = os.path.join(folder, "impulse.raw")
    settings = [("default", DEFAULTS), ("inuse", knobs_with(select=0.0)), ("default", knobs_with(sharp=1.0)),
                ("default", knobs_with(sharpcap=0.0)), ("default", knobs_with(sharpcap=1.0))]
    nyquist = {}
    for rate in (176400.0, 192000.0):
        freqs = np.fft.rfftfreq(IMPULSE_LENGTH, 1.0 / rate)
        chosen = np.unique(np.round(np.geomspace(20.0, 20000.0, 200) * IMPULSE_LENGTH / rate).astype(int))
        f_hz = freqs[chosen]
        omega = 2 * rate * np.tan(np.pi * f_hz / rate)
        for load, knobs in settings:
            for tap in (0, 2):
                completed = run_probe(probe, "stagefilter", "--class", CLASS, "--tap", tap, "--rate", rate, "--load",
                                      load, "--knobs", ",".join(repr(float(k)) for k in knobs), "--impulse",
                                      IMPULSE_LENGTH, "--via", "factorizer", "--impulse-out", path, expect_ok=False)
                label = f"factorizer tap {tap} {load} {knobs} {rate}"
                checks.expect(completed.returncode == 0, f"{label}: {completed.stderr}")
                if completed.returncode != 0:
                    continue
                h = np.fromfile(path, dtype="<f8")
                measured = 20 * np.log10(np.abs(np.fft.rfft(h)[chosen]))
                f = Filter.get(probe, tap, knobs, load, rate)
                expected = np.array([float(20 * mpmath.log10(abs(f.h(1j * w)))) for w in omega])
                worst = float(np.max(np.abs(measured - expected)))
                checks.expect(worst <= 0.01, f"{label}: {worst:.4f} dB off")
                nyquist[(tap, load, tuple(knobs), rate)] = float(20 * np.log10(np.abs(np.fft.rfft(h)[-1])))
    # At 176.4 kHz the digital tap 0 at 20 kHz (the analog function at the warped frequency) against the analog.
    f = Filter.get(probe, 0, DEFAULTS, "default", 176400.0)
    warped = 2 * 176400.0 * np.tan(np.pi * 20000.0 / 176400.0)
    expect_db(checks, "digital tap 0 at 20 kHz", float(20 * mpmath.log10(abs(f.h(1j * warped)))), "-16.34")
    expect_db(checks, "analog tap 0 at 20 kHz", f.db(20000.0), "-16.31")
    # At fs/2 the digital response is the analog one at infinite frequency, num[10]/den[10].
    for (tap, load, knobs, rate), nyquist_db in nyquist.items():
        if load == "default" and knobs == tuple(DEFAULTS) and rate == 176400.0:
            expect_db(checks, f"tap {tap} digital at fs/2", nyquist_db, {0: "-37.43", 2: "+13.08"}[tap])


def main():
    probe = sys.argv[1]
    checks = Checks("Purple Nightmare reactive power-amp filter")
    refused = run_probe(probe, "stagefilter", "--class", CLASS, "--tap", "1", "--rate", "48000", "--knobs",
                        "0.5,0.5,0.5,0.5,0.5,0.5", expect_ok=False)
    checks.expect(refused.returncode != 0 and "--tap" in refused.stderr, "a tap other than 0 and 2 is refused")
    refused = run_probe(probe, "stagefilter", "--class", CLASS, "--tap", "0", "--rate", "48000", "--load", "1,2",
                        "--knobs", "0.5,0.5,0.5,0.5,0.5,0.5", expect_ok=False)
    checks.expect(refused.returncode != 0 and "--load" in refused.stderr, "a short load record is refused")
    sections = sys.argv[2:] or ["network", "coefficients", "accuracy", "anchors", "roots", "responses", "digital"]
    with tempfile.TemporaryDirectory() as folder:
        for section in sections:
            {"network": lambda: check_network_oracle(checks, probe),
             "coefficients": lambda: check_coefficient_oracle(checks, probe),
             "accuracy": lambda: check_accuracy(checks, probe),
             "anchors": lambda: check_anchors(checks, probe),
             "roots": lambda: check_roots(checks, probe),
             "responses": lambda: check_responses(checks, probe),
             "digital": lambda: check_digital(checks, probe, folder)}[section]()
    for batch in Filter.batches.values():
        batch.close()
    checks.exit()


if __name__ == "__main__":
    main()
