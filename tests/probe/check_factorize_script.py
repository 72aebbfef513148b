"""The circuit library's filter factorizer while it processes, against scipy: random stable analog functions of
orders 3 to 10 at 44.1 to 192 kHz, run through a wrapper by its sample or its block entry, with a second function,
its roots moved far, published at a given sample.

Under the memory policies that start a crossfade's new cascade from zero state (KeepMemory, ResetOnCrossfade):

- before the publication the output is the first function's bilinear image (scipy.signal.bilinear_zpk with
  K = 2 fs formed in single precision, run by scipy.signal.sosfilt from zero state);
- from the publication on it is (1 - f) old + f new for the crossfade's steps, old the first image continuing and new
  the second one started from zero state at the publication, with f = l (linear) or l / (9 - 8 l) (curved) at the
  positions l = 0, 1/L, 2/L, ... (summed in double, clamped at 1), and the new image alone afterwards;
- the crossfade lasts L steps at the sample entry and ends with the block that reaches 1 at the block entry; the
  reported positions and crossfade flags follow that schedule.

Under CopyMemory, publishing the same function again and changing to the same rate at random samples leaves the
output bit-identical to an undisturbed run; a change of rate keeps the crossfade's duration:
L' = ceil(((L * 1000) / old rate) * new rate / 1000).

Usage: check_factorize_script.py PROBE."""
import json
import math
import sys

import numpy as np
import scipy.signal

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("factorize_script")
rng = np.random.default_rng(38)
P = np.polynomial.polynomial
RATES = [44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0]


def random_roots(degree, left_half):
    """Real roots and conjugate pairs with magnitudes log-uniform from 200 Hz to 15 kHz in rad/s; in the left half
    plane, or on either side for zeros."""
    roots = []
    while len(roots) < degree:
        magnitude = 2 * np.pi * np.exp(rng.uniform(np.log(200.0), np.log(15000.0)))
        side = -1.0 if left_half or rng.uniform() < 0.7 else 1.0
        if degree - len(roots) >= 2 and rng.uniform() < 0.5:
            re = side * magnitude / (2 * rng.uniform(0.55, 4.0))
            im = np.sqrt(magnitude * magnitude - re * re)
            roots += [complex(re, im), complex(re, -im)]
        else:
            roots.append(complex(side * magnitude, 0.0))
    return roots


def coefficients(roots, lead):
    return list(np.real(P.polyfromroots(roots)) * lead) if roots else [lead]


def image(zeros, poles, lead, rate):
    """The bilinear image as second-order sections, at the rate the probe forms K from."""
    half_k = float(np.float32(rate) + np.float32(rate)) / 2
    z, p, k = scipy.signal.bilinear_zpk(np.array(zeros), np.array(poles), lead, half_k)
    return scipy.signal.zpk2sos(z, p, k)


def script(order, rate, function, events, **settings):
    description = {"N": order, "fs": rate, "numerator": function[0], "denominator": function[1], "events": events}
    description.update(settings)
    return run_probe(probe, "factorize", "--script", json.dumps(description))


def crossfade_schedule(length, entry, block, start, total):
    """The weights' positions from the take-up at start, and the index of the last sample that mixes."""
    positions = []
    l = 0.0
    k = start
    while True:
        positions.append(l)
        l = min(1.0, l + 1.0 / length)
        k += 1
        if l >= 1.0 and (entry == "sample" or (k - start) % block == 0 or k == total):
            return positions


def expect_close(label, actual, expected):
    actual, expected = np.asarray(actual), np.asarray(expected)
    peak = max(np.max(np.abs(expected)), 1e-300)
    error = np.max(np.abs(actual - expected)) / peak if len(expected) else 0.0
    checks.expect(error <= 1e-8, f"{label}: relative error {error:.3g}")


