"""The amp models' stage filters (probe stagefilter) against independent references, one module per model under
stagefilters/: coefficients against the module's own transcription of every table, digital coefficients against
scipy's bilinear transform, impulse responses against the analog function at the warped frequency, and each
model's oracles."""
import importlib
import os
import sys
import tempfile

import numpy as np
import scipy.signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe_common import Checks, run_probe  # noqa: E402

# The reference modules under stagefilters/, one per model; ctest runs each as its own test
# (ProbeReference.stage_filters.<module>), and a run without module names checks them all.
MODULES = [
    "peavey5150ii",
    "uberschall",
    "brannoch",
    "diezelvh4",
    "ampegsvt",
    "mesatriplecrown",
]

KNOB_VALUES = [0.0, 0.0269, 0.25, 0.5, 0.75, 0.9991, 1.0]
OTHER_ZS = [1000.0, 200000.0]
RESPONSE_RATES = [44100.0, 176400.0, 192000.0]
RESPONSE_LENGTH = 1 << 20


def knob_sets(count, extra=None):
    """Each knob in turn at KNOB_VALUES and its extra values (others 0.5), all 0, all 1, and a NaN in each slot."""
    sets = []
    for k in range(count):
        for v in KNOB_VALUES + list((extra or {}).get(k, [])):
            knobs = [0.5] * count
            knobs[k] = v
            sets.append(knobs)
    if count:
        sets += [[0.0] * count, [1.0] * count]
        for k in range(count):
            knobs = [0.5] * count
            knobs[k] = float("nan")
            sets.append(knobs)
    else:
        sets.append([])
    return sets


def knob_text(knobs):
    return ",".join("nan" if np.isnan(v) else repr(float(v)) for v in knobs)


def stage_filter(probe, cls, rate, knobs, zs, *extra):
    arguments = ["stagefilter", "--class", cls.name, "--rate", rate, *cls.arguments]
    if cls.knobs:
        arguments += ["--knobs", knob_text(knobs)]
    if cls.zs is not None:
        arguments += ["--zs", repr(float(zs))]
    return run_probe(probe, *arguments, *extra)


def trimmed(den, num):
    n = max(k for k in range(len(den)) if den[k] != 0.0 or num[k] != 0.0)
    return np.asarray(den[: n + 1], float), np.asarray(num[: n + 1], float)


def response(cls, knobs, zs, s):
    """H(s) of the reference: the module's own response function, else its analog polynomials."""
    if cls.response is not None:
        return cls.response(knobs, zs, s)
    den, num = cls.analog(knobs, zs)
    return np.polynomial.polynomial.polyval(s, num) / np.polynomial.polynomial.polyval(s, den)


