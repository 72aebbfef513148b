#pragma once

namespace Vantor
{

/** Design of correction filters between impulse responses. */
struct ImpulseResponseFunctions
{
    ImpulseResponseFunctions() = delete;

    /** Designs the minimum-phase FIR filter of n taps that turns the measured response into the
        target in magnitude: its magnitude response is |T_k| / |M_k| at every bin k >= 1 of an
        n-point FFT, and 0 at DC (bin 0 is removed).

        output, measured and target hold n samples; n is a power of two from 4 to 65536. Measured
        magnitudes are floored at 192 dB below their peak before the quotient, which is formed in
        double, so bins where the measured response vanishes give a large finite gain instead of
        an infinite one.

        Returns false and writes n zeros (for n >= 1) when n is not served, when an input is not
        finite, when the measured response or the target is all zeros, or when the result would
        not be finite. Allocates: not for the audio thread. */
    template <typename T>
    static bool compensateToMinimumPhase (T* output, const T* measured, const T* target, int n);
};

} // namespace Vantor
