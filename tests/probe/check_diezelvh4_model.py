"""The VH4 amp head as built (probe model DiezelVH4 --dump) against its construction values and the stage filters'
own reference: the records of the model and of the wrapper, the state after construction, the full-Newton stages'
idle states as DC operating points of their law, every source resistance and filter, the crossfade lengths and glide
intervals at four rates, the power stage's curve tables, and the dispatch of every parameter index."""
import json
import sys
import tempfile

import numpy as np

from amp_model_common import amp_model_dump, check_curve_tables
from probe_common import Checks
from stage_reference import vantor_plate
from stagefilters import diezelvh4 as reference

probe = sys.argv[1]
checks = Checks("diezelvh4_model")

ZS = 41095.890410958906
VANTOR = (89.5544, 4.171717e-08, 4.2, 1.09433e-06, 50.5, 0.16)
NAMES = ["Status", "Channel", "Ch2 Gain", "Ch2 Bright", "Ch2 Bass", "Ch2 Mids", "Ch2 Treble", "Ch2 Volume",
         "Ch3 Gain", "Ch3 Bass", "Ch3 Mids", "Ch3 Treble", "Ch3 Volume", "Master Volume", "Presence", "Deep",
         "Bias Main", "Bias Push", "Bias Pull", "Pentodes Type"]
DEFAULTS = [1.0, 0.0, 0.5, 0.0] + [0.5] * 16
STAGES = {  # name: (Rk, RL, idle grid, plate, cathode, output)
    "triodeStage1": (2200.0, 500000.0, (1.6622646690795115e-16, 247.58633038814844, 2.1892506095403297,
                                        1.3369711797555963e-09)),
    "triodeStage2Channel2": (680.0, 970000.0, (1.914665237343585e-18, 178.71171125371495, 1.066966969564122,
                                               -2.6050243597770498e-09)),
    "triodeStage2Channel3": (680.0, 500000.0, (-1.3565123879434628e-16, 178.7117112535641, 1.0669669695632455,
                                               -8.99444322263384e-11)),
}
CURVES = {"el34": ((6171, -231.0), (6741, -212.0)), "gc6l6": ((6701, -284.0), (7231, -261.0)),
          "kt88": ((7941, -408.0), (8351, -373.0)), "kt77": ((6041, -218.0), (6621, -200.0))}
GLIDES = ("interstage12Channel2", "interstage23Channel2", "interstage12Channel3")
FACTORIZED = ("tonestackChannel2", "tonestackChannel3", "powerAmp")


def close(a, b, tolerance=1e-12):
    return abs(a - b) <= tolerance * max(abs(a), abs(b), 1e-300)


