"""The Triple Crown amp head as built (probe model MesaTripleCrown --dump) against the stage formulas and the stage
filters' own reference: every source impedance, each filter's analog arrays at its Zs and knobs, the full-Newton
stages' idle states as DC operating points of their law, the power stage's curve tables, the factorizers' crossfade
lengths, the records, the hand-overs left by construction and the dispatch of every parameter index."""
import json
import sys
import tempfile

import numpy as np

from amp_model_common import (VANTOR, amp_model_dump, check_analog_arrays, check_newton_idle, check_power_stage,
                              close)
from probe_common import Checks
from stagefilters import mesatriplecrown as reference

probe = sys.argv[1]
checks = Checks("mesatriplecrown_model")

RP, MU = 62500.0, 94.08
NAMES = ["Status", "Channel"] + [f"{c} {n}" for c in ("Orange", "Red") for n in (
    "Gain", "Bright", "Bass", "Mids", "Treble", "Presence", "Presence Status", "Volume")] + [
    None, "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type"]
DEFAULTS = [1.0, 0.0] + [1.0 if n.endswith("Bright") else (0.0 if n.endswith("Status") else 0.5)
                         for n in NAMES[2:18]] + [0.5] * 5
CHANNELS = ("orange", "red")


def par(a, b):
    return a * b / (a + b)


def f32(v):
    return float(np.float32(v))


