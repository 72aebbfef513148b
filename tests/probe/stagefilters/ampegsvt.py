"""Reference of the SVT model's stage filters: its own transcription of the input network's formula, the power
amp's table, the interstage's Ultra Low tables, the mid control's constants and the tone stack's two tables,
evaluated with numpy in closed form (products of polynomials, not the filters' sums), and the oracles the
filters' own descriptions give: printed coefficient rows, gains, poles and zeros, and the tone stack's network
facts, which use no table at all."""
from fractions import Fraction

import numpy as np

from .common import F, StageFilterClass, audio, analog_db, clamp, linear

P = np.polynomial.polynomial

# ---------------------------------------------------------------------------------------------------------------
# The source resistances the model passes, from its stages (rp = 62.5 kOhm, mu = 94.08).

RP = 62500.0
MU = 94.08


def parallel(a, b):
    return a * b / (a + b)


INPUT_ZS = 5000.0
FOLLOWER_ZS = parallel(47000.0, (RP + 220000.0) / (MU + 1.0))  # the cathode follower
TRIODE_ZS = parallel(47000.0, RP + (MU + 1.0) * 1500.0)  # the triode stage's plate, unbypassed 1.5 kOhm cathode

# ---------------------------------------------------------------------------------------------------------------
# Input network: the divider (G + Ra, Ra bridged by C, Rb to ground) on the grid of the first triode stage.

INPUT_P = 611064.1878669276
INPUT_Q = 0.20448375733855184
INPUT_M = 5.312995913894325e-05
INPUT_MODES = {0: (1e-12, 47000.0, 5600000.0), 1: (4.7e-10, 100000.0, 46608.818841862936)}  # C, Ra, Rb


def input_mode(x):
    return 1 if F(x) >= F(0.5) else 0


def input_analog(knobs, zs):
    C, Ra, Rb = INPUT_MODES[input_mode(knobs[0])]
    G = zs
    # Numerator Rb (1 + s C Ra)(P + s Q); denominator as the divider loads the stage.
    num = Rb * P.polymul([1.0, C * Ra], [INPUT_P, INPUT_Q])
    den = np.array([INPUT_P * (G + Ra + Rb),
                    INPUT_Q * (G + Ra + Rb) + INPUT_M * (G + Ra) * Rb + INPUT_P * C * Ra * (G + Rb),
                    C * Ra * (INPUT_Q * (G + Rb) + INPUT_M * G * Rb)])
    return den, np.asarray(num, float)


# ---------------------------------------------------------------------------------------------------------------
# Power amp: coefficient = constant + factor R, R = 15 kOhm t (audio taper), held at 1000 Ohm or more.

POWER_AMP_DEN = [(-1.05888870062197e34, -4.45932974890504e30), (6.71747450460721e28, -7.06105537219928e25),
                 (-3.27994624911587e21, -1.73035007510899e18)]
POWER_AMP_NUM = {0: [(4.98851946081489e37, -1.1179933931857e32), (1.32692061979214e30, -2.97380514972904e24)],
                 1: [(-1.72494138393882e36, -1.72821439857822e33), (-4.58825571045747e28, -4.5969617617178e25)]}
POWER_AMP_FLOOR = 1000.0


def power_amp_leg(x):
    return max(15000.0 * audio(x), POWER_AMP_FLOOR)


def power_amp_analog(tap):
    def analog(knobs, zs):
        R = power_amp_leg(knobs[0])
        den = np.array([c + f * R for c, f in POWER_AMP_DEN])
        num = np.array([c + f * R for c, f in POWER_AMP_NUM[tap]] + [0.0])
        return den, num
    return analog


# ---------------------------------------------------------------------------------------------------------------
# Interstage: Ultra Low tables (rows k = 0 .. 5 or 0 .. 3) and numerator lists n_1 ...

