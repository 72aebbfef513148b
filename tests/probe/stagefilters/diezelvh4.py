"""Reference of the VH4 model's stage filters: its own transcription of the interstage, power-amp and fixed-filter
tables, the tone stacks' network as a numeric nodal model (numpy), and the oracles of the model's filters."""
import itertools

import numpy as np

from .common import F, StageFilterClass, audio, linear

ZS = 41095.890410958906  # 62.5 kOhm parallel to 120 kOhm, the three driving triode stages
POWER_AMP_ZS = 1000.0
GAIN_TAPER = 12.0

# ---------------------------------------------------------------------------------------------------------------
# Interstages: rows a0 .. aN then b0 .. bN, columns (constant, x, R, x R) with x = t or B; None for an empty cell.

IS12CH2 = {
    "a": [
        (4.456637428571429e11, 1.1916142857142857e11, None, None),
        (1.0975898364162285e9, 3.606896348685714e8, 4.456637428571428e3, 1.1916142857142859e3),
        (4.501800971053388e5, 2.3610423693085945e5, 2.3247786498765715e0, 9.853449201142858e-1),
        (1.4321589306891427e1, 5.1943972099551104e1, 1.0319013681567361e-4, 2.568962956400229e-4),
        (None, 4.836452487428571e-4, 9.67290497485714e-10, 4.390644059999999e-9),
    ],
    "b": [
        (0.0, None, None, None),
        (None, 2.6215514285714287e8, None, None),
        (None, 1.5634376937142856e5, None, None),
        (None, 1.4253563203440002e1, None, None),
        (None, 1.3488042857142858e-6, None, None),
    ],
}

IS23CH2 = {
    "a": [
        (2.497570750988142e5, None, None, None),
        (1.1734027884952722e4, 1.1738582529644269e-4, 1.1738582529644269e-2, None),
        (1.4383658243211576e1, 5.489062577119799e-6, 1.633733306629597e-5, 5.517133788932807e-12),
        (2.4012683254870906e-3, 6.120590832392049e-9, 4.540694636280758e-9, 6.459811687183849e-15),
        (5.398993895666088e-8, 4.472346269020175e-13, 3.323624163559305e-13, 7.071540773530436e-19),
    ],
    "b": [
        (0.0, None, None, None),
        (5.8692912648221345e3, None, None, None),
        (7.66334939122925e0, 2.758566894466403e-6, None, None),
        (1.407056494186182e-3, 2.992406786890119e-9, None, None),
        (1.3812973043478263e-10, 2.9389304347826086e-16, None, None),
    ],
}

IS12CH3 = {
    "a": [
        (2.3040505072580647e14, 1.7209818548387098e13, None, None),
        (4.6396258112374835e11, 1.500109129806452e11, 4.60810101451613e5, 3.4419637096774204e4),
        (1.6206005135135248e8, 2.0652264101851937e8, 7.251687176087871e2, 5.447213491290323e1),
        (1.110090730064516e3, 7.089967190322582e3, 5.0458669548387085e-3, 2.6493183870967742e-2),
    ],
    "b": [
        (0.0, None, None, None),
        (None, 1.1358480241935487e11, None, None),
        (None, 1.7873198906129032e8, None, None),
        (None, 1.628709677419355e1, None, None),
    ],
}


def table_value(row, x, r):
    total = 0.0
    for cell, factor in zip(row, (1.0, x, r, x * r)):
        if cell is not None:
            total += cell * factor
    return total


def table_analog(table, x, r):
    return (np.array([table_value(row, x, r) for row in table["a"]]),
            np.array([table_value(row, x, r) for row in table["b"]]))


def bright_resistance(x):
    """0 Ohm when the switch is on (x >= 0.5 in single precision; NaN is off), else 10 MOhm."""
    return 0.0 if F(x) >= F(0.5) else 10_000_000.0


def is12ch2_analog(knobs, zs):
    return table_analog(IS12CH2, audio(knobs[0], GAIN_TAPER), zs)


def is23ch2_analog(knobs, zs):
    return table_analog(IS23CH2, bright_resistance(knobs[0]), zs)


