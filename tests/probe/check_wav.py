"""The probe's WAV reader and writer against scipy.io.wavfile: files written by scipy in several sample formats are
filtered per channel and compared with scipy.signal.lfilter; malformed files are refused with a message and leave an
existing output file as it was.

Usage: check_wav.py PROBE."""
import os
import sys
import tempfile

import numpy as np
import scipy.io.wavfile
import scipy.signal

from probe_common import Checks, number_list, random_analog, run_probe

probe = sys.argv[1]
checks = Checks("wav")
rng = np.random.default_rng(11)
den, num = random_analog(4, rng, 100.0, 10000.0)
filter_options = ["--order", 4, "--den", number_list(den), "--num", number_list(num), "--blocks", "100,7"]

with tempfile.TemporaryDirectory() as folder:
    source = rng.uniform(-0.9, 0.9, size=(2000, 2))
    formats = {
        "float32": source.astype(np.float32),
        "float64": source,
        "int16": np.round(source * 32767).astype(np.int16),
        "int32": np.round(source * 2147483647).astype(np.int32),
        "uint8": np.round(source * 127 + 128).astype(np.uint8),
    }
    for name, data in formats.items():
        for rate in (44100, 96000):
            path_in = os.path.join(folder, f"in-{name}.wav")
            path_out = os.path.join(folder, f"out-{name}.wav")
            scipy.io.wavfile.write(path_in, rate, data)
            result = run_probe(probe, "filter", "--wav-in", path_in, "--wav-out", path_out, *filter_options)
            checks.expect(result["channels"] == 2 and result["frames"] == 2000 and result["rate"] == rate,
                          f"{name}: read {result['channels']} channels, {result['frames']} frames at {result['rate']}")
            out_rate, out = scipy.io.wavfile.read(path_out)
            checks.expect(out_rate == rate and out.dtype == np.float32 and out.shape == (2000, 2),
                          f"{name}: wrote {out.dtype} {out.shape} at {out_rate}")

            scale = {"int16": 32768.0, "int32": 2147483648.0}.get(name, 1.0)
            decoded = (data.astype(np.float64) - 128.0) / 128.0 if name == "uint8" else data.astype(np.float64) / scale
            b = np.array(result["digitalNumerator"])
            a = np.array([1.0] + result["digitalDenominator"][1:])
            for channel in range(2):
                expected = scipy.signal.lfilter(b, a, decoded[:, channel]).astype(np.float32)
                checks.expect(np.array_equal(out[:, channel], expected) or
                              np.max(np.abs(out[:, channel] - expected)) <= 1e-6 * np.max(np.abs(expected)),
                              f"{name} at {rate}: channel {channel} differs")

    # Malformed input: a clear error, exit status 2, and the existing output file untouched.
    good = os.path.join(folder, "in-int16.wav")
    with open(good, "rb") as f:
        wav = f.read()
    keep = os.path.join(folder, "keep.wav")
    with open(keep, "wb") as f:
        f.write(b"previous contents")
    bad_files = {
        "truncated data": wav[:-100],
        "truncated header": wav[:30],
        "not RIFF": b"JUNK" + wav[4:],
        "empty": b"",
        "huge chunk size": wav[:16] + b"\xff\xff\xff\x7f" + wav[20:],
        "zero channels": wav[:22] + b"\x00\x00" + wav[24:],
    }
    for label, content in bad_files.items():
        path = os.path.join(folder, "bad.wav")
        with open(path, "wb") as f:
            f.write(content)
        completed = run_probe(probe, "filter", "--wav-in", path, "--wav-out", keep, *filter_options, expect_ok=False)
        checks.expect(completed.returncode == 2 and "error" in completed.stderr and completed.stdout == "",
                      f"{label}: exit {completed.returncode}, stderr {completed.stderr!r}")
        with open(keep, "rb") as f:
            checks.expect(f.read() == b"previous contents", f"{label}: the output file was changed")

    missing = run_probe(probe, "filter", "--wav-in", os.path.join(folder, "missing.wav"), *filter_options,
                        expect_ok=False)
    checks.expect(missing.returncode == 2 and "cannot open" in missing.stderr, "a missing file is not reported")
    unknown = run_probe(probe, "filter", "--bogus", 1, expect_ok=False)
    checks.expect(unknown.returncode == 2 and "unknown option" in unknown.stderr, "an unknown option is not reported")

checks.exit()
