"""WAV files that sox does not write: made byte by byte with struct, for the user impulse-response tests.

Usage: wav_fixture.py KIND path
  empty     a float WAV at 44100 Hz with a data chunk of 0 frames
  zeros     100 frames of 0.0 at 44100 Hz
  nan       100 float frames, one of them NaN, at 44100 Hz
  rate4000  100 float frames with a header rate of 4000 Hz
  rate1     100 float frames with a header rate of 1 Hz
  text      a text file (whatever its name)"""
import math
import struct
import sys


def float_wav(path, rate, samples):
    data = b"".join(struct.pack("<f", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


ramp = [math.sin(0.1 * i) * math.exp(-i / 30.0) for i in range(100)]
kind, path = sys.argv[1], sys.argv[2]
if kind == "empty":
    float_wav(path, 44100, [])
elif kind == "zeros":
    float_wav(path, 44100, [0.0] * 100)
elif kind == "nan":
    float_wav(path, 44100, ramp[:50] + [float("nan")] + ramp[51:])
elif kind == "rate4000":
    float_wav(path, 4000, ramp)
elif kind == "rate1":
    float_wav(path, 1, ramp)
elif kind == "text":
    with open(path, "w") as f:
        f.write("This is not audio.\n")
else:
    sys.exit("unknown kind " + kind)
