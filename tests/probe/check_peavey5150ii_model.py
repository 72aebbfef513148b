"""The 5150 II amp head as built (probe model Peavey5150II --dump) against the stage formulas and the stage filters'
own reference: every source impedance and grid source, each filter's analog arrays at its Zs and knobs, the
full-Newton stages' idle states as DC operating points of their law, the power stage's curve tables, the
factorizers' crossfade lengths at five rates, the records, and the dispatch of every parameter index."""
import json
import sys
import tempfile

import numpy as np

from amp_model_common import amp_model_dump, check_analog_arrays, check_newton_idle, check_power_stage, close
from probe_common import Checks
from stagefilters import peavey5150ii as reference

probe = sys.argv[1]
checks = Checks("peavey5150ii_model")

RP, MU = 62500.0, 94.08
NAMES = ["Status", "Lead Gain", "Lead Bass", "Lead Mids", "Lead Mid Shift", "Lead Treble", "Lead Volume",
         "Lead Presence", "Lead Resonance", "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type"]


def par(a, b):
    return a * b / (a + b)


with tempfile.TemporaryDirectory() as folder:
    def dump(rate=176400, sets=()):
        return amp_model_dump(probe, "Peavey5150II", folder, rate, sets)

    d = dump()
    stages, filters, power = d["stages"], d["filters"], d["power"]

    # Source impedances and grid sources from the stage formulas.
    twin = {n: par(RP, stages[f"twin{n}"]["plateResistance"]) for n in (1, 2, 4)}
    stage3 = par(100e3, (MU + 1) * 39e3 + RP)
    stage5 = par(220e3, (MU + 1) * 2.2e3 + RP)
    stage6 = 1.0 / (1 / 100e3 + 1 / (RP + (MU + 1) * 2.2e3) + (MU + 1) / (500e3 + 1e6))
    cathodyne = par((RP + 100.0) / (MU + 1), 101e3)
    stage8 = par(68e3, (MU + 1) * 3.3e3 + RP)
    expected_zs = {
        "interstage12": (twin[1], 48165.1376146789), "interstage23": (twin[2], 38461.53846153846),
        "interstage34": (stage3, 97416.43457637278), "interstage45": (twin[4], 48672.566371681416),
        "interstage56": (stage5, 121561.19070282056), "tonestack": (stage6, 12975.634568308598),
        "fxLoop": (cathodyne, 654.128835219043), "powerAmp": (stage8, 57591.7742603497),
    }
    for name, (formula, tabled) in expected_zs.items():
        got = filters[name]["Zs"]
        checks.expect(close(got, formula), f"{name} Zs {got!r} vs formula {formula!r}")
        checks.expect(close(got, tabled), f"{name} Zs {got!r} vs {tabled!r}")
    for n in (1, 2, 4):
        checks.expect(close(stages[f"twin{n}"]["outputImpedance"], twin[n]), f"twin {n} output impedance")
        checks.expect(close(stages[f"stage{n}"]["outputImpedance"], twin[n]), f"stage {n} output impedance")
    checks.expect(stages["stage3"]["gridResistance"] == stages["twin2"]["outputImpedance"], "stage 3 grid source")
    checks.expect(stages["stage5"]["gridResistance"] == stages["twin4"]["outputImpedance"], "stage 5 grid source")
    checks.expect(stages["stage8"]["gridResistance"] == 1000.0, "stage 8 grid source")
    rows = {"twin1": (340, 83000, 210000, 1820, 500000), "twin2": (340, 470000, 100000, 1820, 1470000),
            "twin4": (380, 220000, 220000, 1820, 1100000), "stage8": (380, 1000, 68000, 3300, 2000000)}
    for name, row in rows.items():
        s = stages[name]
        got = (s["supplyVoltage"], s["gridResistance"], s["plateResistance"], s["cathodeResistance"],
               s["plateLoadResistance"])
        checks.expect(got == tuple(float(v) for v in row), f"{name} row {got}")
    for n in (1, 2, 4):
        row = rows[f"twin{n}"]
        scale = (twin[n] + row[4]) / row[4]
        checks.expect(close(stages[f"stage{n}"]["outputScale"], scale), f"stage {n} output factor")

    # Each filter's analog arrays as built equal the stage filters' reference at that Zs and those knobs.
    classes = {"input": "Peavey5150IIInputFilter", "interstage12": "Peavey5150IIInterstage12Lead",
               "interstage23": "Peavey5150IIInterstage23Lead", "interstage34": "Peavey5150IIInterstage34Lead",
               "interstage45": "Peavey5150IIInterstage45Lead", "interstage56": "Peavey5150IIInterstage56Lead",
               "fxLoop": "Peavey5150IIFXLoop", "tonestack": "Peavey5150IITonestackLead",
               "powerAmp": "Peavey5150IILinearizedPowerAmpLead"}
    for name, cls in classes.items():
        f = filters[name]
        checks.expect(f["class"] == cls, f"{name} class {f['class']}")
        check_analog_arrays(checks, reference, f, name)

    # The full-Newton stages' idle states are DC operating points: the plate current through Rp, the cathode
    # current through Rk and the law's current agree; the stage holds them in every state, companions 0.
    for n in (1, 2, 4):
        supply, _, rp, rk, _ = rows[f"twin{n}"]
        check_newton_idle(checks, f"stage {n}", stages[f"stage{n}"], supply, rp, rk)

    # Power stage: default biases and type, the 18 curve loads.
    check_power_stage(checks, power, {"el34": ((3621, -223), (3691, -244)), "gc6l6": ((4141, -275), (4241, -299)),
                                      "kt88": ((5331, -394), (5551, -430))},
                      ((1410, -1.9, 139), (1272, -2.1, 125)), 480.0)

    # Records; channel; gain.
    for i, r in enumerate(d["records"]):
        value = 1.0 if i == 0 else 0.5
        checks.expect(r == {"index": i, "name": NAMES[i], "value": value, "default": value}, f"record {i}: {r}")
    checks.expect((d["channel"], d["outputGain"], d["mode"]) == (1, 0.000418, 10), "channel, gain, mode")

    # Crossfade lengths and nothing pending, at five rates.
    for rate, length in ((44100, 441), (88200, 882), (96000, 960), (176400, 1764), (192000, 1920)):
        at = d if rate == 176400 else dump(rate)
        for name in ("interstage12", "tonestack", "powerAmp"):
            f = at["filters"][name]["factorizer"]
            checks.expect(f["crossfadeLength"] == length and f["rate"] == rate and not f["pending"],
                          f"{name} at {rate}: {f}")

    # Dispatch: each index moves exactly its slot. Compare every dump member but the moved one.
    knob_slots = {1: ("interstage12", 0), 2: ("tonestack", 0), 3: ("tonestack", 1), 4: ("tonestack", 2),
                  5: ("tonestack", 3), 6: ("tonestack", 4), 7: ("powerAmp", 0), 8: ("powerAmp", 1)}
    power_slots = {9: ("mainBias", 0.25 * 30 - 60), 10: ("pushBias", 0.25 * 20 - 10),
                   11: ("pullBias", 0.25 * 20 - 10), 12: ("type", 0)}
    for index in range(13):
        moved = dump(sets=[(index, 0.25)])
        record_values = [r["value"] for r in moved["records"]]
        checks.expect(record_values == [0.25 if i == index else (1.0 if i == 0 else 0.5) for i in range(13)],
                      f"index {index}: records {record_values}")
        expected = json.loads(json.dumps(d))
        if index == 0:
            expected["mode"] = 11
        elif index in knob_slots:
            name, knob = knob_slots[index]
            f = moved["filters"][name]
            checks.expect(f["knobs"][knob] == 0.25 and f["factorizer"]["pending"], f"index {index}: {name} knob")
            expected["filters"][name] = f
        else:
            field, value = power_slots[index]
            checks.expect(moved["power"][field] == value, f"index {index}: {field} {moved['power'][field]}")
            expected["power"][field] = value
        expected["records"] = moved["records"]
        checks.expect(moved == expected, f"index {index} moved more than its slot")
    # Lead Mid Shift: only tone-stack knob 2, and only the tone stack publishes.
    moved = dump(sets=[(4, 0.9)])
    checks.expect(moved["filters"]["tonestack"]["knobs"] == [0.5, 0.5, float(np.float32(0.9)), 0.5, 0.5],
                  f"mid shift knobs {moved['filters']['tonestack']['knobs']}")
    checks.expect(not moved["filters"]["interstage12"]["factorizer"]["pending"]
                  and not moved["filters"]["powerAmp"]["factorizer"]["pending"], "mid shift publishes elsewhere")
    for index in (-1, 13):
        checks.expect(dump(sets=[(index, 0.25)]) == d, f"index {index} changes nothing")

checks.exit()