def is12ch3_analog(knobs, zs):
    return table_analog(IS12CH3, audio(knobs[0], GAIN_TAPER), zs)


# ---------------------------------------------------------------------------------------------------------------
# Fixed filters.

INPUT_DEN = [383381564516.129, 16551674269.277418, 21948.350803870966, 0.0007504838709677419]
INPUT_NUM = [381474193548.3871, 16469017736.774193, 1500.9677419354834, 0.0]
IS23CH3_DEN = [(249757.0750988142, None), (886.0439402415813, 0.001173858252964427),
               (0.7107307015092176, 1.4058396246690278e-06), (4.780349606086959e-05, 1.9718351473043484e-10)]
IS23CH3_NUM = [0.0, 586.9291264822135, 0.636682295083004, 6.253043478260871e-08]


def input_analog(knobs, zs):
    return np.array(INPUT_DEN), np.array(INPUT_NUM)


def is23ch3_analog(knobs, zs):
    den = [c if per is None else c + per * zs for c, per in IS23CH3_DEN]
    return np.array(den), np.array(IS23CH3_NUM)


# ---------------------------------------------------------------------------------------------------------------
# Power amp: D_k = (Rlow + Rup)(a + b Rd + c Rp + d Rd Rp) + Rlow Rup (e + f Rd + g Rp + h Rd Rp),
# N_k = Rlow (n + u Rd + v Rp + w Rd Rp).

PA_DEN = [  # a, b, c, d, e, f, g, h
    [-1.885227599427e29, 0, 0, 0, -6.006370011515e22, 0, 0, 0],
    [-1.268700078214e27, -4.147500718739e23, -1.885227599427e23, 0, -7.411475683610e20, -1.321401402533e17,
     -6.006370011515e16, 0],
    [-2.076929847348e23, -8.723315618003e20, -8.722520182410e20, -4.147500718739e17, -1.612081919592e17,
     -5.214813663376e14, -5.120063939691e14, -1.321401402533e11],
    [-4.361657982986e20, -2.185988117803e14, -2.075936275977e17, -1.458298587046e11, -2.607553580415e14,
     -6.540938799513e10, -1.314779274889e11, -1.737078267547e7],
    [-1.092994058902e14, -1.196141353412e7, -7.292689076585e10, -1.311021376088e4, -3.270469399758e10,
     -1.008897497136e4, -8.695480312704e6, -2.806160334430e0],
    [-5.980706767062e6, 0, -6.555106880441e3, -1.195145397719e-8, -5.044487485681e3, -1.195145397719e-8,
     -1.403080179167e0, -3.326544124769e-12],
    [0, 0, -5.975726988596e-9, 0, -5.975726988596e-9, 0, -1.663272062384e-12, 0],
]
PA_NUM = [  # n, u, v, w
    [3.095305038887e30, 0, 0, 0],
    [3.829920086983e28, 6.809671085550e24, 3.095305038887e24, 0],
    [3.410628173836e24, 2.633140369233e22, 2.633084586543e22, 6.809671085550e18],
    [1.316570182877e22, 3.982424841907e15, 3.408817974767e18, 1.022682650174e12],
    [1.991212420954e15, -1.195643376163e7, 5.113293686535e11, -1.310882770083e4],
    [-5.978216880817e6, 0, -6.554413850415e3, -1.195145397719e-8],
    [0, 0, -5.975726988596e-9, 0],
]


def power_amp_resistances(knobs, zs):
    tm, td, tp = audio(knobs[0]), audio(knobs[1]), linear(knobs[2])
    return 1e6 * tm, (120000.0 + zs) + 1e6 * (1.0 - tm), 22000.0 * (1.0 - td), 680.0 + 22000.0 * (1.0 - tp)


def power_amp_analog(knobs, zs):
    low, up, rd, rp = power_amp_resistances(knobs, zs)
    den = [(low + up) * (a + b * rd + c * rp + d * rd * rp) + low * up * (e + f * rd + g * rp + h * rd * rp)
           for a, b, c, d, e, f, g, h in PA_DEN]
    num = [low * (n + u * rd + v * rp + w * rd * rp) for n, u, v, w in PA_NUM]
    return np.array(den), np.array(num)


