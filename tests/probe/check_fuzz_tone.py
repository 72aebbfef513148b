"""The fuzz pedal's tone and volume filter (probe fuzz-tone) against independent references.

Usage: check_fuzz_tone.py PROBE. On a grid of 11 values per knob: a0 and the zero numerator terms exact, a1 and
b3..b6 against the formulas evaluated here with numpy, all six poles real and negative (found in scaled s, then
proven by sign changes of the denominator in exact rational arithmetic) within 0.02 Hz .. 6 kHz. At single settings:
the knob laws, the poles against the natural frequencies of the network the denominator was made from
(tools/fuzz-tone), and the digital coefficients against scipy.signal.bilinear (responses through freqz) and the exact
transform at 8 kHz to 384 kHz."""
import json
import os
import sys
import warnings
from fractions import Fraction

import numpy as np
import scipy.linalg
import scipy.signal

from probe_common import Checks, exact_bilinear, relative_error, run_probe

warnings.filterwarnings("ignore", category=scipy.signal.BadCoefficients)
probe = sys.argv[1]
REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
checks = Checks("fuzz_tone")

A0 = 91175297.9500103


def knob_laws(p0, p1, p2, p3):
    """The eight resistances for knobs given as float32 values (numbers or arrays), in double precision."""
    p0, p1, p2, p3 = (np.asarray(p, dtype=np.float32).astype(np.float64) for p in (p0, p1, p2, p3))
    return {"RV1": 500000 * p0 + 1, "RV2": 500000 * (1 - p0) + 1, "RF1": 100000 * (1 - p1) + 1,
            "RF2": 100000 * p1 + 1, "RS": 50000 * p2 + 1500, "RL1": 100000 * (1 - p3) + 150,
            "RL2": 100000 * p3 + 1, "R0": np.full_like(p0, 10000.0)}


def fixed_formulas(r):
    """a1 and b3..b6 as published for the filter, with numpy."""
    RV1, RV2, RF1, RF2, RS, RL1, RL2, R0 = (r[k] for k in ("RV1", "RV2", "RF1", "RF2", "RS", "RL1", "RL2", "R0"))
    a1 = ((334393.092590878 + 25079649.140862104 + 24198919.733809102) + 91.17529795001029 * R0
          + 194.77778901060751 * RF1 + 103.60249106059665 * RF2 + 4285.2390036504803 * (RL1 + RL2)
          + 191.46812569502202 * RS + 0.30087848323503397 * RV1 + 3.0087848323503401 * RV2)
    b3 = -0.0011045012384501352 * RL2 * (RF1 + RS)
    b4 = -RL2 * (1.32308243447337e-6 * RS + 3.64485408688545e-12 * RV1 * (RF1 + RS)
                 + 3.6448540868854506e-11 * RV2 * (RF1 + RS) + 4.009339495573995e-11 * RS * (RF1 + RF2))
    b5 = -RL2 * (1.323082434473365e-13 * RF2 * RS + 3.969247303420105e-15 * RS * (RV1 + RV2)
                 + 1.2028018486722e-19 * (RV1 * RV2 * (RF1 + RS) + RS * (RV1 + RV2) * (RF1 + RF2)))
    b6 = -3.969247303420105e-22 * RF2 * RL2 * RS * (RV1 + RV2)
    return {"a1": a1, "b3": b3, "b4": b4, "b5": b5, "b6": b6}


def real_negative_roots(a):
    """The six roots of a0 + a1 s + ... + a6 s^6 (doubles) when they are proven real, negative and distinct, else
    None. numpy finds them in s / w0; the denominator then changes sign between each two neighbours, evaluated
    exactly on the double coefficients."""
    w0 = (abs(a[0] / a[6])) ** (1 / 6)
    scaled = [a[k] * w0 ** (k - 6) / a[6] for k in range(7)]
    roots = np.sort(np.roots(scaled[::-1]).real) * w0  # most negative first
    if not np.all(roots < 0):
        return None
    points = [2 * roots[0]] + [-np.sqrt(roots[i] * roots[i + 1]) for i in range(5)] + [roots[5] / 2]
    exact = [Fraction(x) for x in a]
    signs = []
    for x in points:
        x = Fraction(float(x))
        value = sum(c * x**k for k, c in enumerate(exact))
        signs.append(value > 0)
    changes = sum(signs[i] != signs[i + 1] for i in range(6))
    return roots if changes == 6 else None


