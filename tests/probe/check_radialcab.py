"""The probe's radial cabinet over the committed cabinet pack against numpy: at 44100 Hz the kernel is the blend of
the pack's responses with weights modelled here (multilinear over radius, angle, Z and W); the reference blend
(X -0.4, Y 0) sits at 0 dB at 1 kHz; at 48000 Hz the resampled kernel keeps the blend's magnitude response; the
render thread gives the synchronous kernel bit for bit; unusable arguments are refused.

Usage: check_radialcab.py PROBE."""
import os
import sys
import tempfile
import zipfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("radialcab")
PACK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Source", "core", "resources",
                    "CabinetIRs.zip")


def decode(raw):
    data = np.frombuffer(raw[80:80 + 3 * 2048], dtype=np.uint8).reshape(-1, 3).astype(np.int64)
    values = data[:, 0] | (data[:, 1] << 8) | (data[:, 2] << 16)
    return np.where(values >= 1 << 23, values - (1 << 24), values) / float(1 << 23)


def response(pack, r, a, z, w):
    side = "C" if r == 0 else ("R" if a == 0 else "L")
    return pack["P_Z%02d_X%s%02d_W%02d.wav" % (z, side, r, w)]


def blend(pack, x, y, z, w):
    """The multilinear blend of the 16 grid responses around a position, modelled on the grid alone."""
    r = min(np.hypot(x, y), 1.0)
    angle = (np.arctan2(y, x) % (2 * np.pi)) / (2 * np.pi)
    axes = []
    for value, count, wraps in ((r, 7, False), (angle, 2, True), (z, 3, False), (w, 3, False)):
        if wraps:
            position = value * count
            low = min(int(position), count - 1)
            axes.append(((low, 1 - (position - low)), ((low + 1) % count, position - low)))
        else:
            position = value * (count - 1)
            low = min(int(position), count - 2)
            axes.append(((low, 1 - (position - low)), (low + 1, position - low)))
    total = np.zeros(2048)
    for ri, rw in axes[0]:
        for ai, aw in axes[1]:
            for zi, zw in axes[2]:
                for wi, ww in axes[3]:
                    total += rw * aw * zw * ww * response(pack, ri, ai, zi, wi)
    return total


def level(h, f, rate):
    return np.abs(np.sum(h * np.exp(-2j * np.pi * f * np.arange(len(h)) / rate)))


with tempfile.TemporaryDirectory() as folder:
    with zipfile.ZipFile(PACK) as archive:
        archive.extractall(folder)
        pack = {name: decode(archive.read(name)) for name in archive.namelist() if name.endswith(".wav")}
    kernel_path = os.path.join(folder, "kernel.wav")

    positions = [(0, 0, 0, 0), (-0.4, 0, 0, 0), (1, 0, 0.5, 1), (0, 1, 1, 0.25), (0.3, -0.55, 0.8, 0.6),
                 (-0.7, -0.7, 0.1, 0.9), (0.12, 0.31, 0.33, 0.66)]
    for x, y, z, w in positions:
        result = run_probe(probe, "radialcab", "--x", x, "--y", y, "--z", z, "--w", w, folder, kernel_path)
        _, kernel = scipy.io.wavfile.read(kernel_path)
        expected = blend(pack, x, y, z, w)
        n = len(kernel)
        checks.expect(64 <= n <= 2048 and np.all(np.abs(expected[n:]) < 1e-6), f"{x, y, z, w}: kernel length {n}")
        error = np.max(np.abs(kernel - expected[:n]))
        checks.expect(error <= 1e-6, f"{x, y, z, w}: error {error}")
        checks.expect(abs(sum(result["weights"]) - 1) <= 1e-6, f"{x, y, z, w}: weights sum {sum(result['weights'])}")
        checks.expect(result["inputGain"] == 1.0 and result["delayMix"] == 0.0, f"{x, y, z, w}: gain or delay")
        if (x, y) == (-0.4, 0):
            checks.expect(result["pairs"][:4] == [2, 3, 1, 0], f"reference blend pairs {result['pairs']}")
            at_1k = 20 * np.log10(level(kernel, 1000, 44100))
            checks.expect(abs(at_1k) <= 0.1, f"reference blend at {at_1k:.3f} dB at 1 kHz")

        # The same position at 48 kHz: 2230 samples before the trim at 1e-6, the same magnitude response (up to
        # 8 kHz within 0.05 dB; higher up the resampler's pre-ringing before sample 0, which the one-shot
        # conversion cuts, costs a little of the few highs there are).
        run_probe(probe, "radialcab", "--rate", 48000, "--x", x, "--y", y, "--z", z, "--w", w, folder, kernel_path)
        rate, kernel48 = scipy.io.wavfile.read(kernel_path)
        checks.expect(rate == 48000 and 1800 <= len(kernel48) <= 2230, f"{x, y, z, w}: 48 kHz length {len(kernel48)}")
        for f, tolerance in ((60, 0.05), (200, 0.05), (1000, 0.05), (3000, 0.05), (8000, 0.05), (15000, 0.5)):
            difference = 20 * np.log10(level(kernel48, f, 48000) / level(expected, f, 44100))
            checks.expect(abs(difference) <= tolerance, f"{x, y, z, w}: {f} Hz at 48 kHz off by {difference:.3f} dB")

        # The render thread gives the same kernel.
        run_probe(probe, "radialcab", "--worker", "--rate", 48000, "--x", x, "--y", y, "--z", z, "--w", w, folder,
                  kernel_path)
        _, worker48 = scipy.io.wavfile.read(kernel_path)
        checks.expect(np.array_equal(worker48, kernel48), f"{x, y, z, w}: worker kernel differs")

    for arguments in (["--rate", "0"], ["--x", "nan"], ["--z", "inf"]):
        completed = run_probe(probe, "radialcab", *arguments, folder, kernel_path, expect_ok=False)
        checks.expect(completed.returncode != 0 and completed.stderr, f"{arguments} not refused")
    completed = run_probe(probe, "radialcab", os.path.join(folder, "missing"), kernel_path, expect_ok=False)
    checks.expect(completed.returncode != 0 and "P_Z00_XC00_W00.wav" in completed.stderr, "missing pack not refused")

checks.exit()