# ---------------------------------------------------------------------------------------------------------------
# Tone stacks: the network as a numeric nodal model.

TONESTACK_SCALE = 247141.04024016
POTS = {"DiezelVH4TonestackChannel2": (22000.0, 220000.0), "DiezelVH4TonestackChannel3": (25000.0, 250000.0)}


def tonestack_legs(name, knobs, zs):
    """sourceResistance and the six legs: bass-and-mid, mid lower, treble upper, treble lower, volume upper and
    lower."""
    rm, rt = POTS[name]
    t0, t1, t2, t3 = audio(knobs[0]), linear(knobs[1]), linear(knobs[2]), audio(knobs[3])
    return [zs, t0 * 1e6 + (1 - t1) * rm, t1 * rm, (1 - t2) * rt, t2 * rt, (1 - t3) * 470000.0 + 470000.0,
            t3 * 470000.0]


NODES = ["drive", "coupled", "series1", "stackIn", "trebleTop", "capJunction", "bassJunction", "midWiper",
         "trebleWiper", "volumeWiper", "output", "series2"]


def tonestack_elements(legs):
    """(node, node, resistance in ohms or None, capacitance in farads or None); "ground" is the reference."""
    rs, bass_mid, mid_lower, treble_upper, treble_lower, volume_upper, volume_lower = legs
    return [
        ("drive", "ground", rs, None),
        ("drive", "coupled", None, 220e-9),
        ("coupled", "ground", 1000000.01, None),
        ("coupled", "series1", 470000.01, None),
        ("series1", "ground", None, 10e-6),
        ("coupled", "stackIn", 10000.01, None),
        ("stackIn", "trebleTop", None, 560e-12),
        ("stackIn", "capJunction", 39000.01, None),
        ("capJunction", "bassJunction", None, 22e-9),
        ("capJunction", "midWiper", None, 22e-9),
        ("trebleTop", "trebleWiper", treble_upper, None),
        ("trebleWiper", "bassJunction", treble_lower, None),
        ("bassJunction", "midWiper", bass_mid, None),
        ("midWiper", "ground", mid_lower, None),
        ("trebleWiper", "volumeWiper", volume_upper, None),
        ("volumeWiper", "ground", volume_lower, None),
        ("volumeWiper", "output", 10000.0, None),
        ("output", "series2", 1245.7536997818, None),
        ("series2", "ground", None, 118.932676968641e-12),
    ]


def nodal_matrix(legs, s):
    index = {n: i for i, n in enumerate(NODES)}
    Y = np.zeros((len(NODES), len(NODES)), complex)
    for a, b, r, c in tonestack_elements(legs):
        y = 1.0 / r if r is not None else s * c
        for x, z in ((a, b), (b, a)):
            if x in index:
                Y[index[x], index[x]] += y
                if z in index:
                    Y[index[x], index[z]] -= y
    return Y


def resistance_product(legs):
    return float(np.prod([r for _, _, r, _ in tonestack_elements(legs) if r is not None]))


def nodal_denominator(legs, s):
    """A(s) = K P det Y(s)."""
    scale = TONESTACK_SCALE * resistance_product(legs)
    return np.array([scale * np.linalg.det(nodal_matrix(legs, sv)) for sv in np.atleast_1d(s)])


def nodal_response(legs, s):
    """H(s) = V(output) / Vin from Y V = I with I = Vin / Rs at the drive node."""
    current = np.zeros(len(NODES), complex)
    current[NODES.index("drive")] = 1.0 / legs[0]
    return np.array([np.linalg.solve(nodal_matrix(legs, sv), current)[NODES.index("output")]
                     for sv in np.atleast_1d(s)])


def tonestack_response(name):
    def response(knobs, zs, s):
        return nodal_response(tonestack_legs(name, knobs, zs), s)
    return response


# ---------------------------------------------------------------------------------------------------------------

GAIN_EDGES = {0: [0.0568, 0.0569, 0.99958, 0.9996]}

