#pragma once

namespace Vantor
{

/** Functions on spectra in the FFT processor's interleaved layout: n + 2 values for a transform
    of size n, bin k in slots 2k (real) and 2k + 1 (imaginary) for k = 0 .. n/2, with that
    layout's conjugate sign convention (see BaseFFTProcessor). */
struct SpectrumFunctions
{
    SpectrumFunctions() = delete;

    /** Turns a magnitude response into a minimum-phase spectrum by the real cepstrum.

        spectrum and output hold n + 2 values; n is a power of two from 4 to 65536. The input is
        a magnitude response: each bin k >= 1 of the output has the input's real part as its
        magnitude, with the minimum phase of the input magnitudes, where magnitudes more than
        floorDecibels below the peak count as lying exactly that far below it and bin 0 counts as
        the mean magnitude. Bin 0 of the output is 0. All arithmetic is in float.

        Returns false and writes zeros (n + 2 values, for n >= 1) when n is not served, when the
        input is all zeros or not finite, or when the result would not be finite. Allocates. */
    template <typename T>
    static bool convertToMinimumPhase (T* output, const T* spectrum, int n, T floorDecibels);
};

} // namespace Vantor
