"""The closing equaliser (probe model eq) against independent references.

Usage: check_equaliser.py PROBE. The analog coefficients of the four circuit sections against the formulas and
capacitor tables typed here into numpy; the response figures of the sections (gains, corner and half-shelf
frequencies) from both the probe's coefficients and the numpy ones; the digital coefficients against
scipy.signal.bilinear at 44.1, 48 and 96 kHz; the bands' mapping; the model's impulse response against the cascade
of its dumped sections and bands run by scipy.signal.lfilter."""
import sys

import numpy as np
import scipy.signal

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("equaliser")

CONSTRUCTION = [1.0, 0.0, 1.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5]

# Capacitors (farads) per position 0 .. 5.
HP_C1 = [None, 1.5e-7, 8e-8, 4.7e-8, 2.67e-8, 1.5e-8]
HP_C2 = [None, 3e-6, 1.8e-6, 1e-6, 5.7e-7, 3.3e-7]
LP_C1 = [6.8e-8, 4.7e-8, 3.3e-8, 2.5e-8, 1.83e-8, 1e-12]
LP_C2 = [3.3e-9, 2.2e-9, 1.47e-9, 1.042e-9, 8e-10, 1e-12]
HS_C1 = [6.8e-8, 4.7e-8, 3.3e-8, 2.2e-8, 1.5e-8, 1e-8]
HS_C2 = [1.5e-7, 1e-7, 6.8e-8, 4.7e-8, 3.3e-8, 2.5e-8]
LS_C = [1.47e-6, 6.8e-7, 3.3e-7, 1.5e-7, 6.8e-8, 3e-8]


def position(x):
    p = np.trunc(np.float32(6) * np.float32(x))
    if not (-1 < p < 7):
        return -1
    p = int(p)
    return p - 1 if p >= 6 else p


def legs(x):
    t = np.float32(x)
    t = np.float32(0.005) if not (np.isfinite(t) and t >= np.float32(0.005)) else min(t, np.float32(0.995))
    t = float(t)
    return 20000 * (1 - t), 20000 * t


def hi_pass(p):
    if p == 0:
        return [1, 0, 0, 0, 0], [1, 0, 0, 0, 0]
    C1, C2 = (HP_C1[p], HP_C2[p]) if p > 0 else (0.0, 0.0)
    a = [19806101010.6099,
         6000.030600003 + (110914363720426 + 129928363294486) * C1 + 28520959748755.9 * C2,
         (33600231.3603228 + 39360303.93653) * C1 + 8838157.8743157 * C2
         + (1.5971765980263e17 + 1.76830378256683e17) * C1 * C2 + 1.96273912225051e19 * C1**2,
         (54868013792.4974 + 49493772477.7467) * C1 * C2 + 5945892524236.63 * C1**2
         + 1.76647747713475e22 * C1**2 * C2,
         5547614345835330 * C1**2 * C2]
    b = [0, 0, 0, -1.75689433768776e22 * C1**2 * C2, -5322309414382810 * C1**2 * C2]
    return a, b


def lo_pass(p):
    C1, C2 = (LP_C1[p], LP_C2[p]) if p >= 0 else (0.0, 0.0)
    a = [2400.02, 1440024.0001 * C1 + 12960165.0005 * C2, (8640165601.02 + 9936205201.38) * C1 * C2,
         5184142561440.01 * C1**2 * C2]
    return a, [-2400.01, 0, 0, 0]


def hi_shelf(p, t):
    C1, C2 = (HS_C1[p], HS_C2[p]) if p >= 0 else (0.0, 0.0)
    R1, R2 = legs(t)
    a = [188600746600.958 + 115000315.0002 * R1 + 115000315.0002 * R2,
         414922.05744375 + 632306534992346 * C1 + 358178680982263 * C2 + 253.000946001133 * (R1 + R2)
         + 552703221704.869 * C1 * R1 + 312701741702.629 * C1 * R2 + 218401368402.15 * C2 * (R1 + R2)
         + 115000315.0002 * C1 * R1 * R2,
         958112137.167042 * C1 + 787993886.154076 * C2 + 1.93774863409679e18 * C1 * C2
         + 687944.519689616 * C1 * (R1 + R2) + 480483.490967741 * C2 * (R1 + R2) + 2363105208526320 * C1 * C2 * R1
         + 179089340491131 * C1 * C2 * R2 + 253.000946001133 * C1 * R1 * R2 + 218401368402.15 * C1 * C2 * R1 * R2,
         323077887320.114 * C1 * C2 + 393996943.077038 * C1 * C2 * (R1 + R2) + 480483.490967741 * C1 * C2 * R1 * R2]
    b = [-188600746600.958 - 115000315.0002 * R1 - 115000315.0002 * R2,
         -632306534992346 * C1 - 358178680982263 * C2 - 312701741702.629 * C1 * R1 - 552703221704.869 * C1 * R2
         - 218401368402.15 * C2 * (R1 + R2) - 115000315.0002 * C1 * R1 * R2,
         -1.93774863409679e18 * C1 * C2 - 179089340491131 * C1 * C2 * R1 - 2363105208526320 * C1 * C2 * R2
         - 218401368402.15 * C1 * C2 * R1 * R2,
         0]
    return a, b


