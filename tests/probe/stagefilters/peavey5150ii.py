"""Reference of the Peavey 5150 II model's stage filters: its own transcription of every coefficient table, the
source impedances computed from the driving stages, the tone stack's network as a nodal model, and the oracles of
the model's filters."""
import itertools
import json
import os

import numpy as np

from .common import StageFilterClass, analog_db, audio, expression, linear, run_default, run_stagefilter

MODEL = "Peavey5150II"

# Source impedances from the stage formulas (ohms): plate resistance rp, amplification factor mu.
RP = 62500.0
MU = 94.08


def parallel(a, b):
    return a * b / (a + b)


ZS = {
    "Peavey5150IIInterstage12Lead": parallel(RP, 210e3),
    "Peavey5150IIInterstage23Lead": parallel(RP, 100e3),
    "Peavey5150IIInterstage34Lead": parallel(100e3, (MU + 1) * 39e3 + RP),
    "Peavey5150IIInterstage45Lead": parallel(RP, 220e3),
    "Peavey5150IIInterstage56Lead": parallel(220e3, (MU + 1) * 2.2e3 + RP),
    "Peavey5150IIFXLoop": parallel(101e3, (RP + 100.0) / (MU + 1)),
    # The feedback stage's plate output impedance, as the model's construction computes it.
    "Peavey5150IITonestackLead": 12975.634568308598,
    "Peavey5150IILinearizedPowerAmpLead": parallel(68e3, (MU + 1) * 3.3e3 + RP),
}

# Fixed filters: rows k = 0 .. N of (den constant, den per ohm of Zs, num); None where a cell has no Zs term.
FIXED = {
    "Peavey5150IIInputFilter": [
        (3.942073239437e5, None, 0.0),
        (4.00542573681e5, None, 3.942073239437e5),
        (3.920997203249e2, None, 3.82992355831e2),
        (5.771187205795e-3, None, 4.037323943662e-5),
        (2.629850988169e-9, None, 0.0),
    ],
    "Peavey5150IIInterstage23Lead": [
        (4.078244186047e6, None, 0.0),
        (1.322264522484e5, 8.972137209302e-2, 8.972137209302e4),
        (1.024757710956e1, 7.392775975814e-6, 6.772235380465),
        (7.620791609302e-6, 1.621445023256e-11, 0.0),
    ],
    "Peavey5150IIInterstage34Lead": [
        (3.379866666667e5, None, 0.0),
        (2.858502466133e3, 7.435706666667e-3, 2.4537832e3),
        (2.190546288462, 8.903823854933e-6, 2.037428422304),
        (6.817317507e-5, 2.567045109834e-9, 1.816815e-7),
        (0.0, 6.520912398e-14, 0.0),
    ],
    "Peavey5150IIInterstage45Lead": [
        (4.828981981982e5, None, 0.0),
        (1.169114447359e4, 1.062376036036e-2, 1.062376036036e3),
        (1.104756328649e-1, 1.101776981622e-7, 2.979347027027e-4),
    ],
    "Peavey5150IIInterstage56Lead": [
        (2.11585e4, None, 0.0),
        (7.4519231314e2, 4.65487e-4, 2.792922e2),
        (9.113292144e-3, 9.08848908e-9, 2.4803064e-5),
    ],
    "Peavey5150IIFXLoop": [
        (4.59470411985e5, None, 0.0),
        (6.38474563077e4, 1.516252359551e-1, 0.0),
        (2.358990281498e3, 1.606602779502e-2, 0.0),
        (1.619412062394e1, 4.134077576138e-4, 1.616798844143e1),
        (7.12216362989e-5, 2.394647053038e-9, 7.098836985907e-5),
        (5.212417054424e-12, 8.638285131916e-15, 5.212417054424e-12),
    ],
}


def fixed_analog(name):
    def analog(knobs, zs):
        den = np.array([c if per is None else c + per * zs for c, per, _ in FIXED[name]])
        num = np.array([n for _, _, n in FIXED[name]])
        return den, num
    return analog


# First interstage: b_k = B (p_k + q_k A); a_k from the columns constant, A, B, R, AB, AR, BR, ABR.
IS12_P = [0, 0, 3.51508892739e6, 1.58815307013e4, 1.66208160409e1, 4.94514674434e-3, 8.00713973701e-8,
          7.16212720114e-15, 0]
