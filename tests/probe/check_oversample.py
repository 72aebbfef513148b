"""The probe's oversampler against numpy: the stage design against a Python port of the half-band design, the
response of the designed paths in product form (pass-band ripple, stop-band attenuation), the IIR filter analyzer
against numpy's evaluation of the same expanded polynomials, the latencies, the whole chain against a reference
built from scipy's lfilter at every factor (identity and cubic inner processor, mono and stereo, several block
splits), and the aliasing of a cubed tone.

Usage: check_oversample.py PROBE."""
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.signal

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("oversample")
rng = np.random.default_rng(26)

STAGES = ((0.01, 8), (0.025, 4), (0.05, 2))
MIN_ATTENUATION = (139.0, 86.0, 53.0)


# The half-band design, step by step as the oversampler's designer documents it.
def integer_power(x, n):
    result = 1.0
    while n > 0:
        if n & 1:
            result *= x
        x *= x
        n >>= 1
    return result


def transition_parameters(transition):
    k = math.tan((1 - 2 * transition) * math.pi / 4) ** 2
    kk = (1 - k * k) ** 0.25
    e = 0.5 * (1 - kk) / (1 + kk)
    e4 = e ** 4
    return k, e * (1 + e4 * (2 + e4 * (15 + 150 * e4)))


def coefficient(index, k, q, order):
    c = index + 1
    num, m = 0.0, 0
    while True:
        term = (-1) ** m * integer_power(q, m * (m + 1)) * math.sin((2 * m + 1) * c * math.pi / order)
        num += term
        m += 1
        if not abs(term) > 1e-100:
            break
    num *= q ** 0.25
    den, m = 0.5, 1
    while True:
        term = (-1) ** m * integer_power(q, m * m) * math.cos(2 * m * c * math.pi / order)
        den += term
        m += 1
        if not abs(term) > 1e-100:
            break
    w = num / den
    x = math.sqrt((1 - w * w / k) * (1 - w * w * k)) / (1 + w * w)
    return (1 - x) / (1 + x)


def design(transition, n):
    k, q = transition_parameters(transition)
    coefficients = [coefficient(i, k, q, 4 * n + 1) for i in range(2 * n)]
    return coefficients[0::2], coefficients[1::2]


def all_pass(x, coefficients):
    for c in coefficients:
        x = scipy.signal.lfilter([c, 1.0], [1.0, c], x)
    return x


def upsample(x, a, b):
    out = np.empty(2 * len(x))
    out[0::2] = all_pass(x, a)
    out[1::2] = all_pass(x, b)
    return out


def downsample(v, a, b):
    path_b = all_pass(v[1::2], b)
    return 0.5 * all_pass(v[0::2], a) + 0.5 * np.concatenate([[0.0], path_b[:-1]])


