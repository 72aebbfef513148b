"""Reference of the BrannochReravuZoduzirir head's stage filters: its own transcription of the input network, the
effects-loop table, the TS boost's buffer, tone and level functions and the clean tone stack's arrays, and the lead
and crunch tone stacks solved from their element tables by nodal analysis (exact polynomials by evaluation and
interpolation over fractions for the coefficients, numpy complex solves for the responses), with the head's
oracles."""
import itertools
import os
import sys
from fractions import Fraction

import mpmath
from mpmath.libmp import mpf_add, mpf_mul
import numpy as np

from .common import StageFilterClass, audio, clamp, linear, run_stagefilter

F = np.float32
MODEL = "BrannochReravuZoduzirir"
GENERATORS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "generators")
TONESTACK_ZS = 2720.9246327955693
CLEAN_ZS = 48672.566371681416


def unit(x):
    """x brought into [0, 1] in single precision, NaN to 1."""
    x = F(x)
    x = x if x < F(1) else F(1)
    return x if x > F(0) else F(0)


# --- input and effects-loop filters ----------------------------------------------------------------------------------

def channel_is_clean(x):
    with np.errstate(all="ignore"):
        twice = F(x) + F(x)
    if np.isnan(twice):
        return False
    k = int(np.trunc(twice))
    if k >= 2:
        k -= 1
    return k == 0


def input_analog(knobs, zs):
    clean = channel_is_clean(knobs[0])
    R, C = (100000.0, 2.3e-05) if clean else (500000.0, 1e-06)
    E = R * 220000.0 / (R + 220000.0)
    Rs = zs
    den = [2.443e11 + 1e6 * E + 244300 * Rs + E * Rs,
           19348.56 + 1.125e14 * C + 8.58552 * E + 0.60566856 * Rs + 1.8e9 * C * E + 1.125e8 * C * Rs
           + 0.00025098552 * E * Rs + 1800 * C * E * Rs,
           8.91e6 * C + 14668.56 * C * E + 278.91 * C * Rs + 0.45098856 * C * E * Rs]
    num = [2.443e11 + 1e6 * E, 1.125e14 * C + 0.58632 * E + 1.8e9 * C * E, 270 * C * E]
    return np.array(den), np.array(num)


FX_DEN = [393631.423611161, 40731.52626369172, 740.60025234709, 1.2989737993754562, 2.223775053016664e-06]
FX_NUM = [0.0, 0.0, -787.3857830197776, -38.10963975281482, 5.670374971808475e-08]


def fx_analog(knobs, zs):
    return np.array(FX_DEN), np.array(FX_NUM)


# --- TS boost filters ------------------------------------------------------------------------------------------------

BUFFER_DEN = [1044100.01, 356483.76950043597, 3460.4310500219535]
BUFFER_NUM = [0.0, 0.0, 3300.00333300003]


def buffer_analog(knobs, zs):
    return np.array(BUFFER_DEN), np.array(BUFFER_NUM)


def tone_taper(x):
    x = unit(x)
    if x < F(0.5):
        b = F(2) * x
        t = F(b / F(F(6) - F(F(5) * b)))
    else:
        c = F(F(2) * x - F(1))
        t = F(F(1) + F(F(F(6) * c) / F(F(F(5) * c) + F(1))))
    return float(F(F(0.5) * t))


def tone_analog(knobs, zs):
    d = tone_taper(knobs[0])
    f, e, R = 20000.0 * d, 20000.0 * (1.0 - d), zs + 1000.0
    num = [10000.01 * (e + f),
           1.55160855720701 * e + 6.25166025725401 * f + 0.0047000047 * e * f,
           8.68595874458206e-08 * (e + f) + 2.63202895202632e-10 * e * f,
           0.0]
    den = [10000.01 * (e + f) + R * (e + f),
           1.55160855720701 * (e + f) + 0.00532516587056 * R * e + 0.00062516117056 * R * f + 0.0047000047 * e * f
           + 4.7e-07 * R * e * f,
           8.68595874458206e-08 * (e + f) + 7.31974910339905e-08 * R * e + 7.29342881387879e-08 * R * f
           + 2.63202895202632e-10 * e * f + 2.209265411632e-10 * R * e * f,
           4.08240060995357e-15 * R * (e + f) + 1.23705360745237e-17 * R * e * f]
    return np.array(den), np.array(num)