TS_DEN = {  # monomial: (a0, ..., a7)
    "1": (306887.868852459, 49549.576847066885, 1400.2340641232554, 0.44027458792463176, 3.750267390437078e-05, 8.815988661049023e-10, 2.8420849037974587e-16, 0),
    "t0": (0, 5960.683076721311, 902.8076104098818, 15.645160752611151, 0.0046592108860131045, 3.8296353990896054e-07, 8.818556603878865e-12, 2.8420849037974586e-18),
    "t1": (0, 129.81356852459018, 20.951430930824074, 0.5909166560839897, 0.00014776524175027643, 6.802833919314469e-09, 3.6358759987499355e-14, 0),
    "t0^2": (0, 0, -666.9078758349903, -13.092274571806943, -0.00435768629998307, -3.7504076776521177e-07, -8.815998727465447e-12, -2.8420849037974586e-18),
    "t0*t1": (0, 0, 2.4528994959213115, 0.37134327604738954, 0.006321598882556409, 1.5048255598643123e-06, 6.834487199946876e-11, 3.6358759987499355e-16),
    "t1^2": (0, 0, -0.00677915302295082, -0.0010933521406294917, -3.078649029200394e-05, -6.106242448505239e-09, -3.6358759987499355e-14, 0),
    "t0^2*t1": (0, 0, 0, -0.27533356917956725, -0.005292441437046183, -1.4450970848383595e-06, -6.801764315958126e-11, -3.6358759987499355e-16),
    "t0*t1^2": (0, 0, 0, -0.00012880390743606559, -1.9402128312825427e-05, -3.2897377753203405e-07, -6.137895729137645e-11, -3.6358759987499355e-16),
    "t0^2*t1^2": (0, 0, 0, 0, 1.437180440865574e-05, 2.7551462574336443e-07, 6.105172845148896e-11, 3.6358759987499355e-16),
    "r": (0, 0.030688786885245904, 0.0011434103535591475, 1.3109534650605126e-06, 1.5575680734018998e-10, 4.5638506429838104e-15, 1.4754011005900149e-21, 0),
    "t0*r": (0, 0, 0.0005960683076721312, 1.1173151877289817e-05, 1.3584600077080462e-08, 1.5875793881027332e-12, 4.564827186041133e-17, 1.475401100590015e-23),
    "t1*r": (0, 0, 1.2981356852459019e-05, 4.828585720069976e-07, 5.259177295853406e-10, 3.259873977040447e-14, 1.8825895548209973e-19, 0),
    "t0^2*r": (0, 0, 0, -6.577248425154099e-07, -1.222589174076788e-08, -1.5465186820202124e-12, -4.563499325050602e-17, -1.475401100590015e-23),
    "t0*t1*r": (0, 0, 0, 2.4528994959213116e-07, 4.4758300353225555e-09, 5.234118443883729e-12, 3.2714849673639633e-16, 1.882589554820997e-21),
    "t1^2*r": (0, 0, 0, -6.77915302295082e-10, -2.5138133517899987e-11, -2.4612487513035064e-14, -1.522692974301585e-19, 0),
    "t0^2*t1*r": (0, 0, 0, 0, -2.7250752779278696e-10, -4.9425974515358956e-12, -3.2545416613705744e-16, -1.882589554820997e-21),
    "t0*t1^2*r": (0, 0, 0, 0, -1.288039074360656e-11, -2.347135137685751e-13, -2.469858496151498e-16, -1.5226929743015848e-21),
    "t0^2*t1^2*r": (0, 0, 0, 0, 0, 1.3558306045901644e-14, 2.456154259382784e-16, 1.5226929743015848e-21),
}
TS_NUM = {  # monomial: (b2, ..., b7)
    "1": (23.300932113114754, 0.03315960738811709, 2.7935515914170304e-06, 9.97360549274046e-13, 0, 0),
    "t0": (1059.1332778688527, 1.3786362394195855, 0.00039592924853887107, 2.7958435216756804e-08, 9.97360549274046e-15, 0),
    "t1": (0, 0.009856294283847544, 1.4489479001465067e-05, 1.312576586332432e-09, 4.687594581588017e-16, 0),
    "t0^2": (0, -1.1089125419286887, -0.00037079768832154697, -2.794945897181334e-08, -9.97360549274046e-15, 0),
    "t0*t1": (0, 0.4480133765385247, 0.0005883056259274502, 1.7511392650933185e-07, 1.3136537935539977e-11, 4.687594581588016e-18),
    "t1^2": (0, 0, -5.14717590378705e-07, -5.149021413464842e-10, -1.8455096777905573e-16, 0),
    "t0^2*t1": (0, 0, -0.0004714096306466477, -1.6330562716189168e-07, -1.3132319100416549e-11, -4.687594581588016e-18),
    "t0*t1^2": (0, 0, -2.3396254108122955e-05, -2.8037101101884895e-08, -5.157225542850656e-12, -1.8455096777905576e-18),
    "t0^2*t1^2": (0, 0, 0, 2.3396254108122956e-08, 5.155564584140644e-12, 1.8455096777905576e-18),
}
ULTRA_LOW = {  # row: (entries by k, columns 1, Rlow, Rup, Rlow Rup, Rs, Rlow Rs, Rup Rs, Rlow Rup Rs; n_1 ...)
    "0": ([
        (2.5806552026e14, 258001.02, 258001.02, 0, 0, 0, 0, 0),
        (3.67767726123e12, 530990.093579, 519808.093929, 1.1179204848e-5, 25806552.026, 0.025800102, 0.025800102, 0),
        (10505242723.9, 6608.37943552, 6449.02636485, 2.25233253382e-5, 109727.980164, 0.0528410083121, 0.0517228083471, 1.1179204848e-12),
        (2777672.05484, 11.6612688037, 11.2060897534, 2.79434855758e-7, 56.5441739341, 0.000132583726154, 0.000127829301934, 2.24115332786e-12),
        (0.243217879609, 0.00287055771103, 0.00275024082805, 4.85536290077e-10, 0.00275421123406, 5.13805902439e-8, 4.8930943105e-8, 5.53865758037e-15),
        (0, 2.40809781791e-10, 2.40809781791e-10, 1.19125626715e-13, 2.40809781791e-10, 1.23410545726e-13, 4.28491901183e-15, 2.119696546e-18),
    ], [2580.010458, 9.16442313196, 9.16557257918, 0.00275006214695, 2.40809781791e-10]),
    "1": ([
        (2.5806552026e14, 258001.02, 258001.02, 0, 0, 0, 0, 0),
        (5.11222544419e13, 25868844.0509, 25857662.0512, 1.1179204848e-5, 25806552.026, 0.025800102, 0.025800102, 0),
        (711880859859, 2823072.32258, 2820857.19218, 0.00112041456545, 4854185.69823, 2.58662640404, 2.58550820407, 1.1179204848e-12),
        (206256803.361, 24245.5536354, 24214.7079748, 0.000122227869792, 25282.8041827, 0.25644617837, 0.256235846214, 1.12030277339e-10),
        (18.0607336343, 6.88420370396, 6.87526928196, 1.04921452875e-6, 6.87536282174, 0.000123417298467, 0.000122321810962, 1.11027099137e-11),
        (0, 6.02024454477e-7, 6.02024454477e-7, 2.97814066786e-10, 6.02024454477e-7, 3.08526364316e-10, 1.07122975296e-11, 5.299241365e-15),
    ], [2580.010458, 458.210083326, 22913.9294813, 6.87515536738, 6.02024454477e-7]),
    "2": ([
        (103200413160, 258001.02, 258001.02, 0, 0, 0, 0, 0),
        (836912856.297, 3041.68257192, 3037.21088975, 1.1179204848e-5, 10320.041316, 0.025800102, 0.025800102, 0),
        (336393.163203, 3.20158287092, 3.16531976155, 1.31601611768e-7, 6.29096930967, 4.61672113915e-5, 4.57200431752e-5, 1.1179204848e-12),
        (31.9245819326, 0.000680121209449, 0.000665548443076, 1.37142031544e-10, 0.000969602891758, 1.44046906789e-8, 1.4132141643e-8, 1.98095521086e-15),
        (2.7937188874e-6, 3.30196199893e-8, 3.16376017388e-8, 2.88262549334e-14, 3.1664210131e-8, 1.24447949646e-12, 1.20249039834e-12, 6.12173315161e-19),
        (0, 2.76605830435e-15, 2.76605830435e-15, 1.36833490145e-18, 2.76605830435e-15, 1.4735535859e-18, 1.05218684445e-19, 5.20503844709e-23),
    ], [2580.010458, 0.701988829717, 0.000210590328349, 3.15977704993e-8, 2.76605830435e-15]),
    "outside": ([
        (64500260160, 258001.02, 258001.02, 0, 0, 0, 0, 0),
        (387007244.129, 2711.82837827, 2709.03357683, 1.1179204848e-5, 6450.026016, 0.025800102, 0.025800102, 0),
        (33.8977733377, 0.791009283465, 0.774240473398, 1.1738166253e-7, 0.000564962839998, 1.31817920267e-5, 1.29023118832e-5, 1.1179204848e-12),
        (0, 6.77955466753e-8, 6.77955466753e-8, 3.35376201336e-11, 0, 1.12992568e-12, 1.12992568e-12, 5.58960287117e-16),
    ], [2580.010458, 0.000225985140519]),
}