IS12_Q = [0, 0, 3.51508892739e0, 1.93966196287e-2, 3.25023467422e-5, 2.15659627852e-8, 5.02521814171e-12,
          8.00785594973e-17, 7.16212720114e-24]
IS12_A = [
    [3.39950573248e17, 6.79901146497e11, 3.39950573248e11, 0, 3.39950573248e5, 0, 0, 0],
    [9.93345703739e15, 2.03666414175e10, 1.01165210258e10, 7.47891261146e9, 1.04797588180e4, 1.49578252229e4,
     7.47891261146e3, 7.47891261146e-3],
    [3.81833515490e13, 9.08937898612e7, 4.34788017167e7, 5.39999773704e7, 5.43080881772e1, 1.18993956280e2,
     5.80273851148e1, 6.60186165433e-5],
    [3.91819692319e10, 1.34151760245e5, 6.00063538938e4, 9.13455587253e4, 1.07029781501e-1, 2.60418992389e-1,
     1.19242492039e-1, 1.81679702742e-7],
    [1.29987307339e7, 8.32266559312e1, 3.55641979910e1, 5.50438444668e1, 1.01574027655e-4, 2.36848150354e-4,
     9.96716855330e-5, 2.29973391517e-10],
    [9.14069995414e2, 2.08107433622e-2, 8.47252590876e-3, 1.09294740332e-2, 4.76925735007e-8, 9.46707926677e-8,
     3.54016750655e-8, 1.45488869710e-13],
    [1.19149519979e-2, 1.35861376627e-6, 4.57946665404e-7, 6.11436692821e-7, 9.68055006086e-12, 1.45275224506e-11,
     4.11663453667e-12, 4.28685434447e-17],
    [0, 1.73978449066e-11, 5.48289290868e-12, 5.48289290868e-12, 4.75080049337e-16, 7.13999042524e-16,
     1.08729947819e-16, 4.43164670792e-21],
    [0, 0, 0, 0, 5.48289290868e-21, 5.48289290868e-21, 0, 1.08729947819e-25],
]


def is12_analog(knobs, zs):
    t = audio(knobs[0])
    A, B, R = (1.0 - t) * 1e6, t * 1e6, zs
    num = np.array([B * (p + q * A) for p, q in zip(IS12_P, IS12_Q)])
    terms = np.array([1.0, A, B, R, A * B, A * R, B * R, A * B * R])
    den = np.array([float(np.dot(row, terms)) for row in IS12_A])
    return den, num


POWER_AMP = {
    "a0": "-2.50926724142905e29 - 4.28098634560525e24*R - 8.33908467822955e22*Zs - 1.89693566652795e18*R*Zs",
    "a1": "-8.72280186462724e25 - 3.33732543110064e22*P - 3.937308377012e21*R - 5.72068626576344e19*Zs - 5.69371183965499e17*P*R - 1.10909826220453e16*P*Zs - 1.99908220769142e15*R*Zs - 2.52292443648217e11*P*R*Zs",
    "a2": "-9.77276079886645e20 - 2.56093787520165e17*P - 6.1818972478202e17*R - 6.22342959749346e15*Zs - 2.3277881143899e14*P*R - 1.50541833441448e12*P*Zs - 5.48381284769968e11*R*Zs - 1.09399199926974e8*P*R*Zs",
    "a3": "-3.53843045717333e15 - 8.56100516199709e11*P - 6.73620002929741e12*R - 3.8468874235716e10*Zs - 1.76107026183964e9*P*R - 9.26413781731711e6*P*Zs - 4.33056341615485e7*R*Zs - 1.04491774937921e4*P*R*Zs",
    "a4": "-8.29305024237215e3*P - 2.40613271087787e7*R - 5.82169613770652e3*P*R - 9.01598351770747e-2*P*Zs - 2.61588344802869e2*R*Zs - 6.29984487878764e-2*P*R*Zs",
    "a5": "-5.63927416481306e-5*P*R - 6.13086879204107e-10*P*R*Zs",
    "b0": "-3.92884534408457e30 - 8.99425272286664e25*R",
    "b1": "-2.18373021399421e27 - 5.22536430763248e23*P - 8.27036306329405e22*R - 1.19623561214126e19*P*R",
    "b2": "-3.4639765641503e20 - 8.84419323830156e16*P - 1.48582468296056e19*R - 3.55528760621491e15*P*R",
    "b3": "-8.84676711412158e8*P - 2.35550406362221e12*R - 6.01427822647621e8*P*R",
    "b4": "-6.01580163760266*P*R",
    "b5": "0",
}

