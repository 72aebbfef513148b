"""The probe's convolution and impulse-response subcommands against numpy: convolve against numpy.convolve for
several partitions and splits into calls, minphase against the magnitudes of the input (and of target / measured),
resample against the analytic signal at the new rate; unusable arguments are refused with a message.

Usage: check_convolver.py PROBE."""
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

from probe_common import Checks, run_probe

probe = sys.argv[1]
checks = Checks("convolver")
rng = np.random.default_rng(16)


def decaying(length, tau):
    return (rng.uniform(-1, 1, length) * np.exp(-np.arange(length) / tau)).astype(np.float32)


def pulse(length, rate, centre, width):
    t = (np.arange(length) / rate - centre) / width
    return np.exp(-0.5 * t * t)


with tempfile.TemporaryDirectory() as folder:
    def path(name):
        return os.path.join(folder, name)

    # convolve
    kernel = decaying(1500, 300.0)
    signal = (rng.uniform(-0.5, 0.5, (4000, 2))).astype(np.float32)
    scipy.io.wavfile.write(path("kernel.wav"), 44100, kernel)
    scipy.io.wavfile.write(path("in.wav"), 44100, signal)
    expected = np.stack([np.convolve(signal[:, c].astype(np.float64), kernel.astype(np.float64))[:4000]
                         for c in range(2)], axis=1)
    for block, calls, extra in ((128, "128", []), (100, "1,7,513", ["--in-place"]), (1, "64", []), (1024, "333", [])):
        result = run_probe(probe, "convolve", "--block", block, "--blocks", calls, *extra,
                           path("kernel.wav"), path("in.wav"), path("out.wav"))
        partition = 1 << max(0, (block - 1).bit_length())
        checks.expect(result["blockSize"] == partition and result["segments"] == -(-1500 // partition),
                      f"block {block}: partition {result['blockSize']}, {result['segments']} segments")
        rate, out = scipy.io.wavfile.read(path("out.wav"))
        error = np.max(np.abs(out - expected))
        checks.expect(rate == 44100 and out.shape == (4000, 2) and error <= 2e-6 * np.max(np.abs(expected)),
                      f"block {block}, calls {calls}: error {error}")

    result = run_probe(probe, "convolve", "--threshold", "1e-6", path("kernel.wav"), path("in.wav"), path("out.wav"))
    quiet = np.nonzero(np.abs(kernel) >= 1e-6)[0]
    checks.expect(result["kernelLength"] == max(64, quiet[-1] + 1), f"trimmed to {result['kernelLength']} taps")

    scipy.io.wavfile.write(path("kernel48.wav"), 48000, kernel)
    mismatch = run_probe(probe, "convolve", path("kernel48.wav"), path("in.wav"), path("out.wav"), expect_ok=False)
    checks.expect(mismatch.returncode == 2 and "differs" in mismatch.stderr, "a rate mismatch is not refused")
    for arguments in (["--block", "0"], ["--blocks", "4,0"]):
        refused = run_probe(probe, "convolve", *arguments, path("kernel.wav"), path("in.wav"), path("out.wav"),
                            expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"{arguments} is not refused")

    # minphase: the magnitudes of the input from bin 1 up, DC removed, energy at the front
    response = decaying(1000, 80.0)
    scipy.io.wavfile.write(path("ir.wav"), 48000, response)
    result = run_probe(probe, "minphase", path("ir.wav"), path("min.wav"))
    rate, minimum = scipy.io.wavfile.read(path("min.wav"))
    n = result["fftSize"]
    wanted = np.abs(np.fft.rfft(response.astype(np.float64), n))
    got = np.abs(np.fft.rfft(minimum.astype(np.float64)))
    checks.expect(n == 1024 and rate == 48000 and minimum.shape == (1024,), f"minphase wrote {minimum.shape} at {rate}")
    checks.expect(np.max(np.abs(got[1:] - wanted[1:])) <= 1e-4 * np.max(wanted), "minphase changed the magnitudes")
    checks.expect(got[0] <= 1e-5 * np.max(wanted), f"minphase left DC {got[0]}")
    energy = np.cumsum(minimum.astype(np.float64) ** 2)
    original = np.cumsum(response.astype(np.float64) ** 2)
    checks.expect(energy[63] / energy[-1] > original[63] / original[-1], "minphase did not move energy forward")

    target = decaying(1000, 40.0)
    scipy.io.wavfile.write(path("target.wav"), 48000, target)
    run_probe(probe, "minphase", "--target", path("target.wav"), path("ir.wav"), path("match.wav"))
    _, match = scipy.io.wavfile.read(path("match.wav"))
    gain = np.abs(np.fft.rfft(match.astype(np.float64)))
    quotient = np.abs(np.fft.rfft(target.astype(np.float64), 1024)) / np.abs(np.fft.rfft(response.astype(np.float64), 1024))
    checks.expect(np.max(np.abs(gain[1:] / quotient[1:] - 1)) <= 1e-3, "the matching filter is not |T| / |M|")

    scipy.io.wavfile.write(path("silent.wav"), 48000, np.zeros(256, np.float32))
    silent = run_probe(probe, "minphase", path("silent.wav"), path("min.wav"), expect_ok=False)
    checks.expect(silent.returncode == 1 and '"ok": false' in silent.stdout, "an all-zero response is not reported")
    too_long = run_probe(probe, "minphase", "--length", "12", path("ir.wav"), path("min.wav"), expect_ok=False)
    checks.expect(too_long.returncode == 2, "an FFT size that is not a power of two is not refused")

    # resample: 2048 samples from 44100 to 48000 Hz give 2230, the pulse in place and at full height
    centre, width = 1000 / 44100, 0.0002
    scipy.io.wavfile.write(path("pulse.wav"), 44100, pulse(2048, 44100, centre, width).astype(np.float32))
    result = run_probe(probe, "resample", "--rate", 48000, path("pulse.wav"), path("pulse48.wav"))
    rate, converted = scipy.io.wavfile.read(path("pulse48.wav"))
    checks.expect(result["frames"] == 2230 and rate == 48000 and converted.shape == (2230,),
                  f"resample wrote {converted.shape} at {rate}")
    checks.expect(np.max(np.abs(converted - pulse(2230, 48000, centre, width))) <= 1e-5, "the pulse moved or changed")
    run_probe(probe, "resample", "--rate", 48000, "--ir-gain", path("pulse.wav"), path("pulse48.wav"))
    _, scaled = scipy.io.wavfile.read(path("pulse48.wav"))
    checks.expect(np.allclose(scaled, converted * (44100 / 48000), rtol=1e-6, atol=1e-9), "--ir-gain does not scale")
    for rate_text in ("0", "-48000", "nan", "44100.5"):
        refused = run_probe(probe, "resample", "--rate", rate_text, path("pulse.wav"), path("x.wav"), expect_ok=False)
        checks.expect(refused.returncode == 2 and "error" in refused.stderr, f"rate {rate_text} is not refused")

checks.exit()
