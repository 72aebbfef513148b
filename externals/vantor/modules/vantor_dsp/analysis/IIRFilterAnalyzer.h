#pragma once

#include "vantor_dsp/analysis/ComplexNumber.h"

#include <numbers>

namespace Vantor
{

/** Frequency responses of digital filters given as coefficient arrays in powers of z^-1. */
struct IIRFilterAnalyzer
{
    /** H = B (w) / A (w) at w = e^(-j 2 pi frequency / sampleRate), with B = sum b[k] w^k (k = 0 .. order)
        and A = 1 + sum a[k] w^k (k = 1 .. order): a[0] is not read and counts as 1. */
    template <typename T>
    static ComplexNumber<T> getDiscreteTimeFrequencyResponse (const T* a, const T* b, int order, T frequency,
                                                              T sampleRate) noexcept
    {
        const T angle = T (-2) * std::numbers::pi_v<T> * (frequency / sampleRate);
        const ComplexNumber<T> w = ComplexNumber<T>::exp (ComplexNumber<T>::j() * angle);

        ComplexNumber<T> numerator{ b[0], T (0) };
        ComplexNumber<T> denominator{ T (1), T (0) };
        ComplexNumber<T> power{ T (1), T (0) };
        for (int k = 1; k <= order; ++k)
        {
            power = power * w;
            numerator = numerator + power * b[k];
            denominator = denominator + power * a[k];
        }
        return numerator / denominator;
    }
};

} // namespace Vantor