TONESTACK = {
    "b2": "4.99580555173599e20*(B*V2*C + M1*V2*C + M2*V2*C + T2*V2*C) + 1.06293712527635e16*(B*M1*V2*C + B*M2*V2*C + M1*T2*V2*C + M2*T2*V2*C) + 2.19815444276383e13*M2*V2 + 1.09907722138192e13*(B*V2 + M1*V2) + 2.33846167560798e8*(B*M1*V2 + B*M2*V2)",
    "b3": "1.19799444107979e18*(B*V2*C + M1*V2*C + M2*V2*C + T2*V2*C) + 4.74707824316258e13*M2*T2*V2*C + 3.64800102178066e13*(B*M2*V2*C + M1*T2*V2*C) + 2.54892380039874e13*B*M1*V2*C + 2.19815444276383e13*M2*T1*V2*C + 1.09907722138192e13*(B*T1*V2*C + B*T2*V2*C + M1*M2*V2*C + M1*T1*V2*C) + 7.2539118592751e9*M2*V2 + 3.62695592963755e9*(B*V2 + M1*V2) + 2.33846167560798e8*(B*M1*M2*V2*C + B*M1*T1*V2*C + B*M1*T2*V2*C + B*M2*T1*V2*C + B*M2*T2*V2*C + M1*M2*T2*V2*C) + 3.18966247383702e5*B*M2*V2 + 2.41796988704022e5*M1*M2*V2 + 7.716925867968e4*B*M1*V2 + 5.14461568633755*B*M1*M2*V2",
    "b4": "3.40933929925048e14*(B*V2*C + M1*V2*C + M2*V2*C + T2*V2*C) + 2.22453286759716e10*(B*M2*V2*C + M1*T2*V2*C) + 1.49914168166965e10*(B*T2*V2*C + M1*M2*V2*C) + 1.45078237185502e10*M2*T2*V2*C + 7.2539118592751e9*(B*M1*V2*C + M2*T1*V2*C) + 3.62695592963755e9*(B*T1*V2*C + M1*T1*V2*C) + 5.60763236087724e5*(B*M2*T2*V2*C + M1*M2*T2*V2*C) + 3.18966247383702e5*(B*M1*M2*V2*C + B*M1*T2*V2*C + B*M2*T1*V2*C) + 2.41796988704022e5*M1*M2*T1*V2*C + 7.716925867968e4*B*M1*T1*V2*C + 7.97930304520261e1*(B*M2*V2 + M1*M2*V2) + 5.14461568633755*(B*M1*M2*T1*V2*C + B*M1*M2*T2*V2*C) + 1.69772369095296e-3*B*M1*M2*V2",
    "b5": "3.75027322917553e6*(B*M2*V2*C + B*T2*V2*C + M1*M2*V2*C + M1*T2*V2*C) + 1.59586060904052e2*(B*M2*T2*V2*C + M1*M2*T2*V2*C) + 7.97930304520261e1*(B*M1*M2*V2*C + B*M1*T2*V2*C + B*M2*T1*V2*C + M1*M2*T1*V2*C) + 1.69772369095296e-3*(B*M1*M2*T1*V2*C + B*M1*M2*T2*V2*C)",
    "a0": "5.82074064126104e20*(B + M1 + M2 + T2 + V1 + V2) + 1.29666259791689e16*(M1*V1 + M1*V2 + M2*V1 + M2*V2) + 1.23845519208635e16*(Rs*B + Rs*M1 + Rs*M2 + Rs*T2 + Rs*V1 + Rs*V2 + B*M1 + B*M2 + M1*T2 + M2*T2) + 5.82074058305363e14*(B*V1 + B*V2 + T2*V1 + T2*V2) + 2.75885600432188e11*(Rs*M1*V1 + Rs*M1*V2 + Rs*M2*V1 + Rs*M2*V2) + 2.6350104863517e11*(Rs*B*M1 + Rs*B*M2 + Rs*M1*T2 + Rs*M2*T2) + 1.2384551797018e10*(Rs*B*V1 + Rs*B*V2 + Rs*T2*V1 + Rs*T2*V2 + B*M1*V1 + B*M1*V2 + B*M2*V1 + B*M2*V2 + M1*T2*V1 + M1*T2*V2 + M2*T2*V1 + M2*T2*V2) + 2.6350104600016e5*(Rs*B*M1*V1 + Rs*B*M1*V2 + Rs*B*M2*V1 + Rs*B*M2*V2 + Rs*M1*T2*V1 + Rs*M1*T2*V2 + Rs*M2*T2*V1 + Rs*M2*T2*V2)",
    "a6": "9.00065575002127e-6*(Rs*B*M2*V2*C + Rs*B*T2*V2*C + Rs*B*V1*V2*C + Rs*M1*M2*V2*C + Rs*M1*T2*V2*C + Rs*M1*V1*V2*C + B*M2*T1*V2*C + B*M2*V1*V2*C + B*T1*T2*V2*C + B*T1*V1*V2*C + B*T2*V1*V2*C + M1*M2*T1*V2*C + M1*M2*V1*V2*C + M1*T1*T2*V2*C + M1*T1*V1*V2*C + M1*T2*V1*V2*C) + 6.64754263119154e-10*(Rs*B*M2*V1*V2*C + Rs*B*T2*V1*V2*C + Rs*M1*M2*V1*V2*C + Rs*M1*T2*V1*V2*C) + 6.55753607459139e-10*(Rs*B*M2*T1*V2*C + Rs*B*T1*T2*V2*C + Rs*B*T1*V1*V2*C + Rs*M1*M2*T1*V2*C + Rs*M1*T1*T2*V2*C + Rs*M1*T1*V1*V2*C) + 3.9200720182974e-10*(B*M2*T1*V1*V2*C + M1*M2*T1*V1*V2*C) + 3.83006546169725e-10*(Rs*B*M2*T2*V2*C + Rs*M1*M2*T2*V2*C + B*M2*T1*T2*V2*C + B*M2*T2*V1*V2*C + M1*M2*T1*T2*V2*C + M1*M2*T2*V1*V2*C) + 1.91503273084863e-10*(Rs*B*M1*M2*V2*C + Rs*B*M1*T2*V2*C + Rs*B*M1*V1*V2*C + B*M1*M2*T1*V2*C + B*M1*M2*V1*V2*C + B*M1*T1*T2*V2*C + B*M1*T1*V1*V2*C + B*M1*T2*V1*V2*C) + 9.00065566001471e-12*(B*T1*T2*V1*V2*C + M1*T1*T2*V1*V2*C) + 2.4485619633556e-14*(Rs*B*M2*T1*V1*V2*C + Rs*M1*M2*T1*V1*V2*C) + 2.4212872574994e-14*(Rs*B*M2*T2*V1*V2*C + Rs*M1*M2*T2*V1*V2*C) + 2.38298660326544e-14*(Rs*B*M2*T1*T2*V2*C + Rs*M1*M2*T1*T2*V2*C) + 1.41437047166406e-14*Rs*B*M1*T2*V1*V2*C + 1.39522014454707e-14*(Rs*B*M1*M2*T1*V2*C + Rs*B*M1*T1*T2*V2*C + Rs*B*M1*T1*V1*V2*C) + 1.00691678583535e-14*Rs*B*M1*M2*V1*V2*C + 4.26604012945694e-15*B*M1*M2*T1*V1*V2*C + 4.07453685828711e-15*(Rs*B*M1*M2*T2*V2*C + B*M1*M2*T1*T2*V2*C + B*M1*M2*T2*V1*V2*C) + 6.55753600901603e-16*(Rs*B*T1*T2*V1*V2*C + Rs*M1*T1*T2*V1*V2*C) + 3.8300654233966e-16*(B*M2*T1*T2*V1*V2*C + M1*M2*T1*T2*V1*V2*C) + 1.9150327116983e-16*B*M1*T1*T2*V1*V2*C + 2.24115232913466e-19*Rs*B*M1*M2*T1*V1*V2*C + 2.14237568425059e-19*Rs*B*M1*M2*T2*V1*V2*C + 2.10163031607517e-19*Rs*B*M1*M2*T1*T2*V2*C + 2.38298657943557e-20*(Rs*B*M2*T1*T2*V1*V2*C + Rs*M1*M2*T1*T2*V1*V2*C) + 1.39522013059487e-20*Rs*B*M1*T1*T2*V1*V2*C + 4.07453681754174e-21*B*M1*M2*T1*T2*V1*V2*C + 2.10163029505887e-25*Rs*B*M1*M2*T1*T2*V1*V2*C",
}


