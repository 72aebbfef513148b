"""Direct linear convolution by numpy: the independent reference of the convolver tests.

Usage: convolve_reference.py kernel.f32 input.f32 output.f64
Writes the first len(input) samples of numpy.convolve(input, kernel), in double."""
import sys

import numpy as np

kernel = np.fromfile(sys.argv[1], dtype="<f4").astype(np.float64)
signal = np.fromfile(sys.argv[2], dtype="<f4").astype(np.float64)
np.convolve(signal, kernel)[: len(signal)].astype("<f8").tofile(sys.argv[3])
