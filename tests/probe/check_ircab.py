"""The probe's IR cabinet processor against scipy and numpy: the speaker resonance against scipy's bilinear transform of
the analog table, the delayed, gained and levelled convolution against numpy.convolve with the kernel trimmed at 1e-6,
the transparent filters at their construction corners; unusable arguments are refused with a message.

Usage: check_ircab.py PROBE."""
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.signal

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("ircab")
rng = np.random.default_rng(23)

# The speaker's impedance shape, coefficients of s^0 .. s^4.
NUMERATOR = [-380933.882858662, -3345.4420106879443, -8.127164004165037, -0.008201245504436263,
             -6.546327052622022e-07]
DENOMINATOR = [-450228.51684929966, -2426.259410312306, -5.113368535823665, -0.008161523760950525,
               -3.2965550730270195e-07]


def trimmed(kernel, threshold=1e-6):
    kept = len(kernel)
    while kept > 64 and abs(kernel[kept - 1]) < threshold:
        kept -= 1
    return kernel[:kept]


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    # Resonance amount 1 through a unit impulse: the digitised speaker response alone.
    signal = rng.uniform(-0.5, 0.5, 6000).astype(np.float32)
    scipy.io.wavfile.write(path("in44.wav"), 44100, signal)
    scipy.io.wavfile.write(path("unit44.wav"), 44100, np.array([1.0], np.float32))
    b, a = scipy.signal.bilinear(NUMERATOR[::-1], DENOMINATOR[::-1], fs=44100)
    for amount in (1.0, 0.4):
        run_probe(probe, "ircab", "--kernel", path("unit44.wav"), "--resonance", amount, "--no-filters",
                  path("in44.wav"), path("out.wav"))
        _, out = scipy.io.wavfile.read(path("out.wav"))
        wet = scipy.signal.lfilter(b, a, signal.astype(np.float64))
        expected = amount * wet + (1 - amount) * signal
        error = np.max(np.abs(out - expected))
        checks.expect(error <= 1e-5 * np.max(np.abs(expected)), f"resonance {amount}: error {error}")

    # Delay 1 ms at 48 kHz (48 samples once the 10 ms fade has run), -6 dB in, level 0.5, a kernel with a quiet tail.
    kernel = (rng.uniform(-1, 1, 2230) * np.exp(-np.arange(2230) / 120.0)).astype(np.float32)
    signal48 = rng.uniform(-0.5, 0.5, 8000).astype(np.float32)
    scipy.io.wavfile.write(path("kernel48.wav"), 48000, kernel)
    scipy.io.wavfile.write(path("in48.wav"), 48000, np.stack([signal48, -signal48], axis=1))
    late = np.concatenate([np.zeros(48), signal48[:-48]]).astype(np.float64)
    gain = 10 ** (-6 * 0.05)
    expected = 0.5 * gain * np.convolve(late, trimmed(kernel).astype(np.float64))[:8000]
    for block in (64, 100, 512):
        result = run_probe(probe, "ircab", "--kernel", path("kernel48.wav"), "--delay-ms", 1, "--gain-db", -6,
                           "--level", 0.5, "--no-filters", "--block", block, path("in48.wav"), path("out.wav"))
        state = result["cabinet"]
        checks.expect(state["delaySamples"] == 48 and state["delayMix"] == 1 and state["crossfadeLength"] == 480,
                      f"block {block}: delay state {state}")
        checks.expect(state["kernelLength"] == len(trimmed(kernel)), f"kernel of {state['kernelLength']} taps")
        checks.expect(state["partition"] == 1 << (block - 1).bit_length(), f"partition {state['partition']}")
        _, out = scipy.io.wavfile.read(path("out.wav"))
        settled = slice(480 + 2230, None)  # the fade has run and left the kernel's span
        for channel, sign in ((0, 1), (1, -1)):
            error = np.max(np.abs(out[settled, channel] - sign * expected[settled]))
            checks.expect(error <= 1e-5 * np.max(np.abs(expected)), f"block {block}, channel {channel}: error {error}")

    # The construction filters (10 Hz high-pass, 22000 Hz low-pass) leave a 1 kHz tone as it is.
    tone = (0.5 * np.sin(2 * np.pi * 1000 * np.arange(44100) / 44100)).astype(np.float32)
    scipy.io.wavfile.write(path("tone.wav"), 44100, tone)
    result = run_probe(probe, "ircab", "--kernel", path("unit44.wav"), path("tone.wav"), path("out.wav"))
    checks.expect(result["cabinet"]["highPassWet"] == 1 and result["cabinet"]["lowPassWet"] == 1, "filters not on")
    _, out = scipy.io.wavfile.read(path("out.wav"))
    error = np.max(np.abs(out[22050:] - tone[22050:]))
    checks.expect(error <= 2e-3, f"the filters change a 1 kHz tone by {error}")

    for arguments in ([path("in44.wav"), path("out.wav")],
                      ["--kernel", path("kernel48.wav"), path("in44.wav"), path("out.wav")],
                      ["--kernel", path("unit44.wav"), "--resonance", "2", path("in44.wav"), path("out.wav")],
                      ["--kernel", path("unit44.wav"), "--delay-ms", "25", path("in44.wav"), path("out.wav")],
                      ["--kernel", path("unit44.wav"), "--block", "0", path("in44.wav"), path("out.wav")]):
        refused = run_probe(probe, "ircab", *arguments, expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"{arguments} is not refused")

checks.exit()