def level_analog(knobs, zs):
    v = float(clamp(knobs[0]))
    h, l, R = 100000.0 * v, 100000.0 * (1.0 - v), zs + 1000.0
    num = [0.0, 0.0, 0.0, 1.00000011e-06 * h]
    den = [1.0,
           2.00100021 + 1e-06 * R + 2e-06 * h + 1e-06 * l,
           1.00100021001 + 2.00100021e-06 * R + 3.00200041e-06 * h + 2.00100021e-06 * l + 1e-12 * R * h
           + 1e-12 * h * l,
           1.00100021001e-06 * (R + h + l) + 1.0010002e-12 * h * (R + l)]
    return np.array(den), np.array(num)


# --- tone stacks -----------------------------------------------------------------------------------------------------

CLEAN_DEN = [96549.36575460438, 1848.3129953749212, 9.655170198047367, 0.008208611161380145, 5.959582523924009e-07,
             8.495739640009449e-12]
CLEAN_NUM = [0.0, 18.55428945210823, 0.15670478880252456, 3.942785550878613e-05, 1.919545136833892e-08,
             1.7059364442600612e-15]


def clean_analog(knobs, zs):
    return np.array(CLEAN_DEN), np.array(CLEAN_NUM)


def two_slope(x):
    x = unit(x)
    return float(F(F(x + x) * F(0.1)) if x <= F(0.5) else F(F(F(x - F(0.5)) * F(1.8)) + F(0.1)))


def crunch_mid(x):
    x = unit(x)
    return float(F(F(x + x) * F(0.55)) if x <= F(0.5) else F(F(F(x - F(0.5)) * F(0.9)) + F(0.55)))


def crunch_treble(x):
    x = unit(x)
    return float(F(F(x + x) * F(0.45)) if x <= F(0.5) else F(F(F(x - F(0.5)) * F(1.1)) + F(0.45)))


def lead_legs(knobs, zs):
    """The symbols of the lead network (ohms, farads) at the knob values."""
    t0, t1, t2, t3 = audio(knobs[0]), linear(knobs[1]), linear(knobs[2]), audio(knobs[3])
    vl = 500000.0 * t3
    return dict(Rs=zs, C1=7.5e-10 if knobs[4] >= 0.5 else 5e-10, Rtu=250000.0 * (1 - t2), Rtl=250000.0 * t2,
                Rbm=1e6 * t0 + 25000.0 * (1 - t1), Rml=25000.0 * t1, Rvu=470000.0 + 500000.0 * (1 - t3),
                Rvl=vl * 1e6 / (vl + 1e6))


def lead_elements(knobs, zs):
    """(a, b, "R" or "C", value) of the lead network; IN is the source, G ground, Y the output."""
    q = lead_legs(knobs, zs)
    return [("IN", "A", "R", q["Rs"]), ("A", "T", "C", q["C1"]), ("T", "O", "R", q["Rtu"]),
            ("O", "B", "R", q["Rtl"]), ("A", "J", "R", 47000.01), ("J", "B", "C", 47e-9), ("J", "W", "C", 22e-9),
            ("B", "W", "R", q["Rbm"]), ("W", "G", "R", q["Rml"]), ("O", "X", "R", q["Rvu"]), ("X", "G", "R", q["Rvl"]),
            ("X", "Y", "C", 47e-9), ("Y", "G", "R", 1.1e6)]


def crunch_legs(knobs, zs):
    a1, a2, a3, a4 = two_slope(knobs[1]), crunch_mid(knobs[2]), crunch_treble(knobs[3]), two_slope(knobs[4])
    return dict(Rs=zs, C1=5e-10 if knobs[0] >= 0.5 else 2.5e-10, Rtu=250000.0 * (1 - a3) + 1,
                Rtl=250000.0 * a3 + 1, Rb=1e6 * a1 + 10000.0, Rm=25000.0 * a2 + 1, Rvu=500000.0 * (1 - a4),
                Rvl=500000.0 * a4)