CLASSES = [
    StageFilterClass("DiezelVH4InputFilter", 0, None, input_analog),
    StageFilterClass("DiezelVH4Interstage12Channel2", 1, ZS, is12ch2_analog, structural_zero=((), (0,)),
                     extra_knob_values=GAIN_EDGES, via="direct"),
    StageFilterClass("DiezelVH4Interstage23Channel2", 1, ZS, is23ch2_analog, structural_zero=((), (0,)),
                     extra_knob_values={0: [0.4999]}, via="direct"),
    StageFilterClass("DiezelVH4Interstage12Channel3", 1, ZS, is12ch3_analog, structural_zero=((), (0,)),
                     extra_knob_values=GAIN_EDGES, via="direct"),
    StageFilterClass("DiezelVH4Interstage23Channel3", 0, ZS, is23ch3_analog),
    StageFilterClass("DiezelVH4LinearizedPowerAmp", 3, POWER_AMP_ZS, power_amp_analog),
] + [
    StageFilterClass(name, 4, ZS, None, response=tonestack_response(name), structural_zero=((), (0, 1)))
    for name in POTS
]


def by_name(name):
    return next(c for c in CLASSES if c.name == name)


def db(x):
    return 20 * np.log10(np.abs(x))


def analog_h(result, s):
    pv = np.polynomial.polynomial.polyval
    return pv(s, result["analogNumerator"]) / pv(s, result["analogDenominator"])


def analog_db(result, f):
    return db(analog_h(result, 2j * np.pi * np.asarray(f, float)))


def close(a, b, rel):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return bool(np.all(np.abs(a - b) <= rel * np.abs(b)))


def roots_hz(poly):
    return np.sort(np.abs(np.roots(np.asarray(poly)[::-1]))) / (2 * np.pi)


def oracles(checks, probe, stage_filter, folder):
    def run(name, knobs, zs=None, rate=48000.0):
        cls = by_name(name)
        return stage_filter(probe, cls, rate, knobs, cls.zs if zs is None else zs)

    check_interstages(checks, run)
    check_power_amp(checks, run)
    check_fixed_filters(checks, run)
    check_tonestacks(checks, run)
    check_stability(checks, run)