def evaluate(table, names, values):
    env = dict(zip(names, values))
    return {k: float(eval(expression(v), {}, env)) for k, v in table.items()}


def power_amp_analog(knobs, zs):
    P = (1.0 - audio(knobs[0])) * 10000.0
    R = audio(knobs[1]) * 1e6
    c = evaluate(POWER_AMP, ["P", "R", "Zs"], [P, R, zs])
    return np.array([c[f"a{k}"] for k in range(6)]), np.array([c[f"b{k}"] for k in range(6)])


def tonestack_quantities(knobs, zs):
    tb, tm, tc, tt, tv = audio(knobs[0]), linear(knobs[1]), linear(knobs[2]), linear(knobs[3]), audio(knobs[4])
    vb = tv * 1e6
    return dict(Rs=zs + 470000.0, B=tb * 1e6, M1=(1 - tm) * 50000.0, M2=tm * 50000.0,
                C=2.35e-10 + tc * 1.4099999999999999e-9, T1=(1 - tt) * 250000.0, T2=tt * 250000.0,
                V1=(1 - tv) * 1e6, V2=(vb * 2200000.0) / (vb + 2200000.0))


def tonestack_transcribed(knobs, zs):
    """The transcribed numerator, a0 and a6; a1 .. a5 are NaN here."""
    q = tonestack_quantities(knobs, zs)
    c = {k: float(eval(expression(v), {}, q)) for k, v in TONESTACK.items()}
    den = np.array([c["a0"]] + [np.nan] * 5 + [c["a6"]])
    num = np.array([0.0, 0.0, c["b2"], c["b3"], c["b4"], c["b5"], 0.0])
    return den, num