ULTRA_LOW_COLUMNS_WITHOUT_RUP = (0, 1, 4, 5)


def ultra_low_row(x):
    """"0", "1", "2" or "outside": trunc(3 x) in single precision, 3 read as 2; NaN, infinities and every other
    position read as outside."""
    with np.errstate(all="ignore"):
        product = F(3) * F(x)
    if not np.isfinite(product) or abs(float(product)) >= 2.0 ** 31:
        return "outside"
    p = int(product)
    if p > 2:
        p -= 1
    return str(p) if 0 <= p <= 2 else "outside"


def ultra_high_capacitance(x):
    q = F(1) if F(x) >= F(0.5) else F(0)
    return float(F(clamp(q) * F(500))) * 1e-12


def interstage_parts(knobs, zs):
    g = linear(knobs[0])
    r_low, r_up = 1e6 * g, 1e6 * (1.0 - g)
    rows, numerator = ULTRA_LOW[ultra_low_row(knobs[1])]
    columns = np.array([1.0, r_low, r_up, r_low * r_up, zs, r_low * zs, r_up * zs, r_low * r_up * zs])
    d0 = np.array([np.dot(row, columns) for row in rows])
    e = np.array([sum(row[j] * columns[j] for j in ULTRA_LOW_COLUMNS_WITHOUT_RUP) for row in rows])
    n0 = r_low * np.array([0.0] + list(numerator))
    return r_low, r_up, ultra_high_capacitance(knobs[2]), d0, e, n0


def interstage_analog(knobs, zs):
    """N0(s) (1 + s Rup Cu) / (D0(s) + s Rup Cu E(s)), padded to order 6."""
    _, r_up, cu, d0, e, n0 = interstage_parts(knobs, zs)
    bridge = r_up * cu
    den = P.polyadd(d0, P.polymul([0.0, bridge], e))
    num = P.polymul(n0, [1.0, bridge])
    return np.pad(den, (0, 7 - len(den))), np.pad(num, (0, 7 - len(num)))


# ---------------------------------------------------------------------------------------------------------------
# Mid control: H = (B (1 + s^2 L C) + C V) / (A (1 + s^2 L C) + C U), U and V of the pot position t.

