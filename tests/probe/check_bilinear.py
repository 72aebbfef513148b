"""The bilinear transform of both libraries against exact rational arithmetic and scipy.signal.bilinear / freqz.

Usage: check_bilinear.py PROBE. scipy keeps zero top coefficients (which become cancelling (1 + z^-1) factors), so its
inputs are trimmed to the effective order first."""
import sys

import numpy as np
import scipy.signal
import warnings

from probe_common import Checks, exact_bilinear, number_list, random_analog, relative_error, run_probe

warnings.filterwarnings("ignore", category=scipy.signal.BadCoefficients)
probe = sys.argv[1]
checks = Checks("bilinear")
rng = np.random.default_rng(20240601)
FREQS = [20.0, 100.0, 440.0, 1000.0, 3000.0, 8000.0, 15000.0]


def scipy_reference(den, num, rate):
    """scipy's bilinear of the trimmed polynomials, numerator aligned to the denominator's length."""
    a = np.trim_zeros(np.array(den[::-1], dtype=float), "f")
    b = np.trim_zeros(np.array(num[::-1], dtype=float), "f")
    if len(b) == 0:
        b = np.array([0.0])
    n = max(len(a), len(b)) - 1
    bz, az = scipy.signal.bilinear(b, a, fs=rate)
    bz = np.concatenate([np.zeros(n + 1 - len(bz)), bz])
    az = np.concatenate([np.zeros(n + 1 - len(az)), az])
    return az, bz


def check_case(label, den, num, rate, library="vantorlib", order=None, capacity=None, expected_written=None,
               well_conditioned=True):
    arguments = ["bilinear", "--lib", library, "--rate", rate, "--den", number_list(den), "--num", number_list(num),
                 "--freqs", number_list(FREQS)]
    if order is not None:
        arguments += ["--order", order]
    if capacity is not None:
        arguments += ["--capacity", capacity]
    result = run_probe(probe, *arguments)
    checks.expect(result["ok"], f"{label}: transform refused")
    if not result["ok"]:
        return
    dd, dn = result["digitalDenominator"], result["digitalNumerator"]
    if expected_written is not None:
        checks.expect(len(dd) == expected_written, f"{label}: {len(dd)} coefficients written, not {expected_written}")

    exact = exact_bilinear(den, num, rate)
    n = len(exact[0]) - 1
    checks.expect(all(x == 0.0 for x in dd[n + 1:] + dn[n + 1:]), f"{label}: entries above the effective order {n}")
    checks.expect(abs(dd[0] - 1.0) <= 2.3e-16, f"{label}: digital a0 = {dd[0]!r}")
    e_den, e_num = relative_error(dd[: n + 1], exact[0]), relative_error(dn[: n + 1], exact[1])
    checks.expect(max(e_den, e_num) < 1e-14, f"{label}: exact reference differs by {e_den:.3g}, {e_num:.3g}")

    az, bz = scipy_reference(den, num, rate)
    s_den, s_num = relative_error(dd[: n + 1], az), relative_error(dn[: n + 1], bz)
    checks.expect(max(s_den, s_num) < 1e-10, f"{label}: scipy.signal.bilinear differs by {s_den:.3g}, {s_num:.3g}")

    # The probe's response is that of its coefficients and of scipy's (scipy.signal.freqz). Expanded polynomials grow
    # ill-conditioned with the order and with corners far below the rate, so this is compared for low orders and
    # corners in the mid band only.
    if n <= 6 and well_conditioned:
        response = np.array([complex(re, im) for _, re, im in result["response"]])
        _, own = scipy.signal.freqz(dn, [1.0] + dd[1:], worN=FREQS, fs=rate)
        _, reference = scipy.signal.freqz(bz, az, worN=FREQS, fs=rate)
        peak = max(np.max(np.abs(own)), 1e-300)
        error = max(np.max(np.abs(response - own)), np.max(np.abs(response - reference))) / peak
        checks.expect(error < 1e-7, f"{label}: response differs from freqz by {error:.3g}")


rates = [44100, 48000, 96000]

# Every order through transform, and the fixed capacities (which ignore the order argument).
for rate in rates:
    for order in range(0, 17):
        den, num = random_analog(order, rng)
        check_case(f"transform order {order} at {rate}", den, num, rate, expected_written=order + 1,
                   well_conditioned=False)
        den, num = random_analog(order, rng, 200.0, 8000.0)
        check_case(f"transform order {order} at {rate} (mid band)", den, num, rate, expected_written=order + 1)
    for m in range(2, 7):
        den, num = random_analog(m, rng, 200.0, 8000.0)
        check_case(f"capacity {m} at {rate}", den, num, rate, order=0, capacity=m, expected_written=m + 1)
    for order in (7, 8, 10):
        den, num = random_analog(order, rng)
        check_case(f"capacity 16 order {order} at {rate}", den, num, rate, order=order, capacity=16,
                   expected_written=order + 1)
    for order in (2, 4):
        den, num = random_analog(order, rng, 200.0, 8000.0)
        check_case(f"Vantor order {order} at {rate}", den, num, rate, library="vantor", order=order,
                   expected_written=order + 1)
        check_case(f"Vantor capacity 4 order {order - 1} at {rate}", den[:order], num[:order], rate,
                   library="vantor", order=order - 1, capacity=4, expected_written=order)

# Degenerate orders: zero top coefficients give the lower order; a numerator of higher degree keeps the order.
tau = 1.0 / (2 * np.pi * 1000.0)
for library, capacity in (("vantorlib", 2), ("vantorlib", 16), ("vantor", 2), ("vantor", 4)):
    order = 2 if capacity != 4 else 4
    check_case(f"{library} {capacity}: first order in an order-{order} call", [1.0, tau] + [0.0] * (order - 1),
               [1.0] + [0.0] * order, 48000, library=library, order=order, capacity=capacity)
    check_case(f"{library} {capacity}: numerator of higher degree", [1.0, tau, 0.0], [0.0, 0.0, tau * tau], 48000,
               library=library, order=2, capacity=capacity)
check_case("order zero", [2.0, 0.0, 0.0], [3.0, 0.0, 0.0], 44100, order=2, capacity=2)
check_case("numerator zero", [1.0, tau], [0.0, 0.0], 44100, order=1)

# Functions without a finite image are refused.
for label, den in (("vanishing at 2 fs", [96000.0, -1.0]), ("zero", [0.0, 0.0]), ("NaN", [1.0, float("nan")])):
    for library in ("vantorlib", "vantor"):
        result = run_probe(probe, "bilinear", "--lib", library, "--rate", 48000, "--den", number_list(den), "--num",
                           "1,0", "--order", 1 if library == "vantorlib" else 2)
        checks.expect(not result["ok"], f"{library} {label}: not refused")

checks.exit()