# The tone stack's a1 .. a5 come from a network (the generator under tools/tonestack5150). The generator's full
# polynomials of that network are checked against a nodal model of the same network typed here; the filter's
# function is the transcribed numerator, a0 and a6 with the generator's a1 .. a5.
GENERATED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "tonestack5150",
                         "network_polynomials.json")
_generated = None


def generated_polynomials():
    global _generated
    if _generated is None:
        with open(GENERATED) as f:
            data = json.load(f)
        _generated = {key: (np.array([e for e, _ in terms], float), np.array([float(c) for _, c in terms]))
                      for key, terms in data["coefficients"].items()}
    return _generated


def generated_value(key, q):
    exps, constants = generated_polynomials()[key]
    values = np.array([q[n] for n in ["Rs", "B", "M1", "M2", "T1", "T2", "V1", "V2", "C"]])
    return float(np.sum(constants * np.prod(np.power(values, exps), axis=1)))


def tonestack_analog(knobs, zs):
    """The filter's function: transcribed numerator, a0 and a6, and the generator's a1 .. a5."""
    den, num = tonestack_transcribed(knobs, zs)
    q = tonestack_quantities(knobs, zs)
    for k in range(1, 6):
        den[k] = generated_value(f"a{k}", q)
    return den, num


def tonestack_nodal(knobs, zs, s):
    """H(s) of the tone stack's network from its nodal admittance matrix (numpy solve), elements typed by hand."""
    q = tonestack_quantities(knobs, zs)
    nodes = ["P", "Y", "Ttop", "W", "Tbot", "X", "Mtop", "Mw", "Vw", "out"]
    index = {n: i for i, n in enumerate(nodes)}

    def admittances(sv):
        return [("G", "P", 1 / q["Rs"]), ("P", "Y", 1 / 47000.0), ("Y", "G", 1 / 0.01), ("Y", "G", sv * 0.0483),
                ("P", "Ttop", sv * q["C"]), ("Ttop", "W", 1 / q["T1"]), ("W", "Tbot", 1 / q["T2"]),
                ("P", "X", 1 / 34800.0), ("X", "Tbot", sv * 20.3e-9), ("X", "Mw", sv * 26.7e-9),
                ("Tbot", "Mtop", 1 / q["B"]), ("Mtop", "Mw", 1 / q["M1"]), ("Mw", "G", 1 / q["M2"]),
                ("Mtop", "G", 1 / 47000.01), ("W", "G", 1 / 1000000.01),
                ("W", "Vw", 1 / q["V1"]), ("Vw", "G", 1 / q["V2"]), ("Vw", "G", sv * 2.58e-12),
                ("Vw", "out", sv * 2.02e-6), ("out", "G", 1 / 376700.0)]

    out = []
    for sv in np.atleast_1d(s):
        Y = np.zeros((10, 10), complex)
        for a, b, y in admittances(sv):
            for x, z in ((a, b), (b, a)):
                if x in index:
                    Y[index[x], index[x]] += y
                    if z in index:
                        Y[index[x], index[z]] -= y
        current = np.zeros(10, complex)
        current[index["P"]] = 1 / q["Rs"]
        out.append(np.linalg.solve(Y, current)[index["out"]])
    return np.array(out)


