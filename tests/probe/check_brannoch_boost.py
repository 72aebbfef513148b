"""The BrannochReravuZoduzirir head's TS boost (probe boost) against a port written here from the circuit's equations:
the direct-form-I buffer from its analog table, the trapezoidal ground capacitor, the node equation of the clipping
stage solved per sample by scipy.optimize.brentq, the tone and level networks through scipy.signal.sosfilt of their
bilinear transforms (by their analog roots), and the soft clipper. Signals at 176.4 kHz (after a rate change): a 0.1 V and a 1 V sine and a
plucked-string decay (the synthetic guitar DI of the C++ tests is not reachable from here)."""
import json
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.optimize
import scipy.signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe_common import Checks, run_probe  # noqa: E402
from stagefilters import brannoch  # noqa: E402

F = np.float32
RATE = 176400.0
SETTLE = 4096  # samples of silence before the signal: the crossfades to the set knobs end there, then a reset

IS, K, GP = 2.6562499999999995e-16, 16.099709607359866, 1.92e-07


def gain_values(x):
    x = F(x)
    g = F(F(0.2) * x) if x <= F(0.5) else F(F(0.1) + F(F(1.8) * F(x - F(0.5))))
    return float(g) * 1e6 + 47000.0, 1e-7 - 2e-8 * float(x), 5.6e-11 + 7e-11 * float(x)


def digital(den, num, fs):
    n = max(k for k in range(len(den)) if den[k] != 0.0 or num[k] != 0.0)
    b, a = scipy.signal.bilinear(np.asarray(num[: n + 1])[::-1], np.asarray(den[: n + 1])[::-1], fs=fs)
    return b, a


def sections(den, num, fs):
    """Second-order sections of the bilinear transform, through the analog roots (the level network's poles lie so
    close to z = 1 at high rates that the roots of the transformed polynomial would carry errors of 1e-6)."""
    n = max(k for k in range(len(den)) if den[k] != 0.0)
    m = max(k for k in range(len(num)) if num[k] != 0.0)
    zeros = np.roots(np.asarray(num[: m + 1])[::-1])
    poles = np.roots(np.asarray(den[: n + 1])[::-1])
    z, p, k = scipy.signal.bilinear_zpk(zeros, poles, num[m] / den[n], fs)
    return scipy.signal.zpk2sos(z, p, k)


def clipper(x):
    upper, lower = 5.9375, -5.9375
    out = np.array(x, float)
    hi = x > upper
    lo = x < lower
    out[hi] = (x[hi] - 6.25 * 0.9025) / (x[hi] * 0.16 - 0.8999999999999999)
    out[lo] = (x[lo] + 6.25 * 0.9025) / (x[lo] * -0.16 - 0.8999999999999999)
    return out


def port(x, gain, tone, level, fs=RATE):
    b, a = digital(brannoch.BUFFER_DEN, brannoch.BUFFER_NUM, fs)
    u_all = scipy.signal.lfilter(b, a, x)
    R, C1, C2 = gain_values(gain)
    G, G2 = 1.0 / R, 1.0 / 4700.0
    c1, c2 = 2 * fs * C1, 2 * fs * C2
    vc1 = u1 = y1 = y2 = ic2 = ic1 = 0.0
    y_all = np.zeros_like(x)
    for i, u in enumerate(u_all):
        v = (c1 * vc1 + G2 * u + ic1) / (G2 + c1)

        def node(y):
            w = y - u
            return G * w + 2 * GP * w + 2 * IS * np.sinh(K * w) + c2 * (w - (y1 - u1)) - ic2 - G2 * (u - v)

        y = scipy.optimize.brentq(node, u - 20.0, u + 20.0, xtol=1e-14, rtol=1e-15, maxiter=500)
        ic2 = c2 * ((y - u) - (y1 - u1)) - ic2
        ic1 = c1 * (v - vc1) - ic1
        y2, vc1, u1, y1 = y1, v, u, y
        y_all[i] = y
    td, tn = brannoch.tone_analog([tone], 0.0)
    ld, ln = brannoch.level_analog([level], 0.0)
    t = scipy.signal.sosfilt(sections(td, tn, fs), y_all)
    return scipy.signal.sosfilt(sections(ld, ln, fs), clipper(t))


def signals():
    n = int(0.1 * RATE)
    t = np.arange(n) / RATE
    pluck = np.zeros(n)
    for h in range(1, 12):
        pluck += (0.6 / h) * np.sin(2 * np.pi * 110.0 * h * 1.0007 ** h * t) * np.exp(-t * (6.0 + 9.0 * h))
    return {"sine 0.1 V": 0.1 * np.sin(2 * np.pi * 220.0 * t), "sine 1 V": np.sin(2 * np.pi * 220.0 * t),
            "pluck": pluck}


def render(probe, folder, x, gain, tone, level, extra=()):
    padded = np.concatenate([np.zeros(SETTLE), x])
    wav, out, raw, events, dump = (os.path.join(folder, n) for n in ("in.wav", "out.wav", "out.raw", "events", "dump"))
    scipy.io.wavfile.write(wav, int(RATE), padded)
    with open(events, "w") as f:
        f.write(f"{SETTLE} reset\n")
    run_probe(probe, "boost", "--rate", RATE, "--set", f"1={gain}", "--set", f"2={tone}", "--set", f"3={level}",
              "--events", events, "--block", 512, "--raw", raw, "--dump", dump, *extra, wav, out)
    with open(dump) as f:
        state = json.load(f)
    return np.fromfile(raw, dtype="<f8")[SETTLE:], state


def main():
    probe = sys.argv[1]
    checks = Checks("brannoch boost")
    with tempfile.TemporaryDirectory() as folder:
        for gain, tone in ((0.0, 0.5), (1.0, 0.5), (1.0, 0.0), (1.0, 1.0)):
            for name, x in signals().items():
                got, state = render(probe, folder, x, gain, tone, 0.5)
                want = port(x, gain, tone, 0.5)
                peak = np.max(np.abs(want))
                error = np.max(np.abs(got - want))
                checks.expect(error <= 1e-7 * peak, f"gain {gain} tone {tone} {name}: off by {error / peak:.2e} of the peak")
                checks.expect(peak > 1e-3, f"gain {gain} tone {tone} {name}: silent")
            R, C1, C2 = gain_values(gain)
            stage = state["clippingStage"]
            checks.expect(stage["R"] == R and stage["C1"] == C1 and stage["C2"] == C2 and stage["fs"] == RATE,
                          f"gain {gain}: stage {stage}")
            for wrapper in ("tone", "level"):
                w = state[wrapper]
                checks.expect(w["crossfadeLength"] == 1764 and w["rate"] == RATE and not w["pending"],
                              f"{wrapper} wrapper {w}")
            checks.expect(state["mode"] == 10 and state["parameters"] == [1.0, gain, tone, 0.5], f"state {state}")

        # Bypass copies the input; a status below 0.5 selects it.
        x = signals()["sine 1 V"]
        got, state = render(probe, folder, x, 0.5, 0.5, 0.5, ("--set", "0=0.4999"))
        checks.expect(state["mode"] == 11 and np.array_equal(got, x), "status 0.4999: bypass")

        # Hot input: the clipper keeps the output bounded.
        got, _ = render(probe, folder, 100.0 * x, 1.0, 1.0, 1.0)
        checks.expect(np.all(np.isfinite(got)) and np.max(np.abs(got)) <= 12.5, "±100 V input: bounded")
    checks.exit()


if __name__ == "__main__":
    main()
