"""Checks shared by the amp models' construction checks (probe model <head> --dump): the model's dump, the analog
arrays of a built filter against a stage-filter reference, the full-Newton stages' idle states as DC operating
points of the Vantor law, and the power stage's defaults and curve tables."""
import json
import os

import numpy as np
import scipy.io.wavfile

from probe_common import run_probe
from stage_reference import vantor_plate

VANTOR = (89.5544, 4.171717e-08, 4.2, 1.09433e-06, 50.5, 0.16)


def close(a, b, tolerance=1e-12):
    return abs(a - b) <= tolerance * max(abs(a), abs(b), 1e-300)


def model_dump(probe, model, folder, rate=176400, sets=()):
    """The dump of the model built at rate with the (index, value) settings applied."""
    wav = os.path.join(folder, f"in{rate}.wav")
    if not os.path.exists(wav):
        scipy.io.wavfile.write(wav, rate, np.zeros(16, np.float32))
    path = os.path.join(folder, "dump.json")
    arguments = []
    for i, v in sets:
        arguments += ["--set", f"{i}={v}"]
    run_probe(probe, "model", model, *arguments, "--dump", path, wav, os.path.join(folder, "out.wav"))
    with open(path) as f:
        return json.load(f)


def check_analog_arrays(checks, label, f, den, num):
    """The dumped filter f's analog arrays against the reference (den, num), relative to the largest of each."""
    for part, mine, ref in (("den", f["analogDenominator"], den), ("num", f["analogNumerator"], num)):
        peak = max(abs(float(x)) for x in ref)
        worst = max(abs(m - float(r)) for m, r in zip(mine, ref)) / peak
        checks.expect(worst <= 1e-12, f"{label} {part}: relative difference {worst:.3e}")


def check_newton_idle(checks, label, stage, supply, plate_resistance, cathode_resistance):
    """The idle state is a DC operating point: the plate current through Rp, the cathode current through Rk and the
    law's current agree; the stage holds it in every state, companions 0."""
    vg, vp, vk, vo = stage["idle"]
    ip_law = vantor_plate(VANTOR, vg, vk, vp)[0]
    for name, value in (("(B+ - Vp)/Rp", (supply - vp) / plate_resistance), ("Vk/Rk", vk / cathode_resistance)):
        checks.expect(close(value, ip_law, 1e-7), f"{label}: {name} {value!r} vs Ip {ip_law!r}")
    checks.expect(stage["last"] == stage["idle"] and stage["previous"] == stage["idle"], f"{label} starts idle")
    checks.expect(stage["companions"] == [0, 0, 0], f"{label} companions")


def check_power_stage(checks, power, main, grids, plate_supply):
    """Default biases (-45/0/0 V), 6L6, pull gain -1.06, no offset, and the 18 curve tables: main[type] the (count,
    first x) of the push and pull main grids, grids the (count, first x, last x) of the push and pull grid-current
    grids (the main grids end there too), the plate voltage starting at the supply."""
    checks.expect((power["mainBias"], power["pushBias"], power["pullBias"], power["type"]) == (-45, 0, 0, 1),
                  f"power stage {power['mainBias']}, {power['pushBias']}, {power['pullBias']}, {power['type']}")
    checks.expect((power["pullGain"], power["biasOffset"]) == (-1.06, 0), "pull gain and bias offset")
    for type_name, sides in main.items():
        for side, (count, first), (grid_count, grid_first, last) in zip(("push", "pull"), sides, grids):
            t = power["curves"][type_name][side]
            label = f"{type_name} {side}"
            checks.expect(t["gridCurrent"]["count"] == grid_count and close(t["gridCurrent"]["firstX"], grid_first)
                          and close(t["gridCurrent"]["lastX"], last, 1e-9), f"{label} grid current {t['gridCurrent']}")
            for quantity in ("screenCurrent", "plateVoltage"):
                q = t[quantity]
                checks.expect(q["count"] == count and close(q["firstX"], first) and close(q["lastX"], last, 1e-9)
                              and close(q["step"], 0.1, 1e-9), f"{label} {quantity} {q}")
            checks.expect(close(t["plateVoltage"]["firstY"], plate_supply, 1e-9),
                          f"{label} plate voltage starts at {plate_supply} V")
