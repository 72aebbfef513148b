"""probe tuner on the open strings of a six-string guitar and a five-string bass: sox sines (2 s at half scale) at
the equal-tempered frequencies, 44100, 48000 and 96000 Hz (the bass's B0 and E1 only at the two lower rates: their
periods are longer than half the tuner's 4096-sample window at 96000 Hz). Every update reads the true pitch within
0.1 cent once whole octaves are folded away (the tuner's views show the pitch class only), and so do the low E
strings of both instruments with their second and third partials at 0.6 and 0.4. Prints per row the median and the
worst folded error and how many updates read another octave.

Usage: check_tuner_table.py PROBE."""
import os
import subprocess
import sys
import tempfile

import numpy as np

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("tuner_table")

GUITAR = [("E2", 82.4069), ("A2", 110.0), ("D3", 146.832), ("G3", 195.998), ("B3", 246.942), ("E4", 329.628)]
BASS = [("B0", 30.8677), ("E1", 41.2034), ("A1", 55.0), ("D2", 73.4162), ("G2", 97.9989)]
RATES = (44100, 48000, 96000)
# The longest period the 4096-sample window reads is 2048 samples: 47 Hz at 96000 Hz.
LOWEST_AT_96000 = 47.0
TOLERANCE_CENTS = 0.1


def sox(*arguments):
    completed = subprocess.run(["sox", *[str(a) for a in arguments]], capture_output=True, text=True)
    if completed.returncode != 0:
        raise RuntimeError(f"sox {' '.join(str(a) for a in arguments)}: {completed.stderr}")


def sine_file(path, rate, hz, volume=0.5):
    sox("-n", "-r", rate, "-b", 32, "-e", "float", path, "synth", 2, "sine", hz, "vol", volume)


def string_file(folder, path, rate, hz):
    """The fundamental with partials 2 and 3 at 0.6 and 0.4 of it, mixed by sox."""
    parts = []
    for k in (1, 2, 3):
        part = os.path.join(folder, f"part{k}.wav")
        sine_file(part, rate, k * hz, 1.0)
        parts.append(part)
    sox("-m", "-v", 0.25, parts[0], "-v", 0.15, parts[1], "-v", 0.1, parts[2], "-b", 32, "-e", "float", path)


def folded_cents(pitch, hz):
    """(cents folded into -600 .. 600, octaves away)."""
    cents = 1200.0 * np.log2(np.asarray(pitch) / hz)
    octaves = np.round(cents / 1200.0)
    return cents - 1200.0 * octaves, octaves


rows = []
for name, hz in GUITAR:
    rows += [(f"guitar {name}", hz, rate, False) for rate in RATES]
for name, hz in BASS:
    rows += [(f"bass {name}", hz, rate, False) for rate in RATES if rate != 96000 or hz > LOWEST_AT_96000]
rows += [("guitar E2 with partials", GUITAR[0][1], rate, True) for rate in RATES]
rows += [("bass E1 with partials", BASS[1][1], rate, True) for rate in (44100, 48000)]

with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "tone.wav")
    print(f"{'row':<26} {'rate':>6} {'updates':>7} {'median':>9} {'worst':>9} {'octaves':>7}")
    for label, hz, rate, partials in rows:
        if partials:
            string_file(folder, path, rate, hz)
        else:
            sine_file(path, rate, hz)
        tuner = run_probe(probe, "tuner", path)
        pitch = np.asarray(tuner["pitch"], dtype=np.float64)
        expected_updates = (2 * rate - 4096) // 1024 + 1
        checks.expect(tuner["rate"] == rate and len(pitch) == expected_updates,
                      f"{label} at {rate} Hz: {len(pitch)} updates at {tuner['rate']} Hz")
        if len(pitch) == 0 or np.any(pitch <= 0):
            checks.expect(False, f"{label} at {rate} Hz: no pitch in some update")
            continue
        error, octaves = folded_cents(pitch, hz)
        worst = int(np.argmax(np.abs(error)))
        folded = int(np.count_nonzero(octaves))
        print(f"{label:<26} {rate:>6} {len(pitch):>7} {np.median(error):>+9.4f} {error[worst]:>+9.4f} {folded:>7}")
        checks.expect(abs(error[worst]) <= TOLERANCE_CENTS,
                      f"{label} at {rate} Hz: update {worst} reads {pitch[worst]:.4f} Hz, {error[worst]:+.3f} cent "
                      f"from {hz} Hz after folding {int(octaves[worst])} octaves")

checks.exit()
