"""The VH4 amp head's small-signal response (probe model DiezelVH4) against a linear model of its chain built here:
the stage filters' reference responses at the warped frequency, each full-Newton stage linearised at its idle point
as a four-node circuit (Rg, Cgp, Rp, the three-halves-power law's gm and gp there, Rk || Ck, Cc, RL; no grid current
below 0 V), the bypassed follower pair from the slopes of its tables (its cathode capacitor integrates), the
unbypassed pair and the power pair as constants, and the 10 Hz DC blockers of the three pairs. A 0.3 mV stepped sine
at 176.4 kHz after the construction glide (10 mV compresses channel 3 by several dB, 1 mV still does with its volume
at 1); responses normalised at 1 kHz agree within 0.25 dB from 40 Hz to 15 kHz, on both channels, with the defaults
and with each tone-stack knob at 0 and at 1 (within 0.1 dB when this was written); and the level of channel 3
against channel 2 at 1 kHz, which the doubling of channel 3's input sets."""
import math
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from amp_model_common import amp_model_dump
from probe_common import Checks, run_probe
from stage_reference import vantor_plate
from stagefilters import diezelvh4 as reference

probe = sys.argv[1]
checks = Checks("diezelvh4_chain")

FS = 176400
ZS = 41095.890410958906
VANTOR = (89.5544, 4.171717e-08, 4.2, 1.09433e-06, 50.5, 0.16)
FREQUENCIES = np.geomspace(40.0, 15000.0, 18)
TONE, MEASURED, PREROLL, AMPLITUDE = 0.3, 0.12, 0.1, 0.0003
IDLE = {"triodeStage1": (1.6622646690795115e-16, 247.58633038814844, 2.1892506095403297),
        "triodeStage2Channel2": (1.914665237343585e-18, 178.71171125371495, 1.066966969564122),
        "triodeStage2Channel3": (-1.3565123879434628e-16, 178.7117112535641, 1.0669669695632455)}
# Rg, Cgp, Rk, Ck, RL of the full-Newton stages; Rp 120 k and Cc 1 uF for all three.
NEWTON = {"triodeStage1": (5000.0, 2.4e-12, 2200.0, 4.7e-5, 500000.0),
          "triodeStage2Channel2": (100000.0, 1e-15, 680.0, 1e-6, 970000.0),
          "triodeStage2Channel3": (100000.0, 1e-15, 680.0, 1e-6, 500000.0)}


def newton_stage(name, s):
    """The stage's output (vo times its load ratio) over vin at each s."""
    rg, cgp, rk, ck, rl = NEWTON[name]
    vg0, vp0, vk0 = IDLE[name]
    _, gm, _, gp = vantor_plate(VANTOR, vg0, vk0, vp0)
    rp, cc = 120000.0, 1e-6
    out = []
    for sv in s:
        # Unknowns vg, vp, vk, vo; the tube's current gm (vg - vk) + gp (vp - vk) runs from plate to cathode.
        a = np.zeros((4, 4), complex)
        b = np.zeros(4, complex)
        a[0] = [1 / rg + sv * cgp, -sv * cgp, 0, 0]
        b[0] = 1 / rg
        a[1] = [gm - sv * cgp, 1 / rp + gp + sv * cgp + sv * cc, -(gm + gp), -sv * cc]
        a[2] = [-gm, -gp, gm + gp + 1 / rk + sv * ck, 0]
        a[3] = [0, -sv * cc, 0, sv * cc + 1 / rl]
        out.append(np.linalg.solve(a, b)[3] * (ZS + rl) / rl)
    return np.array(out)


def filter_response(f, s):
    cls = reference.by_name(f["class"])
    knobs = f["knobs"] if "knobs" in f else ([f["knob"]] if "knob" in f else [])
    zs = f["Zs"] if cls.zs is not None else 0.0
    if cls.analog is None:
        return cls.response(knobs, zs, s)
    den, num = cls.analog(knobs, zs)
    pv = np.polynomial.polynomial.polyval
    return pv(s, np.asarray(num, float)) / pv(s, np.asarray(den, float))


def dc_blocker(c, z):
    return c * (1 - 1 / z) / (1 - c / z)