def check_interstages(checks, run):
    # The control value read back from a0 = c + c_t t: t at knobs 0, 0.5, 1.
    for name, table in (("DiezelVH4Interstage12Channel2", IS12CH2), ("DiezelVH4Interstage12Channel3", IS12CH3)):
        c, ct = table["a"][0][:2]
        for x, t in ((0.0, 0.004999999888241291), (0.5, 0.07692307978868484), (1.0, 0.9950000047683716)):
            got = (run(name, [x])["analogDenominator"][0] - c) / ct
            checks.expect(abs(got - t) <= 1e-9 * t, f"{name}: t at knob {x} is {got!r}")
    # The printed rows at R = 41095.890410958906.
    rows = {
        ("DiezelVH4Interstage12Channel2", 0.5): (
            [4.548300069348766e11, 1.3122516351842892e9, 5.66995705275706e5, 2.337007651023034e1,
             9.083494894216964e-5],
            [0, 2.0165780971014075e7, 1.2026444245822142e4, 1.0964279795712777e0, 1.0375417968932009e-7]),
        ("DiezelVH4Interstage12Channel3", 0.5): (
            [2.317288829711528e14, 4.9454809211140485e11, 2.0792006162906748e8, 1.9465880851613556e3],
            [0, 8.73729281928604e9, 1.3748615055351982e7, 1.252853644687322e0]),
    }
    bright_off = ([2.497570750988142e5, 1.3390293639135407e4, 7.221299651943518e1, 6.644849767028921e-2,
                   4.830606202081755e-6],
                  [0, 5.8692912648221345e3, 3.524901833589329e1, 3.133112436308737e-2, 3.0770601652173913e-9])
    bright_on = ([2.497570750988142e5, 1.221643538617098e4, 1.505505549251141e1, 2.5878722146493133e-3,
                  6.764866839594571e-8],
                 [0, 5.8692912648221345e3, 7.66334939122925e0, 1.407056494186182e-3, 1.3812973043478263e-10])
    for x, row in ((0.0, bright_off), (0.4999, bright_off), (float("nan"), bright_off), (-1.0, bright_off),
                   (0.5, bright_on), (1.0, bright_on), (7.0, bright_on)):
        rows[("DiezelVH4Interstage23Channel2", x)] = row
    for (name, x), (den, num) in rows.items():
        got = run(name, [x])
        checks.expect(close(got["analogDenominator"], den, 1e-13), f"{name} {x}: denominator {got['analogDenominator']}")
        checks.expect(got["analogNumerator"][0] == 0.0 and close(got["analogNumerator"][1:], num[1:], 1e-13),
                      f"{name} {x}: numerator {got['analogNumerator']}")
    # Magnitudes at 1 kHz (and 10 kHz for Bright), printed to 0.01 dB.
    for name, printed in (("DiezelVH4Interstage12Channel2", [-56.42, -32.90, -14.00]),
                          ("DiezelVH4Interstage12Channel3", [-46.92, -23.75, -6.90])):
        for x, value in zip((0.0, 0.5, 1.0), printed):
            got = analog_db(run(name, [x]), [1000.0])[0]
            checks.expect(abs(got - value) <= 0.005 + 1e-9, f"{name} {x}: {got:.4f} dB at 1 kHz, printed {value}")
    for x, printed in ((1.0, (-10.59, -4.71)), (0.0, (-19.90, -6.73))):
        got = analog_db(run("DiezelVH4Interstage23Channel2", [x]), [10000.0, 1000.0])
        checks.expect(np.all(np.abs(got - printed) <= 0.005 + 1e-9),
                      f"Bright {x}: {got} dB at 10 kHz and 1 kHz, printed {printed}")
    # b0 is 0.0 for any source resistance, and a gain knob far outside 0 .. 1 lands on a bound.
    for name in ("DiezelVH4Interstage12Channel2", "DiezelVH4Interstage12Channel3"):
        for zs in (0.0, 1.0, 1e7):
            checks.expect(run(name, [0.3], zs)["analogNumerator"][0] == 0.0, f"{name}: b0 at R {zs}")
        low, high = run(name, [0.0]), run(name, [1.0])
        for x, expected in ((-1.0, low), (12.0 / 11.0 + 0.01, low), (1e30, low), (float("inf"), high),
                            (float("-inf"), high), (1.05, high)):
            got = run(name, [x])
            checks.expect(got["analogDenominator"] == expected["analogDenominator"], f"{name}: knob {x} at a bound")


