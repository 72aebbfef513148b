/*
 * Smooths a signal with a one-pole step whose state is one memory value. The two-argument step
 * holds the arithmetic; the one-argument form runs it on a local copy of the memory and stores the
 * result. The block and rectifying forms go through that virtual one-argument form, so overriding
 * it changes them too.
 */
#include "vantor_dsp/dynamics/EnvelopeDetector.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Vantor
{

template <typename T>
T EnvelopeDetector<T>::computeCoefficient (float rate, T timeMs) noexcept
{
    // In the detector's own precision: the float instance uses the single-precision exponential.
    const T product = static_cast<T> (rate) * timeMs;
    // Negated so that NaN, which fails every comparison, also returns here.
    if (!(product > T (0)))
        return T (1);
    // At 44100 Hz and 10 ms the product is 441000, the exponent about -0.00227 and k about
    // 0.00227.
    return T (1) - std::exp (T (-1000) / product);
}

template <typename T>
T EnvelopeDetector<T>::absolute (T x) noexcept
{
    using Bits = std::conditional_t<sizeof (T) == 8, std::uint64_t, std::uint32_t>;
    constexpr Bits signBit = Bits (1) << (sizeof (T) * 8 - 1);
    return std::bit_cast<T> (static_cast<Bits> (std::bit_cast<Bits> (x) & ~signBit));
}

template <typename T>
void EnvelopeDetector<T>::setSampleRate (float newRate)
{
    sampleRate = newRate;
    coefficient = computeCoefficient (newRate, time);
}

template <typename T>
T EnvelopeDetector<T>::process (T input)
{
    T m = getMemory();
    m = process (input, m);
    setMemory (m);
    return m;
}

template <typename T>
T EnvelopeDetector<T>::process (T input, T& externalMemory)
{
    // With k = 0.5, memory 0 and a constant input of 1, successive calls give 0.5, 0.75, 0.875.
    externalMemory += (input - externalMemory) * coefficient;
    return externalMemory;
}

template <typename T>
void EnvelopeDetector<T>::process (T* input, T* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = process (input[i]);
}

template <typename T>
void EnvelopeDetector<T>::rectifyAndProcess (const T* input, T* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = process (absolute (input[i]));
}

template <typename T>
void EnvelopeDetector<T>::rectifyAndProcess (const T* input, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        process (absolute (input[i]));
}

template <typename T>
T EnvelopeDetector<T>::rectifyAndProcess (T input)
{
    return process (absolute (input));
}

template class EnvelopeDetector<double>;
template class EnvelopeDetector<float>;

} // namespace Vantor
