#pragma once

namespace Vantor
{

/** What the 2x upsampler and downsampler of one stage share: the stage latency, the phase delay of
    the stage's half-band filter A0 (z^2) + z^-1 A1 (z^2) at the normalised frequency 1e-4, in
    samples of the stage's high rate. Computed once by the constructor from the two paths'
    all-pass coefficients. */
template <typename T>
class BasePolyphaseIIR2XResampler
{
public:
    /** n coefficients in each path (n >= 0). */
    BasePolyphaseIIR2XResampler (const T* pathA, const T* pathB, int n);

    /** The transfer function A0 (z^2) + z^-1 A1 (z^2) expanded into polynomials in z^-1 of order
        N = 4n + 1 (the degree-one extra factor of path B's denominator included, so both have the
        same order): denominator receives a[0 .. N] with a[0] = 1, numerator b[0 .. N]; each holds
        4n + 2 values. For the latency only: at this order the expanded form loses the stop band to
        rounding. Allocates. */
    void getExpandedFilterCoefficients (int n, const T* pathA, const T* pathB, T* denominator, T* numerator) const;

    /** In samples of the stage's high rate. */
    float getLatency() const noexcept { return latency; }

protected:
    ~BasePolyphaseIIR2XResampler() = default;

    float latency = 0.0f;
};

} // namespace Vantor