MID_A = [4.5616176090655e31, 1.54178101116497e31, 3.04319918037446e29]
MID_B = [4.50422555554906e31, 1.52573841196496e31, 2.94383516029436e29]
MID_U = {1: (1.00355591961059e37, 2.28080880453275e36, 0.0),
         2: (3.89278930782558e35, 8.84724802472869e34, -7.75474993541135e34),
         3: (1.53692407466275e33, 1.05403742646525e34, -1.19470621299887e34)}
MID_V = {1: (9.90929667263049e36, 2.25211277777453e36, 0.0),
         2: (3.91762959679266e35, 8.90370322436041e34, -7.65718344443339e34),
         3: (1.63408527575338e32, 1.30729867026215e34, -1.14874301596511e34)}
MID_BRANCHES = {"0": (0.8, 1e-6), "1": (0.3, 150e-9), "2": (0.1, 33e-9), "outside": (0.0, 0.0)}  # L, C


def mid_analog(knobs, zs):
    t = linear(knobs[0])
    L, C = MID_BRANCHES[ultra_low_row(knobs[1])]  # the same three-position reading
    resonance = [1.0, 0.0, L * C]

    def branch(table):
        return [0.0] + [c0 + c1 * t + c2 * t * t for c0, c1, c2 in (table[1], table[2], table[3])]

    den = P.polyadd(P.polymul(MID_A, resonance), C * np.array(branch(MID_U)))
    num = P.polyadd(P.polymul(MID_B, resonance), C * np.array(branch(MID_V)))
    return np.pad(den, (0, 5 - len(den))), np.pad(num, (0, 5 - len(num)))


# ---------------------------------------------------------------------------------------------------------------
# Tone stack: a_k and b_k as sums of monomials in t0 (Bass), t1 (Treble) and r.

TS_A0 = 306887.868852459


def tonestack_analog(knobs, zs):
    """Summed exactly (rational arithmetic on the doubles), then rounded once: near the pot ends the terms of a7 and
    b7 cancel to about 1/200 of their size, where a double sum loses some 1e-12."""
    t0, t1, r = Fraction(audio(knobs[0])), Fraction(audio(knobs[1])), Fraction(zs)
    names = {"1": Fraction(1), "t0": t0, "t1": t1, "t0^2": t0 ** 2, "t0*t1": t0 * t1, "t1^2": t1 ** 2,
             "t0^2*t1": t0 ** 2 * t1, "t0*t1^2": t0 * t1 ** 2, "t0^2*t1^2": t0 ** 2 * t1 ** 2}
    for name in list(names):
        names[name + "*r" if name != "1" else "r"] = names[name] * r
    den = [sum(names[m] * Fraction(column[k]) for m, column in TS_DEN.items()) for k in range(8)]
    num = [Fraction(0), Fraction(0)] + [sum(names[m] * Fraction(column[k]) for m, column in TS_NUM.items())
                                        for k in range(6)]
    den[0] = Fraction(TS_A0)
    return np.array([float(v) for v in den]), np.array([float(v) for v in num])


# ---------------------------------------------------------------------------------------------------------------

SWITCH_BOUNDARIES = [0.4999, 0.5, float(F(1.0 / 3.0)), float(np.nextafter(F(1.0 / 3.0), F(0))), float(F(2.0 / 3.0)),
                     1.4, -0.4]

CLASSES = [
    StageFilterClass("AmpegSVTInputFilter", 1, INPUT_ZS, input_analog, via="direct",
                     extra_knob_values={0: [0.4999, 0.5]}),
    StageFilterClass("AmpegSVTInterstage23Channel1", 3, FOLLOWER_ZS, interstage_analog,
                     structural_zero=((), (0,)),
                     extra_knob_values={1: SWITCH_BOUNDARIES, 2: [0.4999, 0.5]}),
    StageFilterClass("AmpegSVTMidControlChannel1", 2, None, mid_analog, extra_knob_values={1: SWITCH_BOUNDARIES}),
    StageFilterClass("AmpegSVTTonestackChannel1", 2, TRIODE_ZS, tonestack_analog, structural_zero=((), (0, 1)),
                     extra_knob_values={0: [1.3, -0.4], 1: [1.3, -0.4]}),
    StageFilterClass("AmpegSVTLinearizedPowerAmp", 1, None, power_amp_analog(0), via="direct",
                     structural_zero=((), (2,)), extra_knob_values={0: [0.2714, 0.2821]},
                     arguments=("--tap", "0")),
    StageFilterClass("AmpegSVTLinearizedPowerAmp", 1, None, power_amp_analog(1), via="direct",
                     structural_zero=((), (2,)), extra_knob_values={0: [0.2714, 0.2821]},
                     arguments=("--tap", "1")),
]


def by_name(name, tap=None):
    return next(c for c in CLASSES if c.name == name and (tap is None or c.arguments == ("--tap", str(tap))))


def close(got, expected, rel):
    return all((g == 0.0) if e == 0.0 else abs(g - e) <= rel * abs(e) for g, e in zip(got, expected))


def gain_db(result, f):
    return float(analog_db(result, [f])[0])


