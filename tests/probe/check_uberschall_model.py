"""The Uberschall amp head as built (probe model BognerUberschall --dump) against the stage formulas and the stage
filters' own reference: the stages' component rows, grid sources and output impedances, every filter's Zs (R2) and
analog arrays at its knobs, the factorizers' crossfade lengths and hand-overs at four rates, the power stage and its
curve tables, the records, the dispatch of every parameter index, and the channels: the chain not selected keeps
its states and hand-overs, and "Lead Presence" shapes the clean channel too."""
import json
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from amp_model_common import check_analog_arrays, check_curve_tables, close
from probe_common import Checks, run_probe
from stagefilters import uberschall as reference

probe = sys.argv[1]
checks = Checks("uberschall_model")

RP, MU = 62500.0, 94.08
NAMES = ["Status", "Channel", "Clean Gain", "Clean Bass", "Clean Mids", "Clean Treble", "Clean Presence",
         "Clean Volume", "Lead Gain", "Lead Bass", "Lead Mids", "Lead Treble", "Lead Presence", "Lead Volume",
         "Lead Shape", "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type"]
DEFAULTS = [1.0, 0.0] + [0.5] * 12 + [0.0] + [0.5] * 4
FACTORIZED = ("interstage12Lead", "tonestackLead", "tonestackClean", "powerAmpClean", "powerAmpLead")


def par(a, b):
    return a * b / (a + b)


def f32(v):
    return float(np.float32(v))