def lo_shelf(p, t):
    C = LS_C[p] if p >= 0 else 0.0
    R1, R2 = legs(t)
    a = [34000206800040.3 + 10000002000.0001 * R1,
         1019600663.13458 + (1.46201229242241e17 + 1.7020157404331e17) * C + 639882.851976551 * R1
         + 347482.113496412 * R2 + (43000108600020.4 + 53000210600040.5) * C * R1 + 2.20000044000002 * R1 * R2,
         743.642306758516 + (2513325529188.29 + 829083240278.003) * C + 10.4147236702922 * (R1 + R2)
         + (2201221335.07166 + 2034063793.65038) * C * R1 + (2495825041.99941 + 1739460086.72263) * C * R2
         + 2.06403445296083e20 * C**2 + 0.000213929072385808 * R1 * R2
         + (304060.784812148 + 11660.0463320089) * C * R1 * R2 + 4.30005386011064e16 * C**2 * (R1 + R2),
         2 * 524928.32987254 * C + 7.43642306758516e-6 * (R1 + R2) + (25287.6450689644 + 8509.55162889681) * C * R1
         + (25351.9745179997 + 8445.2221798615) * C * R2 + 1851322178167880 * C**2 + 4.37434077892786e-9 * R1 * R2
         + (17.7945467280097 + 3.75925280081534) * C * R1 * R2 + 2825955266683.07 * C**2 * (R1 + R2)
         + 313523943.912239 * C**2 * R1 * R2,
         2 * 0.0052492832987254 * C * (R1 + R2) + 370540714.263388 * C**2 + 2 * 3.73109003198253e-6 * C * R1 * R2
         + 18667613.102658 * C**2 * (R1 + R2) + 15113.5414616116 * C**2 * R1 * R2,
         3.70540714263388 * C**2 * (R1 + R2) + 0.00308782641958482 * C**2 * R1 * R2]
    b = [-34000206800040.3 - 10000002000.0001 * R2,
         -994168358.847242 - (1.46201229242241e17 + 1.7020157404331e17) * C - 340002.068000403 * R1
         - 632402.806480542 * R2 - (43000108600020.4 + 53000210600040.5) * C * R2,
         -(2386014002916.97 + 701771714006.682) * C - 9.94168358847242 * (R1 + R2)
         - (2456180651.26966 + 1702015740.4331) * C * R1 - (2163776988.78213 + 1994419402.92062) * C * R2
         - 2.06403445296083e20 * C**2 - 292400.738480139 * C * R1 * R2 - 4.30005386011064e16 * C**2 * (R1 + R2),
         -(23860.1400291697 + 7017.71714006682) * C * (R1 + R2) - 1684259131333180 * C**2
         - (16.9593305520696 + 2.92403662487524) * C * R1 * R2 - 2765806166967.51 * C**2 * (R1 + R2)
         - 292403662.487524 * C**2 * R1 * R2,
         -16842591.3133318 * C**2 * (R1 + R2) - 14035.4342801336 * C**2 * R1 * R2,
         0]
    return a, b


def H(a, b, f):
    s = 2j * np.pi * np.asarray(f, dtype=float)
    return np.polyval(b[::-1], s) / np.polyval(a[::-1], s)


def db(x):
    return 20 * np.log10(np.abs(x))


