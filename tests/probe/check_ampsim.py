"""probe ampsim with a pass-through amp model in every slot: each slot's magnitude response at 176.4 kHz (an impulse
through the simulator built at 44100 Hz and then set to 176.4 kHz, as the processor does) against the product over
the slot's voicing stages of the stage's output gain times its analog peaking response
(s^2 + s w0 sqrt(g)/Q + w0^2) / (s^2 + s w0/(Q sqrt(g)) + w0^2), within 0.2 dB from 20 Hz to 20 kHz; the stages the
probe reports are those of the table; and the production simulator runs a file.

Usage: check_ampsim.py PROBE."""
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("ampsim")
RATE = 176400
LENGTH = 1 << 17

UNITY = (1000.0, 0.70710677, 0.0, 0.0)
# Per slot: (pre stages, post stages), each stage (frequency Hz, Q, peak gain dB, output gain dB).
STAGES = [
    ([(1100.0, 0.54, 3.75, 6.0), (110.0, 0.83, -2.0, 0.0)], [UNITY]),
    ([(2000.0, 1.0, 4.0, 4.0), (150.0, 0.68, -4.0, 0.0)], [UNITY]),
    ([(1000.0, 0.9, 4.0, 9.0), (120.0, 1.0, -1.5, 0.0)], [UNITY]),
    ([(1000.0, 0.9, 4.0, 6.0)], [(22000.0, 0.07, 4.5, 0.0)]),
    ([(270.0, 2.3, 8.5, 3.0), (4000.0, 0.55, -6.0, 0.0)], [(5800.0, 0.08, 12.8, 0.0), (170.0, 0.19, -12.64, 0.0)]),
    ([(1000.0, 0.707, 0.0, 0.0)], [(1000.0, 0.707, 0.0, 0.0)]),
]


def gain(db):
    return np.float32(10.0) ** (np.float32(db) / np.float32(20.0))


def analog_response(stages, hz):
    s = 2j * np.pi * hz
    h = np.ones_like(s)
    for frequency, q, gain_db, output_db in stages:
        w0 = 2 * np.pi * float(np.float32(frequency))
        q = float(np.float32(q))
        g = float(gain(gain_db))
        h *= float(gain(output_db)) * (s * s + s * w0 * np.sqrt(g) / q + w0 * w0) / (
            s * s + s * w0 / (q * np.sqrt(g)) + w0 * w0)
    return h


with tempfile.TemporaryDirectory() as folder:
    impulse = np.zeros(LENGTH, dtype=np.float32)
    impulse[0] = 1.0
    impulse_path = os.path.join(folder, "impulse.wav")
    scipy.io.wavfile.write(impulse_path, RATE, impulse)
    bins = np.fft.rfftfreq(LENGTH, 1.0 / RATE)
    band = (bins >= 20.0) & (bins <= 20000.0)

    for slot, (pre, post) in enumerate(STAGES):
        out_path = os.path.join(folder, f"slot{slot}.wav")
        result = run_probe(probe, "ampsim", "--placeholders", "--set", f"5={(slot + 0.5) / 6}", impulse_path,
                           out_path)
        checks.expect(result["currentSlot"] == slot, f"slot {slot}: current slot {result['currentSlot']}")
        reported = result["slots"][str(slot)]
        for name, table in (("pre", pre), ("post", post)):
            stages = reported[name]
            checks.expect(len(stages) == len(table), f"slot {slot} {name}: {len(stages)} stages")
            for k, (frequency, q, gain_db, output_db) in enumerate(table):
                stage = stages.get(str(k), {})
                expected = (frequency, float(np.float32(q)), float(gain(gain_db)), float(gain(output_db)), RATE, 3,
                            1.0)
                seen = tuple(stage.get(key) for key in ("frequency", "q", "gain", "outputGain", "rate", "kind",
                                                        "wet"))
                checks.expect(seen == expected, f"slot {slot} {name} {k}: {seen} != {expected}")

        _, y = scipy.io.wavfile.read(out_path)
        measured = 20 * np.log10(np.abs(np.fft.rfft(y.astype(np.float64)))[band])
        expected = 20 * np.log10(np.abs(analog_response(pre + post, bins[band])))
        error = np.max(np.abs(measured - expected))
        checks.expect(error <= 0.2, f"slot {slot}: {error:.3f} dB from the analog response")
        checks.expect(np.max(np.abs(y[LENGTH // 2:])) < 1e-6, f"slot {slot}: the response has not died away")

    # The production simulator at the processor's first oversampled rate, its defaults: slot 0, pedals bypassed.
    tone = (0.1 * np.sin(2 * np.pi * 220.0 * np.arange(8820) / 88200.0)).astype(np.float32)
    tone_path = os.path.join(folder, "tone.wav")
    scipy.io.wavfile.write(tone_path, 88200, tone)
    out_path = os.path.join(folder, "production.wav")
    result = run_probe(probe, "ampsim", tone_path, out_path)
    checks.expect(result["currentSlot"] == 0 and result["overdriveMode"] == 11 and result["fuzzMode"] == 11,
                  f"production defaults: {result['currentSlot']}, {result['overdriveMode']}, {result['fuzzMode']}")
    checks.expect(result["slots"]["0"]["pre"]["0"]["rate"] == 88200, "production: the stages follow the rate")
    _, y = scipy.io.wavfile.read(out_path)
    checks.expect(np.all(np.isfinite(y)) and np.max(np.abs(y)) > 1e-4, "production: silent or not finite")

checks.exit()
