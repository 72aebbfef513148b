#pragma once

#include "vantor_dsp/oversampling/BasePolyphaseIIR2XResampler.h"

#include <type_traits>

namespace Vantor
{

/** The instruction set of the polyphase section loops: SSE2, two doubles per operation. */
inline constexpr int polyphaseSSE2 = 1;

/** One stage's half-band filter as two polyphase paths of n first-order all-pass sections in z^-2,
    run two lanes at a time: lane A is path A, lane B path B, and section i of both paths is one
    two-lane vector. Per lane and section: y = (x - y_prev) c + x_prev.

    Holds the coefficient pairs and, for two channels, the last input and output of every section.
    All arrays are 16-byte aligned; a resampler with n = 0 holds none. The section loops allocate
    nothing. */
template <typename T, int InstructionSet = polyphaseSSE2>
class PolyphaseIIR2XResampler : public BasePolyphaseIIR2XResampler<T>
{
    static_assert (std::is_same_v<T, double> && InstructionSet == polyphaseSSE2,
                   "the section loops are written for doubles on SSE2");

public:
    /** n coefficients per path (n <= 0: none); the memories start at zero. */
    PolyphaseIIR2XResampler (const T* pathA, const T* pathB, int n);
    virtual ~PolyphaseIIR2XResampler();

    PolyphaseIIR2XResampler (const PolyphaseIIR2XResampler&) = delete;
    PolyphaseIIR2XResampler& operator= (const PolyphaseIIR2XResampler&) = delete;

    /** Zeroes the section memories of both channels. */
    virtual void resetMemory();

    /** Zeroes the coefficient pairs. */
    virtual void resetCoeffs();

    /** The loops work on any length: nothing to prepare. */
    virtual void setBlockSize (int) {}

    int getNumCoefficients() const noexcept { return numCoefficients; }

    /** Pair i = (path A coefficient i, path B coefficient i). */
    const T* getCoefficientPairs() const noexcept { return coefficientPairs; }

    /** The last input / output of every section, channel 0 or 1, n pairs (lane A, lane B). */
    const T* getXMemory (int channel) const noexcept { return xMemory[channel & 1]; }
    const T* getYMemory (int channel) const noexcept { return yMemory[channel & 1]; }

protected:
    int numCoefficients;
    T* coefficientPairs = nullptr;
    T* xMemory[2] = { nullptr, nullptr };
    T* yMemory[2] = { nullptr, nullptr };

    // Without sections: the last odd high-rate sample of each channel, the path-B memory of the
    // downsampler's pass-through form.
    T lastOddSample[2] = { T (0), T (0) };
};

} // namespace Vantor