def oracles(checks, probe, stage_filter, folder):
    def run(name, knobs, zs=None, rate=48000.0, tap=None):
        cls = by_name(name, tap)
        return stage_filter(probe, cls, rate, knobs, cls.zs if zs is None else zs)

    check_source_resistances(checks)
    check_input_filter(checks, run)
    check_power_amp(checks, run)
    check_interstage(checks, run)
    check_mid_control(checks, run)
    check_tonestack(checks, run)
    check_stability(checks, run)


def check_source_resistances(checks):
    for name, got, printed in (("follower", FOLLOWER_ZS, 2794.5218741975814),
                               ("triode stage", TRIODE_ZS, 38238.29922259242)):
        checks.expect(abs(got - printed) <= 1e-15 * printed, f"{name} Zs {got!r}")
    # The input network's constants from the triode stage's components.
    rp, gm, RL, Rk, Ci = 62500.0, 0.0016, parallel(220000.0, 10e6), 3300.0, 2.4e-12
    checks.expect(abs(RL - 215264.1878669276) <= 1e-15 * RL, "RL")
    for name, got, typed in (("P", rp + RL + Rk + gm * rp * Rk, INPUT_P),
                             ("Q", Ci * RL * (rp + Rk + gm * rp * Rk), INPUT_Q),
                             ("M", Ci * (rp + RL + Rk + gm * rp * Rk + gm * rp * RL), INPUT_M)):
        checks.expect(abs(got - typed) <= 1e-14 * typed, f"input {name}: {got!r} against {typed!r}")
    checks.expect(abs(parallel(47000.0, 5.6e6) - INPUT_MODES[1][2]) <= 1e-15 * INPUT_MODES[1][2], "mode 1 Rb")


def check_input_filter(checks, run):
    name = "AmpegSVTInputFilter"
    mode0 = ([3453734789823.8745, 16788161.992068496, 0.12378720484133074],
             [3421959452054.7944, 1305941.1353424657, 0.05382012493150685])
    mode1 = ([92642719759.06714, 1773221.773885211, 1.0779350544005806],
             [28480980033.039726, 1348136.8079547633, 0.44794508088911317])
    for x, (den, num) in ((0.5, mode1), (1.0, mode1), (0.4999, mode0), (float("nan"), mode0), (0.0, mode0)):
        got = run(name, [x], 5000.0)
        checks.expect(close(got["analogDenominator"], den, 1e-12) and close(got["analogNumerator"], num, 1e-12),
                      f"input {x}: {got['analogDenominator']} / {got['analogNumerator']}")
    m0, m1 = run(name, [0.0], 5000.0), run(name, [1.0], 5000.0)
    for label, got, f, expected in (("mode 0 DC", m0, 0.0, -0.08), ("mode 0 20 kHz", m0, 20000.0, -1.45),
                                    ("mode 1 DC", m1, 0.0, -10.24), ("mode 1 20 kHz", m1, 20000.0, -2.79)):
        # Printed to two decimals (0.3074 at DC in mode 1 is -10.245 dB, printed -10.24).
        checks.expect(abs(gain_db(got, f) - expected) <= 0.01, f"input {label}: {gain_db(got, f):.4f} dB")
    checks.expect(abs(m0["analogNumerator"][0] / m0["analogDenominator"][0] - 0.9908) <= 5e-5, "mode 0 DC gain")
    checks.expect(abs(m1["analogNumerator"][0] / m1["analogDenominator"][0] - 0.3074) <= 5e-5, "mode 1 DC gain")
    poles = sorted(-np.roots(m0["analogDenominator"][::-1]).real / (2 * np.pi))
    checks.expect(abs(poles[0] - 32.8e3) <= 0.05e3 and abs(poles[1] - 21.6e6) <= 0.05e6, f"input mode 0 poles {poles}")
    for x in (0.0, 1.0):
        got = run(name, [x], 0.0)
        a2, b2 = got["analogDenominator"][2], got["analogNumerator"][2]
        checks.expect(abs(a2 - b2) <= 2 * np.spacing(abs(a2)), f"input {x} Zs 0: a2 {a2!r} b2 {b2!r}")


def check_power_amp(checks, run):
    name = "AmpegSVTLinearizedPowerAmp"
    c0, f0 = POWER_AMP_DEN[0]
    for x, R in ((1.0, 14925.000071525574), (float("nan"), 14925.000071525574), (0.5, 2307.6923936605453),
                 (0.0, 1000.0)):
        got = run(name, [x], tap=0)
        leg = (got["analogDenominator"][0] - c0) / f0
        checks.expect(abs(leg - R) <= 1e-9 * R, f"power amp {x}: R {leg!r}")
    checks.expect(15000.0 * audio(0.0) == 74.99999832361937, "power amp: leg at knob 0")
    tap0, tap1 = run(name, [0.5], tap=0), run(name, [0.5], tap=1)
    checks.expect(close(tap0["analogDenominator"], [-2.087964834859205e34, -9.577269269033e28,
                                                    -7.273061955814839e21], 1e-12), "power amp denominator at 0.5")
    checks.expect(close(tap0["analogNumerator"], [4.962719612318716e37, 1.3200579922678816e30, 0.0], 1e-12),
                  f"tap 0 numerator {tap0['analogNumerator']}")
    checks.expect(close(tap1["analogNumerator"], [-5.713128606152413e36, -1.5196629401922017e29, 0.0], 1e-12),
                  f"tap 1 numerator {tap1['analogNumerator']}")
    for got, dc in ((tap0, -2376.8), (tap1, 273.6)):
        gain = got["analogNumerator"][0] / got["analogDenominator"][0]
        checks.expect(abs(gain - dc) <= 0.05, f"power amp DC gain {gain}")
    poles = sorted(np.roots(tap0["analogDenominator"][::-1]).real)
    checks.expect(abs(poles[0] + 1.295e7) <= 0.0005e7 and abs(poles[1] + 2.217e5) <= 0.0005e5, f"poles {poles}")
    for x in list(np.linspace(0.0, 1.0, 21)) + [float("nan"), 2.0, -1.0]:
        a, b = run(name, [x], tap=0), run(name, [x], tap=1)
        checks.expect(a["analogDenominator"] == b["analogDenominator"], f"power amp {x}: taps share the denominator")
        for got in (a, b):
            root = -got["analogNumerator"][0] / got["analogNumerator"][1]
            checks.expect(abs(root + 3.7595e7) <= 0.00005e7, f"power amp {x}: numerator root {root}")


