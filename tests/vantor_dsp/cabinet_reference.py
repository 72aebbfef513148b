"""References of the cabinet tests, by scipy and numpy.

Usage:
  cabinet_reference.py resonance RATE out.f64 F1 F2 ...
      the speaker-resonance filter digitised by scipy.signal.bilinear at RATE, its magnitude in dB at
      the frequencies (scipy.signal.freqz)
  cabinet_reference.py convolve kernel.f32 input.f32 out.f64 THRESHOLD SCALE
      SCALE times the first len(input) samples of numpy.convolve(input, kernel), the kernel's trailing
      taps below THRESHOLD in magnitude dropped (never below 64 taps)
  cabinet_reference.py user-ir file.wav input.f32 out.f64 SCALE
      SCALE times numpy.convolve(input, k), k the first channel of the WAV file normalised so that its
      magnitudes sum to 4 and the earlier of its extremes is positive"""
import sys

import numpy as np
import scipy.io.wavfile
import scipy.signal

# The speaker's impedance shape: H(s) = N(s) / D(s), coefficients of s^0 .. s^4.
NUMERATOR = [-380933.882858662, -3345.4420106879443, -8.127164004165037, -0.008201245504436263,
             -6.546327052622022e-07]
DENOMINATOR = [-450228.51684929966, -2426.259410312306, -5.113368535823665, -0.008161523760950525,
               -3.2965550730270195e-07]


def resonance(rate, out, freqs):
    b, a = scipy.signal.bilinear(NUMERATOR[::-1], DENOMINATOR[::-1], fs=rate)
    _, h = scipy.signal.freqz(b, a, worN=np.array(freqs, dtype=np.float64), fs=rate)
    (20 * np.log10(np.abs(h))).astype("<f8").tofile(out)


def convolve(kernel_path, input_path, out, threshold, scale):
    kernel = np.fromfile(kernel_path, dtype="<f4").astype(np.float64)
    signal = np.fromfile(input_path, dtype="<f4").astype(np.float64)
    kept = len(kernel)
    while kept > 64 and abs(kernel[kept - 1]) < threshold:
        kept -= 1
    (scale * np.convolve(signal, kernel[:kept])[: len(signal)]).astype("<f8").tofile(out)


def user_ir(wav_path, input_path, out, scale):
    _, data = scipy.io.wavfile.read(wav_path)
    k = (data[:, 0] if data.ndim == 2 else data).astype(np.float64)
    k = k / np.sum(np.abs(k))
    k = -4 * k if np.argmin(k) < np.argmax(k) else 4 * k
    signal = np.fromfile(input_path, dtype="<f4").astype(np.float64)
    (scale * np.convolve(signal, k)[: len(signal)]).astype("<f8").tofile(out)


if sys.argv[1] == "resonance":
    resonance(float(sys.argv[2]), sys.argv[3], [float(f) for f in sys.argv[4:]])
elif sys.argv[1] == "convolve":
    convolve(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]), float(sys.argv[6]))
elif sys.argv[1] == "user-ir":
    user_ir(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
else:
    sys.exit("unknown mode " + sys.argv[1])