def crossing(a, b, target_db, low, high, falling):
    """The frequency in low .. high where the gain in dB crosses target_db (bisection on a log scale)."""
    g = lambda f: db(H(a, b, f)) - target_db
    lo, hi = np.log(low), np.log(high)
    if (g(low) > 0) != falling or (g(high) > 0) == falling:
        return float("nan")
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if (g(np.exp(mid)) > 0) == falling:
            lo = mid
        else:
            hi = mid
    return float(np.exp(0.5 * (lo + hi)))


def rounds_to(value, stated, decimals):
    return abs(value - stated) <= 0.5 * 10.0**-decimals * 1.0001


def eq(knobs, rate=44100, impulse=0):
    args = ["model", "eq", "--knobs", ",".join(repr(float(k)) for k in knobs), "--rate", rate]
    if impulse:
        args += ["--impulse", impulse]
    return run_probe(probe, *args)


def with_knobs(**changes):
    knobs = list(CONSTRUCTION)
    for index, value in changes.items():
        knobs[int(index[1:])] = value
    return knobs


def coefficients(section):
    return section["analogDenominator"], section["analogNumerator"]


def close(x, y, tolerance=1e-12):
    x, y = np.asarray(x, dtype=float), np.asarray(y, dtype=float)
    scale = np.maximum(np.abs(y), 1e-300)
    return bool(np.all((np.abs(x - y) <= tolerance * scale) | (x == y)))


# --- Analog coefficients against the formulas, over positions and pot settings -----------------------------------
for knob in [0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.8333, 0.9, 1.0, -0.5, 1.5, 1.1, 7 / 6, -1 / 6]:
    for gain in [0.0, 0.005, 0.25, 0.5, 0.8, 0.995, 1.0, -0.5, 1.5]:
        result = eq(with_knobs(k1=knob, k2=knob, k3=knob, k4=gain, k5=knob, k6=gain))
        s = result["sections"]
        p = position(knob)
        checks.expect(all(s[name]["position"] == p for name in s), f"knob {knob}: positions {s}")
        for name, reference in (("hiPass", hi_pass(p)), ("loPass", lo_pass(p)), ("hiShelv", hi_shelf(p, gain)),
                                ("loShelv", lo_shelf(p, gain))):
            a, b = coefficients(s[name])
            checks.expect(close(a, reference[0]) and close(b, reference[1]),
                          f"{name} at knob {knob}, gain {gain}: {a} / {b} differ from {reference}")
        checks.expect(s["hiShelv"]["R1"] == legs(gain)[0] and s["loShelv"]["R2"] == legs(gain)[1],
                      f"gain {gain}: pot legs {s['hiShelv']['R1']}, {s['loShelv']['R2']}")

# --- Figures, from the probe's coefficients and from the formulas ------------------------------------------------
def figure_sets(name, p, t=0.5):
    knob = (p + 0.5) / 6
    s = eq(with_knobs(k1=knob, k2=knob, k3=knob, k4=t, k5=knob, k6=t))["sections"][name]
    reference = {"hiPass": lambda: hi_pass(p), "loPass": lambda: lo_pass(p), "hiShelv": lambda: hi_shelf(p, t),
                 "loShelv": lambda: lo_shelf(p, t)}[name]()
    return [("probe", coefficients(s)), ("numpy", reference)]


for p, corner in zip(range(1, 6), [33.10, 60.78, 104.44, 183.74, 325.37]):
    for source, (a, b) in figure_sets("hiPass", p):
        hf = b[4] / a[4]
        checks.expect(rounds_to(hf, -0.9594, 4) and rounds_to(db(hf), -0.3601, 4), f"hi-pass {p} ({source}): {hf}")
        f = crossing(a, b, db(hf) - 3.0, 1.0, 5000.0, falling=False)
        checks.expect(rounds_to(f, corner, 2), f"hi-pass {p} ({source}): -3 dB at {f} Hz, not {corner}")

for p, corner in zip(range(0, 5), [5796.9, 8553.3, 12513.1, 17118.8, 22794.6]):
    for source, (a, b) in figure_sets("loPass", p):
        dc = b[0] / a[0]
        checks.expect(dc == -2400.01 / 2400.02, f"lo-pass {p} ({source}): DC gain {dc}")
        f = crossing(a, b, db(dc) - 3.0, 100.0, 1e6, falling=True)
        checks.expect(rounds_to(f, corner, 1), f"lo-pass {p} ({source}): -3 dB at {f} Hz, not {corner}")
