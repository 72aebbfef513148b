"""The SVT bass head as built (probe model AmpegSVT --dump) against its construction values and the stage filters'
own reference: the records of the model and of the wrapper, the state after construction, the stages' output
impedances as the source resistances of the interstage filter and the tone stack, every filter's analog arrays, the
crossfade lengths and pending records at four rates, the Vicanek filters' designs, the power stage's curve tables,
and the dispatch of every parameter index as a dump taken after one block shows it."""
import copy
import json
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.signal

from amp_model_common import check_analog_arrays, check_power_stage, close
from probe_common import Checks, run_probe
from stagefilters import ampegsvt as reference

probe = sys.argv[1]
checks = Checks("ampegsvt_model")

F = np.float32
NAMES = ["Status", "Channel", "Ch1 Mode", "Ch1 Gain", "Ch1 Ultra Low", "Ch1 Ultra High", "Ch1 Bass", "Ch1 Mids",
         "Ch1 MidRange", "Ch1 Treble", "Ch1 Volume", "Saturation", "Balance", "Bias Main", "Bias Push", "Bias Pull",
         "Pentodes Type"]
DEFAULTS = [1.0, 0.0, 0.0, 0.5, 0.0, 0.0] + [0.5] * 11
RP, MU = 62500.0, 94.08
FOLLOWER_ZS = 2794.5218741975814
TRIODE_ZS = 38238.29922259242
CLIPPER = [0.15, 0.15, 0.0, 1.0, 10.0, -10.0, 0.0225, 0.7, 0.0225, 0.7, 0.1, -0.1, 1.5, -1.5, 1.0, 1.0]
CURVES = {"el34": ((6931, -231.0), (6741, -212.0)), "gc6l6": ((7461, -284.0), (7231, -261.0)),
          "kt88": ((8701, -408.0), (8351, -373.0))}
GRIDS = ((4642, -2.1, 462.0), (4640, -1.9, 462.0))
BOOST = float(F(10.0) ** F(0.15))  # 10^0.15 in single precision
SIGNAL_STATE = ("state", "blocker")


def dumps(folder, rate=176400, sets=()):
    """The dumps before and after one block of 16 samples of silence, parsed."""
    wav = os.path.join(folder, f"silence{rate}.wav")
    if not os.path.exists(wav):
        scipy.io.wavfile.write(wav, rate, np.zeros(16, np.float32))
    before, after = os.path.join(folder, "before.json"), os.path.join(folder, "after.json")
    arguments = []
    for i, v in sets:
        arguments += ["--set", f"{i}={v}"]
    run_probe(probe, "model", "AmpegSVT", *arguments, "--dump", before, "--dump-after", after, wav,
              os.path.join(folder, "out.wav"))
    with open(before) as b, open(after) as a:
        return json.load(b), json.load(a)


def settings_only(d):
    """The dump without its signal state (filter and blocker states), which any block moves."""
    d = copy.deepcopy(d)
    for group in ("filters", "stages"):
        for member in d[group].values():
            for key in SIGNAL_STATE:
                member.pop(key, None)
    return d


def check_tap(f, tap, label):
    den, num = reference.by_name("AmpegSVTLinearizedPowerAmp", tap).analog(f["knobs"], 0.0)
    for part, mine, ref in (("den", f["analogDenominator"], den), ("num", f["analogNumerator"], num)):
        peak = max(abs(float(x)) for x in ref)
        worst = max(abs(m - float(r)) for m, r in zip(mine, ref)) / peak
        checks.expect(worst <= 1e-12 and f["tap"] == tap, f"{label} tap {tap} {part}: {worst:.3e}")


def peak_gain(v, frequency, rate):
    _, h = scipy.signal.freqz(v["b"], v["a"], worN=[frequency], fs=rate)
    return abs(h[0])