def crunch_elements(knobs, zs):
    q = crunch_legs(knobs, zs)
    return [("IN", "A", "R", q["Rs"]), ("A", "T", "C", q["C1"]), ("T", "O", "R", q["Rtu"]),
            ("O", "B", "R", q["Rtl"]), ("B", "G", "R", q["Rb"]), ("B", "G", "C", 4.7e-9),
            ("A", "J", "R", 68000.01), ("J", "B", "C", 22e-9), ("J", "W", "C", 39e-9), ("W", "G", "R", q["Rm"]),
            ("O", "X", "R", q["Rvu"]), ("X", "G", "R", q["Rvl"]), ("X", "G", "R", 10000.0),
            ("X", "G", "C", 1.5e-9), ("X", "Z", "R", 2090.62388414), ("Z", "G", "C", 115.845859203e-12)]


LEAD_NODES = ["A", "T", "O", "B", "J", "W", "X", "Y"]
CRUNCH_NODES = ["A", "T", "O", "B", "J", "W", "X", "Z"]
CRUNCH_SCALE = 405219.812320161


def nodal_system(elements, nodes, s, number):
    """Y(s) and the source vector for V(IN) = 1 over the unknown nodes; number converts values (float or
    Fraction). A zero resistance joins its nodes; there is none in the networks' ranges except a zero volume leg,
    which is handled by the caller."""
    index = {n: i for i, n in enumerate(nodes)}
    n = len(nodes)
    Y = [[number(0)] * n for _ in range(n)]
    b = [number(0)] * n
    for a, c, kind, value in elements:
        y = s * number(value) if kind == "C" else number(1) / number(value)
        for p, q in ((a, c), (c, a)):
            if p in index:
                Y[index[p]][index[p]] += y
                if q in index:
                    Y[index[p]][index[q]] -= y
                elif q == "IN":
                    b[index[p]] += y
    return Y, b


def exact_det(M):
    """Determinant of a square matrix of Fractions by elimination."""
    M = [row[:] for row in M]
    n = len(M)
    det = Fraction(1)
    for c in range(n):
        p = next((r for r in range(c, n) if M[r][c] != 0), None)
        if p is None:
            return Fraction(0)
        if p != c:
            M[c], M[p] = M[p], M[c]
            det = -det
        det *= M[c][c]
        for r in range(c + 1, n):
            f = M[r][c] / M[c][c]
            if f:
                for k in range(c, n):
                    M[r][k] -= f * M[c][k]
    return det


def interpolate(points, values):
    """Exact coefficients (ascending) of the polynomial through (points, values)."""
    n = len(points)
    coefficients = [Fraction(0)] * n
    for i, (xi, yi) in enumerate(zip(points, values)):
        basis = [Fraction(1)]
        denominator = Fraction(1)
        for j, xj in enumerate(points):
            if j == i:
                continue
            basis = [Fraction(0)] + basis
            for k in range(len(basis) - 1):
                basis[k] -= xj * basis[k + 1]
            denominator *= xi - xj
        for k in range(n):
            coefficients[k] += yi * basis[k] / denominator
    return coefficients


def joined(elements, nodes, output):
    """The network with every zero resistance (a volume leg at an end of its pot) replaced by a join of its two
    nodes: the remaining elements, the unknown nodes, the output's node ("G" when it is joined to ground) and the
    product of the remaining resistances (exact)."""
    merged = {}

    def find(n):
        while n in merged:
            n = merged[n]
        return n

    for a, c, kind, value in elements:
        if kind == "R" and value == 0.0:
            ra, rc = find(a), find(c)
            if ra != rc:
                if ra == "G":
                    merged[rc] = ra
                else:
                    merged[ra] = rc
    resistances = Fraction(1)
    kept = []
    for a, c, kind, value in elements:
        if kind == "R" and value == 0.0:
            continue
        kept.append((find(a), find(c), kind, value))
        if kind == "R":
            resistances *= Fraction(value)
    return kept, [n for n in nodes if find(n) == n], find(output), resistances