with tempfile.TemporaryDirectory() as folder:
    def run(rate=176400, sets=(), samples=16, signal=None, after=False):
        wav = os.path.join(folder, f"in{rate}_{samples}_{signal is not None}.wav")
        x = np.zeros(samples, np.float32) if signal is None else signal.astype(np.float32)
        scipy.io.wavfile.write(wav, rate, x)
        before_path, after_path = os.path.join(folder, "dump.json"), os.path.join(folder, "after.json")
        out = os.path.join(folder, "out.wav")
        arguments = []
        for i, v in sets:
            arguments += ["--set", f"{i}={v}"]
        if after:
            arguments += ["--dump-after", after_path]
        run_probe(probe, "model", "BognerUberschall", *arguments, "--dump", before_path, wav, out)
        with open(before_path) as f:
            before = json.load(f)
        result = [before]
        if after:
            with open(after_path) as f:
                result.append(json.load(f))
        result.append(scipy.io.wavfile.read(out)[1])
        return result

    def dump(rate=176400, sets=()):
        return run(rate, sets)[0]

    d = dump()
    stages, filters, power = d["stages"], d["filters"], d["power"]

    # Stages: component rows, grid sources and output impedances from the formulas.
    zo1 = par(RP, 180e3)
    zo3 = par(RP, 100e3)
    zo4 = 100e3 * (RP + (MU + 1) * 1500) / (RP + (MU + 1) * 1500 + 100e3)
    zo2 = par(RP, 180e3)
    zf = par(100e3, (RP + 100e3) / (MU + 1))
    for name, formula, tabled in (("stage1", zo1, 46391.75257731959), ("stage3", zo3, 38461.53846153846),
                                  ("stage4", zo4, 67226.00943890928), ("stage2", zo2, 46391.75257731959),
                                  ("follower", zf, 1680.3681298795307)):
        got = stages[name]["outputImpedance"]
        checks.expect(close(got, formula) and close(got, tabled), f"{name} output impedance {got!r}")
    rows = {"stage1": (309, 73000, 180000, 1800, 500000),
            "stage3": (309, stages["stage1"]["outputImpedance"] + 68000, 100000, 2400, 274513.2743362832),
            "stage4": (309, stages["stage3"]["outputImpedance"], 100000, 3000, 470000),
            "stage2": (383, stages["stage1"]["outputImpedance"], 180000, 1500, 112500)}
    for name, row in rows.items():
        s = stages[name]
        got = (s["supplyVoltage"], s["gridResistance"], s["plateResistance"], s["cathodeResistance"],
               s["plateLoadResistance"])
        checks.expect(got == tuple(float(v) for v in row), f"{name} row {got}")
    checks.expect(close(stages["stage3"]["gridResistance"], 114391.75257731959), "stage 3 grid source")
    s4 = stages["stage4"]
    checks.expect((s4["bypassedResistance"], s4["unbypassedResistance"], s4["cathodeCapacitance"])
                  == (1500, 1500, 2.2e-6), f"stage 4 split {s4}")
    pi = stages["phaseInverter"]
    checks.expect(pi["outputNode"] == 1 or pi["outputImpedance"] == pi["cathodeOutputImpedance"],
                  f"phase inverter delivers its cathode {pi}")

    # Filters: Zs (R2) and the analog arrays of the reference at those values.
    expected_zs = {"interstage12Clean": stages["stage1"]["outputImpedance"],
                   "interstage12Lead": stages["stage1"]["outputImpedance"],
                   "interstage23": stages["stage3"]["outputImpedance"],
                   "interstage34": stages["stage4"]["outputImpedance"],
                   "tonestackLead": stages["follower"]["outputImpedance"],
                   "tonestackClean": stages["stage2"]["outputImpedance"],
                   "powerAmpClean": 70000.0, "powerAmpLead": 70000.0}
    for name, zs in expected_zs.items():
        checks.expect(filters[name]["Zs"] == zs, f"{name} Zs {filters[name]['Zs']!r} vs {zs!r}")
    classes = {"interstage12Clean": "UberschallInterstage12Clean", "interstage12Lead": "UberschallInterstage12Lead",
               "interstage23": "UberschallInterstage23Lead", "interstage34": "UberschallInterstage34Lead",
               "input": "UberschallInputFilter", "tonestackLead": "UberschallTonestackLead",
               "tonestackClean": "UberschallTonestackClean", "powerAmpClean": "UberschallLinearizedPowerAmpClean",
               "powerAmpLead": "UberschallLinearizedPowerAmpLead"}

    def arrays_match(f, label):
        check_analog_arrays(checks, reference, f, label)

    for name, cls in classes.items():
        checks.expect(filters[name]["class"] == cls, f"{name} class {filters[name]['class']}")
        arrays_match(filters[name], name)
    checks.expect(filters["input"]["analogDenominator"][3] == 0 and filters["input"]["analogNumerator"][3] == 0,
                  "input filter of degree 2")
    knobs = {name: filters[name]["knobs"] for name in FACTORIZED + ("interstage12Clean",)}
    checks.expect(knobs["tonestackLead"] == [0.5, 0.5, 0.5, 0.5, 0.0], f"lead tone stack knobs {knobs}")
    checks.expect(all(k == [0.5] * len(k) for n, k in knobs.items() if n != "tonestackLead"), f"knobs {knobs}")

    # Power stage: default biases and type, the 18 curve loads.
    checks.expect((power["mainBias"], power["pushBias"], power["pullBias"], power["type"]) == (-45, 0, 0, 1),
                  f"power stage {power['mainBias']}, {power['pushBias']}, {power['pullBias']}, {power['type']}")
    main = {"el34": ((4651, -252), (4801, -231)), "gc6l6": ((5231, -310), (5331, -284)),
            "kt88": ((6571, -444), (6561, -407))}
    check_curve_tables(checks, power, main, ((2152, -2.1, 213), (2510, -1.9, 249)), 525.0)

    # Records; channel; gain; mode.
    for i, r in enumerate(d["records"]):
        checks.expect(r == {"index": i, "name": NAMES[i], "value": DEFAULTS[i], "default": DEFAULTS[i]},
                      f"record {i}: {r}")
    checks.expect((d["channel"], d["outputGain"], d["mode"]) == (0, 0.00075, 10), "channel, gain, mode")

    # Crossfade lengths at four rates; only the lead tone stack holds a record ("Lead Shape" 0.0); knob 1 of the
    # power-amp filters published nothing.
    for rate, length in ((44100, 441), (48000, 480), (176400, 1764), (192000, 1920)):
        at = d if rate == 176400 else dump(rate)
        for name in FACTORIZED:
            f = at["filters"][name]["factorizer"]
            checks.expect(f["crossfadeLength"] == length and f["rate"] == rate
                          and f["pending"] == (name == "tonestackLead"), f"{name} at {rate}: {f}")

    # Dispatch: each index moves exactly its slot; 2 and 3 wait as pending clean knobs for the next block.
    knob_slots = {4: ("tonestackClean", 0), 5: ("tonestackClean", 1), 6: ("tonestackClean", 2),
                  7: ("tonestackClean", 3), 8: ("interstage12Lead", 0), 9: ("tonestackLead", 0),
                  10: ("tonestackLead", 1), 11: ("tonestackLead", 2), 13: ("tonestackLead", 3),
                  14: ("tonestackLead", 4)}
    power_slots = {15: ("mainBias", 0.25 * 30 - 60), 16: ("pushBias", 0.25 * 20 - 10),
                   17: ("pullBias", 0.25 * 20 - 10), 18: ("type", 0)}
    for index in range(19):
        value = 0.75 if index in (1, 14) else 0.25  # a value that moves the slot from its default
        moved = dump(sets=[(index, value)])
        record_values = [r["value"] for r in moved["records"]]
        checks.expect(record_values == [value if i == index else DEFAULTS[i] for i in range(19)],
                      f"index {index}: records {record_values}")
        expected = json.loads(json.dumps(d))
        if index == 0:
            expected["mode"] = 11
        elif index == 1:
            expected["channel"] = 1
        elif index in (2, 3):
            knob = 1 if index == 2 else 0
            pending_knobs = moved["filters"]["interstage12Clean"]["pendingKnobs"]
            checks.expect(pending_knobs[knob] == value, f"index {index}: pending knob {pending_knobs}")
            expected["filters"]["interstage12Clean"]["pendingKnobs"] = pending_knobs
        elif index in knob_slots:
            name, knob = knob_slots[index]
            f = moved["filters"][name]
            pending = f["factorizer"]["pending"]
            checks.expect(f["knobs"][knob] == value and pending, f"index {index}: {name} knob")
            expected["filters"][name] = f
        elif index == 12:
            for name in ("powerAmpLead", "powerAmpClean"):
                f = moved["filters"][name]
                checks.expect(f["knobs"] == [value, 0.5] and f["factorizer"]["pending"], f"presence: {name} {f}")
                arrays_match(f, f"presence {name}")
                expected["filters"][name] = f
        else:
            field, volts = power_slots[index]
            checks.expect(moved["power"][field] == volts, f"index {index}: {field} {moved['power'][field]}")
            expected["power"][field] = volts
        expected["records"] = moved["records"]
        checks.expect(moved == expected, f"index {index} moved more than its slot")
    # 2 and 3 reach the filter at the next block, whole: its arrays are those of the reference at the new knobs.
    _, after, _ = run(sets=[(2, 0.9), (3, 0.2)], samples=1, after=True)
    f = after["filters"]["interstage12Clean"]
    checks.expect(f["knobs"] == [f32(0.2), f32(0.9)], f"clean knobs after one block {f['knobs']}")
    arrays_match(f, "clean first interstage after one block")
    # "Clean Presence" leaves both power-amp filters alone.
    moved = dump(sets=[(6, 0.9)])
    checks.expect(all(moved["filters"][n] == d["filters"][n] for n in ("powerAmpClean", "powerAmpLead")),
                  "clean presence moved a power-amp filter")
    for index in (-1, 19):
        checks.expect(dump(sets=[(index, 0.25)]) == d, f"index {index} changes nothing")

    # Channels: a block of one chain leaves the other chain's states and hand-overs as they were.
    rng = np.random.default_rng(52)
    signal = 0.5 * np.sin(np.arange(4096) * 0.03) + 0.01 * rng.standard_normal(4096)
    clean_only = ("stage2",)
    lead_only = ("stage3", "stage4", "follower")
    for channel, knob, own, other, other_filters in (
            (1, 4, lead_only, clean_only, ("tonestackClean", "powerAmpClean", "interstage12Clean")),
            (0, 9, clean_only, lead_only, ("tonestackLead", "interstage12Lead", "interstage23", "interstage34",
                                           "powerAmpLead"))):
        before, after, _ = run(sets=[(1, channel), (knob, 0.9)], samples=4096, signal=signal, after=True)
        checks.expect(after["channel"] == channel, f"channel {channel} ran")
        for name in other:
            checks.expect(after["stages"][name] == before["stages"][name], f"channel {channel}: {name} kept")
        for name in own:
            checks.expect(after["stages"][name] != before["stages"][name], f"channel {channel}: {name} ran")
        for name in other_filters:
            checks.expect(after["filters"][name] == before["filters"][name], f"channel {channel}: {name} kept")
        waiting = "tonestackClean" if channel == 1 else "tonestackLead"
        checks.expect(after["filters"][waiting]["factorizer"]["pending"], f"channel {channel}: {waiting} waits")
        for name in ("stage1",):
            checks.expect(after["stages"][name] != before["stages"][name], f"channel {channel}: {name} ran")

    # "Channel" 0.49 runs the clean chain, 0.5 and 1.0 the lead; "Lead Presence" changes the clean output too.
    outputs = {v: run(sets=[(1, v)], samples=4096, signal=signal)[-1] for v in (0.0, 0.49, 0.5, 1.0)}
    checks.expect(np.array_equal(outputs[0.49], outputs[0.0]), "0.49 runs the clean chain")
    checks.expect(np.array_equal(outputs[0.5], outputs[1.0]), "0.5 runs the lead chain")
    checks.expect(not np.array_equal(outputs[0.0], outputs[1.0]), "the chains differ")
    presence = run(sets=[(12, 0.9)], samples=4096, signal=signal)[-1]
    checks.expect(not np.array_equal(presence, outputs[0.0]), "lead presence changes the clean channel")

checks.exit()
