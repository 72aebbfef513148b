"""The whole processor's golden render: half a second of the synthetic guitar DI (probe guitardi, 44.1 kHz, seed 1,
peak 0.5) through probe render in blocks of 128, in the mixer (both amp chains) with every pedal on (stomps, delay,
reverb, overdrive and fuzz), chain A on built-in cabinet "Cab 3" and chain B on a user impulse response written here
from a formula. The two outputs must match tests/data/processor/golden_render.f32 (float32, little endian, frames
interleaved) within 1e-6 of full scale.

TESSIVAR_UPDATE_GOLDEN=1 rewrites the file instead and prints the largest change.

Usage: check_processor_golden.py PROBE."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks

probe = sys.argv[1]
checks = Checks("processor_golden")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "processor", "golden_render.f32")
RATE = 44100

# Registry indices: the pedal board, the mixer, the cabinets.
STOMPS, DELAY, REVERB, OVERDRIVE, FUZZ = 4, 5, 16, 25, 277
CAB_A_STATUS, CAB_B_STATUS, CAB_B_MODEL, MIXER = 212, 214, 215, 216


def user_impulse_response():
    """A small deterministic cabinet-like response: two damped resonances over a decaying click, 2048 taps."""
    n = np.arange(2048)
    decay = np.exp(-n / 240.0)
    h = decay * (0.6 * np.sin(2 * np.pi * 110.0 * n / RATE) + 0.4 * np.sin(2 * np.pi * 2400.0 * n / RATE + 0.3))
    h[0] += 0.5
    return (0.5 * h / np.max(np.abs(h))).astype(np.float32)


with tempfile.TemporaryDirectory() as folder:
    environment = dict(os.environ, HOME=folder)

    def path(name):
        return os.path.join(folder, name)

    done = subprocess.run([probe, "guitardi", "--out", path("di.wav"), "--seconds", "0.5", "--rate", str(RATE)],
                          capture_output=True, text=True)
    checks.expect(done.returncode == 0, f"guitardi: {done.returncode} {done.stderr!r}")
    scipy.io.wavfile.write(path("user.wav"), RATE, user_impulse_response())

    settings = []
    for index in (STOMPS, DELAY, REVERB, OVERDRIVE, FUZZ, MIXER, CAB_A_STATUS, CAB_B_STATUS, CAB_B_MODEL):
        settings += ["--set", f"{index}=1"]
    settings += ["--meta", 'InternalCabinetA="Cab 3"', "--meta", f'IRPathB="{path("user.wav")}"']
    done = subprocess.run([probe, "render", "--in", path("di.wav"), "--out", path("out.wav"), "--rate", str(RATE),
                           "--block", "128", "--inputs", "1", "--outputs", "2", *settings,
                           "--dump", path("dump.json")],
                          capture_output=True, text=True, env=environment)
    checks.expect(done.returncode == 0, f"render: {done.returncode} {done.stderr!r}")
    if done.returncode == 0:
        rate, out = scipy.io.wavfile.read(path("out.wav"))
        checks.expect(rate == RATE and out.dtype == np.float32 and out.shape == (RATE // 2, 2),
                      f"render: {rate} Hz, {out.dtype}, {out.shape}")
        checks.expect(bool(np.all(np.isfinite(out))), "render: not finite")
        checks.expect(np.max(np.abs(out)) > 1e-3, f"render: peak {np.max(np.abs(out))}")
        # The mixer plays both chains, A through the built-in cabinet's engine, B through the user response.
        dump = json.load(open(path("dump.json"), encoding="utf-8"))
        cabinets = dump.get("cabinets", {})
        checks.expect(dump.get("mixer", {}).get("mode") is True, f"dump: mixer {dump.get('mixer')}")
        checks.expect(cabinets.get("A", {}).get("branches", [""])[0] == "micCab1L"
                      and cabinets.get("B", {}).get("branches", [""])[0] == "convolver1L", f"dump: cabinets {cabinets}")

        golden = np.fromfile(GOLDEN, dtype="<f4") if os.path.exists(GOLDEN) else np.zeros(0, np.float32)
        flat = out.astype("<f4").reshape(-1)
        largest = float(np.max(np.abs(flat.astype(np.float64) - golden))) if golden.size == flat.size else np.inf
        if os.environ.get("TESSIVAR_UPDATE_GOLDEN") == "1":
            os.makedirs(os.path.dirname(GOLDEN), exist_ok=True)
            flat.tofile(GOLDEN)
            print(f"golden render rewritten: {os.path.normpath(GOLDEN)}, largest change {largest:.3e}, "
                  f"peak {np.max(np.abs(flat)):.4f}")
        else:
            checks.expect(golden.size == flat.size,
                          f"{GOLDEN} is missing or short ({golden.size} of {flat.size} values); "
                          "run with TESSIVAR_UPDATE_GOLDEN=1 to write it")
            checks.expect(largest <= 1e-6, f"largest difference from the golden render {largest:.3e}")
            print(f"largest difference from the golden render {largest:.3e}")

checks.exit()