def check_coefficients(checks, probe, cls):
    zs_values = [None] if cls.zs is None else [cls.zs] + [zs for zs in OTHER_ZS if zs != cls.zs]
    for zs in zs_values:
        for n, knobs in enumerate(knob_sets(cls.knobs, cls.extra_knob_values)):
            for rate in ((48000.0, 192000.0) if cls.knobs == 0 else (48000.0 if n % 2 == 0 else 192000.0,)):
                got = stage_filter(probe, cls, rate, knobs, zs)
                label = f"{cls.name} knobs {knobs} Zs {zs} fs {rate}"
                if cls.analog is None:
                    den, num = np.array(got["analogDenominator"]), np.array(got["analogNumerator"])
                else:
                    den, num = cls.analog(knobs, zs)
                for name, mine, ref in (("den", got["analogDenominator"], den), ("num", got["analogNumerator"], num)):
                    for k, (m, r) in enumerate(zip(mine, ref)):
                        if name == "den" and k in cls.network_rows:
                            continue
                        if r == 0.0:
                            checks.expect(m == 0.0, f"{label}: {name}[{k}] = {m}, not 0")
                        else:
                            checks.expect(abs(m - r) <= 1e-12 * abs(r), f"{label}: {name}[{k}] = {m!r}, expected {r!r}")
                zeros_den, zeros_num = cls.structural_zero
                for k in zeros_den:
                    checks.expect(got["analogDenominator"][k] == 0.0, f"{label}: den[{k}] not 0.0")
                for k in zeros_num:
                    checks.expect(got["analogNumerator"][k] == 0.0, f"{label}: num[{k}] not 0.0")
                # Digital: scipy's bilinear transform of the reference (of the probe's analog arrays where the
                # reference checks rows through its network), trimmed to its effective order, K = 2 fs.
                if cls.network_rows:
                    den = np.array(got["analogDenominator"])
                ref_den, ref_num = trimmed(den, num)
                checks.expect(got["effectiveOrder"] == len(ref_den) - 1, f"{label}: effective order")
                bz, az = scipy.signal.bilinear(ref_num[::-1], ref_den[::-1], fs=rate)
                bz = np.concatenate([bz, np.zeros(len(ref_den) - len(bz))]) if len(bz) < len(ref_den) else bz
                scale = max(np.max(np.abs(az)), np.max(np.abs(bz)))
                n = len(ref_den)
                dig_den = np.array(got["digitalDenominator"][:n])
                dig_num = np.array(got["digitalNumerator"][:n])
                checks.expect(np.all(np.abs(dig_den - az) <= 1e-9 * scale), f"{label}: digital denominator {dig_den} vs {az}")
                checks.expect(np.all(np.abs(dig_num - bz) <= 1e-9 * np.max(np.abs(bz))) or np.max(np.abs(bz)) == 0,
                              f"{label}: digital numerator {dig_num} vs {bz}")


def response_knob_sets(count):
    sets = [[0.5] * count]
    if count:
        sets += [[0.0] * count, [1.0] * count]
        for k in range(count):
            for v in (0.0, 1.0):
                knobs = [0.5] * count
                knobs[k] = v
                sets.append(knobs)
    return sets


def check_responses(checks, probe, cls, folder):
    via = cls.via or ("factorizer" if cls.knobs else "direct")
    path = os.path.join(folder, "impulse.raw")
    for rate in RESPONSE_RATES:
        freqs = np.fft.rfftfreq(RESPONSE_LENGTH, 1.0 / rate)
        chosen = np.unique(np.round(np.geomspace(20.0, 20000.0, 300) * RESPONSE_LENGTH / rate).astype(int))
        f = freqs[chosen]
        for knobs in response_knob_sets(cls.knobs):
            stage_filter(probe, cls, rate, knobs, cls.zs, "--impulse", RESPONSE_LENGTH, "--via", via,
                         "--impulse-out", path)
            h = np.fromfile(path, dtype="<f8")
            measured = 20 * np.log10(np.abs(np.fft.rfft(h)[chosen]))
            omega = 2 * rate * np.tan(np.pi * f / rate)
            reference = response(cls, knobs, cls.zs, 1j * omega)
            if not np.any(reference):
                # A network with no output at these knob values (a volume at 0): the filter is silent.
                checks.expect(not np.any(h), f"{cls.name} {via} knobs {knobs} fs {rate}: not silent")
                continue
            expected = 20 * np.log10(np.abs(reference))
            worst = np.max(np.abs(measured - expected))
            checks.expect(worst <= 0.01, f"{cls.name} {via} knobs {knobs} fs {rate}: {worst:.4f} dB off")


def main():
    probe = sys.argv[1]
    names = sys.argv[2:] or MODULES
    unknown = [name for name in names if name not in MODULES]
    if unknown:
        sys.exit(f"unknown reference module(s): {', '.join(unknown)} (known: {', '.join(MODULES)})")
    checks = Checks("stage filters: " + ", ".join(names))
    listed = run_probe(probe, "stagefilter", "--class", "none", "--rate", "48000", expect_ok=False)
    checks.expect(listed.returncode != 0 and "unknown class" in listed.stderr, "an unknown class is refused")
    with tempfile.TemporaryDirectory() as folder:
        for module in (importlib.import_module("stagefilters." + name) for name in names):
            for cls in module.CLASSES:
                check_coefficients(checks, probe, cls)
                check_responses(checks, probe, cls, folder)
            module.oracles(checks, probe, stage_filter, folder)
    checks.exit()


if __name__ == "__main__":
    main()