trial = 0
while trial < 60:
    order = int(rng.integers(3, 11))
    rate = RATES[trial % len(RATES)]
    poles = random_roots(order, True)
    zeros = random_roots(int(rng.integers(0, order + 1)), False)
    lead = float(rng.uniform(0.2, 5.0) * rng.choice([-1.0, 1.0]))
    factor = float(rng.uniform(2.0, 3.0))
    moved_poles, moved_zeros = [p * factor for p in poles], [z * factor for z in zeros]
    first = (coefficients(zeros, lead), coefficients(poles, 1.0))
    second = (coefficients(moved_zeros, lead), coefficients(moved_poles, 1.0))
    trial += 1

    entry = "sample" if trial % 2 else "block"
    block = int(rng.integers(1, 200))
    length = int(rng.integers(1, 600))
    at = int(rng.integers(50, 400))
    total = at + length + block + 300
    memory = 1 if rng.uniform() < 0.5 else 2
    curved = rng.uniform() < 0.5
    label = (f"trial {trial} (N {order}, {rate:g} Hz, {entry} entry, block {block}, L {length}, memory {memory}, "
             f"{'curved' if curved else 'linear'})")

    result = script(order, rate, first, [{"at": at, "numerator": second[0], "denominator": second[1]}],
                    input=f"noise:{total}:{trial}", entry=entry, block=block, crossfadeLength=length,
                    memoryPolicy=memory, crossfadePolicy=2 if curved else 1)
    x = np.array(result["input"])
    y = np.array(result["output"])
    old = scipy.signal.sosfilt(image(zeros, poles, lead, rate), x)
    new = np.zeros(total)
    new[at:] = scipy.signal.sosfilt(image(moved_zeros, moved_poles, lead, rate), x[at:])

    positions = crossfade_schedule(length, entry, block, at, total)
    expected = old.copy()
    expected[at:] = new[at:]
    for i, l in enumerate(positions):
        f = l / (9 - 8 * l) if curved else l
        expected[at + i] = old[at + i] * (1 - f) + new[at + i] * f
    expect_close(f"{label}: before the publication", y[:at], expected[:at])
    expect_close(f"{label}: crossfade", y[at:at + len(positions)], expected[at:at + len(positions)])
    expect_close(f"{label}: after the crossfade", y[at + len(positions):], expected[at + len(positions):])

    # The schedule as the probe reports it, step by step.
    starts = result["stepStarts"]
    last_mixed = at + len(positions) - 1
    schedule_error = None
    for step, start in enumerate(starts):
        end = (starts[step + 1] if step + 1 < len(starts) else total) - 1
        fading_after = at <= end < last_mixed
        expected_position = min(1.0, positions[end - at] + 1.0 / length) if fading_after else 0.0
        if result["crossfading"][step] != (1 if fading_after else 0) or result["positions"][step] != expected_position:
            schedule_error = (f"step at {start}: crossfading {result['crossfading'][step]}, position "
                              f"{result['positions'][step]} instead of {expected_position}")
            break
    checks.expect(schedule_error is None, f"{label}: {schedule_error}")
    steps = last_mixed - at + 1 if entry == "sample" else None
    if entry == "sample":
        checks.expect(steps == length or (steps == length + 1 and sum([1.0 / length] * length) < 1.0),
                      f"{label}: {steps} crossfade steps")

    # Republishing the same function and rate under CopyMemory changes nothing, bit for bit.
    if trial % 3 == 0:
        events = []
        for k in sorted(rng.integers(0, total, size=6)):
            events.append({"at": int(k), "numerator": first[0], "denominator": first[1]})
            events.append({"at": int(k), "fs": rate})
        plain = script(order, rate, first, [], input=f"noise:{total}:{trial}", entry=entry, block=block)
        republished = script(order, rate, first, events, input=f"noise:{total}:{trial}", entry=entry, block=block)
        checks.expect(plain["output"] == republished["output"], f"{label}: republication changed the output")
        checks.expect(not any(republished["crossfading"]), f"{label}: republication started a crossfade")

    # A rate change rescales the length from the old rate.
    if trial % 5 == 0:
        new_rate = RATES[(trial + 1) % len(RATES)]
        changed = script(order, rate, first, [{"at": 10, "fs": new_rate}], input="noise:20:1", crossfadeLength=length)
        old_rate = float(np.float32(rate))
        expected_length = math.ceil(((length * 1000.0) / old_rate) * float(np.float32(new_rate)) / 1000.0)
        checks.expect(changed["crossfadeLength"] == expected_length,
                      f"{label}: length {changed['crossfadeLength']} after {rate:g} -> {new_rate:g} Hz, "
                      f"expected {expected_length}")
        checks.expect(not any(changed["crossfading"]), f"{label}: a rate change started a crossfade")

checks.exit()
