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
from stagefilters.common import StageFilterProbe, run_stagefilter  # noqa: E402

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
# The responses are measured on the bins of a 2^20-point DFT; the impulse itself is only as long as its modes
# need to add less than a TAIL part of the smallest response checked past its end, between 2^12 samples and that
# length.
RESPONSE_LENGTH = 1 << 20
SHORTEST_RESPONSE = 1 << 12
TAIL = 1e-6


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
    arguments = ["--class", cls.name, "--rate", rate, *cls.arguments]
    if cls.knobs:
        arguments += ["--knobs", knob_text(knobs)]
    if cls.zs is not None:
        arguments += ["--zs", repr(float(zs))]
    return run_stagefilter(probe, *arguments, *extra)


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


def digital_modes(got, rate):
    """The filter's modes after the bilinear map, from its analog partial fractions (better conditioned than the
    digital ones, whose poles crowd near z = 1): each term r / (s - s_i) becomes
    r / (K - s_i) (1 + z^-1) / (1 - p_i z^-1), p_i = (K + s_i) / (K - s_i), K = 2 fs. Returns the amplitudes
    |r (1 + p_i) / (K - s_i)| and the radii |p_i|."""
    n = got["effectiveOrder"] + 1
    b, a = np.asarray(got["analogNumerator"][:n], float), np.asarray(got["analogDenominator"][:n], float)
    if n < 2 or not np.any(b):
        return np.zeros(0), np.zeros(0)
    residues, poles, _ = scipy.signal.residue(b[::-1], a[::-1])
    K = 2 * rate
    z = (K + poles) / (K - poles)
    return np.abs(residues * (1 + z) / (K - poles)), np.abs(z)


def response_length(amplitudes, radii, floor):
    """The shortest power of two from SHORTEST_RESPONSE to RESPONSE_LENGTH past which the modes add less than
    TAIL * floor to the spectrum anywhere (the sum of a |p|^n beyond it)."""
    if np.any(radii >= 1.0):
        return RESPONSE_LENGTH
    length = SHORTEST_RESPONSE
    while length < RESPONSE_LENGTH and np.sum(amplitudes * radii ** length / (1 - radii)) > TAIL * floor:
        length *= 2
    return length


def grid_spectrum(h, bins, length):
    """np.fft.rfft(h, length)[bins], for a short h without the long transform: with n = a B + b,
    X_k = sum_b w^(k b) sum_a h[a B + b] w^(k a B), w = e^(-2 pi i / length), the inner sums one matrix product.
    Phases are reduced modulo length in integers, so they stay exact however long the grid."""
    if len(h) > length // 8:
        return np.fft.rfft(h, length)[bins]
    step = int(np.ceil(np.sqrt(len(h))))
    rows = -(-len(h) // step)
    blocks = np.zeros(rows * step)
    blocks[: len(h)] = h
    blocks = blocks.reshape(rows, step)
    k = np.asarray(bins, np.int64)[:, None]

    def turns(n):
        return np.exp(-2j * np.pi * ((k * n[None, :]) % length) / length)

    outer = turns(np.arange(rows, dtype=np.int64) * step)
    inner = outer.real @ blocks + 1j * (outer.imag @ blocks)
    return np.sum(inner * turns(np.arange(step, dtype=np.int64)), axis=1)


def check_responses(checks, probe, cls, folder):
    via = cls.via or ("factorizer" if cls.knobs else "direct")
    path = os.path.join(folder, "impulse.raw")
    for rate in RESPONSE_RATES:
        freqs = np.fft.rfftfreq(RESPONSE_LENGTH, 1.0 / rate)
        chosen = np.unique(np.round(np.geomspace(20.0, 20000.0, 300) * RESPONSE_LENGTH / rate).astype(int))
        f = freqs[chosen]
        for knobs in response_knob_sets(cls.knobs):
            label = f"{cls.name} {via} knobs {knobs} fs {rate}"
            omega = 2 * rate * np.tan(np.pi * f / rate)
            reference = response(cls, knobs, cls.zs, 1j * omega)
            floor = np.min(np.abs(reference))
            amplitudes, radii = digital_modes(stage_filter(probe, cls, rate, knobs, cls.zs), rate)
            length = response_length(amplitudes, radii, floor)
            while True:
                stage_filter(probe, cls, rate, knobs, cls.zs, "--impulse", length, "--via", via,
                             "--impulse-out", path)
                h = np.fromfile(path, dtype="<f8")
                # The impulse itself confirms it: its last sixteenth's peak over (1 - the largest pole radius),
                # what a tail decaying like the slowest mode would still add, stays below the same bound; else
                # the impulse is measured again twice as long.
                slowest = np.max(radii, initial=0.0)
                tail = np.max(np.abs(h[-(length // 16):])) / (1 - min(slowest, 1 - 1 / length))
                if length == RESPONSE_LENGTH or floor == 0.0 or tail <= TAIL * floor:
                    break
                length *= 2
            if not np.any(reference):
                # A network with no output at these knob values (a volume at 0): the filter is silent.
                checks.expect(not np.any(h), f"{label}: not silent")
                continue
            measured = 20 * np.log10(np.abs(grid_spectrum(h, chosen, RESPONSE_LENGTH)))
            expected = 20 * np.log10(np.abs(reference))
            worst = np.max(np.abs(measured - expected))
            checks.expect(worst <= 0.01, f"{label}: {worst:.4f} dB off ({length} samples)")


def main():
    probe = sys.argv[1]
    names = sys.argv[2:] or MODULES
    unknown = [name for name in names if name not in MODULES]
    if unknown:
        sys.exit(f"unknown reference module(s): {', '.join(unknown)} (known: {', '.join(MODULES)})")
    checks = Checks("stage filters: " + ", ".join(names))
    listed = run_probe(probe, "stagefilter", "--class", "none", "--rate", "48000", expect_ok=False)
    checks.expect(listed.returncode != 0 and "unknown class" in listed.stderr, "an unknown class is refused")
    batch = StageFilterProbe(probe)
    for request, message in ((["--class", "none", "--rate", "48000"], "unknown class"),
                             (["--class", "none", "--rate"], "--rate")):
        answer = batch.request(*request)
        checks.expect(message in answer.get("error", ""), f"batch request {request}: {answer}")
    with tempfile.TemporaryDirectory() as folder:
        for module in (importlib.import_module("stagefilters." + name) for name in names):
            for cls in module.CLASSES:
                check_coefficients(checks, batch, cls)
                check_responses(checks, batch, cls, folder)
            module.oracles(checks, batch, stage_filter, folder)
    batch.close()
    checks.exit()


if __name__ == "__main__":
    main()