def network_poles(r):
    """The natural frequencies (rad/s, ascending magnitude) of the tone and volume network described in
    tools/fuzz-tone/tone_network.py, with the part values of tools/fuzz-tone/network-values.json: the finite
    eigenvalues of the pencil G + s C of its nodal equations, the sources set to zero."""
    with open(os.path.join(REPOSITORY, "tools", "fuzz-tone", "network-values.json"), encoding="utf-8") as f:
        part = {k: float(v) for k, v in json.load(f)["components"].items()}
    resistors = [("a", "0", r["R0"]), ("tone", "lp", part["R_lp"]), ("tone", "v1", r["RV1"]),
                 ("tone", "v2", r["RV2"]), ("hp", "0", r["RS"]), ("lp", "filter", r["RF2"]),
                 ("filter", "hp", r["RF1"]), ("rec", "0", part["R_rec"]), ("o", "0", part["R_out"]),
                 ("top", "loud", r["RL1"]), ("loud", "0", r["RL2"])]
    capacitors = [("a", "tone", part["C_in"]), ("lp", "0", part["C_lp"]), ("v1", "hp", part["C_v1"]),
                  ("v2", "hp", part["C_v2"]), ("filter", "rec", part["C_rec"]), ("o", "top", part["C_vol"])]
    nodes = sorted({n for a, b, _ in resistors + capacitors for n in (a, b)} - {"0"})
    index = {n: i for i, n in enumerate(nodes)}

    def stamp(elements, value):
        m = np.zeros((len(nodes), len(nodes)))
        for a, b, x in elements:
            y = value(x)
            for p, q in ((a, b), (b, a)):
                if p in index:
                    m[index[p], index[p]] += y
                    if q in index:
                        m[index[p], index[q]] -= y
        return m

    eigenvalues = scipy.linalg.eigvals(stamp(resistors, lambda x: 1 / x), -stamp(capacitors, lambda x: x))
    finite = eigenvalues[np.isfinite(eigenvalues)]
    return finite[np.argsort(np.abs(finite))]


# --- Grid of 11 values per knob ---------------------------------------------------------------------------------
grid = np.array(run_probe(probe, "fuzz-tone", "--grid", 11)["grid"])
checks.expect(grid.shape == (11**4, 18), f"grid of shape {grid.shape}")
knobs, den, num = grid[:, :4], grid[:, 4:11], grid[:, 11:18]
checks.expect(np.all(den[:, 0] == A0), "a0 differs from 91175297.9500103")
checks.expect(np.all(num[:, :3] == 0.0), "b0, b1 or b2 is not zero")
reference = fixed_formulas(knob_laws(*knobs.T))
for name, column in (("a1", den[:, 1]), ("b3", num[:, 3]), ("b4", num[:, 4]), ("b5", num[:, 5]),
                     ("b6", num[:, 6])):
    error = np.max(np.abs(column - reference[name]) / np.abs(reference[name]))
    checks.expect(error <= 1e-12, f"{name} differs from the formula by {error:.3g} (relative)")

lowest, highest, failures = np.inf, 0.0, 0
for row, a in enumerate(den):
    roots = real_negative_roots(list(a))
    if roots is None:
        failures += 1
        if failures <= 5:
            checks.expect(False, f"knobs {knobs[row]}: poles not proven real, negative and distinct")
        continue
    lowest = min(lowest, -roots[-1] / (2 * np.pi))
    highest = max(highest, -roots[0] / (2 * np.pi))
checks.expect(failures == 0, f"{failures} settings without six real negative poles")
print(f"poles over {len(den)} knob settings: {lowest:.6g} Hz to {highest:.6g} Hz")
checks.expect(0.02 <= lowest and highest <= 6000.0, f"poles outside 0.02 Hz .. 6 kHz: {lowest:.6g} .. {highest:.6g}")

# --- Single settings: knob laws, the probe's poles -----------------------------------------------------------------
settings = [(0, 0, 0, 0), (1, 1, 1, 1), (0, 1, 0, 1), (1, 0, 1, 0), (0.5, 0.5, 0.5, 0.5), (0.1, 0.7, 0.3, 0.9),
            (0.9, 0.2, 1.0, 0.0), (0.25, 0.75, 0.0, 0.05)]
