"""Textbook minimum phase by the folded real cepstrum: the independent reference of the
minimum-phase tests.

Usage: minimum_phase_reference.py magnitudes.f32 floor_db output.f64
magnitudes.f32 holds the n/2 + 1 bin magnitudes of an n-point FFT. Magnitudes below the peak
lowered by floor_db are raised to it and bin 0 is replaced by the mean magnitude (the sum over
the n/2 + 1 bins divided by n + 2) before the phase is formed. Writes the minimum phase of every
bin (radians, usual e^(-i w t) convention) in double."""
import sys

import numpy as np

magnitudes = np.fromfile(sys.argv[1], dtype="<f4").astype(np.float64)
floor_db = float(sys.argv[2])
half = len(magnitudes) - 1
n = 2 * half

peak = magnitudes.max()
mean = magnitudes.sum() / (n + 2)
floored = np.maximum(magnitudes, peak * 10.0 ** (-floor_db / 20.0))
floored[0] = mean

log_magnitude = np.log(np.concatenate([floored, floored[-2:0:-1]]))
cepstrum = np.fft.ifft(log_magnitude).real
folded = np.zeros(n)
folded[0] = cepstrum[0]
folded[1:half] = 2.0 * cepstrum[1:half]
folded[half] = cepstrum[half]
np.angle(np.exp(np.fft.fft(folded)))[: half + 1].astype("<f8").tofile(sys.argv[3])