def check_power_amp(checks, run):
    name = "DiezelVH4LinearizedPowerAmp"

    def h0(result):
        return result["analogNumerator"][0] / result["analogDenominator"][0]

    default = run(name, [0.5] * 3)
    checks.expect(abs(default["analogDenominator"][0] + 2.20271066e35) <= 5e-9 * 2.20271066e35, "power amp: D_0")
    checks.expect(abs(default["analogNumerator"][0] - 4.76200793e35) <= 5e-9 * 4.76200793e35, "power amp: N_0")
    for knobs, printed, digits in (([0.5] * 3, -2.161885, 5e-7), ([0.0, 0.5, 0.5], -0.0731166, 5e-8),
                                   ([1.0, 0.5, 0.5], -14.0719, 5e-5)):
        got = h0(run(name, knobs))
        checks.expect(abs(got - printed) <= digits, f"power amp {knobs}: H(0) = {got!r}, printed {printed}")
    for knobs, f, printed, tolerance in (
            ([0.0, 0.5, 0.5], 1000.0, -21.2, 0.05), ([0.5, 0.5, 0.5], 1000.0, 8.1, 0.05),
            ([1.0, 0.5, 0.5], 1000.0, 24.4, 0.05), ([0.5, 0.5, 0.5], 100.0, 8.1, 0.05),
            ([0.5, 1.0, 0.5], 100.0, 11.4, 0.05), ([0.5, 1.0, 0.5], 1000.0, 9.1, 0.05),
            ([0.5, 0.5, 0.0], 1000.0, 7.8, 0.05), ([0.5, 0.5, 1.0], 1000.0, 10.65, 0.005),
            ([0.5, 0.5, 0.0], 10000.0, 6.8, 0.05), ([0.5, 0.5, 0.5], 10000.0, 7.2, 0.05),
            ([0.5, 0.5, 1.0], 10000.0, 9.6, 0.05)):
        got = analog_db(run(name, knobs), [f])[0]
        checks.expect(abs(got - printed) <= tolerance + 1e-9, f"power amp {knobs}: {got:.3f} dB at {f} Hz, printed {printed}")
    deep10k = abs(analog_db(run(name, [0.5, 1.0, 0.5]), [10000.0])[0] - analog_db(default, [10000.0])[0])
    checks.expect(deep10k < 0.2, f"power amp: Deep moves 10 kHz by {deep10k:.3f} dB")
    band = np.geomspace(20.0, 20000.0, 50)
    lower = np.max(np.abs(analog_db(run(name, [0.5, 0.0, 0.5]), band) - analog_db(run(name, [0.5, 0.75, 0.5]), band)))
    checks.expect(lower < 0.2, f"power amp: Deep 0 .. 0.75 moves the response by {lower:.3f} dB")
    # Deep and Presence leave N_0 and D_0 alone; the top coefficients never vanish; Rs reaches the denominator only.
    for knobs in ([0.5, 0.0, 0.5], [0.5, 1.0, 0.5], [0.5, 0.5, 0.0], [0.5, 0.5, 1.0]):
        got = run(name, knobs)
        checks.expect(got["analogNumerator"][0] == default["analogNumerator"][0]
                      and got["analogDenominator"][0] == default["analogDenominator"][0], f"power amp {knobs}: N_0, D_0")
    for knobs in ([0.0] * 3, [1.0] * 3, [0.5] * 3):
        got = run(name, knobs)
        checks.expect(got["analogNumerator"][6] != 0.0 and got["analogDenominator"][6] != 0.0 and
                      got["effectiveOrder"] == 6, f"power amp {knobs}: order 6")
        other = run(name, knobs, 50000.0)
        checks.expect(other["analogNumerator"] == got["analogNumerator"]
                      and other["analogDenominator"] != got["analogDenominator"], f"power amp {knobs}: Rs")
    master = [run(name, [x, 0.5, 0.5]) for x in (0.3, 0.7)]
    checks.expect(all(a != b for a, b in zip(master[0]["analogNumerator"][:6], master[1]["analogNumerator"][:6]))
                  and all(a != b for a, b in zip(master[0]["analogDenominator"], master[1]["analogDenominator"])),
                  "power amp: Master Volume changes every coefficient")


def check_fixed_filters(checks, run):
    inp = run("DiezelVH4InputFilter", [])
    checks.expect(abs(analog_h(inp, 0.0) - 200.0 / 201.0) <= 1e-12, "input filter: DC gain 200/201")
    h20k = analog_h(inp, 2j * np.pi * 20000.0)
    checks.expect(abs(db(h20k) + 0.16) <= 0.005 and abs(np.degrees(np.angle(h20k)) + 8.8) <= 0.05,
                  f"input filter: {db(h20k):.3f} dB, {np.degrees(np.angle(h20k)):.2f} deg at 20 kHz")
    poles, zeros = roots_hz(inp["analogDenominator"]), roots_hz(inp["analogNumerator"][:3])
    checks.expect(abs(poles[0] - 3.69) <= 0.005 and abs(zeros[0] - 3.69) <= 0.005, "input filter: pair at 3.69 Hz")
    checks.expect(abs(poles[1] - 123e3) <= 0.5e3 and abs(poles[2] - 4.5e6) <= 0.05e6 and abs(zeros[1] - 1.75e6) <= 0.005e6,
                  f"input filter: poles {poles}, zeros {zeros}")

    ch3 = run("DiezelVH4Interstage23Channel3", [])
    checks.expect(close(ch3["analogDenominator"], [249757.0750988142, 934.284690363407, 0.7685049326599995,
                                                   5.590692817307924e-05], 1e-13), "channel 3 interstage: denominator")
    high = ch3["analogNumerator"][3] / ch3["analogDenominator"][3]
    checks.expect(abs(high - 0.0011185) <= 5e-8, f"channel 3 interstage: high-frequency gain {high!r}")
    poles, zeros = roots_hz(ch3["analogDenominator"]), roots_hz(ch3["analogNumerator"][1:])
    checks.expect(close(poles, [61.6, 147.7, 1978.0], 0.0004) and close(zeros, [146.7, 1.62e6], 0.003),
                  f"channel 3 interstage: poles {poles}, zeros {zeros}")
    for f, printed, tolerance in ((20.0, -11.0, 0.05), (300.0, -1.1, 0.1), (500.0, -1.1, 0.1), (2000.0, -3.8, 0.05),
                                  (20000.0, -20.9, 0.05)):
        got = analog_db(ch3, [f])[0]
        checks.expect(abs(got - printed) <= tolerance, f"channel 3 interstage: {got:.3f} dB at {f} Hz")
    for zs in (1000.0, 200000.0):
        checks.expect(run("DiezelVH4Interstage23Channel3", [], zs)["analogNumerator"] == ch3["analogNumerator"],
                      f"channel 3 interstage: numerator at Z {zs}")


