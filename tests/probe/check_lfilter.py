"""The IIR filters of both libraries (TDFII and DFI) against scipy.signal.lfilter, block by block with the state carried
over, through coefficient changes (which keep the state) and memory resets; and the impulse response at another rate.

Usage: check_lfilter.py PROBE."""
import sys

import numpy as np
import scipy.signal

from probe_common import Checks, number_list, random_analog, run_probe

probe = sys.argv[1]
checks = Checks("lfilter")
rng = np.random.default_rng(7)

# (library, form, order) of every filter in the instance tables.
FILTERS = [("vantorlib", "tdfii", n) for n in (2, 3, 4, 5, 6, 7, 8, 10)] + [("vantorlib", "dfi", 2)] + \
          [("vantor", "tdfii", 2), ("vantor", "tdfii", 4)]
BLOCK_PATTERNS = [[1], [17, 5, 64, 3], [512]]


def reference(x, segments, form):
    """lfilter from event to event. segments: list of (start, b, a, reset) applied at sample start. lfilter carrying
    its state gives the same bits for any split of the samples, so the probe's block splits need not be followed."""
    y = np.zeros_like(x)
    events = {start: (b, a, reset) for start, b, a, reset in segments}
    boundaries = sorted(events) + [len(x)]
    zi = None
    for position, end in zip(boundaries, boundaries[1:]):
        b, a, reset = events[position]
        order = len(a) - 1
        if reset or zi is None:
            zi = np.zeros(order)
        elif form == "dfi":
            # Direct form I keeps its past inputs and outputs: the new coefficients continue from them.
            past = slice(max(0, position - order), position)
            zi = scipy.signal.lfiltic(b, a, y[past][::-1], x[past][::-1])
        y[position:end], zi = scipy.signal.lfilter(b, a, x[position:end], zi=zi)
    return y


def coefficients(result, suffix=""):
    den = result["digitalDenominator" + suffix]
    return np.array(result["digitalNumerator" + suffix]), np.array([1.0] + den[1:])  # a0 is taken as 1


for library, form, order in FILTERS:
    for rate in (44100, 96000):
        den, num = random_analog(order, rng, 100.0, 10000.0)
        den2, num2 = random_analog(order, rng, 100.0, 10000.0)
        common = ["filter", "--lib", library, "--form", form, "--order", order, "--rate", rate,
                  "--den", number_list(den), "--num", number_list(num), "--input", f"noise:1500:{order}"]
        label = f"{library} {form} order {order} at {rate}"
        tolerance = 1e-12 if form == "tdfii" else 1e-9

        for blocks in BLOCK_PATTERNS:
            for extra, segments_of in (
                ([], lambda r: [(0, *coefficients(r), False)]),
                (["--change-at", 700, "--den2", number_list(den2), "--num2", number_list(num2)],
                 lambda r: [(0, *coefficients(r), False), (700, *coefficients(r, "2"), False)]),
                (["--reset-at", 333, "--in-place"],
                 lambda r: [(0, *coefficients(r), False), (333, *coefficients(r), True)]),
            ):
                result = run_probe(probe, *common, "--blocks", ",".join(map(str, blocks)), *extra)
                case = f"{label}, blocks {blocks} {' '.join(str(e) for e in extra[:1])}"
                checks.expect(result["ok"] and result.get("ok2", True), f"{case}: coefficients refused")
                x = np.array(result["input"])
                y = np.array(result["output"])
                expected = reference(x, segments_of(result), form)
                error = np.max(np.abs(y - expected)) / max(np.max(np.abs(expected)), 1e-300)
                checks.expect(np.all(np.isfinite(y)) and error < tolerance, f"{case}: differs by {error:.3g}")

        # The impulse response at another rate: that of the coefficients the transform gives at that rate; the filter
        # keeps its own coefficients.
        ir = run_probe(probe, "impulse", "--lib", library, "--form", form, "--order", order, "--rate", rate,
                       "--den", number_list(den), "--num", number_list(num), "--ir-rate", 48000, "--length", 256)
        at_other = run_probe(probe, "filter", "--lib", library, "--form", form, "--order", order, "--rate", 48000,
                             "--den", number_list(den), "--num", number_list(num), "--input", "impulse:1")
        own = run_probe(probe, "filter", "--lib", library, "--form", form, "--order", order, "--rate", rate,
                        "--den", number_list(den), "--num", number_list(num), "--input", "impulse:1")
        b, a = coefficients(at_other)
        impulse = np.zeros(256)
        impulse[0] = 1.0
        expected = scipy.signal.lfilter(b, a, impulse)
        error = np.max(np.abs(np.array(ir["response"]) - expected)) / np.max(np.abs(expected))
        checks.expect(error < tolerance, f"{label}: impulse response at 48 kHz differs by {error:.3g}")
        checks.expect(ir["digitalDenominator"] == own["digitalDenominator"] and
                      ir["digitalNumerator"] == own["digitalNumerator"], f"{label}: impulse response changed the filter")

checks.exit()