for source, (a, b) in figure_sets("loPass", 5):
    f = crossing(a, b, db(b[0] / a[0]) - 3.0, 1e5, 1e9, falling=True)
    checks.expect(abs(f - 33.8e6) <= 0.05e6, f"lo-pass 5 ({source}): -3 dB at {f} Hz, not about 33.8 MHz")

for p, (boost, half) in enumerate(zip([17.72, 17.56, 17.34, 17.01, 16.58, 16.01],
                                      [1051, 1530, 2182, 3170, 4493, 6233])):
    for source, (a, b) in figure_sets("hiShelv", p, 0.995):
        checks.expect(b[0] / a[0] == -1.0, f"high shelf {p} ({source}): DC gain {b[0] / a[0]}")
        shelf = db(b[2] / a[2])
        checks.expect(rounds_to(shelf, boost, 2), f"high shelf {p} ({source}): b2/a2 {shelf} dB, not {boost}")
        f = crossing(a, b, shelf / 2, 10.0, 20000.0, falling=False)
        checks.expect(rounds_to(f, half, 0), f"high shelf {p} ({source}): half boost at {f} Hz, not {half}")
    for source, (a, b) in figure_sets("hiShelv", p, 0.005):
        cut = db(b[2] / a[2])
        checks.expect(-18.35 - 0.005 <= cut <= -18.11 + 0.005, f"high shelf {p} ({source}): cut {cut} dB")
        if p in (0, 5):
            checks.expect(rounds_to(cut, -18.11 if p == 0 else -18.35, 2), f"high shelf {p}: cut {cut} dB")

for p, half in enumerate([84.2, 171.8, 318.9, 572.4, 909.4, 1284.6]):
    for t, expected_db in ((0.5, 0.0), (0.995, 16.47), (0.005, -16.47)):
        for source, (a, b) in figure_sets("loShelv", p, t):
            R1, R2 = legs(t)
            dc = b[0] / a[0]
            formula = -(34000206800040.3 + 10000002000.0001 * R2) / (34000206800040.3 + 10000002000.0001 * R1)
            checks.expect(close(dc, formula, 1e-15), f"low shelf {p} t {t} ({source}): DC gain {dc}")
            checks.expect(rounds_to(db(dc), expected_db, 2) and dc < 0, f"low shelf t {t}: DC {db(dc)} dB")
            if t == 0.995:
                f = crossing(a, b, db(dc) / 2, 1.0, 20000.0, falling=True)
                checks.expect(rounds_to(f, half, 1), f"low shelf {p} ({source}): half boost at {f} Hz, not {half}")

# --- Digital coefficients against scipy.signal.bilinear ----------------------------------------------------------
def trimmed(a, b):
    n = max(i for i in range(len(a)) if a[i] != 0 or b[i] != 0)
    return a[: n + 1], b[: n + 1]


for rate in (44100, 48000, 96000):
    for knobs in (CONSTRUCTION, with_knobs(k1=0.3, k2=0.1, k3=0.9, k4=0.9, k5=0.0, k6=0.1),
                  with_knobs(k1=1.0, k2=0.7, k3=0.2, k4=0.1, k5=1.0, k6=1.0),
                  with_knobs(k1=0.5, k2=1.5, k3=-0.5, k4=0.5, k5=0.6, k6=0.995)):
        result = eq(knobs, rate)
        for name, s in result["sections"].items():
            if name == "hiPass" and s["position"] == 0:
                checks.expect(s["digitalNumerator"] == [1, 0, 0, 0, 0] and s["digitalDenominator"] == [0] * 5,
                              f"pass-through digital coefficients {s}")
                continue
            a, b = trimmed(s["analogDenominator"], s["analogNumerator"])
            fs = float(np.float32(rate))
            bz, az = scipy.signal.bilinear(b[::-1], a[::-1], fs)
            bz, az = np.concatenate([bz, np.zeros(len(a) - len(bz))]), np.asarray(az)
            n = len(a)
            dn, dd = s["digitalNumerator"], s["digitalDenominator"]
            scale = max(np.max(np.abs(az)), np.max(np.abs(bz)))
            checks.expect(np.max(np.abs(np.asarray(dd[:n]) - az / az[0])) <= 1e-9 * scale
                          and np.max(np.abs(np.asarray(dn[:n]) - bz / az[0])) <= 1e-9 * scale
                          and all(x == 0 for x in dn[n:] + dd[n:]),
                          f"{name} at {rate} Hz, knobs {knobs}: {dn}/{dd} differ from scipy {bz}/{az}")
            w = np.linspace(0.001, 3.1, 64)
            _, mine = scipy.signal.freqz(dn, dd, worN=w)
            _, theirs = scipy.signal.freqz(bz, az, worN=w)
            checks.expect(np.max(np.abs(mine - theirs)) <= 1e-7 * max(1.0, np.max(np.abs(theirs))),
                          f"{name} at {rate} Hz: responses differ by {np.max(np.abs(mine - theirs))}")