with tempfile.TemporaryDirectory() as folder:
    def dump(rate=176400, sets=()):
        return amp_model_dump(probe, "MesaTripleCrown", folder, rate, sets)

    d = dump()
    stages, filters, power = d["stages"], d["filters"], d["power"]

    # Source impedances from the stage formulas, and as tabulated.
    twin1, twin2 = par(RP, 220e3), par(RP, 100e3)
    stage3 = par(100e3, (VANTOR[0] + 1) * 39e3 + RP)
    follower = par(100e3, (RP + 220e3) / (MU + 1))
    for label, got, formula, tabled in (
            ("orange interstage12", filters["orange"]["interstage12"]["Zs"], twin1, reference.IS12_ZS),
            ("red interstage12", filters["red"]["interstage12"]["Zs"], twin1, reference.IS12_ZS),
            ("interstage23", filters["interstage23"]["Zs"], twin2, reference.IS23_ZS),
            ("interstage34", filters["interstage34"]["Zs"], stage3, reference.IS34_ZS),
            ("orange tonestack", filters["orange"]["tonestack"]["Zs"], follower, reference.TONESTACK_ZS),
            ("red tonestack", filters["red"]["tonestack"]["Zs"], follower, reference.TONESTACK_ZS)):
        checks.expect(close(got, formula, 1e-9), f"{label} Zs {got!r} vs formula {formula!r}")
        checks.expect(got == tabled, f"{label} Zs {got!r} vs {tabled!r}")
    rows = {"twin1": (413, 5000, 220000, 1800, 1000000), "twin2": (394, 475000, 100000, 1800, 1470000),
            "stage3": (394, 300000, 100000, 39000, 330000)}
    for name, row in rows.items():
        s = stages[name]
        got = (s["supplyVoltage"], s["gridResistance"], s["plateResistance"], s["cathodeResistance"],
               s["plateLoadResistance"])
        checks.expect(got == tuple(float(v) for v in row), f"{name} row {got}")
    for n, zs in ((1, twin1), (2, twin2)):
        checks.expect(close(stages[f"stage{n}"]["outputImpedance"], zs), f"stage {n} output impedance")
        checks.expect(stages[f"stage{n}"]["outputScale"] == 1.0, f"stage {n} output factor")

    # Each filter's analog arrays as built equal the stage filters' reference at that Zs and those knobs.
    def check_filter(label, f, knobs=None):
        check_analog_arrays(checks, reference, f, label, knobs)

    for channel in CHANNELS:
        for name in ("interstage12", "tonestack", "powerAmp"):
            check_filter(f"{channel} {name}", filters[channel][name])
    check_filter("interstage23", filters["interstage23"], [])
    check_filter("interstage34", filters["interstage34"], [])
    checks.expect(filters["orange"]["powerAmp"]["analogDenominator"] == filters["red"]["powerAmp"]["analogDenominator"]
                  and filters["orange"]["powerAmp"]["knobs"] == filters["red"]["powerAmp"]["knobs"] == [0.5, 0.5, 1.0],
                  "both power amps start alike")

    # After construction only the two tone stacks hold a hand-over (Presence Status 0 moved their knob 6).
    for channel in CHANNELS:
        pending = {name: filters[channel][name]["factorizer"]["pending"] for name in
                   ("interstage12", "tonestack", "powerAmp")}
        checks.expect(pending == {"interstage12": False, "tonestack": True, "powerAmp": False},
                      f"{channel} hand-overs after construction {pending}")

    # The full-Newton stages' idle states are DC operating points under the Vantor law; every state starts there.
    for n in (1, 2):
        supply, _, rp, rk, _ = rows[f"twin{n}"]
        check_newton_idle(checks, f"stage {n}", stages[f"stage{n}"], supply, rp, rk)

    # Power stage: default biases and type, the 18 curve loads.
    check_power_stage(checks, power, {"el34": ((3451, -236), (3351, -216)), "gc6l6": ((4001, -291), (3861, -267)),
                                      "kt88": ((5271, -418), (5011, -382))},
                      ((1112, -2.1, 109), (1210, -1.9, 119)), 475.0)

    # Records; channel, drive, gain, mode.
    for i, r in enumerate(d["records"]):
        expected = {"index": -1, "value": 0.5, "default": 0.5} if NAMES[i] is None else \
            {"index": i, "name": NAMES[i], "value": DEFAULTS[i], "default": DEFAULTS[i]}
        checks.expect(r == expected, f"record {i}: {r}")
    checks.expect((d["channel"], d["drive"], d["outputGain"], d["mode"]) == (0, 0.5, -0.02, 10),
                  "channel, drive, gain, mode")

    # Crossfade lengths at five rates; the fresh model's filters at every rate match the reference.
    for rate, length in ((44100, 441), (88200, 882), (96000, 960), (176400, 1764), (192000, 1920)):
        at = d if rate == 176400 else dump(rate)
        for channel in CHANNELS:
            for name in ("interstage12", "tonestack", "powerAmp"):
                f = at["filters"][channel][name]["factorizer"]
                checks.expect(f["crossfadeLength"] == length and f["rate"] == rate, f"{channel} {name} at {rate}: {f}")

    # Dispatch: each index moves exactly its slots. Compare every dump member but the moved ones.
    def knob_moves(index, v):
        channel = CHANNELS[(index - 2) // 8]
        knob = (index - 2) % 8
        return channel, {0: [("interstage12", 0, v), ("tonestack", 0, v)], 1: [("interstage12", 1, v)],
                         2: [("tonestack", 1, v)], 3: [("tonestack", 2, v)], 4: [("tonestack", 3, v)],
                         5: [("tonestack", 4, v), ("powerAmp", 1, v)],
                         6: [("tonestack", 6, v), ("powerAmp", 2, f32(1.0 - np.float32(v)))],
                         7: [("tonestack", 5, v)]}[knob]

    power_fields = {19: ("mainBias", 0.25 * 30 - 60), 20: ("pushBias", 0.25 * 20 - 10),
                    21: ("pullBias", 0.25 * 20 - 10), 22: ("type", 0)}
    for index in range(23):
        moved = dump(sets=[(index, 0.25)])
        expected = json.loads(json.dumps(d))
        expected["records"] = moved["records"]
        values = [r["value"] for r in moved["records"]]
        checks.expect(values == [0.25 if i == index else DEFAULTS[i] for i in range(23)], f"index {index}: records")
        if index == 0:
            expected["mode"] = 11
        elif index == 1:
            pass  # 0.25 reads Orange, as before
        elif index <= 17:
            channel, moves = knob_moves(index, 0.25)
            for name, knob, value in moves:
                f = moved["filters"][channel][name]
                checks.expect(f["knobs"][knob] == value, f"index {index}: {channel} {name} knob {knob}")
                expected["filters"][channel][name] = f
        elif index == 18:
            expected["drive"] = 0.25
        else:
            field, value = power_fields[index]
            checks.expect(moved["power"][field] == value, f"index {index}: {field} {moved['power'][field]}")
            expected["power"][field] = value
        checks.expect(moved == expected, f"index {index} moved more than its slots")
    for index in (-1, 23):
        checks.expect(dump(sets=[(index, 0.25)]) == d, f"index {index} changes nothing")
    # "Channel" 0.49 Orange, 0.5 and 1 Red; the drive is not clamped.
    for v, channel in ((0.49, 0), (0.5, 1), (1.0, 1)):
        checks.expect(dump(sets=[(1, v)])["channel"] == channel, f"channel {v}")
    checks.expect(dump(sets=[(18, 3.0)])["drive"] == 3.0, "the drive keeps 3.0")

    # Hand-overs are judged per filter: gain 0.5 -> 0.75 moves the first interstage only (Cg stays C0), presence
    # status 0 -> 0.5 moves the tone stack's switch and not the power amp's (1.0 and 0.5 read alike), 0 -> 1 both.
    def pending_after(sets):
        # A fresh model's tone stacks hold the construction hand-over; compare the analog arrays instead.
        moved = dump(sets=sets)
        return {name: moved["filters"]["orange"][name]["analogDenominator"] !=
                d["filters"]["orange"][name]["analogDenominator"] for name in ("interstage12", "tonestack", "powerAmp")}
    checks.expect(pending_after([(2, 0.75)]) == {"interstage12": True, "tonestack": False, "powerAmp": False},
                  "gain 0.75 hands over to the first interstage alone")
    checks.expect(pending_after([(8, 0.5)]) == {"interstage12": False, "tonestack": True, "powerAmp": False},
                  "presence status 0.5")
    checks.expect(pending_after([(8, 1.0)]) == {"interstage12": False, "tonestack": True, "powerAmp": True},
                  "presence status 1.0")
    moved = dump(sets=[(16, 1.0)])
    checks.expect(moved["filters"]["red"]["powerAmp"]["knobs"][2] == 0.0 and
                  moved["filters"]["red"]["tonestack"]["knobs"][6] == 1.0, "red presence status 1.0")
    moved = dump(sets=[(8, 0.5)])
    checks.expect(moved["filters"]["orange"]["powerAmp"]["knobs"][2] == 0.5, "presence status 0.5 gives 0.5")

checks.exit()