with tempfile.TemporaryDirectory() as folder:
    def dump(rate=176400, sets=()):
        return amp_model_dump(probe, "DiezelVH4", folder, rate, sets)

    for rate, crossfade, interval in ((44100, 441, 1), (48000, 480, 1), (176400, 1764, 4), (192000, 1920, 4)):
        d = dump(rate)
        label = f"at {rate}:"
        stages, filters, power = d["stages"], d["filters"], d["power"]

        # Records: the model's named ones, the wrapper's blank ones.
        for i, r in enumerate(d["records"]):
            checks.expect(r == {"index": i, "name": NAMES[i], "value": DEFAULTS[i], "default": DEFAULTS[i]},
                          f"{label} record {i}: {r}")
        checks.expect(len(d["wrapperRecords"]) == 20 and all(
            r == {"index": -1, "value": 0.5, "default": 0.5} for r in d["wrapperRecords"]), f"{label} wrapper records")

        # The state after construction.
        checks.expect((d["mode"], d["channel"], d["outputGain"]) == (10, 0, 0.005), f"{label} mode, channel, gain")
        for name, knob, target, active in (("interstage12Channel2", 0.5, 0.5, True),
                                           ("interstage23Channel2", 0.5, 0.0, True),
                                           ("interstage12Channel3", 0.5, 0.5, True)):
            g = filters[name]
            got = (g["knob"], g["glide"]["target"], g["glide"]["active"], g["glide"]["stepInterval"], g["Zs"])
            checks.expect(got == (knob, target, active, interval, ZS), f"{label} {name} {got}")
        for name in FACTORIZED:
            f = filters[name]
            checks.expect(all(k == 0.5 for k in f["knobs"]), f"{label} {name} knobs {f['knobs']}")
            checks.expect(not f["factorizer"]["pending"] and f["factorizer"]["crossfadeLength"] == crossfade
                          and f["factorizer"]["rate"] == rate, f"{label} {name} factorizer {f['factorizer']}")
            checks.expect(f["Zs"] == (1000.0 if name == "powerAmp" else ZS), f"{label} {name} Zs {f['Zs']}")
        checks.expect(filters["input"]["Zs"] == 5000.0 and filters["interstage23Channel3"]["Zs"] == ZS,
                      f"{label} fixed filters' Zs")
        checks.expect((power["mainBias"], power["pushBias"], power["pullBias"], power["type"]) == (-45, 0, 0, 2),
                      f"{label} power stage {power['mainBias']} {power['pushBias']} {power['pullBias']} {power['type']}")
        checks.expect((power["pullGain"], power["biasOffset"]) == (-1.06, 0), f"{label} pull gain and offset")

        # Full-Newton stages: impedance, load ratio, idle sets as DC operating points of the law, companions 0.
        for name, (rk, rl, idle) in STAGES.items():
            s = stages[name]
            checks.expect(s["outputImpedance"] == ZS and close(s["outputScale"], (ZS + rl) / rl),
                          f"{label} {name} impedance {s['outputImpedance']!r} scale {s['outputScale']!r}")
            checks.expect(s["idle"] == list(idle) and s["last"] == s["idle"] and s["previous"] == s["idle"],
                          f"{label} {name} node sets")
            checks.expect(s["companions"] == [0, 0, 0], f"{label} {name} companions")
            vg, vp, vk, _ = idle
            ip = vantor_plate(VANTOR, vg, vk, vp)[0]
            for what, value in (("(B+ - Vp)/Rp", (367.0 - vp) / 120000.0), ("Vk/Rk", vk / rk)):
                checks.expect(close(value, ip, 1e-10), f"{label} {name}: {what} {value!r} vs Ip {ip!r}")

        # Every filter's analog arrays against the reference at its Zs and knobs; the tone stacks through H(s).
        checks.expect(close(filters["interstage23Channel3"]["analogDenominator"][1], 934.284690363407, 1e-14),
                      f"{label} channel 3 interstage s^1")
        for name, f in filters.items():
            cls = reference.by_name(f["class"])
            knobs = f["knobs"] if "knobs" in f else ([f["knob"]] if "knob" in f else [])
            zs = f["Zs"] if cls.zs is not None else 0.0
            if cls.analog is not None:
                den, num = cls.analog(knobs, zs)
                for part, mine, ref in (("den", f["analogDenominator"], den), ("num", f["analogNumerator"], num)):
                    peak = max(abs(float(x)) for x in ref)
                    worst = max(abs(m - float(r)) for m, r in zip(mine, ref)) / peak
                    checks.expect(worst <= 1e-12, f"{label} {name} {part}: relative difference {worst:.3e}")
            else:
                s = 2j * np.pi * np.geomspace(20.0, 20000.0, 25)
                mine = reference.analog_h(f, s)
                ref = cls.response(knobs, zs, s)
                worst = float(np.max(np.abs(mine - ref) / np.abs(ref)))
                checks.expect(worst <= 1e-9, f"{label} {name} response: relative difference {worst:.3e}")

        # Curve tables: counts, grids, the plate voltage at cut-off.
        check_curve_tables(checks, power, CURVES, ((3882, -2.1, 386.0), (4640, -1.9, 462.0)), 463.0, f"{label} ")

    # Dispatch: each index moves exactly its slot (value 0.75; "Status" 0.25). Every dump member but the moved one
    # stays.
    d = dump()
    knob_slots = {4: ("tonestackChannel2", 0), 5: ("tonestackChannel2", 1), 6: ("tonestackChannel2", 2),
                  7: ("tonestackChannel2", 3), 9: ("tonestackChannel3", 0), 10: ("tonestackChannel3", 1),
                  11: ("tonestackChannel3", 2), 12: ("tonestackChannel3", 3), 13: ("powerAmp", 0),
                  14: ("powerAmp", 2), 15: ("powerAmp", 1)}
    glide_slots = {2: "interstage12Channel2", 3: "interstage23Channel2", 8: "interstage12Channel3"}
    power_slots = {16: ("mainBias", 0.75 * 30 - 60), 17: ("pushBias", 0.75 * 20 - 10),
                   18: ("pullBias", 0.75 * 20 - 10), 19: ("type", 3)}
    for index in range(20):
        value = 0.25 if index == 0 else 0.75
        moved = dump(sets=[(index, value)])
        values = [r["value"] for r in moved["records"]]
        checks.expect(values == [value if i == index else DEFAULTS[i] for i in range(20)],
                      f"index {index}: records {values}")
        expected = json.loads(json.dumps(d))
        if index == 0:
            expected["mode"] = 11
        elif index == 1:
            expected["channel"] = 1
        elif index in glide_slots:
            name = glide_slots[index]
            g = moved["filters"][name]
            checks.expect(g["glide"]["pendingTarget"] == 0.75 and g["knob"] == d["filters"][name]["knob"],
                          f"index {index}: {name} {g['glide']}")
            expected["filters"][name]["glide"]["pendingTarget"] = 0.75
        elif index in knob_slots:
            name, knob = knob_slots[index]
            f = moved["filters"][name]
            checks.expect(f["knobs"][knob] == 0.75 and f["factorizer"]["pending"], f"index {index}: {name} knob")
            expected["filters"][name] = f
        else:
            field, v = power_slots[index]
            checks.expect(moved["power"][field] == v, f"index {index}: {field} {moved['power'][field]}")
            expected["power"][field] = v
        wrapper_values = [r["value"] for r in moved["wrapperRecords"]]
        checks.expect(wrapper_values == [value if i == index else 0.5 for i in range(20)],
                      f"index {index}: wrapper records {wrapper_values}")
        expected["records"] = moved["records"]
        expected["wrapperRecords"] = moved["wrapperRecords"]
        checks.expect(moved == expected, f"index {index} moved more than its slot")
    for index in (-1, 20):
        checks.expect(dump(sets=[(index, 0.25)]) == d, f"index {index} changes nothing")

checks.exit()