INTERSTAGE_ROWS = {
    (0.5, 0.0, 0.0): ([2.5832352128e14, 4.27559096602e12, 17497336570.3, 14822392.0459, 3094.94359357,
                       0.0335759614702, 3.66893217335e-10],
                      [0.0, 1290005229, 4583824.07252, 4582792.01736, 1380.75955634, 0.00183919373274,
                       1.50506113619e-10]),
    (0.5, 0.5, 0.5): ([2.5832352128e14, 7.71219252478e13, 3.57086971776e12, 25786500099, 10685944.6754,
                       983.108129073, 0.000182529375624],
                      [0.0, 1290005229, 229425930.464, 11457021730.6, 6287497.66293, 855.398461046,
                       7.48767915256e-5]),
    (1.0, 1.0, 1.0): ([361201433160, 3980462495.74, 3694914.61735, 764.766679535, 0.0386021747083,
                       1.04963832482e-7, 1.70573836454e-14],
                      [0.0, 2567110418.01, 704864.56999, 211.27484229, 0.0319610055275, 8.09586106638e-8,
                       6.84616068571e-15]),
}


def check_interstage(checks, run):
    name = "AmpegSVTInterstage23Channel1"
    for knobs, (den, num) in INTERSTAGE_ROWS.items():
        got = run(name, list(knobs), FOLLOWER_ZS)
        checks.expect(close(got["analogDenominator"], den, 1e-11) and close(got["analogNumerator"], num, 1e-11),
                      f"interstage {knobs}: {got['analogDenominator']} / {got['analogNumerator']}")
    # The legs, read back from b1 = Rlow n_1.
    for x, low in ((0.0, 4999.999888241291), (1.0, 995000.0047683716), (float("nan"), 995000.0047683716)):
        got = run(name, [x, 0.0, 0.0])["analogNumerator"][1] / 2580.010458
        checks.expect(abs(got - low) <= 1e-12 * low, f"interstage Rlow at {x}: {got!r}")
    # Ultra Low boundaries: position by position against a value well inside it.
    third, below = float(F(1.0 / 3.0)), float(np.nextafter(F(1.0 / 3.0), F(0)))
    for x, inside in ((third, 0.5), (below, 0.1), (float(F(2.0 / 3.0)), 0.9), (1.0, 0.9), (1.4, float("nan")),
                      (-0.4, float("inf")), (-0.3, 0.0)):
        a, b = run(name, [0.5, x, 0.0]), run(name, [0.5, inside, 0.0])
        checks.expect(a["analogDenominator"] == b["analogDenominator"] and a["analogNumerator"] == b["analogNumerator"],
                      f"interstage Ultra Low {x!r} reads as {inside}")
    outside = run(name, [0.5, 1.4, 0.0])
    checks.expect(outside["effectiveOrder"] == 4 and outside["analogDenominator"][4] != 0.0, "outside row: order 4")
    # The gains the network gives.
    cases = [([0.0, 0.0, 0.0], 1000.0, -46.7, 0.05), ([0.5, 0.0, 0.0], 1000.0, -6.8, 0.05),
             ([1.0, 0.0, 0.0], 1000.0, -1.05, 0.005), ([0.5, 0.0, 0.0], 30.0, -28.3, 0.05),
             ([0.5, 0.5, 0.0], 30.0, -8.0, 0.05), ([0.5, 1.0, 0.0], 30.0, -10.1, 0.05),
             ([0.5, 0.5, 0.0], 1000.0, -6.5, 0.05), ([0.5, 1.0, 0.0], 1000.0, -18.8, 0.05),
             ([0.5, 1.0, 0.0], 3000.0, -9.6, 0.05), ([0.5, 0.0, 0.0], 10000.0, -8.35, 0.005),
             ([0.5, 0.0, 1.0], 10000.0, -1.58, 0.005)]
    for knobs, f, expected, tolerance in cases:
        got = gain_db(run(name, knobs), f)
        checks.expect(abs(got - expected) <= tolerance, f"interstage {knobs} at {f} Hz: {got:.3f} dB")
    f = np.linspace(500.0, 750.0, 2501)
    notch = analog_db(run(name, [0.5, 1.0, 0.0]), f)
    checks.expect(abs(notch.min() + 28.5) <= 0.05 and abs(f[np.argmin(notch)] - 621.0) <= 5.0,
                  f"interstage position 2 notch {notch.min():.3f} dB at {f[np.argmin(notch)]:.1f} Hz")
    f = np.geomspace(20.0, 20000.0, 400)
    difference = analog_db(run(name, [1.0, 0.0, 1.0]), f) - analog_db(run(name, [1.0, 0.0, 0.0]), f)
    checks.expect(np.max(np.abs(difference)) < 0.1, "interstage: Ultra High at Gain 1 changes less than 0.1 dB")


