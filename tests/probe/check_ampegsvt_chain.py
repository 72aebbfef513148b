"""The SVT bass head's small-signal response and block pass (probe model AmpegSVT).

Small signal: a 1 mV log sweep at 176.4 kHz after 0.1 s of silence (the construction crossfade is over by then),
less the model's output for silence alone; its response normalised at 1 kHz equals, within 0.2 dB from 40 Hz to
15 kHz, the product of the stage filters' reference responses at the warped frequency (input filter, interstage,
tone stack, mid control, power-amp tap 0), the dumped Ultra Low and block filters (the latter with "Ch1 Mode" off),
and the four 10 Hz DC blockers of the follower, the triode stage, the cathodyne and the power pair (the table stages
are otherwise memoryless). For the defaults, "Ch1 Mode" on, Bass, Treble and Mids at 0 and 1, and Ultra Low at its
boost.

Block pass: the model with "Ch1 Mode" NaN runs the "off" chain without the pass, so its output is the signal the
pass sees; the output with the mode at 0 equals scipy's lfilter of each dumped block filter in turn over it (each
mixed with its input by its wet amount), within 1e-12 of the peak, also when the mode is switched on and off
again in between (the filters resume with their memory)."""
import json
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.signal

from probe_common import Checks, run_probe
from stagefilters import ampegsvt as reference

probe = sys.argv[1]
checks = Checks("ampegsvt_chain")

FS = 176400
PREROLL, SWEEP, TAIL, LEVEL = 0.1, 1.5, 0.6, 0.001
FREQUENCIES = np.geomspace(40.0, 15000.0, 60)


def render(folder, name, x, sets=(), events=None, rate=FS):
    """The probe's output (doubles) and its dump after the render."""
    wav = os.path.join(folder, f"{name}.wav")
    scipy.io.wavfile.write(wav, rate, x.astype(np.float32))
    raw, dump = os.path.join(folder, f"{name}.f64"), os.path.join(folder, f"{name}.json")
    arguments = []
    for i, v in sets:
        arguments += ["--set", f"{i}={v}"]
    if events is not None:
        path = os.path.join(folder, f"{name}.events.json")
        with open(path, "w") as f:
            json.dump([{"sample": s, "index": i, "value": v} for s, i, v in events], f)
        arguments += ["--events", path]
    run_probe(probe, "model", "AmpegSVT", *arguments, "--dump-after", dump, "--raw-output", raw, wav,
              os.path.join(folder, f"{name}.out.wav"))
    with open(dump) as f:
        return np.fromfile(raw, dtype="<f8"), json.load(f)


def analog(f, s, tap=None):
    cls = reference.by_name(f["class"], tap)
    den, num = cls.analog(f["knobs"], f.get("Zs", 0.0))
    pv = np.polynomial.polynomial.polyval
    return pv(s, np.asarray(num, float)) / pv(s, np.asarray(den, float))


def vicanek(v, z):
    b, a = v["b"], v["a"]
    h = (b[0] + b[1] / z + b[2] / z ** 2) / (a[0] + a[1] / z + a[2] / z ** 2)
    return v["wet"] * h + (1.0 - v["wet"])


def chain_model(d, f):
    w = 2 * np.pi * f
    s = 1j * 2 * FS * np.tan(w / (2 * FS))
    z = np.exp(1j * w / FS)
    filters = d["filters"]
    h = analog(filters["input"], s) * analog(filters["interstage"], s) * analog(filters["tonestack"], s)
    h = h * analog(filters["midControl"], s) * analog(filters["powerAmp"], s, tap=0)
    h = h * vicanek(filters["ultraLow"], z)
    if d["blockModeValue"] < 0.5:
        h = h * vicanek(filters["block0"], z) * vicanek(filters["block1"], z)
    a = FS / (2 * np.pi * 10.0)
    c = a / (1 + a)
    return h * (c * (1 - 1 / z) / (1 - c / z)) ** 4


with tempfile.TemporaryDirectory() as folder:
    # Small signal.
    t = np.arange(int(SWEEP * FS)) / FS
    f0, f1 = 20.0, 20000.0
    k = np.log(f1 / f0)
    sweep = LEVEL * np.sin(2 * np.pi * f0 * SWEEP / k * (np.exp(t / SWEEP * k) - 1.0))
    sweep *= np.minimum(1.0, np.minimum(t, SWEEP - t) / 0.01)  # 10 ms fades
    x = np.concatenate([np.zeros(int(PREROLL * FS)), sweep, np.zeros(int(TAIL * FS))])
    x = x.astype(np.float32).astype(np.float64)
    bins = np.rint(FREQUENCIES * len(x) / FS).astype(int)
    reference_bin = int(round(1000.0 * len(x) / FS))
    spectrum_x = np.fft.rfft(x)
    settings = [("defaults", ()), ("Ch1 Mode 1", ((2, 1.0),)), ("Bass 0", ((6, 0.0),)), ("Bass 1", ((6, 1.0),)),
                ("Treble 0", ((9, 0.0),)), ("Treble 1", ((9, 1.0),)), ("Mids 0", ((7, 0.0),)),
                ("Mids 1", ((7, 1.0),)), ("Ultra Low 0.67", ((4, 0.67),))]
    for label, sets in settings:
        y, d = render(folder, "sweep", x, sets)
        y0, _ = render(folder, "silence", np.zeros_like(x), sets)
        spectrum = np.fft.rfft(y - y0) / spectrum_x
        measured = spectrum[bins] / spectrum[reference_bin]
        f_bins = bins * FS / len(x)
        model = chain_model(d, f_bins) / chain_model(d, np.array([reference_bin * FS / len(x)]))[0]
        error = 20 * np.log10(np.abs(measured)) - 20 * np.log10(np.abs(model))
        worst = int(np.argmax(np.abs(error)))
        checks.expect(np.all(np.isfinite(error)) and abs(error[worst]) <= 0.2,
                      f"{label}: {error[worst]:+.3f} dB at {f_bins[worst]:.0f} Hz")
        print(f"{label}: worst {error[worst]:+.4f} dB at {f_bins[worst]:.0f} Hz")

    # Block pass: over the "off" chain's own output, with the mode switched on and off again in between.
    rng = np.random.default_rng(55)
    x = np.concatenate([np.zeros(2048), 0.3 * rng.standard_normal(8192)]).astype(np.float32).astype(np.float64)
    on, off = 4096, 6144  # block starts
    events_nan = [(0, 2, "nan"), (on, 2, 1.0), (off, 2, "nan")]
    events_off = [(0, 2, 0.0), (on, 2, 1.0), (off, 2, 0.0)]
    seen, _ = render(folder, "nan", x, events=events_nan)
    y, d = render(folder, "off", x, events=events_off)
    u = seen / 0.001
    expected = u.copy()
    states = [np.zeros(2), np.zeros(2)]
    for start, end in ((0, on), (off, len(x))):
        segment = u[start:end]
        for i, name in enumerate(("block0", "block1")):
            v = d["filters"][name]
            filtered, states[i] = scipy.signal.lfilter(v["b"], v["a"], segment, zi=states[i])
            segment = v["wet"] * filtered + (1.0 - v["wet"]) * segment
        expected[start:end] = segment
    peak = np.max(np.abs(expected))
    worst = np.max(np.abs(y / 0.001 - expected)) / peak
    checks.expect(worst <= 1e-12, f"block pass: relative difference {worst:.3e}")
    checks.expect(np.max(np.abs(y[on:off] - seen[on:off])) == 0.0, "no block pass while the mode is on")
    print(f"block pass: relative difference {worst:.3e}")

checks.exit()
