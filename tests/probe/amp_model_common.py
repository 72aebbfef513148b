"""What the amp models' reference checks share: the probe's dump of a built model, the power stage's defaults and
curve tables as the probe dumps them, a filter's analog arrays against its stage-filter reference, and the
full-Newton stages' idle states as DC operating points of the Vantor law."""
import json
import os

import numpy as np
import scipy.io.wavfile

from probe_common import run_probe
from stage_reference import vantor_plate

VANTOR = (89.5544, 4.171717e-08, 4.2, 1.09433e-06, 50.5, 0.16)


def close(a, b, tolerance=1e-12):
    return abs(a - b) <= tolerance * max(abs(a), abs(b), 1e-300)


def amp_model_dump(probe, model, folder, rate=176400, sets=()):
    """The --dump of probe model MODEL built at the rate with the (index, value) pairs set, parsed; it renders 16
    samples of silence, written once per rate into the folder."""
    wav = os.path.join(folder, f"silence{rate}.wav")
    if not os.path.exists(wav):
        scipy.io.wavfile.write(wav, rate, np.zeros(16, np.float32))
    path = os.path.join(folder, "dump.json")
    arguments = []
    for i, v in sets:
        arguments += ["--set", f"{i}={v}"]
    run_probe(probe, "model", model, *arguments, "--dump", path, wav, os.path.join(folder, "out.wav"))
    with open(path) as f:
        return json.load(f)


def check_curve_tables(checks, power, main, grids, supply, label=""):
    """main: per tube, ((count, first x) push, (count, first x) pull) of the screen-current and plate-voltage
    tables; grids: ((count, first x, last x) push, (...) pull) of the grid-current tables, whose last x every table
    of that side shares. The plate-voltage tables start at the plate supply. label prefixes the messages."""
    for type_name, sides in main.items():
        for side, (count, first), (grid_count, grid_first, last) in zip(("push", "pull"), sides, grids):
            t = power["curves"][type_name][side]
            name = f"{label}{type_name} {side}"
            checks.expect(t["gridCurrent"]["count"] == grid_count and close(t["gridCurrent"]["firstX"], grid_first)
                          and close(t["gridCurrent"]["lastX"], last, 1e-9), f"{name} grid current {t['gridCurrent']}")
            for quantity in ("screenCurrent", "plateVoltage"):
                q = t[quantity]
                checks.expect(q["count"] == count and close(q["firstX"], first) and close(q["lastX"], last, 1e-9)
                              and close(q["step"], 0.1, 1e-9), f"{name} {quantity} {q}")
            checks.expect(close(t["plateVoltage"]["firstY"], supply, 1e-9),
                          f"{name} plate voltage starts at {supply} V")


def check_power_stage(checks, power, main, grids, supply):
    """Default biases (-45/0/0 V), 6L6, pull gain -1.06, no offset, and the curve tables (see check_curve_tables)."""
    checks.expect((power["mainBias"], power["pushBias"], power["pullBias"], power["type"]) == (-45, 0, 0, 1),
                  f"power stage {power['mainBias']}, {power['pushBias']}, {power['pullBias']}, {power['type']}")
    checks.expect((power["pullGain"], power["biasOffset"]) == (-1.06, 0), "pull gain and bias offset")
    check_curve_tables(checks, power, main, grids, supply)


def check_newton_idle(checks, label, stage, supply, plate_resistance, cathode_resistance):
    """The idle state is a DC operating point: the plate current through Rp, the cathode current through Rk and the
    law's current agree; the stage holds it in every state, companions 0."""
    vg, vp, vk, vo = stage["idle"]
    ip_law = vantor_plate(VANTOR, vg, vk, vp)[0]
    for name, value in (("(B+ - Vp)/Rp", (supply - vp) / plate_resistance), ("Vk/Rk", vk / cathode_resistance)):
        checks.expect(close(value, ip_law, 1e-7), f"{label}: {name} {value!r} vs Ip {ip_law!r}")
    checks.expect(stage["last"] == stage["idle"] and stage["previous"] == stage["idle"], f"{label} starts idle")
    checks.expect(stage["companions"] == [0, 0, 0], f"{label} companions")


def check_analog_arrays(checks, reference, f, label, knobs=None):
    """The dumped filter's analog arrays equal its class's reference at its knobs (or the knobs given) and Zs, within
    1e-12 of the largest coefficient."""
    den, num = reference.by_name(f["class"]).analog(f.get("knobs", []) if knobs is None else knobs, f.get("Zs", 0.0))
    for part, mine, ref in (("den", f["analogDenominator"], den), ("num", f["analogNumerator"], num)):
        peak = max(abs(float(x)) for x in ref)
        worst = max(abs(m - float(r)) for m, r in zip(mine, ref)) / peak
        checks.expect(worst <= 1e-12, f"{label} {part}: relative difference {worst:.3e}")