MID_ROWS = {
    (0.5, 0.5): ([4.56161760907e31, 1.70942046514e31, 3.66441215176e29, 5.73745652629e26, 1.36943963117e22],
                 [4.50422555555e31, 1.69126870789e31, 3.56956320509e29, 5.74893233131e26, 1.32472582213e22]),
    (0.0, 0.0): ([4.56161760907e31, 2.54647733515e31, 6.94075765465e29, 1.60166151636e27, 2.4345593443e23],
                 [4.50422555555e31, 2.51779413559e31, 6.86625780369e29, 2.40692181182e26, 2.35506812824e23]),
    (1.0, 1.0): ([4.56161760907e31, 1.58238739226e31, 3.17537726385e29, 6.54218402162e24, 1.00425572952e21],
                 [4.50422555555e31, 1.56583390333e31, 3.07733708279e29, 5.93905271724e25, 9.71465602897e20]),
}


def check_mid_control(checks, run):
    name = "AmpegSVTMidControlChannel1"
    for knobs, (den, num) in MID_ROWS.items():
        got = run(name, list(knobs))
        checks.expect(close(got["analogDenominator"], den, 1e-11) and close(got["analogNumerator"], num, 1e-11),
                      f"mid {knobs}: {got['analogDenominator']} / {got['analogNumerator']}")
    f = np.geomspace(20.0, 20000.0, 2000)
    extremes = {0.0: (-16.7, -16.8, -16.85), 1.0: (19.1, 19.2, 19.2)}
    centres = (270.0, 820.0, 2830.0)
    for position, x in enumerate((0.0, 0.5, 1.0)):
        flat = analog_db(run(name, [0.5, x]), f)
        checks.expect(flat.max() <= 0.02 and flat.min() >= -0.3, f"mid 0.5 position {position}: {flat.min():.3f}"
                      f" .. {flat.max():.3f} dB")
        for mids, expected in extremes.items():
            response = analog_db(run(name, [mids, x]), f)
            k = np.argmin(response) if mids == 0.0 else np.argmax(response)
            checks.expect(abs(response[k] - expected[position]) <= 0.05 and abs(f[k] / centres[position] - 1) <= 0.05,
                          f"mid {mids} position {position}: {response[k]:.3f} dB at {f[k]:.0f} Hz")
    reference = None
    for knobs in ([0.0, 1.4], [1.0, -0.4], [0.5, float("nan")], [float("nan"), 5.0]):
        got = run(name, knobs)
        checks.expect(got["effectiveOrder"] == 2, f"mid outside {knobs}: order {got['effectiveOrder']}")
        arrays = (got["analogDenominator"], got["analogNumerator"])
        checks.expect(reference is None or arrays == reference, f"mid outside {knobs}: depends on the knobs")
        reference = arrays
    for knobs in ([0.0, 0.0], [0.3, 0.5], [1.0, 1.0], [0.5, 1.4], [float("nan"), float("nan")]):
        got = run(name, knobs)
        ratio = got["analogNumerator"][0] / got["analogDenominator"][0]
        checks.expect(abs(ratio - 0.98741848650) <= 5e-12, f"mid {knobs}: b0/a0 {ratio!r}")


