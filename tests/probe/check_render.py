"""probe render: the whole processor over WAV files. Input WAVs are written here with scipy (16-bit PCM and 32-bit
float); the output has one frame per input frame plus the tail, is finite and the same bytes on a second run; with
"Mono" routing and two outputs the second output is a copy of the first. With the pedal board, amp A, cabinet A and
the equaliser off, the chain scales sines (100 Hz - 5 kHz, magnitudes from numpy's FFT) by the input gain times the
output gain within 0.1 dB. Its --dump shows the device rate, the amp chains' factor and hosted rate, the play head's
tempo with --as-standalone only (set by "Preset BPM"), the routing mode, input gain and tuner values that --meta and
--session set, and the module parameters that --set values were routed to (the amp-cabinet lock included). Bad arguments and files end with status 2, one line on standard error and no output file.

Usage: check_render.py PROBE."""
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
checks = Checks("render")

with tempfile.TemporaryDirectory() as folder:
    environment = dict(os.environ, HOME=folder)

    def render(*arguments):
        return subprocess.run([probe, "render", *[str(a) for a in arguments]], capture_output=True, text=True,
                              env=environment)

    def path(name):
        return os.path.join(folder, name)

    rng = np.random.default_rng(44)
    stereo = (rng.uniform(-0.5, 0.5, (1500, 2))).astype(np.float32)
    scipy.io.wavfile.write(path("stereo48.wav"), 48000, stereo)
    pcm = (rng.uniform(-0.5, 0.5, 1000) * 32767).astype(np.int16)
    scipy.io.wavfile.write(path("mono44.wav"), 44100, pcm)

    # Stereo in, stereo out, blocks of 256 with a shorter last one.
    done = render("--in", path("stereo48.wav"), "--out", path("a.wav"), "--inputs", 2, "--block", 256,
                  "--dump", path("a.json"))
    checks.expect(done.returncode == 0, f"stereo render: {done.returncode} {done.stderr!r}")
    if done.returncode == 0:
        rate, out = scipy.io.wavfile.read(path("a.wav"))
        checks.expect(rate == 48000 and out.dtype == np.float32 and out.shape == (1500, 2),
                      f"stereo render: {rate} Hz, {out.dtype}, {out.shape}")
        checks.expect(np.all(np.isfinite(out)) and np.any(out), "stereo render: not finite or silent")

        dump = json.load(open(path("a.json"), encoding="utf-8"))
        for name in ("sampleRate", "blockSize", "routingMode", "inputGain", "outputGain", "mixer", "meters",
                     "ampChains", "cabinets", "modes", "playHeadBpm", "tuner"):
            checks.expect(name in dump, f"dump: no {name}")
        checks.expect(dump.get("sampleRate") == 48000 and dump.get("blockSize") == 256,
                      f"dump: rate {dump.get('sampleRate')}, block {dump.get('blockSize')}")
        for chain in ("A", "B"):
            amp = dump.get("ampChains", {}).get(chain, {})
            checks.expect(amp.get("factor") == 4 and amp.get("hostedRate") == 192000,
                          f"dump: chain {chain} factor {amp.get('factor')}, hosted {amp.get('hostedRate')}")
            checks.expect([s.get("rate") for s in amp.get("simulators", [])] == [192000, 192000],
                          f"dump: chain {chain} simulators {amp.get('simulators')}")
            cabinet = dump.get("cabinets", {}).get(chain, {})
            checks.expect(len(cabinet.get("branches", [])) == 2 and len(cabinet.get("weights", [])) == 2,
                          f"dump: cabinet {chain} {cabinet}")
        checks.expect(dump.get("playHeadBpm") is None, f"dump: play head {dump.get('playHeadBpm')}")
        checks.expect(len(dump.get("tuner", [])) == 4, f"dump: tuner {dump.get('tuner')}")

        again = render("--in", path("stereo48.wav"), "--out", path("b.wav"), "--inputs", 2, "--block", 256)
        checks.expect(again.returncode == 0 and open(path("a.wav"), "rb").read() == open(path("b.wav"), "rb").read(),
                      "a second render wrote other bytes")

    # One input, two outputs ("Mono" routing), half a second of tail, standalone: the second output copies the first.
    done = render("--in", path("mono44.wav"), "--out", path("c.wav"), "--tail", 0.5, "--rate", 44100,
                  "--session", "InputLevel=0.25", "--set", "5=0.75", "--as-standalone", "--dump", path("c.json"),
                  "--meta", "Preset BPM=1000", "--session", "TunerFrequency=300", "--session", "TunerMute=true")
    checks.expect(done.returncode == 0, f"mono render: {done.returncode} {done.stderr!r}")
    if done.returncode == 0:
        rate, out = scipy.io.wavfile.read(path("c.wav"))
        checks.expect(rate == 44100 and out.shape == (1000 + 22050, 2), f"mono render: {rate} Hz, {out.shape}")
        if out.shape == (1000 + 22050, 2):
            checks.expect(np.all(np.isfinite(out)) and np.any(out[:, 0]), "mono render: not finite or silent")
            checks.expect(np.array_equal(out[:, 0], out[:, 1]), "mono render: the second output is not a copy")
        dump = json.load(open(path("c.json"), encoding="utf-8"))
        checks.expect(dump.get("playHeadBpm") == 960, f"standalone dump: play head {dump.get('playHeadBpm')}")
        gain = 2.0 * 10.0 ** ((24.0 * 0.25 - 12.0) / 20.0)
        checks.expect(abs(dump.get("inputGain", 0) - gain) < 1e-6, f"session: input gain {dump.get('inputGain')}")
        tuner = dump.get("tuner", [0] * 4)
        checks.expect(tuner[1] == 1 and abs(tuner[3] - 0.25) < 1e-6, f"session: tuner {tuner}")
        checks.expect(dump.get("ampChains", {}).get("A", {}).get("hostedRate") == 176400,
                      f"standalone dump: {dump.get('ampChains')}")

    # --save-state alone renders nothing and writes the settings file's base-64 text of the state (JSON and a NUL);
    # after a render from that state it writes the state again.
    done = render("--as-standalone", "--set", "277=1", "--save-state", path("fuzz.state"))
    checks.expect(done.returncode == 0, f"save-state: {done.returncode} {done.stderr!r}")
    if done.returncode == 0:
        text = open(path("fuzz.state"), encoding="ascii").read()
        try:
            state = juce_base64.decode(text)
        except ValueError as error:
            state = b""
            checks.expect(False, f"save-state: not base-64: {error}")
        checks.expect(state.endswith(b"\0") and "Session Metadata" in json.loads(state[:-1].decode("utf-8")),
                      f"save-state: {state[:80]!r}")
        checks.expect(juce_base64.encode(state) == text, "save-state: the text is not the canonical encoding")
        done = render("--in", path("mono44.wav"), "--out", path("d.wav"), "--as-standalone", "--state",
                      path("fuzz.state"), "--save-state", path("again.state"))
        checks.expect(done.returncode == 0, f"save-state after a render: {done.returncode} {done.stderr!r}")
        if done.returncode == 0:
            again = juce_base64.decode(open(path("again.state"), encoding="ascii").read())
            checks.expect(again.endswith(b"\0") and "Session Metadata" in json.loads(again[:-1].decode("utf-8")),
                          f"save-state after a render: {again[:80]!r}")
    for arguments in (["--in", path("mono44.wav"), "--save-state", path("x.state")], ["--as-standalone"]):
        completed = render(*arguments)
        checks.expect(completed.returncode == 2 and "--save-state" in completed.stderr,
                      f"{arguments}: status {completed.returncode}, {completed.stderr!r}")
        checks.expect(not os.path.exists(path("x.state")), f"{arguments}: state written")

    # A nearly transparent chain: input gain x output gain on every sine.
    frames = 24000
    t = np.arange(frames) / 48000.0
    tones = (100.0, 440.0, 1000.0, 5000.0)
    sines = sum(0.02 * np.sin(2 * np.pi * f * t) for f in tones).astype(np.float32)
    scipy.io.wavfile.write(path("sines48.wav"), 48000, sines)
    done = render("--in", path("sines48.wav"), "--out", path("d.wav"), "--outputs", 1, "--set", "4=0", "--set", "27=0", "--set", "212=0", "--set", "222=0",
                  "--set", "3=0", "--set", "236=0.35", "--set", "9=0.3", "--set", "225=0.6", "--set", "227=0.7",
                  "--set", "28=0.5", "--set", "30=1.0", "--meta", "Routing=\"Stereo\"", "--dump", path("d.json"))
    checks.expect(done.returncode == 0, f"transparent render: {done.returncode} {done.stderr!r}")
    if done.returncode == 0:
        dump = json.load(open(path("d.json"), encoding="utf-8"))
        rate, out = scipy.io.wavfile.read(path("d.wav"))
        out = out.reshape(frames, -1)[:, 0].astype(np.float64)
        gain = dump.get("inputGain", 0) * 0.7
        window = slice(frames - 19200, frames)  # 0.4 s: every tone on a bin
        spectrum_in = np.abs(np.fft.rfft(sines[window].astype(np.float64)))
        spectrum_out = np.abs(np.fft.rfft(out[window]))
        for f in tones:
            k = int(round(f * 19200 / 48000.0))
            db = 20.0 * np.log10(spectrum_out[k] / (gain * spectrum_in[k]))
            checks.expect(abs(db) <= 0.1, f"transparent render: {f} Hz off by {db:.3f} dB")

        parameters = dump.get("parameters", {})
        for name in ("preDelayLeft", "preDelayRight", "postDelay"):
            checks.expect(abs(parameters.get(name, [0] * 5)[4] - 0.3) < 1e-6, f"dump: {name} feedback")
        for name in ("equalizerLeft", "equalizerRight"):
            eq = parameters.get(name, [0] * 6)
            checks.expect(abs(eq[3] - 0.6) < 1e-6 and abs(eq[5] - 0.7) < 1e-6, f"dump: {name} {eq}")
        checks.expect(abs(dump.get("outputGain", 0) - 0.7) < 1e-6, f"dump: output gain {dump.get('outputGain')}")
        slots = [[s.get("ampSlot") for s in dump.get("ampChains", {}).get(c, {}).get("simulators", [])]
                 for c in ("A", "B")]
        checks.expect(slots == [[3, 3], [5, 5]], f"dump: amp slots {slots}")
        checks.expect(dump.get("routingMode") == 2, f"dump: routing mode {dump.get('routingMode')}")
        cabinets = dump.get("internalCabinets", {})
        checks.expect(cabinets.get("A") == ["Cab 4", "Cab 4"] and cabinets.get("B") == ["Cab 1", "Cab 1"],
                      f"dump: the lock's cabinets {cabinets}")

    # Refusals: status 2, one line on standard error, no output file.
    with open(path("bad.json"), "w", encoding="utf-8") as f:
        f.write("[{\"sample\": 1, \"bytes\": [144, 60")
    with open(path("late.json"), "w", encoding="utf-8") as f:
        f.write("[{\"sample\": 5000, \"bytes\": [144, 60, 100]}]")
    with open(path("truncated.wav"), "wb") as f:
        f.write(open(path("mono44.wav"), "rb").read()[:60])
    refusals = [
        (["--in", path("mono44.wav"), "--frobnicate", "1"], "unknown option"),
        (["--in", path("missing.wav")], "missing.wav"),
        (["--in", path("truncated.wav")], ""),
        (["--in", path("mono44.wav"), "--rate", 48000], "resample"),
        (["--in", path("mono44.wav"), "--midi", path("bad.json")], "bad JSON"),
        (["--in", path("mono44.wav"), "--midi", path("late.json")], "outside the render"),
        (["--in", path("mono44.wav"), "--session", "InputLevel={"], "bad JSON"),
        (["--in", path("mono44.wav"), "--set", "287=0.5"], "not a parameter"),
        (["--in", path("mono44.wav"), "--meta", "InternalCabinetA=3"],
         "CabA1Model metadata value must be a string or null"),
        (["--in", path("mono44.wav"), "--meta", "Routing=\"Mono\"", "--session", "RoutingLocked=\"Stereo\"",
          "--meta", "Routing=\"Mono\""], "Routing Locked"),
        (["--in", path("mono44.wav"), "--block", 0], "--block"),
        (["--in", path("mono44.wav"), "--state", path("missing.state")], "missing.state"),
        (["--in", path("mono44.wav"), "--bank", path("missing.bank"), "--program", 0], "missing.bank"),
        (["--in", path("mono44.wav"), "--program", 0], "--bank"),
    ]
    for arguments, message in refusals:
        refused = path("refused.wav")
        completed = render(*arguments, "--out", refused)
        # The usage pipeline's own line (no usage-database key beside a probe in the build tree) is no refusal.
        lines = [line for line in completed.stderr.strip().splitlines()
                 if not line.startswith("Usage reporting disabled: ")]
        checks.expect(completed.returncode == 2 and len(lines) == 1 and message in completed.stderr,
                      f"{arguments}: status {completed.returncode}, {completed.stderr!r}")
        checks.expect(not os.path.exists(refused), f"{arguments}: output written")

checks.exit()
