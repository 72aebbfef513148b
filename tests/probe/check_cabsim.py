"""probe cabsim against numpy: with both cabinets on their user impulse-response convolvers, each channel is the
input convolved with the file's response (normalised so that its magnitudes sum to 4, its earlier extreme positive),
scaled by "Cab Level" over -18 .. +18 dB; "Balance" mixes the two cabinets by 1 - b and b; mono plays the left
channel's engines; "Cab Status" below 0.5 passes the input; refused metadata answers with its text.

Usage: check_cabsim.py PROBE."""
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("cabsim")
rng = np.random.default_rng(43)
RATE = 48000
FRAMES = 6000


def normalised(k):
    k = k.astype(np.float64) / np.sum(np.abs(k.astype(np.float64)))
    return -4 * k if np.argmin(k) < np.argmax(k) else 4 * k


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    n = np.arange(1500)
    first = (-np.cos(n / 3.0) * np.exp(-n / 250.0)).astype(np.float32)
    second = (np.sin(n / 11.0) * np.exp(-n / 90.0)).astype(np.float32)
    scipy.io.wavfile.write(path("first.wav"), RATE, first)
    scipy.io.wavfile.write(path("second.wav"), RATE, second)
    signal = rng.uniform(-0.5, 0.5, (FRAMES, 2)).astype(np.float32)
    scipy.io.wavfile.write(path("in.wav"), RATE, signal)

    def convolved(channel, response):
        return np.convolve(signal[:, channel].astype(np.float64), normalised(response))[:FRAMES]

    def cabsim(*arguments, routing="stereo"):
        result = run_probe(probe, "cabsim", "--routing", routing, *arguments, path("in.wav"), path("out.wav"))
        _, out = scipy.io.wavfile.read(path("out.wav"))
        return result, out.reshape(FRAMES, -1).astype(np.float64)

    files = ["--meta", f'IRPath="{path("first.wav")}"', "--meta", f'IRPath2="{path("second.wav")}"']
    convolvers = ["--set", "1=1", "--set", "11=1"]

    def expect_close(out, references, label, tolerance=1e-5):
        for channel, reference in enumerate(references):
            error = np.max(np.abs(out[:, channel] - reference))
            checks.expect(error <= tolerance, f"{label}, channel {channel}: error {error:.3g}")

    result, out = cabsim(*files, *convolvers)
    checks.expect(result["answers"] == {"IRPath": "OK", "IRPath2": "OK"}, f"answers {result['answers']}")
    expect_close(out, [convolved(0, first), convolved(1, first)], "cabinet 1")

    _, out = cabsim(*files, *convolvers, "--set", "21=1")
    expect_close(out, [convolved(0, second), convolved(1, second)], "cabinet 2")

    _, out = cabsim(*files, *convolvers, "--set", "21=0.5")
    expect_close(out, [0.5 * convolved(c, first) + 0.5 * convolved(c, second) for c in (0, 1)], "balance 0.5")

    # "Cab Level" 0.75: +9 dB on the convolvers' input.
    _, out = cabsim(*files, *convolvers, "--set", "10=0.75")
    factor = 10 ** (9 / 20)
    expect_close(out, [factor * convolved(0, first), factor * convolved(1, first)], "level +9 dB", 2e-5)

    _, out = cabsim(*files, *convolvers, routing="mono")
    checks.expect(out.shape[1] == 1, f"mono: {out.shape[1]} channels")
    expect_close(out, [convolved(0, first)], "mono")

    _, out = cabsim(*files, *convolvers, "--set", "0=0.49")
    expect_close(out, [signal[:, 0], signal[:, 1]], "status off", 0.0)

    missing = path("missing.wav")
    result, _ = cabsim("--meta", "InternalCabinet=3", "--meta", 'InternalCabinet2="Cab 106"', "--meta",
                       "CabsLinkDistance=1", "--meta", f'IRPath="{missing}"', "--meta", 'InternalCabinet="Cab 105"')
    expected = {"InternalCabinet": "OK", "InternalCabinet2": "Cabinet named 'Cab 106' does not exist",
                "CabsLinkDistance": "CabsALinkDistance metadata value must be a boolean value",
                "IRPath": f"File: {missing} does not exist"}
    checks.expect(result["answers"] == expected, f"answers {result['answers']}")
    checks.expect(result["metadata"]["InternalCabinet"] == "Cab 105" and result["metadata"]["IRPath"] == "",
                  f"metadata {result['metadata']}")

checks.exit()