CHECK_ROWS = [
    ("DiezelVH4TonestackChannel2", [0.5, 0.5, 0.5, 0.5],
     [3.02956895052e11, 4.53814589126e12, 4.43842414092e11, 2.79510019856e9, 2.78067266419e6, 329.695425184,
      2.83248732981e-3],
     [0, 0, 1.67899752513e7, 7.89194969802e7, 3.10758707838e4, 5.89845981506, 8.73238747529e-7]),
    ("DiezelVH4TonestackChannel3", [0.5, 0.5, 0.5, 0.5],
     [3.07405433777e11, 4.60481413681e12, 4.50827657295e11, 2.87572299106e9, 2.92786272335e6, 380.220512858,
      3.29213350509e-3],
     [0, 0, 1.72188171421e7, 8.09359670369e7, 3.53678173728e4, 7.07615902464, 1.04763342225e-6]),
    ("DiezelVH4TonestackChannel2", [0.0, 0.5, 0.5, 0.5],
     [2.66170900311e11, 3.98636690159e12, 3.78842455818e11, 1.49385364042e9, 4.32643766884e5, 33.4107433304,
      2.74921763884e-4],
     [0, 0, 3.58830738482e6, 1.68663115204e7, 5.95245069682e3, 0.572940472548, 8.47567204398e-8]),
    ("DiezelVH4TonestackChannel2", [0.5, 0.5, 1.0, 0.5],
     [3.29870554594e11, 4.94130508287e12, 4.83357741748e11, 3.04975370859e9, 3.00163597859e6, 319.071083211,
      2.70534041866e-3],
     [0, 0, 1.70297304229e7, 8.00467577664e7, 3.3010457778e4, 9.40509238536, 1.39274184918e-6]),
]


def tonestack_settings():
    rng = np.random.default_rng(4)
    settings = []
    for k in range(4):
        for v in (0.0, 0.5, 1.0):
            knobs = [0.5] * 4
            knobs[k] = v
            settings.append(knobs)
    settings += [[0.0] * 4, [1.0] * 4, [0.5, float("nan"), 0.5, 0.5]]
    settings += [list(rng.uniform(0.0, 1.0, 4)) for _ in range(30)]
    return settings


