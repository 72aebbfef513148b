"""Prints numpy.fft.rfft of the samples in a text file (one per line) as 'real imaginary' lines.
Run by the FFT tests as an independent reference."""
import sys

import numpy as np

samples = np.loadtxt(sys.argv[1], dtype=np.float64, ndmin=1)
for value in np.fft.rfft(samples):
    print(repr(float(value.real)), repr(float(value.imag)))
