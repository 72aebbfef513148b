"""Shared pieces of the stage-filter reference modules: the knob laws in single precision and the description of
one stage-filter class."""
import functools
import json
import subprocess
import threading
from dataclasses import dataclass, field
from typing import Callable, Optional

import numpy as np

F = np.float32


@functools.lru_cache(maxsize=None)
def expression(text):
    """A formula of a table compiled once; eval() of the result gives what eval() of the text gives."""
    return compile(text, "<table>", "eval")


def clamp(t):
    """min(t, 0.995) with NaN sent to the upper bound, then max(t, 0.005), in single precision."""
    t = F(t)
    t = t if t < F(0.995) else F(0.995)
    return t if t > F(0.005) else F(0.005)


def audio(x, a=5.5):
    """Audio taper t = x / (a - (a - 1) x) in single precision (product first), clamped; returned widened."""
    with np.errstate(all="ignore"):
        x = F(x)
        d = F(F(-(F(a) - F(1))) * x) + F(a)
        return float(clamp(F(x / d)))


def linear(x):
    return float(clamp(F(x)))


@dataclass
class StageFilterClass:
    """One class: its knob count, the source impedance the model gives it (None: built from the rate alone) and
    the reference analog function (knobs, Zs) -> (den, num), ascending powers of s, numpy arrays.

    exact_rows: coefficient indices the reference computes only as a network check (compared through H(s)).
    response: optional callable (knobs, Zs, s) -> H(s) used instead of den/num for responses.
    structural_zero: (den, num) index lists that must be exactly 0.0 after every evaluation.
    analog None: the coefficients are checked only through the module's own network model (its oracles and
    response), and the digital check transforms the probe's analog arrays.
    extra_knob_values: {knob index: values} tried besides the common knob values.
    via: "direct" or "factorizer", the realisation the impulse responses are measured through (default: factorizer
    for knob-driven filters, direct for fixed ones).
    arguments: further probe arguments that select the filter (--tap 0).
    """
    name: str
    knobs: int
    zs: Optional[float]
    analog: Optional[Callable]
    knob_names: list = field(default_factory=list)
    network_rows: tuple = ()
    response: Optional[Callable] = None
    structural_zero: tuple = ((), ())
    extra_knob_values: dict = field(default_factory=dict)
    via: Optional[str] = None
    arguments: tuple = ()


def db(x):
    return 20 * np.log10(np.abs(x))


def analog_db(result, f):
    """|H| in dB of the probe's analog arrays at the frequencies f (Hz)."""
    s = 2j * np.pi * np.asarray(f, float)
    pv = np.polynomial.polynomial.polyval
    return db(pv(s, result["analogNumerator"]) / pv(s, result["analogDenominator"]))


class StageFilterProbe:
    """One `probe stagefilter --batch` process answering every request of a check, in order; a request and its
    answer are one step even when several threads ask."""

    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen([path, "stagefilter", "--batch"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lock = threading.Lock()

    def request(self, *arguments):
        """The answer to one request: the object `probe stagefilter ARGUMENTS` prints, or {"error": message}."""
        with self.lock:
            self.process.stdin.write(json.dumps([str(a) for a in arguments]) + "\n")
            self.process.stdin.flush()
            line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"probe stagefilter --batch ended (status {self.process.wait()})")
        return json.loads(line)

    def close(self):
        self.process.stdin.close()
        status = self.process.wait()
        if status != 0:
            raise RuntimeError(f"probe stagefilter --batch ended with status {status}")


class Refusal:
    """What a refused request reports, shaped like a finished process: returncode and stderr."""

    def __init__(self, answer):
        self.returncode = 2 if "error" in answer else 0
        self.stderr = answer.get("error", "")


def run_stagefilter(probe, *arguments, expect_ok=True):
    """A stage-filter request; returns the answer (expect_ok) or its Refusal."""
    answer = probe.request(*arguments)
    if not expect_ok:
        return Refusal(answer)
    if "error" in answer:
        raise RuntimeError(f"probe stagefilter {' '.join(map(str, arguments))} failed: {answer['error']}")
    return answer


def run_default(probe, cls):
    """The probe's output for the class at 48 kHz, every knob at 0.5 and no --zs (the model's value)."""
    arguments = ["--class", cls.name, "--rate", "48000"]
    if cls.knobs:
        arguments += ["--knobs", ",".join(["0.5"] * cls.knobs)]
    return run_stagefilter(probe, *arguments)