def generated_response(knobs, zs, s):
    """H(s) from the generator's full numerator and denominator of the network."""
    q = tonestack_quantities(knobs, zs)
    pv = np.polynomial.polynomial.polyval
    polys = generated_polynomials()
    den = [generated_value(f"a{k}", q) for k in range(7)]
    num = [generated_value(f"b{k}", q) if f"b{k}" in polys else 0.0 for k in range(7)]
    return pv(s, num) / pv(s, den)


CLASSES = [
    StageFilterClass("Peavey5150IIInputFilter", 0, None, fixed_analog("Peavey5150IIInputFilter")),
    StageFilterClass("Peavey5150IIInterstage12Lead", 1, ZS["Peavey5150IIInterstage12Lead"], is12_analog,
                     structural_zero=((), (0, 1))),
] + [
    StageFilterClass(name, 0, ZS[name], fixed_analog(name))
    for name in ("Peavey5150IIInterstage23Lead", "Peavey5150IIInterstage34Lead", "Peavey5150IIInterstage45Lead",
                 "Peavey5150IIInterstage56Lead", "Peavey5150IIFXLoop")
] + [
    StageFilterClass("Peavey5150IITonestackLead", 5, ZS["Peavey5150IITonestackLead"], tonestack_analog,
                     structural_zero=((), (0, 1, 6))),
    StageFilterClass("Peavey5150IILinearizedPowerAmpLead", 2, ZS["Peavey5150IILinearizedPowerAmpLead"],
                     power_amp_analog, structural_zero=((), (5,))),
]


def by_name(name):
    return next(c for c in CLASSES if c.name == name)