def chain_model(d, channel, f):
    w = 2 * np.pi * f
    s = 1j * 2 * FS * np.tan(w / (2 * FS))
    z = np.exp(1j * w / FS)
    filters, stages = d["filters"], d["stages"]
    glide1, second, glide2, tone = (("interstage12Channel2", "triodeStage2Channel2", "interstage23Channel2",
                                     "tonestackChannel2") if channel == 0 else
                                    ("interstage12Channel3", "triodeStage2Channel3", "interstage23Channel3",
                                     "tonestackChannel3"))
    bright = dict(filters["interstage23Channel2"], knob=0.0)  # the construction glide has run out
    h = (2.0 if channel == 1 else 1.0) * filter_response(filters["input"], s) * newton_stage("triodeStage1", s)
    h = h * filter_response(filters[glide1], s) * newton_stage(second, s)
    h = h * filter_response(bright if channel == 0 else filters[glide2], s)
    pair = stages["cathodeFollowerBypassed"]
    rkck = 680.0 * pair["cathodeCapacitance"]
    h = h * (1 + s * rkck) / (1 + pair["plateCurrentSlope"] * 680.0 + s * rkck)
    h = h * dc_blocker(pair["dcBlockerCoefficient"], z)
    h = h * filter_response(filters[tone], s)
    h = h * dc_blocker(stages["cathodeFollowerUnbypassed"]["dcBlockerCoefficient"], z)
    h = h * filter_response(filters["powerAmp"], s)
    a = FS / (2 * np.pi * 10.0)  # the power pair's blocker: 10 Hz, as the follower pairs'
    return h * dc_blocker(a / (1 + a), z)


def measured(folder, sets):
    frequencies = list(FREQUENCIES) + [1000.0]
    tone = int(TONE * FS)
    t = np.arange(tone) / FS
    x = np.concatenate([np.zeros(int(PREROLL * FS))] + [AMPLITUDE * np.sin(2 * np.pi * f * t) for f in frequencies])
    wav_in, wav_out = os.path.join(folder, "sweep.wav"), os.path.join(folder, "swept.wav")
    scipy.io.wavfile.write(wav_in, FS, x)
    arguments = []
    for i, v in sets:
        arguments += ["--set", f"{i}={v}"]
    run_probe(probe, "model", "DiezelVH4", *arguments, wav_in, wav_out)
    _, y = scipy.io.wavfile.read(wav_out)
    y = y.astype(float)
    amplitudes = []
    n = int(MEASURED * FS)
    for k, f in enumerate(frequencies):
        end = int(PREROLL * FS) + (k + 1) * tone
        seg = y[end - n:end]
        tt = np.arange(end - n, end) / FS
        # Least squares on sine, cosine, offset and slope (the slow settling of the coupling capacitors).
        basis = np.stack([np.sin(2 * np.pi * f * tt), np.cos(2 * np.pi * f * tt), np.ones(n), tt - tt.mean()], 1)
        coefficients = np.linalg.lstsq(basis, seg, rcond=None)[0]
        amplitudes.append(math.hypot(coefficients[0], coefficients[1]))
    return np.array(amplitudes[:-1]) / amplitudes[-1], amplitudes[-1]


with tempfile.TemporaryDirectory() as folder:
    settings = [("defaults", [])]
    for channel, first in ((0, 4), (1, 9)):
        for knob in range(4):
            for value in (0.0, 1.0):
                settings.append((f"channel {channel} knob {knob} at {value}", [(1, channel), (first + knob, value)]))
    settings.append(("channel 1 defaults", [(1, 1)]))
    at1k, model1k = {}, {}
    for label, sets in settings:
        channel = dict(sets).get(1, 0)
        d = amp_model_dump(probe, "DiezelVH4", folder, FS, sets)
        model = np.abs(chain_model(d, channel, FREQUENCIES)) / np.abs(chain_model(d, channel, np.array([1000.0])))
        got, at1k[label] = measured(folder, sets)
        model1k[label] = abs(chain_model(d, channel, np.array([1000.0]))[0])
        difference = 20 * np.log10(got / model)
        worst = int(np.argmax(np.abs(difference)))
        checks.expect(abs(difference[worst]) <= 0.25,
                      f"{label}: {difference[worst]:+.3f} dB at {FREQUENCIES[worst]:.0f} Hz "
                      f"(model {20 * np.log10(model[worst]):+.2f} dB)")

    # The channels' levels at 1 kHz: the shared stages cancel; channel 3 doubles its input.
    ratio = (at1k["channel 1 defaults"] / at1k["defaults"]) / (model1k["channel 1 defaults"] / model1k["defaults"])
    checks.expect(abs(20 * np.log10(ratio)) <= 0.25, f"channel 3 against channel 2 at 1 kHz: {20 * np.log10(ratio):+.3f} dB")

checks.exit()