def check_tonestacks(checks, run):
    s_values = np.concatenate([2j * np.pi * np.geomspace(10.0, 100000.0, 20), np.geomspace(1.0, 1e6, 5)])
    pv = np.polynomial.polynomial.polyval
    for name in POTS:
        for zs in (ZS, 1000.0, 200000.0):
            for knobs in tonestack_settings():
                got = run(name, knobs, zs)
                den, num = np.array(got["analogDenominator"]), np.array(got["analogNumerator"])
                legs = tonestack_legs(name, knobs, zs)
                label = f"{name} {knobs} Zs {zs}"
                a_nodal = nodal_denominator(legs, s_values)
                worst = np.max(np.abs(pv(s_values, den) - a_nodal) / np.abs(a_nodal))
                checks.expect(worst <= 1e-10, f"{label}: A(s) vs K P det Y off by {worst:.2e}")
                h = nodal_response(legs, s_values)
                worst = np.max(np.abs(pv(s_values, num) / pv(s_values, den) - h) / np.abs(h))
                checks.expect(worst <= 1e-10, f"{label}: B/A vs the nodal solution off by {worst:.2e}")
                checks.expect(num[0] == 0.0 and num[1] == 0.0, f"{label}: numerator s^0, s^1")
                five = TONESTACK_SCALE * (legs[1] + legs[2] + legs[4] + legs[5] + legs[6])
                checks.expect(abs(den[0] - five) <= 1e-13 * five, f"{label}: A(0) = {den[0]!r}, expected {five!r}")
        # The numerator does not depend on the source resistance, bit for bit.
        for knobs in ([0.5] * 4, [0.1, 0.9, 0.3, 0.7]):
            nums = {tuple(run(name, knobs, zs)["analogNumerator"]) for zs in (ZS, 1000.0, 200000.0, 0.0)}
            checks.expect(len(nums) == 1, f"{name} {knobs}: numerator depends on the source resistance")
        # A NaN knob gives the coefficients of 1.0 in that knob.
        for k in range(4):
            knobs_nan, knobs_one = [0.5] * 4, [0.5] * 4
            knobs_nan[k], knobs_one[k] = float("nan"), 1.0
            a, b = run(name, knobs_nan), run(name, knobs_one)
            checks.expect(a["analogDenominator"] == b["analogDenominator"] and a["analogNumerator"] == b["analogNumerator"]
                          and a["digitalNumerator"] == b["digitalNumerator"], f"{name}: NaN knob {k} = 1.0")
    for name, knobs, row_a, row_b in CHECK_ROWS:
        got = run(name, knobs, ZS)
        checks.expect(close(got["analogDenominator"], row_a, 1e-11), f"{name} {knobs}: check row A {got['analogDenominator']}")
        checks.expect(got["analogNumerator"][:2] == [0.0, 0.0] and close(got["analogNumerator"][2:], row_b[2:], 1e-11),
                      f"{name} {knobs}: check row B {got['analogNumerator']}")
    two, three = run("DiezelVH4TonestackChannel2", [0.5] * 4), run("DiezelVH4TonestackChannel3", [0.5] * 4)
    checks.expect(all(a != b for a, b in zip(two["analogDenominator"], three["analogDenominator"])),
                  "tone stacks: the channels differ at the defaults")


def check_stability(checks, run):
    """All poles in the left half-plane on a grid of every knob at 0, 0.25, 0.5, 0.75 and 1 (Bright also at 0.4999
    and 0.5), the source resistance halved, as given and doubled; every power-amp D_k negative as well."""
    grid = (0.0, 0.25, 0.5, 0.75, 1.0)
    jobs = []
    for scale in (0.5, 1.0, 2.0):
        for name in ("DiezelVH4Interstage12Channel2", "DiezelVH4Interstage23Channel2", "DiezelVH4Interstage12Channel3"):
            values = grid + ((0.4999, 0.5) if name == "DiezelVH4Interstage23Channel2" else ())
            jobs += [(name, [x], ZS * scale) for x in values]
        jobs += [("DiezelVH4LinearizedPowerAmp", list(k), POWER_AMP_ZS * scale) for k in itertools.product(grid, repeat=3)]
        for name in POTS:
            jobs += [(name, list(k), ZS * scale) for k in itertools.product(grid, repeat=4)]
    results = [run(*job)["analogDenominator"] for job in jobs]
    failures = {}
    for (name, knobs, zs), den in zip(jobs, results):
        bad = np.any(np.roots(np.asarray(den)[::-1]).real >= 0)
        if name == "DiezelVH4LinearizedPowerAmp":
            bad = bad or any(d >= 0.0 for d in den)
        if bad:
            failures.setdefault(name, []).append((knobs, zs))
    for name in [c.name for c in CLASSES if c.knobs]:
        checks.expect(name not in failures, f"{name}: unstable settings {failures.get(name, [])[:5]}")