def oracles(checks, probe, stage_filter, folder):
    """The model's figures that hold whatever the transcription: printed responses, roots and structure."""
    # The source impedances the probe gives by default are those of the stage formulas.
    for cls in CLASSES:
        if cls.zs is not None:
            got = stage_filter(probe, cls, 48000.0, [0.5] * cls.knobs, cls.zs)
            default = run_default(probe, cls)
            checks.expect(abs(default["zs"] - ZS[cls.name]) <= 1e-12 * ZS[cls.name], f"{cls.name}: default Zs")
            checks.expect(default["analogDenominator"] == got["analogDenominator"], f"{cls.name}: default Zs used")

    # First interstage at R = 48165.1376146789 ohms.
    is12 = by_name("Peavey5150IIInterstage12Lead")
    table = {0.0: [-82.93, -61.20, -41.84, -37.30, -42.48], 0.5: [-53.78, -32.05, -13.93, -14.48, -25.72],
             1.0: [-39.44, -17.77, -5.50, -11.69, -24.52]}
    maxima = {0.0: (-36.99, 3.58e3), 0.5: (-11.89, 2.15e3), 1.0: (-5.50, 1.04e3)}
    digital48 = {0.0: (-37.37, -49.55), 0.5: (-14.70, -34.93), 1.0: (-11.98, -33.86)}
    points = [10.0, 100.0, 1000.0, 5000.0, 20000.0]
    for x, row in table.items():
        got = stage_filter(probe, is12, 48000.0, [x], 48165.1376146789)
        checks.expect(np.all(np.abs(analog_db(got, points) - row) <= 0.01 + 1e-9), f"first interstage {x}: magnitudes")
        grid = np.geomspace(100.0, 20000.0, 200001)
        mags = analog_db(got, grid)
        peak, at = maxima[x]
        checks.expect(abs(mags.max() - peak) <= 0.005 + 1e-9, f"first interstage {x}: maximum {mags.max():.3f} dB")
        checks.expect(abs(grid[np.argmax(mags)] - at) <= 5.0 + 1e-9, f"first interstage {x}: maximum at {grid[np.argmax(mags)]:.0f} Hz")
        warped = [48000.0 / np.pi * np.tan(np.pi * f / 48000.0) for f in (1000.0, 5000.0, 20000.0)]
        d = analog_db(got, warped)
        checks.expect(abs(d[0] - row[2]) <= 0.01, f"first interstage {x}: 48 kHz at 1 kHz")
        checks.expect(np.all(np.abs(d[1:] - digital48[x]) <= 0.005 + 1e-9), f"first interstage {x}: 48 kHz values {d[1:]}")
        # Roots: the double zero at 0, five fixed zeros and one that moves; eight poles (printed frequencies).
        zeros = np.sort(np.abs(np.roots(got["analogNumerator"][::-1]))) / (2 * np.pi)
        poles = np.sort(np.abs(np.roots(got["analogDenominator"][::-1]))) / (2 * np.pi)
        checks.expect(np.all(np.roots(got["analogDenominator"][::-1]).real < 0), f"first interstage {x}: stable")
        fixed = [50.3, 190.4, 317.1, 9323.0, 1.769e6]
        moving = {0.0: 319.1, 0.5: 347.2, 1.0: 31990.0}[x]
        expected_zeros = sorted(fixed + [moving])
        nonzero = zeros[zeros > 1e-3]
        checks.expect(len(nonzero) == 6, f"first interstage {x}: six zeros besides the double zero at 0")
        for z, e in zip(nonzero, expected_zeros):
            step = 0.0005e6 if e > 1e6 else (5.0 if e >= 10000 else (0.5 if e >= 1000 else 0.05))
            checks.expect(abs(z - e) <= step + 1e-9, f"first interstage {x}: zero {z:.2f} Hz, printed {e}")
        expected_poles = {0.0: [6.2, 52.6, 200.1, 308.3, 324.2, 2175.7, 4695.1, 20067.5],
                          0.5: [6.2, 52.6, 203.6, 308.9, 342.3, 1394.4, 3551.3, 7448.2],
                          1.0: [6.2, 52.6, 224.4, 309.0, 412.6, 2675.7, 6386.7, 32493.4]}[x]
        for p, e in zip(poles, expected_poles):
            checks.expect(abs(p - e) <= 0.05 + 1e-9, f"first interstage {x}: pole {p:.2f} Hz, printed {e}")
    nan = stage_filter(probe, is12, 48000.0, [float("nan")], is12.zs)
    one = stage_filter(probe, is12, 48000.0, [1.0], is12.zs)
    checks.expect(nan["analogDenominator"] == one["analogDenominator"] and nan["analogNumerator"] == one["analogNumerator"]
                  and nan["digitalDenominator"] == one["digitalDenominator"], "first interstage: NaN knob = knob 1")

    # Power amp at Zs = 30 kOhm.
    amp = by_name("Peavey5150IILinearizedPowerAmpLead")
    mid = stage_filter(probe, amp, 48000.0, [0.5, 0.5], 30000.0)
    band = analog_db(mid, np.geomspace(50.0, 10000.0, 400))
    # The band's printed bounds, to their printed digit (the maximum is 26.11 dB).
    checks.expect(band.min() >= 24.35 and band.max() < 26.15, f"power amp: {band.min():.2f} .. {band.max():.2f} dB")
    lift50 = analog_db(stage_filter(probe, amp, 48000.0, [0.5, 1.0], 30000.0), [50.0])[0] - \
        analog_db(stage_filter(probe, amp, 48000.0, [0.5, 0.0], 30000.0), [50.0])[0]
    checks.expect(abs(lift50 - 2.0) <= 0.5, f"power amp: resonance lifts 50 Hz by {lift50:.2f} dB")
    lift3k = analog_db(stage_filter(probe, amp, 48000.0, [1.0, 0.5], 30000.0), [3000.0])[0] - \
        analog_db(stage_filter(probe, amp, 48000.0, [0.0, 0.5], 30000.0), [3000.0])[0]
    checks.expect(abs(lift3k - 3.0) <= 0.5, f"power amp: presence lifts 3 kHz by {lift3k:.2f} dB")

    # Tone stack at Zs = 50 kOhm.
    ts = by_name("Peavey5150IITonestackLead")

    def tone(knobs, f):
        return analog_db(stage_filter(probe, ts, 48000.0, knobs, 50000.0), f)
    base = tone([0.5] * 5, [100.0, 500.0, 5000.0])
    checks.expect(np.all(np.abs(base - [-48.0, -55.0, -53.0]) <= 1.5), f"tone stack: {base} dB at 100, 500, 5000 Hz")
    scoop = tone([0.5, 0.0, 0.5, 0.5, 0.5], [500.0])[0]
    checks.expect(abs(scoop + 60.0) <= 1.5, f"tone stack: mids 0 gives {scoop:.2f} dB at 500 Hz")
    low = np.geomspace(20.0, 200.0, 10)
    checks.expect(np.all(tone([1.0, 0.5, 0.5, 0.5, 0.5], low) > tone([0.0, 0.5, 0.5, 0.5, 0.5], low)),
                  "tone stack: bass lifts below 200 Hz")
    high = np.geomspace(700.0, 20000.0, 10)
    checks.expect(np.all(tone([0.5, 0.5, 0.5, 1.0, 0.5], high) > tone([0.5, 0.5, 0.5, 0.0, 0.5], high)),
                  "tone stack: treble lifts above 700 Hz")
    grid = np.geomspace(100.0, 5000.0, 2000)
    shifted = tone([0.5, 0.5, 0.0, 0.5, 0.5], grid)
    plain = tone([0.5] * 5, grid)
    dip = grid[np.argmin(shifted)]
    checks.expect(shifted.min() < plain.min() and 700.0 <= dip <= 1000.0,
                  f"tone stack: mid shift 0 dips to {shifted.min():.2f} dB at {dip:.0f} Hz")
    everywhere = np.geomspace(20.0, 20000.0, 20)
    checks.expect(np.all(tone([0.5, 0.5, 0.5, 0.5, 1.0], everywhere) > tone([0.5, 0.5, 0.5, 0.5, 0.0], everywhere)),
                  "tone stack: volume raises the whole response")

    # The generator's polynomials of the tone stack's network against the nodal model of the same network, and
    # the network's denominator stable with the given a0 and a6.
    rng = np.random.default_rng(5150)
    settings = [[0.5] * 5, [0.0] * 5, [1.0] * 5] + [list(rng.uniform(0.0, 1.0, 5)) for _ in range(30)]
    for k in range(5):
        for v in (0.0, 0.0269, 0.25, 0.75, 0.9991, 1.0):
            knobs = [0.5] * 5
            knobs[k] = v
            settings.append(knobs)
    s_values = np.concatenate([2j * np.pi * np.geomspace(10.0, 100000.0, 20), -np.array([10.0, 300.0, 5e3, 8e4, 1e6])])
    for zs in (ZS["Peavey5150IITonestackLead"], 1000.0, 200000.0):
        for knobs in settings:
            h_generated = generated_response(knobs, zs, s_values)
            h_nodal = tonestack_nodal(knobs, zs, s_values)
            worst = np.max(np.abs(h_generated - h_nodal) / np.abs(h_nodal))
            checks.expect(worst <= 1e-9, f"tone stack network {knobs} Zs {zs}: generator vs nodal model {worst:.2e}")
    for zs in (1000.0, 12975.63, 50000.0, 200000.0):
        unstable = 0
        for knobs in itertools.product((0.0, 0.25, 0.5, 0.75, 1.0), repeat=5):
            den, _ = tonestack_analog(list(knobs), zs)
            unstable += int(np.any(np.roots(den[::-1]).real >= 0))
        checks.expect(unstable == 0, f"tone stack: {unstable} unstable settings of the knob grid at Zs {zs}")

    # Fixed filters block DC; their numerators do not depend on Zs.
    for cls in CLASSES:
        if cls.knobs:
            continue
        got = stage_filter(probe, cls, 48000.0, [], cls.zs)
        lowest = 3 if cls.name == "Peavey5150IIFXLoop" else 1
        checks.expect(all(v == 0.0 for v in got["analogNumerator"][:lowest]), f"{cls.name}: blocks DC")
        if cls.zs is not None:
            for zs in OTHER:
                other = stage_filter(probe, cls, 48000.0, [], zs)
                checks.expect(other["analogNumerator"] == got["analogNumerator"], f"{cls.name}: numerator with Zs {zs}")
        else:
            refused = run_stagefilter(probe, "--class", cls.name, "--rate", "48000", "--zs", "1000", expect_ok=False)
            checks.expect(refused.returncode != 0, f"{cls.name}: takes no source impedance")


OTHER = [1000.0, 200000.0]