def oversample(x, factor, paths, inner, stage=0):
    if factor == 1:
        return inner(x)
    up = upsample(x, *paths[stage])
    inside = inner(up) if factor == 2 else oversample(up, factor // 2, paths, inner, stage + 1)
    return downsample(inside, *paths[stage])


def identity(x):
    return x


def cube(x):
    return x * x * x


def blackman_harris_db(x, bins):
    spectrum = np.abs(np.fft.rfft(x * scipy.signal.windows.blackmanharris(len(x), sym=False)))
    return [20 * np.log10(spectrum[b]) for b in bins]


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    # Design, response and latencies.
    passband = [0.0, 0.001, 0.01, 0.05, 0.1, 0.15, 0.2, 0.215]
    scipy.io.wavfile.write(path("short.wav"), 48000, np.zeros(16, np.float32))
    result = run_probe(probe, "oversample", "--factor", 2, "--freqs", ",".join(map(str, passband)),
                       path("short.wav"), path("out.wav"))
    paths = []
    for s, (transition, n) in enumerate(STAGES):
        a, b = design(transition, n)
        got_a, got_b = np.array(result["pathA"][s]), np.array(result["pathB"][s])
        paths.append((got_a, got_b))
        checks.expect(len(got_a) == n and len(got_b) == n, f"stage {s + 1}: {len(got_a)}, {len(got_b)} coefficients")
        checks.expect(np.max(np.abs(got_a - a)) <= 1e-12 and np.max(np.abs(got_b - b)) <= 1e-12,
                      f"stage {s + 1}: coefficients differ from the design by {max(np.max(np.abs(got_a - a)), np.max(np.abs(got_b - b)))}")

        f = np.linspace(0.0, 0.5, 40001)
        z1 = np.exp(-2j * np.pi * f)
        z2 = z1 * z1
        a0 = np.prod([(c + z2) / (1 + c * z2) for c in got_a], axis=0)
        a1 = np.prod([(c + z2) / (1 + c * z2) for c in got_b], axis=0)
        magnitude = 20 * np.log10(np.abs(0.5 * (a0 + z1 * a1)))
        ripple = np.max(np.abs(magnitude[f <= 0.25 - transition]))
        attenuation = -np.max(magnitude[f >= 0.25 + transition])
        checks.expect(ripple < 1e-4, f"stage {s + 1}: pass-band ripple {ripple} dB")
        checks.expect(attenuation >= MIN_ATTENUATION[s], f"stage {s + 1}: stop-band attenuation {attenuation} dB")

        # The expanded polynomials: products of the sections, path B's denominator raised by one degree.
        na, da = np.array([1.0]), np.array([1.0])
        nb, db = np.array([0.0, 1.0]), np.array([1.0])
        for c in got_a:
            na, da = np.convolve(na, [c, 0, 1]), np.convolve(da, [1, 0, c])
        for c in got_b:
            nb, db = np.convolve(nb, [c, 0, 1]), np.convolve(db, [1, 0, c])
        db = np.convolve(db, [1, 0])
        numerator = np.convolve(na, db) + np.convolve(nb, da)
        denominator = np.convolve(da, db)
        got_num, got_den = np.array(result["numerators"][s]), np.array(result["denominators"][s])
        checks.expect(len(got_num) == 4 * n + 2 and len(got_den) == 4 * n + 2 and got_den[0] == 1.0,
                      f"stage {s + 1}: expanded lengths {len(got_num)}, {len(got_den)}")
        checks.expect(np.allclose(got_num, numerator, rtol=1e-12, atol=1e-12)
                      and np.allclose(got_den, denominator, rtol=1e-12, atol=1e-12),
                      f"stage {s + 1}: expanded polynomials differ")

        # The analyzer against numpy's evaluation of the same polynomials, in the pass band (at degree 33 both
        # evaluations round differently by up to a few 1e-9).
        w = np.exp(-2j * np.pi * np.array(passband))
        expected = np.polyval(got_num[::-1], w) / np.polyval(got_den[::-1], w)
        got = np.array(result["responses"][s][0::2]) + 1j * np.array(result["responses"][s][1::2])
        checks.expect(np.max(np.abs(got - expected)) <= 1e-8, f"stage {s + 1}: analyzer differs by {np.max(np.abs(got - expected))}")

        w = np.exp(-2j * np.pi * 1e-4)
        delay = np.angle(np.polyval(got_num[::-1], w) / np.polyval(got_den[::-1], w)) / (-2 * np.pi * 1e-4)
        checks.expect(abs(result["stageLatencies"][s] - delay) <= 1e-5,
                      f"stage {s + 1}: latency {result['stageLatencies'][s]}, numpy {delay}")
    checks.expect(np.allclose(result["stageLatencies"], [5.242, 3.234, 1.983], atol=5e-4),
                  f"stage latencies {result['stageLatencies']}")

    # Reported latency per factor; requests are raised to powers of two and capped at 8.
    stage_latency = result["stageLatencies"]
    for requested, factor in ((1, 1), (2, 2), (3, 4), (4, 4), (6, 8), (8, 8), (16, 8), (0, 1)):
        r = run_probe(probe, "oversample", "--factor", requested, path("short.wav"), path("out.wav"))
        expected = sum(2 * stage_latency[s - 1] / 2 ** s for s in range(1, 4) if 2 ** s <= factor)
        checks.expect(r["factor"] == factor and r["maximumFactor"] == 8, f"factor {requested} ran at {r['factor']}")
        checks.expect(abs(r["latency"] - expected) <= 1e-5, f"factor {requested}: latency {r['latency']}, {expected}")
    checks.expect(abs(run_probe(probe, "oversample", "--factor", 8, path("short.wav"), path("out.wav"))["latency"]
                      - 7.355) <= 5e-4, "latency at x8 is not 7.355")

    # The whole chain against the lfilter reference, mono and stereo, several splits into calls.
    signal = (rng.uniform(-0.8, 0.8, (3000, 2))).astype(np.float32)
    signal[100] = [1.0, -1.0]
    scipy.io.wavfile.write(path("stereo.wav"), 44100, signal)
    scipy.io.wavfile.write(path("mono.wav"), 44100, signal[:, 0].copy())
    for factor in (1, 2, 4, 8):
        for inner, function in (("identity", identity), ("cube", cube)):
            expected = np.stack([oversample(signal[:, c].astype(np.float64), factor, paths, function) for c in range(2)],
                                axis=1)
            for calls in ("512", "1", "17,512,5"):
                run_probe(probe, "oversample", "--factor", factor, "--inner", inner, "--blocks", calls,
                          path("stereo.wav"), path("out.wav"))
                _, out = scipy.io.wavfile.read(path("out.wav"))
                error = np.max(np.abs(out - expected))
                checks.expect(out.shape == (3000, 2) and error <= 2e-6,
                              f"x{factor} {inner} stereo, calls {calls}: error {error}")
            run_probe(probe, "oversample", "--factor", factor, "--inner", inner, "--block", 64,
                      path("mono.wav"), path("out.wav"))
            _, out = scipy.io.wavfile.read(path("out.wav"))
            error = np.max(np.abs(out - expected[:, 0]))
            checks.expect(out.shape == (3000,) and error <= 2e-6, f"x{factor} {inner} mono: error {error}")

    # A cubed 9001 Hz tone at 0.9: its third harmonic (27003 Hz) folds to 20997 Hz at 48 kHz.
    settle, length = 4800, 48000
    t = np.arange(settle + length) / 48000.0
    scipy.io.wavfile.write(path("tone.wav"), 48000, (0.9 * np.sin(2 * np.pi * 9001 * t)).astype(np.float32))
    for factor in (1, 2, 4, 8):
        run_probe(probe, "oversample", "--factor", factor, "--inner", "cube", path("tone.wav"), path("out.wav"))
        _, out = scipy.io.wavfile.read(path("out.wav"))
        fundamental, alias = blackman_harris_db(out[settle:].astype(np.float64), (9001, 20997))
        if factor == 1:
            checks.expect(abs(alias - fundamental + 9.54) <= 0.1, f"x1: alias at {alias - fundamental} dB")
        else:
            checks.expect(alias - fundamental <= -120.0, f"x{factor}: alias at {alias - fundamental} dB")

    # Refusals.
    scipy.io.wavfile.write(path("three.wav"), 44100, np.zeros((16, 3), np.float32))
    for arguments in (["--factor", 2, path("three.wav")], ["--factor", 2, "--inner", "square", path("mono.wav")],
                      ["--factor", 2, "--block", 0, path("mono.wav")], [path("mono.wav")]):
        refused = run_probe(probe, "oversample", *arguments, path("x.wav"), expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"{arguments} is not refused")

checks.exit()