def network_polynomials(elements, nodes, output, order, scale):
    """D = (product of the resistances) det Y(s) and N = (product of the resistances) det Y_out(s), exactly, by
    evaluation at order + 2 points and interpolation; returned as floats times scale. An output joined to ground
    gives N = 0."""
    kept, unknowns, out, resistances = joined(elements, nodes, output)
    points = [Fraction(p) for p in range(order + 2)]
    dens, nums = [], []
    for s in points:
        Y, b = nodal_system(kept, unknowns, s, Fraction)
        dens.append(exact_det(Y))
        if out == "G":
            nums.append(Fraction(0))
            continue
        column = unknowns.index(out)
        Yo = [row[:] for row in Y]
        for r in range(len(Yo)):
            Yo[r][column] = b[r]
        nums.append(exact_det(Yo))
    den = interpolate(points, dens)
    num = interpolate(points, nums)
    assert den[-1] == 0 and num[-1] == 0
    f = Fraction(scale)
    return (np.array([float(c * resistances * f) for c in den[:-1]]),
            np.array([float(c * resistances * f) for c in num[:-1]]))


def lead_analog(knobs, zs):
    return network_polynomials(lead_elements(knobs, zs), LEAD_NODES, "Y", 4, 1.0)


def crunch_analog(knobs, zs):
    return network_polynomials(crunch_elements(knobs, zs), CRUNCH_NODES, "X", 6, CRUNCH_SCALE)


def nodal_response(elements, nodes, output, s_values):
    """H(s) = V(output) / V(IN) by a numpy complex solve at each s."""
    kept, unknowns, out, _ = joined(elements, nodes, output)
    result = []
    for s in np.atleast_1d(s_values):
        if out == "G":
            result.append(0.0)
            continue
        Y, b = nodal_system(kept, unknowns, s, complex)
        result.append(np.linalg.solve(np.array(Y, complex), np.array(b, complex))[unknowns.index(out)])
    return np.array(result)


CLASSES = [
    StageFilterClass("BrannochReravuZoduzirirInputFilter", 1, 5000.0, input_analog),
    StageFilterClass("BrannochReravuZoduzirirFxLoopFilter", 0, None, fx_analog),
    StageFilterClass("BrannochReravuZoduzirirLeadTonestack", 5, TONESTACK_ZS, lead_analog,
                     structural_zero=((), (0, 1))),
    StageFilterClass("BrannochReravuZoduzirirCrunchTonestack", 5, TONESTACK_ZS, crunch_analog,
                     structural_zero=((), (0, 6))),
    StageFilterClass("BrannochReravuZoduzirirCleanTonestack", 4, CLEAN_ZS, clean_analog,
                     structural_zero=((), (0,))),
    StageFilterClass("BrannochReravuZoduzirirTSInputBuffer", 0, None, buffer_analog),
    StageFilterClass("BrannochReravuZoduzirirTSToneFilter", 1, 0.0, tone_analog, structural_zero=((), (3,))),
    StageFilterClass("BrannochReravuZoduzirirTSLevelFilter", 1, 0.0, level_analog,
                     structural_zero=((), (0, 1, 2))),
]


def by_name(name):
    return next(c for c in CLASSES if c.name == name)


def real_negative_roots(den):
    """Whether the polynomial (ascending mpmath coefficients) has only real negative roots, all simple."""
    n = len(den) - 1
    estimates = np.roots(np.array([float(c) for c in den[::-1]]))
    if np.all(np.abs(estimates.imag) == 0.0) and np.all(estimates.real < 0):
        r = np.sort(estimates.real)
        points = [2.0 * r[0]] + list((r[:-1] + r[1:]) / 2) + [r[-1] / 2.0]
        signs = [mpmath.sign(mpmath.polyval(den[::-1], mpmath.mpf(x))) for x in points]
        if sum(1 for a, b in zip(signs, signs[1:]) if a * b < 0) == n:
            return True
    roots = mpmath.polyroots(den[::-1], maxsteps=200, extraprec=200)
    return all(abs(mpmath.im(r)) <= 1e-30 * abs(r) and mpmath.re(r) < 0 for r in roots)


