"""The reverbs through the whole processor (probe render in a fresh HOME, which installs the factory banks): a burst
of white noise (0.5 s at 0.1 RMS) and 5 s of silence. RT60 of the summed output by Schroeder's backward integration
from the end of the burst, a line fitted from -5 to -25 dB: the default program with "Reverb Status" on at three
"Reverb Length" settings, and the factory program "06 Ambient Glow" of "06 Zarn Tones" selected with --bank, whose
level while playing stays within 1 dB of what it was before its reverb rang. At 44100, 48000 and 96000 Hz the tail
falls 60 dB below the note within 3 s and its 100 ms envelope falls all the way there. --dump shows the three
reverbs' "Decay" 0.45, "Bandwidth" 0.559 and "Density" 0.445 after construction, after a program change and after a
state restore. --bank selects the bank the file names, an installed one included, and refuses a program the bank
does not have.

Usage: check_reverb_tail.py PROBE."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import juce_base64  # noqa: E402

probe = sys.argv[1]
checks = Checks("reverb_tail")

STATUS, LENGTH = 16, 19  # "Reverb Status", "Reverb Length"
REVERBS = ("preReverbLeft", "preReverbRight", "postReverb")
BANDWIDTH, DECAY, DENSITY = 5, 6, 8  # the reverb module's parameter indices
BURST_SECONDS, TAIL_SECONDS = 0.5, 5.0
# "06 Ambient Glow" while the burst plays (its last 0.4 s), before the reverbs' decay was applied: the same render
# with the tank at its constructor's decay 0, bandwidth 1 and density 0.45.
AMBIENT_GLOW_LEVEL_DB = -17.78


def burst(rate):
    noise = np.random.default_rng(103).standard_normal(int(BURST_SECONDS * rate))
    return (noise * (0.1 / np.sqrt(np.mean(noise ** 2)))).astype(np.float32)


def rt60(summed, rate):
    """Schroeder's backward integration from the end of the burst, a line fitted from -5 to -25 dB."""
    tail = summed[int(BURST_SECONDS * rate):]
    energy = np.cumsum((tail ** 2)[::-1])[::-1]
    db = 10.0 * np.log10(energy / energy[0] + 1e-300)
    fitted = np.flatnonzero((db <= -5.0) & (db >= -25.0))
    slope = np.polyfit(fitted / rate, db[fitted], 1)[0]
    return -60.0 / slope


def playing_db(summed, rate):
    return 10.0 * np.log10(np.mean(summed[int(0.1 * rate):int(BURST_SECONDS * rate)] ** 2))


def envelope_db(summed, rate):
    """Mean power of 100 ms blocks from the end of the burst."""
    block = int(0.1 * rate)
    start = int(BURST_SECONDS * rate)
    count = (len(summed) - start) // block
    blocks = summed[start:start + count * block].reshape(count, block)
    return 10.0 * np.log10(np.mean(blocks ** 2, axis=1) + 1e-300)