with tempfile.TemporaryDirectory() as folder:
    for rate, crossfade in ((44100, 441), (48000, 480), (176400, 1764), (192000, 1920)):
        d, _ = dumps(folder, rate)
        label = f"at {rate}:"
        filters, stages = d["filters"], d["stages"]

        # Records: the model's named ones, the wrapper's blank ones.
        for i, r in enumerate(d["records"]):
            checks.expect(r == {"index": i, "name": NAMES[i], "value": DEFAULTS[i], "default": DEFAULTS[i]},
                          f"{label} record {i}: {r}")
        checks.expect(len(d["records"]) == 17, f"{label} record count")
        checks.expect(len(d["wrapperRecords"]) == 17 and all(
            r == {"index": -1, "value": 0.5, "default": 0.5} for r in d["wrapperRecords"]), f"{label} wrapper records")

        # The state after construction.
        checks.expect((d["mode"], d["channel"], d["outputGain"], d["blockModeValue"]) == (10, 0, 0.001, 0),
                      f"{label} mode, channel, output gain, block mode")
        checks.expect(d["gains"] == {"interstageGain": 2.0, "interstageGainInverse": 0.5, "volume": 0.5,
                                     "ultraHighGain": 1.75, "ultraLowGain": 1.0, "modeGain": 0.45},
                      f"{label} gains {d['gains']}")
        checks.expect(d["clipper"] == CLIPPER, f"{label} clipper {d['clipper']}")
        checks.expect(filters["input"]["knobs"] == [0.0] and filters["input"]["Zs"] == 5000.0, f"{label} input")
        checks.expect(filters["interstage"]["knobs"] == [0.5, 0.0, 0.0], f"{label} interstage knobs")
        for name in ("midControl", "tonestack"):
            checks.expect(filters[name]["knobs"] == [0.5, 0.5], f"{label} {name} knobs")
        for name in ("powerAmp", "powerAmpTap1"):
            checks.expect(filters[name]["knobs"] == [0.5] and filters[name]["rate"] == rate, f"{label} {name}")

        # Source resistances: the follower's output impedance Rk Z / (Rk + Z), Z = (rp + Rp) / (mu + 1); the triode
        # stage's Rp || (rp + (mu + 1) Rk).
        z = (RP + 220000.0) / (MU + 1.0)
        follower = 47000.0 * z / (47000.0 + z)
        triode = reference.parallel(47000.0, RP + (MU + 1.0) * 1500.0)
        checks.expect(filters["interstage"]["Zs"] == FOLLOWER_ZS == stages["cathodeFollower"]["outputImpedance"]
                      and close(FOLLOWER_ZS, follower), f"{label} follower impedance {filters['interstage']['Zs']!r}")
        checks.expect(filters["tonestack"]["Zs"] == TRIODE_ZS == stages["triode"]["outputImpedance"]
                      and close(TRIODE_ZS, triode), f"{label} triode impedance {filters['tonestack']['Zs']!r}")

        # Every filter's analog arrays against the reference at its knobs and Zs.
        for name in ("input", "interstage", "midControl", "tonestack"):
            check_analog_arrays(checks, reference, filters[name], f"{label} {name}")
        check_tap(filters["powerAmp"], 0, label)
        check_tap(filters["powerAmpTap1"], 1, label)

        # Factorizers: 10 ms crossfades at the rate; only the interstage holds a record (Ultra Low and Ultra High
        # at 0 changed its coefficients).
        for name, pending in (("interstage", True), ("midControl", False), ("tonestack", False)):
            f = filters[name]["factorizer"]
            checks.expect((f["crossfadeLength"], f["rate"], f["pending"]) == (crossfade, rate, pending),
                          f"{label} {name} factorizer {f}")

        # The Vicanek filters: designed at the model's rate, the Ultra Low filter at gain 1 (position 0).
        for name, frequency, q, gain in (("ultraLow", 50.0, 0.7, 1.0), ("block0", 400.0, 4.2, 2.1877615),
                                         ("block1", 1775.0, 0.8, 0.35481337)):
            v = filters[name]
            got = (v["rate"], v["frequency"], v["q"], v["gain"], v["outputGain"], v["wet"], v["kind"], v["state"])
            want = (rate, frequency, float(F(q)), float(F(gain)), 1.0, 1.0, 3, [0, 0, 0, 0])
            checks.expect(got == want, f"{label} {name} {got}")
            checks.expect(abs(20 * np.log10(peak_gain(v, frequency, rate) / gain)) < 0.05,
                          f"{label} {name} gain at {frequency} Hz")

        # The power stage: default biases, 6L6, the curve tables.
        check_power_stage(checks, d["power"], CURVES, GRIDS, 463.0)

    # Dispatch: each index moves exactly its slot (0.75; "Status" 0.25), as the dump after one block shows.
    before, base = dumps(folder)
    base = settings_only(base)
    for index in list(range(17)) + [-1, 17]:
        value = 0.25 if index == 0 else 0.75
        moved_before, moved = dumps(folder, sets=[(index, value)])
        moved = settings_only(moved)
        if index in (0, 1):
            # Bypassed or on the other channel no stage runs: the dump after the block is the one before it.
            expected = settings_only(before)
        else:
            expected = copy.deepcopy(base)
        label = f"index {index} = {value}:"
        if 0 <= index < 17:
            values = [r["value"] for r in moved["records"]]
            checks.expect(values == [value if i == index else DEFAULTS[i] for i in range(17)],
                          f"{label} records {values}")
            wrapper_values = [r["value"] for r in moved["wrapperRecords"]]
            checks.expect(wrapper_values == [value if i == index else 0.5 for i in range(17)],
                          f"{label} wrapper records")
        expected["records"], expected["wrapperRecords"] = moved["records"], moved["wrapperRecords"]
        f, g = moved["filters"], moved["gains"]
        if index == 0:
            expected["mode"] = 11
        elif index == 1:
            expected["channel"] = 1
        elif index == 2:
            checks.expect(f["input"]["knobs"] == [0.75], f"{label} input knob")
            check_analog_arrays(checks, reference, f["input"], f"{label} input")
            expected["filters"]["input"] = f["input"]
            expected["gains"].update(modeGain=1.0, interstageGain=5.0, interstageGainInverse=0.2)
            expected["blockModeValue"] = 0.75
        elif index in (3, 4, 5, 6, 7, 8, 9):
            name, knob = {3: ("interstage", 0), 4: ("interstage", 1), 5: ("interstage", 2), 6: ("tonestack", 0),
                          9: ("tonestack", 1), 7: ("midControl", 0), 8: ("midControl", 1)}[index]
            checks.expect(f[name]["knobs"][knob] == 0.75, f"{label} {name} knob")
            check_analog_arrays(checks, reference, f[name], f"{label} {name}")
            expected["filters"][name] = f[name]
            if index == 4:  # position 2: the boost
                expected["gains"]["ultraLowGain"] = 1.0
                checks.expect(f["ultraLow"]["gain"] == BOOST and abs(
                    20 * np.log10(peak_gain(f["ultraLow"], 50.0, 176400)) - 20 * np.log10(BOOST)) < 0.05,
                              f"{label} Ultra Low boost {f['ultraLow']['gain']!r}")
                expected["filters"]["ultraLow"] = f["ultraLow"]
            if index == 5:
                expected["gains"]["ultraHighGain"] = 1.0
        elif index == 10:
            expected["gains"]["volume"] = 0.75
        elif index == 11:
            limit = float(F(0.75) * F(20.0))
            clipper = list(CLIPPER)
            clipper[4:6] = [limit, -limit]
            clipper[10:14] = [1.0 / limit, -1.0 / limit, limit * 0.15, -limit * 0.15]
            expected["clipper"] = clipper
        elif index == 12:
            for name, tap in (("powerAmp", 0), ("powerAmpTap1", 1)):
                checks.expect(f[name]["knobs"] == [0.75], f"{label} {name} knob")
                check_tap(f[name], tap, label)
                expected["filters"][name] = f[name]
        elif index in (13, 14, 15, 16):
            field, v = {13: ("mainBias", 0.75 * 30 - 60), 14: ("pushBias", 0.75 * 20 - 10),
                        15: ("pullBias", 0.75 * 20 - 10), 16: ("type", 2)}[index]
            expected["power"][field] = v
        checks.expect(moved == expected, f"{label} moved more than its slot")
        # Settings that wait for the block: the dump before it still shows the old values.
        if index in (2, 10, 11, 12):
            checks.expect(settings_only(moved_before)["gains"] == settings_only(before)["gains"]
                          and moved_before["clipper"] == CLIPPER
                          and moved_before["filters"]["powerAmp"]["knobs"] == [0.5], f"{label} waited for the block")

    # The Ultra Low readings: position by trunc(3 x), 3 read as 2, anything else as position 0.
    for value, gain, filter_gain in ((0.3, 1.0, 1.0), (0.34, 0.65, 1.0), (0.67, 1.0, BOOST), (1.0, 1.0, BOOST),
                                     (1.4, 1.0, 1.0), (-0.5, 1.0, 1.0), ("nan", 1.0, 1.0)):
        _, d = dumps(folder, sets=[(4, value)])
        got = (d["gains"]["ultraLowGain"], d["filters"]["ultraLow"]["gain"])
        checks.expect(got == (gain, filter_gain), f"Ultra Low {value}: {got}")
    # "Ch1 Mode" 0.49, 0.5 and NaN: the gains, and whether the block pass runs (the value it takes).
    for value, gains in ((0.49, (0.45, 2.0, 0.5)), (0.5, (1.0, 5.0, 0.2)), ("nan", (0.45, 2.0, 0.5))):
        _, d = dumps(folder, sets=[(2, value)])
        g = d["gains"]
        checks.expect((g["modeGain"], g["interstageGain"], g["interstageGainInverse"]) == gains,
                      f"Ch1 Mode {value}: {g}")

checks.exit()
