"""Shared helpers of the probe reference checks: running the probe, random analog filters, exact references."""
import atexit
import json
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np
import scipy.io.wavfile


class Checks:
    """Collects failures and prints a summary; exit() ends the script with status 1 when any check failed."""

    def __init__(self, name):
        self.name = name
        self.count = 0
        self.failures = []

    def expect(self, condition, message):
        self.count += 1
        if not condition:
            self.failures.append(message)

    def exit(self):
        for failure in self.failures[:40]:
            print("FAIL:", failure)
        print(f"{self.name}: {self.count - len(self.failures)} of {self.count} checks passed")
        sys.exit(1 if self.failures else 0)


class _Batch:
    """One `probe batch` process answering the runs of a check in turn: a process start costs more than most runs."""

    def __init__(self, probe):
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([probe, "batch"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True)

    def run(self, arguments):
        """(status, standard output, standard error) of one run."""
        self.errors.seek(0, os.SEEK_END)
        start = self.errors.tell()
        self.process.stdin.write(json.dumps(arguments) + "\n")
        self.process.stdin.flush()
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError(f"probe batch ended during {' '.join(arguments)}")
            if line.startswith("#status "):
                break
            lines.append(line)
        self.errors.seek(start)
        return int(line[len("#status "):]), "".join(lines), self.errors.read()

    def close(self):
        self.process.stdin.close()
        self.process.wait()
        self.errors.close()


_batches = {}


@atexit.register
def _close_batches():
    for batch in _batches.values():
        batch.close()


def run_probe(probe, *arguments, expect_ok=True):
    """Runs the probe; returns the parsed JSON (expect_ok) or the completed process. The runs that should succeed
    share one batch process per probe."""
    arguments = [str(a) for a in arguments]
    if not expect_ok:
        return subprocess.run([probe, *arguments], capture_output=True, text=True)
    if probe not in _batches:
        _batches[probe] = _Batch(probe)
    status, output, errors = _batches[probe].run(arguments)
    if status != 0:
        raise RuntimeError(f"probe {' '.join(arguments)} failed: {errors}")
    return json.loads(output)


def expect_refusals(checks, probe, command, cases, input_path, refused_path):
    """Each (arguments, message) of the cases is refused with status 2 and the message on standard error, and writes
    no output."""
    for arguments, message in cases:
        completed = run_probe(probe, command, *arguments, input_path, refused_path, expect_ok=False)
        checks.expect(completed.returncode == 2 and message in completed.stderr,
                      f"{arguments}: status {completed.returncode}, {completed.stderr!r}")
        checks.expect(not os.path.exists(refused_path), f"{arguments}: output written")


def expect_float_output(checks, wav_path, frames, routing, references, label, audible=False):
    """The 32-bit float WAV an effect subcommand wrote against the references of its channels (None: no such
    channel): one channel for mono, two otherwise, each within 1e-6 of its reference (relative above 1); with audible,
    each reference also reaches 0.05."""
    _, out = scipy.io.wavfile.read(wav_path)
    out = out.reshape(frames, -1).astype(np.float64)
    checks.expect(out.shape[1] == (1 if routing == "mono" else 2), f"{label}: {out.shape[1]} channels")
    for channel, reference in enumerate(references):
        if reference is None:
            continue
        error = np.max(np.abs(out[:, channel] - reference.astype(np.float32)))
        checks.expect(error <= 1e-6 * max(1.0, np.max(np.abs(reference))),
                      f"{label}, channel {channel}: differs by {error:.3g}")
        if audible:
            checks.expect(np.max(np.abs(reference)) > 0.05, f"{label}, channel {channel}: silent reference")


def number_list(values):
    return ",".join(repr(float(v)) for v in values)


def random_analog(order, rng, low_hz=30.0, high_hz=12000.0):
    """A stable analog function: denominator and numerator in ascending powers of s, order + 1 entries each."""
    den = np.array([1.0])
    num = np.array([1.0])
    remaining = order
    while remaining > 0:
        w = 2 * np.pi * np.exp(rng.uniform(np.log(low_hz), np.log(high_hz)))
        wz = 2 * np.pi * np.exp(rng.uniform(np.log(low_hz), np.log(high_hz)))
        if remaining >= 2:
            q = rng.uniform(0.3, 3.0)
            den = np.polynomial.polynomial.polymul(den, [w * w, w / q, 1.0])
            num = np.polynomial.polynomial.polymul(num, [wz * wz, wz * rng.uniform(-1, 1) / q, 1.0])
            remaining -= 2
        else:
            den = np.polynomial.polynomial.polymul(den, [w, 1.0])
            num = np.polynomial.polynomial.polymul(num, [wz * rng.uniform(-1, 1), 1.0])
            remaining -= 1
    scale = 1.0 / den[0]
    return list(den * scale), list(num * scale * rng.uniform(0.2, 1.0))


def exact_bilinear(den, num, rate):
    """The bilinear image in exact rational arithmetic, trimmed to the effective order n (the highest index at which
    either polynomial is non-zero), normalised so that the digital a0 is 1. Returns (den, num) as Fractions, or None
    when the denominator vanishes at s = 2 fs."""
    size = max(len(den), len(num))
    den = [Fraction(x) for x in den] + [Fraction(0)] * (size - len(den))
    num = [Fraction(x) for x in num] + [Fraction(0)] * (size - len(num))
    n = max([i for i in range(size) if den[i] != 0 or num[i] != 0], default=0)
    K = Fraction(float(np.float32(rate) + np.float32(rate)))

    def image(c):
        result = [Fraction(0)] * (n + 1)
        for k in range(n + 1):
            if c[k] == 0:
                continue
            p = [Fraction(1)]
            for _ in range(k):  # times (1 - z^-1)
                p = [a - b for a, b in zip(p + [Fraction(0)], [Fraction(0)] + p)]
            for _ in range(n - k):  # times (1 + z^-1)
                p = [a + b for a, b in zip(p + [Fraction(0)], [Fraction(0)] + p)]
            scale = c[k] * K ** k
            for i in range(n + 1):
                result[i] += scale * p[i]
        return result

    a = image(den)
    b = image(num)
    if a[0] == 0:
        return None
    return [x / a[0] for x in a], [x / a[0] for x in b]


def relative_error(actual, expected):
    """Largest coefficient difference relative to the largest expected coefficient."""
    expected = [float(x) for x in expected]
    peak = max(abs(x) for x in expected) or 1.0
    return max(abs(float(a) - e) for a, e in zip(actual, expected)) / peak