# --- Bands ---------------------------------------------------------------------------------------------------------
f32 = np.float32


def band_mapping(x, low, high, bent):
    x = f32(x)
    curve = x / (f32(9) - f32(8) * x) if bent else x
    return f32(f32(low) + f32(f32(high) - f32(low)) * f32(curve))


for x in (0.0, 0.25, 0.5, 0.75, 1.0):
    bands = eq(with_knobs(k7=x, k8=x, k9=x, k10=x, k11=x, k12=x))["bands"]
    dB = band_mapping(x, -16, 16, False)
    gain = f32(np.power(f32(10), f32(f32(0.05) * dB)))
    for name, (low, high) in (("lmf", (40, 1200)), ("hmf", (600, 18000))):
        checks.expect(bands[name]["frequency"] == float(band_mapping(x, low, high, True)),
                      f"{name} frequency at {x}: {bands[name]['frequency']}")
        checks.expect(bands[name]["q"] == float(band_mapping(x, 0.45, 1.2, False)), f"{name} Q at {x}")
        checks.expect(abs(bands[name]["gain"] - float(gain)) <= 2e-7 * float(gain), f"{name} gain at {x}")
construction = eq(CONSTRUCTION)["bands"]
checks.expect(construction["lmf"]["frequency"] == 156 and construction["hmf"]["frequency"] == 2340
              and construction["lmf"]["gain"] == 1 and construction["hmf"]["gain"] == 1
              and abs(construction["lmf"]["q"] - 0.825) < 1e-6, f"bands at construction: {construction}")
ends = [eq(with_knobs(k8=x))["bands"]["lmf"]["gain"] for x in (0.0, 1.0)]
checks.expect(abs(ends[0] - 0.158489) <= 5e-7 and abs(ends[1] - 6.309573) <= 5e-6, f"LMF gain ends {ends}")

# --- The model's impulse response against the dumped cascade -------------------------------------------------------
for rate, knobs in ((44100, CONSTRUCTION), (48000, with_knobs(k1=0.4, k2=0.5, k3=0.2, k4=0.9, k5=0.7, k6=0.2,
                                                                    k7=0.3, k8=0.8, k9=0.1, k10=0.6, k11=0.3,
                                                                    k12=0.9)),
                    (96000, with_knobs(k1=1.0, k2=0.0, k3=1.0, k4=0.0, k5=0.0, k6=1.0, k8=0.0, k11=1.0))):
    result = eq(knobs, rate, impulse=8192)
    x = np.zeros(8192)
    x[0] = 1.0
    y = x
    for name in ("hiPass", "loPass", "hiShelv", "loShelv"):
        s = result["sections"][name]
        for order, row in zip(s["sectionOrders"], s["sections"]):
            order = int(order)
            y = scipy.signal.lfilter(row[: order + 1], [1.0] + row[order + 2:], y)
    for name in ("hmf", "lmf"):
        band = result["bands"][name]
        y = scipy.signal.lfilter(band["numerator"], band["denominator"], y)
    measured = np.array(result["impulseResponse"])
    error = np.max(np.abs(measured - y)) / np.max(np.abs(y))
    checks.expect(error <= 1e-5, f"impulse response at {rate} Hz differs by {db(error):.1f} dB")
    print(f"impulse response at {rate} Hz: {db(error):.1f} dB from the lfilter cascade")

# --- Refusals -------------------------------------------------------------------------------------------------------
for args in (["model", "eq", "--knobs", "1,2"], ["model", "eq", "--rate", "0"], ["model", "nothing"]):
    completed = run_probe(probe, *args, expect_ok=False)
    checks.expect(completed.returncode != 0 and completed.stderr, f"{args} was not refused")

checks.exit()