def check_tonestack(checks, run):
    name = "AmpegSVTTonestackChannel1"
    # The clamp, read back from b2 = 23.300932113114754 + 1059.1332778688527 t0.
    for x, t in ((0.0, 0.004999999888241291), (1.0, 0.9950000047683716), (float("nan"), 0.9950000047683716),
                 (1.3, 0.004999999888241291), (0.027, 0.005019987002015114), (0.5, 0.1538461595773697)):
        got = (run(name, [x, 0.5], 0.0)["analogNumerator"][2] - 23.300932113114754) / 1059.1332778688527
        checks.expect(abs(got - t) <= 1e-12, f"tone stack t0 at {x}: {got!r}")
    got = run(name, [0.5, 0.5], 0.0)
    a = [306887.8689, 50486.57637, 1526.623938, 2.636016663, 8.03457836e-4, 8.113597059e-8, 2.333711687e-12,
         6.531398798e-18]
    b = [0.0, 0.0, 186.2445194, 0.2311312663, 6.926907997e-5, 7.291590771e-9, 2.485799984e-13, 8.819367017e-20]
    checks.expect(close(got["analogDenominator"], a, 5e-10) and close(got["analogNumerator"], b, 5e-10),
                  f"tone stack 0.5/0.5: {got['analogDenominator']} / {got['analogNumerator']}")
    for f, expected in ((20.0, -18.04), (100.0, -19.28), (1000.0, -21.75), (10000.0, -19.08)):
        checks.expect(abs(gain_db(got, f) - expected) <= 0.005, f"tone stack 0.5/0.5 at {f} Hz: {gain_db(got, f)}")
    poles = np.roots(got["analogDenominator"][::-1])
    zeros = np.roots(got["analogNumerator"][2:][::-1])
    listed_poles = [1.2694, 4.2653, 108.95, 909.67, 1171.6, 3800.0, 50871.0]
    listed_zeros = [185.28, 771.54, 1544.0, 2201.1, 443.89e3]
    for roots, listed, label in ((poles, listed_poles, "poles"), (zeros, listed_zeros, "zeros")):
        checks.expect(np.all(np.abs(roots.imag) <= 1e-9 * np.abs(roots)) and np.all(roots.real < 0), f"{label} real")
        hz = np.sort(-roots.real / (2 * np.pi))
        checks.expect(np.all(np.abs(hz / listed - 1) <= 1e-4), f"tone stack {label} {hz}")
    for knobs, values in (([0.0, 1.0], ((20.0, -33.83), (1000.0, -20.56), (10000.0, -10.61))),
                          ([1.0, 0.0], ((20.0, -3.51), (1000.0, -20.80), (10000.0, -26.89)))):
        got = run(name, knobs, 0.0)
        for f, expected in values:
            checks.expect(abs(gain_db(got, f) - expected) <= 0.005, f"tone stack {knobs} at {f} Hz: "
                          f"{gain_db(got, f):.3f} dB")
    # The network facts: the gain as s grows at r = 0, and the series 100 nF and Z'(0) behind it.
    R = 100000.0
    for x0 in (0.0, 0.0269, 0.25, 0.5, 0.75, 1.0):
        for x1 in (0.0, 0.0269, 0.25, 0.5, 0.75, 1.0):
            at0, atR = run(name, [x0, x1], 0.0), run(name, [x0, x1], R)
            t1 = audio(x1)
            limit = t1 * (1 + 0.6493506493506493 * (1 - t1)) / (1 + 127.92988674940186 * t1 * (1 - t1))
            ratio = at0["analogNumerator"][7] / at0["analogDenominator"][7]
            checks.expect(abs(ratio / limit - 1) <= 1e-11, f"tone stack {x0}, {x1}: b7/a7 {ratio!r} vs {limit!r}")
            d = [(q - p) / R for p, q in zip(at0["analogDenominator"], atR["analogDenominator"])]
            a0, a1 = at0["analogDenominator"][0], at0["analogDenominator"][1]
            checks.expect(abs(a0 / d[1] / 1e7 - 1) <= 1e-7, f"tone stack {x0}, {x1}: a0/d1 {a0 / d[1]!r}")
            z = a1 / d[1] - a0 * d[2] / d[1] ** 2
            checks.expect(abs(z / 1.242e6 - 1) <= 1e-7, f"tone stack {x0}, {x1}: Z'(0) {z!r}")
            checks.expect(all(dk > 0 for dk in d[1:]), f"tone stack {x0}, {x1}: r-parts {d}")
            checks.expect(atR["analogNumerator"] == at0["analogNumerator"], "tone stack: numerator depends on r")


def check_stability(checks, run):
    grid = (0.0, 0.25, 0.5, 0.75, 1.0)

    def left_half_plane(result):
        den = np.trim_zeros(np.asarray(result["analogDenominator"], float), "b")
        return np.roots(den[::-1])

    for scale in (0.5, 1.0, 2.0):
        for g in grid:
            for ul in grid + (1.4,):
                for uh in (0.0, 1.0):
                    got = run("AmpegSVTInterstage23Channel1", [g, ul, uh], FOLLOWER_ZS * scale)
                    roots = left_half_plane(got)
                    checks.expect(np.all(roots.real < 0) and np.all(np.abs(roots.imag) <= 1e-6 * np.abs(roots)),
                                  f"interstage {g}, {ul}, {uh} Zs x{scale}: poles {roots}")
        for b in grid:
            for t in grid:
                roots = left_half_plane(run("AmpegSVTTonestackChannel1", [b, t], TRIODE_ZS * scale))
                checks.expect(np.all(roots.real < 0), f"tone stack {b}, {t} Zs x{scale}: poles {roots}")
        roots = left_half_plane(run("AmpegSVTInputFilter", [0.0], INPUT_ZS * scale))
        roots = np.concatenate([roots, left_half_plane(run("AmpegSVTInputFilter", [1.0], INPUT_ZS * scale))])
        checks.expect(np.all(roots.real < 0), f"input Zs x{scale}: poles {roots}")
    for m in grid:
        for r in grid + (1.4,):
            roots = left_half_plane(run("AmpegSVTMidControlChannel1", [m, r]))
            checks.expect(np.all(roots.real < 0), f"mid {m}, {r}: poles {roots}")
    for x in list(np.linspace(0.0, 1.0, 101)) + [float("nan")]:
        roots = left_half_plane(run("AmpegSVTLinearizedPowerAmp", [x], tap=0))
        checks.expect(np.all(roots.real < 0), f"power amp {x}: poles {roots}")
