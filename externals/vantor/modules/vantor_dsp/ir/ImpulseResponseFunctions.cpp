/*
 * Divides the target's magnitude spectrum by the measured one, hands the quotient to
 * SpectrumFunctions for a minimum-phase spectrum and transforms that back into taps. One FFT
 * object serves both forward transforms and the inverse. Intermediate results stay in local
 * vectors and output is written only on the way out, so it may be the same array as an input.
 */
#include "vantor_dsp/ir/ImpulseResponseFunctions.h"

#include "vantor_dsp/fft/OouraFFTProcessor.h"
#include "vantor_dsp/ir/SpectrumFunctions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace Vantor
{

namespace
{
constexpr float floorDecibels = 192.0f;

template <typename T>
bool refuseResponse (T* output, int n) noexcept
{
    // The length guard matters because callers pass n on before it has been validated.
    if (output != nullptr && n >= 1)
        std::fill_n (output, n, T (0));
    return false;
}
} // namespace

template <typename T>
bool ImpulseResponseFunctions::compensateToMinimumPhase (T* output, const T* measured, const T* target, int n)
{
    // n < 4 is tested before the unsigned casts, so a negative n never reaches them; the lowest
    // int would otherwise pass as a power of two.
    if (output == nullptr || measured == nullptr || target == nullptr || n < 4 ||
        !std::has_single_bit (static_cast<unsigned> (n)) || !FFTPlans::isSupportedSize (static_cast<unsigned long> (n)))
        return refuseResponse (output, n);

    const auto finite = [] (T v) { return std::isfinite (v); };
    if (!std::all_of (measured, measured + n, finite) || !std::all_of (target, target + n, finite))
        return refuseResponse (output, n);

    // Interleaved (real, imaginary) pairs for bins 0 to n/2: n = 8 gives 5 bins and 10 values.
    const int count = n + 2;
    const int half = n / 2;
    OouraFFTProcessor fft (static_cast<unsigned long> (n));
    std::vector<T> measuredSpectrum (static_cast<std::size_t> (count));
    std::vector<T> targetSpectrum (static_cast<std::size_t> (count));
    fft.fft (measured, measuredSpectrum.data());
    fft.fft (target, targetSpectrum.data());

    std::vector<double> measuredMagnitude (static_cast<std::size_t> (half + 1));
    std::vector<double> targetMagnitude (static_cast<std::size_t> (half + 1));
    double peak = 0.0;
    for (int k = 0; k <= half; ++k)
    {
        measuredMagnitude[k] = std::hypot (static_cast<double> (measuredSpectrum[2 * k]),
                                           static_cast<double> (measuredSpectrum[2 * k + 1]));
        targetMagnitude[k] =
            std::hypot (static_cast<double> (targetSpectrum[2 * k]), static_cast<double> (targetSpectrum[2 * k + 1]));
        peak = std::max (peak, measuredMagnitude[k]);
    }
    // Without a peak the floor below would be 0 and the quotient could become 0/0.
    if (!(peak > 0.0))
        return refuseResponse (output, n);

    // |T| / |M| with |M| floored at 192 dB below its peak; clamped to the largest T.
    const double floor = peak * std::pow (10.0, -static_cast<double> (floorDecibels) / 20.0);
    // The quotient is formed in double; converting a value beyond the range of T would be
    // undefined, hence the clamp. With a peak of 1 the floor is about 2.5e-10, so a target bin of
    // 1 over a vanished measured bin gives about 4e9.
    const double largest = static_cast<double> (std::numeric_limits<T>::max());
    std::vector<T> quotient (static_cast<std::size_t> (count), T (0));
    for (int k = 0; k <= half; ++k)
    {
        const double ratio = targetMagnitude[k] / std::max (measuredMagnitude[k], floor);
        // Only the even slots are filled; the imaginary parts keep their initial zeros, so the
        // quotient carries magnitude without phase.
        quotient[2 * k] = static_cast<T> (std::min (ratio, largest));
    }

    std::vector<T> result (static_cast<std::size_t> (count));
    if (!SpectrumFunctions::convertToMinimumPhase (result.data(), quotient.data(), n, static_cast<T> (floorDecibels)))
        return refuseResponse (output, n);

    std::vector<T> taps (static_cast<std::size_t> (n));
    fft.ifft (taps.data(), result.data());
    if (!std::all_of (taps.begin(), taps.end(), finite))
        return refuseResponse (output, n);

    std::copy (taps.begin(), taps.end(), output);
    return true;
}

template bool ImpulseResponseFunctions::compensateToMinimumPhase<float> (float*, const float*, const float*, int);

} // namespace Vantor