for setting in settings:
    result = run_probe(probe, "fuzz-tone", "--knobs", ",".join(map(str, setting)))
    laws = knob_laws(*setting)
    for name, value in result["resistances"].items():
        checks.expect(value == float(laws[name]), f"{setting}: {name} = {value}, the law gives {float(laws[name])}")
        checks.expect(value >= 1.0, f"{setting}: {name} = {value} below 1 ohm")
    r = result["resistances"]
    checks.expect(r["RL1"] + r["RL2"] == 100151.0, f"{setting}: RL1 + RL2 = {r['RL1'] + r['RL2']}")
    b = result["analogNumerator"]
    checks.expect(all(x < 0 for x in b[3:]), f"{setting}: numerator {b[3:]} not negative and non-zero")
    # The probe's poles are those of the denominator, and those of the network the denominator was made from.
    found = sorted(p[0] for p in result["poles"])
    expected = real_negative_roots(result["analogDenominator"])
    checks.expect(len(found) == 6 and all(abs(p[1]) <= 1e-9 * abs(p[0]) for p in result["poles"])
                  and np.allclose(found, expected, rtol=1e-9), f"{setting}: poles {result['poles']}")
    network = network_poles(laws)
    checks.expect(len(network) == 6 and np.allclose(sorted(network.real), expected, rtol=1e-9)
                  and np.all(np.abs(network.imag) <= 1e-9 * np.abs(network)),
                  f"{setting}: poles {expected} differ from the network's {network}")

# At Loudness 0 the output leg is 1 ohm: the numerator is tiny against the one at full Loudness, but not zero.
quiet = run_probe(probe, "fuzz-tone", "--knobs", "0.5,0.5,0.5,0")["analogNumerator"]
loud = run_probe(probe, "fuzz-tone", "--knobs", "0.5,0.5,0.5,1")["analogNumerator"]
checks.expect(all(q != 0 and abs(q / l) < 2e-5 for q, l in zip(quiet[3:], loud[3:])),
              f"numerator at Loudness 0: {quiet[3:]}")

# --- Digital coefficients against scipy.signal.bilinear and exact rational arithmetic ------------------------------------
# The expanded sixth-order polynomials in z^-1 hold poles from 0.03 Hz up, all crowded near z = 1: rounding any of
# their coefficients by one bit moves the response at low frequencies a long way (and can move a pole across the
# unit circle). So the coefficients are compared with the exact transform, and the responses of the two coefficient
# sets where they are well conditioned: from rate / 100 up, where |H| is above -100 dB re its peak.
def compare_transform(setting, rate, with_scipy):
    result = run_probe(probe, "fuzz-tone", "--knobs", ",".join(map(str, setting)), "--rate", rate)
    a, b = result["analogDenominator"], result["analogNumerator"]
    dd, dn = result["digitalDenominator"], result["digitalNumerator"]
    label = f"{setting} at {rate}"
    checks.expect(all(np.isfinite(dd + dn)) and abs(dd[0] - 1.0) <= 2.3e-16, f"{label}: transform refused")
    exact = exact_bilinear(a, b, rate)
    error = max(relative_error(dd, exact[0]), relative_error(dn, exact[1]))
    checks.expect(error < 1e-14, f"{label}: differs from the exact transform by {error:.3g}")
    if not with_scipy:
        return
    bz, az = scipy.signal.bilinear(b[::-1], a[::-1], fs=rate)
    error = max(relative_error(dd, az), relative_error(dn, bz))
    checks.expect(error < 1e-13, f"{label}: differs from scipy.signal.bilinear by {error:.3g}")
    freqs = np.geomspace(rate / 100, 0.45 * rate, 100)
    _, own = scipy.signal.freqz(dn, dd, worN=freqs, fs=rate)
    _, reference = scipy.signal.freqz(bz, az, worN=freqs, fs=rate)
    audible = np.abs(reference) > 1e-5 * np.max(np.abs(reference))  # above -100 dB re the peak
    error = np.max(np.abs(own - reference)[audible] / np.abs(reference)[audible])
    checks.expect(np.count_nonzero(audible) > 50 and error < 1e-5,
                  f"{label}: response differs from scipy's by {error:.3g} (relative)")


for setting in settings:
    for rate in (44100, 88200, 176400, 192000):
        compare_transform(setting, rate, True)
# Sample rates from 8 kHz to 384 kHz are transformed as well.
for setting in ((0, 0, 0, 0), (1, 1, 1, 1), (0, 1, 0, 1)):
    for rate in (8000, 22050, 384000):
        compare_transform(setting, rate, False)

# --- NaN knobs: no crash; the analog coefficients show it, the digital ones stay those of the last finite setting ------
nan_result = run_probe(probe, "fuzz-tone", "--knobs", "nan,0.5,0.5,0.5")
middle = run_probe(probe, "fuzz-tone", "--knobs", "0.5,0.5,0.5,0.5")
checks.expect(any(np.isnan(nan_result["analogDenominator"])), "a NaN knob left the analog denominator finite")
checks.expect(nan_result["digitalDenominator"] == middle["digitalDenominator"]
              and nan_result["digitalNumerator"] == middle["digitalNumerator"],
              "a NaN knob changed the digital coefficients")

checks.exit()