with tempfile.TemporaryDirectory() as folder:
    environment = dict(os.environ, HOME=folder)
    banks = os.path.join(folder, "Documents", "Zarn", "Velmora", "Brannoch", "Banks")

    def path(name):
        return os.path.join(folder, name)

    def render(*arguments):
        return subprocess.run([probe, "render", *[str(a) for a in arguments]], capture_output=True, text=True,
                              env=environment)

    def saved_program(*arguments):
        """The program of the state written after the options (name, bank, "Reverb Status"), or None."""
        done = render(*arguments, "--save-state", path("program.state"))
        checks.expect(done.returncode == 0, f"{arguments}: {done.returncode} {done.stderr!r}")
        if done.returncode != 0:
            return None
        state = json.loads(juce_base64.decode(open(path("program.state"), encoding="ascii").read())[:-1])
        values = {}
        for entry in state["Parameters"]:
            values.update(entry)
        return state["Name"], state["Attributes"].get("Bank"), values.get("Reverb Status")

    def burst_render(rate, *arguments, dump=None):
        """The summed output of the burst and its tail, or None."""
        scipy.io.wavfile.write(path("burst.wav"), rate, burst(rate))
        extra = ["--dump", dump] if dump else []
        done = render("--in", path("burst.wav"), "--out", path("tail.wav"), "--tail", TAIL_SECONDS, *arguments, *extra)
        checks.expect(done.returncode == 0, f"{rate} Hz {arguments}: {done.returncode} {done.stderr!r}")
        if done.returncode != 0:
            return None
        _, out = scipy.io.wavfile.read(path("tail.wav"))
        return out.astype(np.float64).sum(axis=1)

    def expect_reverb_values(dump_path, label):
        dump = json.load(open(dump_path, encoding="utf-8"))
        for name in REVERBS:
            values = dump.get("parameters", {}).get(name, [])
            found = [values[i] if len(values) > i else None for i in (DECAY, BANDWIDTH, DENSITY)]
            checks.expect(None not in found and max(abs(a - b) for a, b in zip(found, (0.45, 0.559, 0.445))) < 1e-6,
                          f"{label}: {name} decay, bandwidth, density {found}")

    # The first processor installs the factory banks.
    first = saved_program()
    checks.expect(first is not None and first[1] == "01 Brannoch Guitar Tones", f"the default program: {first}")
    ambient = os.path.join(banks, "06 Zarn Tones.bank")
    guitar = os.path.join(banks, "01 Brannoch Guitar Tones.bank")

    # --bank: an installed bank is the listed one, not the last bank of the list; a bank not listed is added.
    checks.expect(saved_program("--bank", guitar, "--program", 1) == ("02 Heavy Velvet", "01 Brannoch Guitar Tones",
                                                                       0.0),
                  "program 1 of the installed guitar bank is not '02 Heavy Velvet' with its reverb off")
    copy = json.load(open(ambient, encoding="utf-8"))
    copy["Name"] = "Copied Zarn Tones"
    with open(path("copy.bank"), "w", encoding="utf-8") as f:
        json.dump(copy, f)
    checks.expect(saved_program("--bank", path("copy.bank"), "--program", 5) == ("06 Ambient Glow",
                                                                                 "Copied Zarn Tones", 1.0),
                  "program 5 of a bank that is not listed is not '06 Ambient Glow' of it")
    # The guitar bank has 36 programs, the last bank listed 10: 12 lies between.
    scipy.io.wavfile.write(path("short.wav"), 44100, burst(44100)[:1000])
    for bank, program, has in ((guitar, 12, True), (guitar, 36, False), (ambient, 10, False)):
        label = f"{os.path.basename(bank)} program {program}"
        completed = render("--in", path("short.wav"), "--out", path("short-out.wav"), "--bank", bank, "--program",
                           program)
        if has:
            checks.expect(completed.returncode == 0, f"{label}: {completed.returncode} {completed.stderr!r}")
        else:
            checks.expect(completed.returncode == 2 and f"has no program {program}" in completed.stderr
                          and not os.path.exists(path("short-out.wav")), f"{label}: {completed.stderr!r}")
        if os.path.exists(path("short-out.wav")):
            os.remove(path("short-out.wav"))

    # RT60 of the default program with the reverb on, and of the factory program.
    for label, arguments, least in (
            ("default program, Reverb Length 0", ["--set", f"{STATUS}=1", "--set", f"{LENGTH}=0"], 0.9),
            ("default program, Reverb Length 0.5", ["--set", f"{STATUS}=1", "--set", f"{LENGTH}=0.5"], 1.1),
            ("default program, Reverb Length 1", ["--set", f"{STATUS}=1", "--set", f"{LENGTH}=1"], 1.3),
            ("06 Ambient Glow", ["--bank", ambient, "--program", 5], 1.0)):
        summed = burst_render(44100, *arguments, dump=path("dump.json"))
        if summed is None:
            continue
        seconds = rt60(summed, 44100)
        level = playing_db(summed, 44100)
        print(f"{label}: RT60 {seconds:.3f} s, {level:.2f} dB while playing")
        checks.expect(seconds >= least, f"{label}: RT60 {seconds:.3f} s, below {least} s")
        if label == "06 Ambient Glow":
            checks.expect(abs(level - AMBIENT_GLOW_LEVEL_DB) <= 1.0,
                          f"{label}: {level:.2f} dB while playing, was {AMBIENT_GLOW_LEVEL_DB} dB")
            expect_reverb_values(path("dump.json"), "after a program change")
        else:
            expect_reverb_values(path("dump.json"), "after construction")

    # After a state restore: the state of the factory program, then the default one's.
    done = render("--bank", ambient, "--program", 5, "--save-state", path("ambient.state"))
    checks.expect(done.returncode == 0, f"saving a state: {done.stderr!r}")
    summed = burst_render(44100, "--state", path("ambient.state"), dump=path("restored.json"))
    if summed is not None:
        expect_reverb_values(path("restored.json"), "after a state restore")
        checks.expect(rt60(summed, 44100) >= 1.0, f"after a state restore: RT60 {rt60(summed, 44100):.3f} s")

    # At the three rates the tail falls 60 dB below the note within 3 s, its envelope falling all the way.
    for rate in (44100, 48000, 96000):
        summed = burst_render(rate, "--set", f"{STATUS}=1", "--set", f"{LENGTH}=1")
        if summed is None:
            continue
        below = envelope_db(summed, rate) - playing_db(summed, rate)
        reached = np.flatnonzero(below <= -60.0)
        checks.expect(len(reached) > 0 and reached[0] <= 30, f"{rate} Hz: 60 dB below the note only at block "
                                                             f"{reached[0] if len(reached) else None} of 100 ms")
        if len(reached) > 0:
            rises = np.flatnonzero(np.diff(below[:reached[0] + 1]) >= 0.0)
            checks.expect(len(rises) == 0, f"{rate} Hz: the envelope rises after block {rises}: {below[:20]}")
        print(f"{rate} Hz: RT60 {rt60(summed, rate):.3f} s, 60 dB below the note in 100 ms block "
              f"{reached[0] if len(reached) else None}")

checks.exit()