def hz_roots(coefficients):
    return np.sort(np.abs(np.roots(np.asarray(coefficients, float)[::-1]))) / (2 * np.pi)


def oracles(checks, probe, stage_filter, folder):
    """The head's figures: roots and gains of the fixed filters, the tone stacks against nodal solves of their
    networks, and the real negative poles over a knob grid."""
    # Input filter: every array at the channel values around the switch point and below 0, at three sources.
    inp = by_name("BrannochReravuZoduzirirInputFilter")
    for zs in (5000.0, 1000.0, 200000.0):
        for x in (0.0, 0.49, -0.3, 0.5, 1.0, -0.6, float("nan")):
            got = stage_filter(probe, inp, 48000.0, [x], zs)
            den, num = input_analog([x], zs)
            mine = np.concatenate([got["analogDenominator"], got["analogNumerator"]])
            ref = np.concatenate([den, num])
            checks.expect(np.all(np.abs(mine - ref) <= 1e-12 * np.abs(ref)), f"input filter {x} Zs {zs}: {mine} vs {ref}")
    # The factored constant term and the DC gain on both channels.
    for x, E in ((0.0, 68750.0), (1.0, 152777.77777777778)):
        got = stage_filter(probe, inp, 48000.0, [x], 5000.0)
        checks.expect(abs(got["analogDenominator"][0] - 1005000.0 * (244300.0 + E)) <= 1e-12 * got["analogDenominator"][0],
                      f"input filter {x}: den[0]")
        dc = got["analogNumerator"][0] / got["analogDenominator"][0]
        checks.expect(abs(dc - 0.9950248756218905) <= 1e-15, f"input filter {x}: DC gain {dc!r}")

    # Effects loop: poles, zeros, polarity and gains.
    fx = stage_filter(probe, by_name("BrannochReravuZoduzirirFxLoopFilter"), 44100.0, [], None)
    poles = hz_roots(fx["analogDenominator"])
    for p, e in zip(poles, [1.973, 7.630, 81.22, 92.88e3]):
        checks.expect(abs(p - e) <= 5e-4 * e, f"effects loop: pole {p:.4f} Hz, printed {e}")
    zeros = np.roots(np.array(fx["analogNumerator"][2:])[::-1])
    small = np.sort(np.abs(zeros))[0] / (2 * np.pi)
    checks.expect(abs(small - 3.288) <= 5e-4, f"effects loop: zero {small:.4f} Hz")
    pv = np.polynomial.polynomial.polyval
    for f, e in ((500.0, 29.24), (1000.0, 29.33), (20000.0, 29.16)):
        h = pv(2j * np.pi * f, fx["analogNumerator"]) / pv(2j * np.pi * f, fx["analogDenominator"])
        checks.expect(abs(20 * np.log10(abs(h)) - e) <= 0.005 and h.real < 0, f"effects loop at {f} Hz: {h}")

    # TS input buffer and level network.
    buf = stage_filter(probe, by_name("BrannochReravuZoduzirirTSInputBuffer"), 44100.0, [], None)
    roots = np.sort(np.roots(np.array(buf["analogDenominator"])[::-1]).real)
    checks.expect(abs(roots[0] + 100.0) <= 0.05 and abs(roots[1] + 3.017) <= 5e-4, f"TS buffer poles {roots}")
    level = by_name("BrannochReravuZoduzirirTSLevelFilter")
    for x in np.linspace(0.0, 1.0, 21):
        got = stage_filter(probe, level, 44100.0, [x], 0.0)
        checks.expect(np.all(hz_roots(got["analogDenominator"]) < 2.0), f"TS level {x}: a pole above 2 Hz")

    # Tone stacks: the stored arrays against numpy nodal solves of the element tables, 20 Hz .. 20 kHz.
    rng = np.random.default_rng(59)
    s_values = 2j * np.pi * np.geomspace(20.0, 20000.0, 40)
    for name, elements, nodes, output in (
            ("BrannochReravuZoduzirirLeadTonestack", lead_elements, LEAD_NODES, "Y"),
            ("BrannochReravuZoduzirirCrunchTonestack", crunch_elements, CRUNCH_NODES, "X")):
        cls = by_name(name)
        settings = [list(rng.uniform(0.0, 1.0, 5)) for _ in range(200)]
        settings += [list(c) for c in itertools.product((0.0, 1.0), repeat=5)]
        if name.endswith("LeadTonestack"):
            settings += [[float("nan")] * 5]
        worst = 0.0
        for knobs in settings:
            if name.endswith("CrunchTonestack") and knobs[4] == 0.0:
                continue  # volume 0: no output at all (checked below)
            got = stage_filter(probe, cls, 48000.0, knobs, cls.zs)
            h = pv(s_values, got["analogNumerator"]) / pv(s_values, got["analogDenominator"])
            ref = nodal_response(elements(knobs, cls.zs), nodes, output, s_values)
            worst = max(worst, float(np.max(np.abs(h - ref) / np.abs(ref))))
        checks.expect(worst <= 1e-10, f"{name}: stored arrays vs nodal solve, worst {worst:.2e}")

    # All poles real and negative on a 5^5 knob grid. The denominators are the generator's polynomials evaluated
    # here (the stored arrays equal them to rounding, and the nodal checks above tie both to the networks; a probe
    # run per grid point would cost minutes). Certified with mpmath: numpy's root estimates give points between
    # which the 40-digit value of D changes sign as often as its degree (mpmath.polyroots where they do not).
    sys.path.insert(0, GENERATORS)
    import brannoch_tonestacks as generator
    mpmath.mp.dps = 40
    grid = (0.0, 0.25, 0.5, 0.75, 1.0)
    for name, network, legs in (("BrannochReravuZoduzirirLeadTonestack", generator.LEAD, lead_legs),
                                ("BrannochReravuZoduzirirCrunchTonestack", generator.CRUNCH, crunch_legs)):
        cls = by_name(name)
        # The sums of products in mpmath's own operations on the raw values (what mpf * and + call), without
        # making an mpf object per step.
        prec, rounding = mpmath.mp._prec_rounding
        terms = [(p, syms, (mpmath.mpf(c.numerator) / c.denominator)._mpf_)
                 for (p, syms), c in generator.polynomials(network)[0].items()]
        bad = 0
        for knobs in itertools.product(grid, repeat=5):
            q = {k: mpmath.mpf(v)._mpf_ for k, v in legs(list(knobs), cls.zs).items()}
            den = [mpmath.mpf(0)._mpf_] * 7
            for p, syms, c in terms:
                v = c
                for sym in syms:
                    v = mpf_mul(v, q[sym], prec, rounding)
                den[p] = mpf_add(den[p], v, prec, rounding)
            den = [mpmath.mp.make_mpf(d) for d in den]
            while den[-1] == 0:
                den = den[:-1]
            bad += int(not real_negative_roots(den))
        checks.expect(bad == 0, f"{name}: {bad} settings of the 5^5 grid with a pole off the negative axis")

    # Crunch at volume 0: no output, and the denominator drops to order 5.
    crunch = by_name("BrannochReravuZoduzirirCrunchTonestack")
    got = stage_filter(probe, crunch, 48000.0, [0.0] * 5, crunch.zs)
    checks.expect(all(v == 0.0 for v in got["analogNumerator"]) and got["analogDenominator"][6] == 0.0
                  and got["effectiveOrder"] == 5, "crunch at 0: silent, order 5")

    # The classes with a source resistance report the head's value by default.
    for cls in CLASSES:
        if cls.zs is None:
            refused = run_stagefilter(probe, "--class", cls.name, "--rate", "48000", "--zs", "1000", expect_ok=False)
            checks.expect(refused.returncode != 0, f"{cls.name}: takes no source resistance")
            continue
        arguments = ["--class", cls.name, "--rate", "48000", "--knobs", ",".join(["0.5"] * cls.knobs)]
        default = run_stagefilter(probe, *arguments)
        checks.expect(default["zs"] == cls.zs, f"{cls.name}: default source resistance {default['zs']}")
