#include "vantor_dsp/ir/SpectrumFunctions.h"

#include "vantor_dsp/fft/OouraFFTProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace Vantor
{

namespace
{
template <typename T>
bool allFinite (const T* values, int count) noexcept
{
    return std::all_of (values, values + count, [] (T v) { return std::isfinite (v); });
}

template <typename T>
bool refuseSpectrum (T* output, int n) noexcept
{
    if (output != nullptr && n >= 1)
        std::fill_n (output, n + 2, T (0));
    return false;
}
} // namespace

template <typename T>
bool SpectrumFunctions::convertToMinimumPhase (T* output, const T* spectrum, int n, T floorDecibels)
{
    if (output == nullptr || spectrum == nullptr || n < 4 || !std::has_single_bit (static_cast<unsigned> (n)) ||
        !FFTPlans::isSupportedSize (static_cast<unsigned long> (n)))
        return refuseSpectrum (output, n);

    const int count = n + 2;
    const int half = n / 2;
    if (!allFinite (spectrum, count))
        return refuseSpectrum (output, n);

    // Magnitudes of bins 0 .. n/2, imaginary parts 0.
    std::vector<T> bins (spectrum, spectrum + count);
    for (int k = 0; k <= half; ++k)
    {
        bins[2 * k] = std::hypot (bins[2 * k], bins[2 * k + 1]);
        bins[2 * k + 1] = T (0);
    }

    T peak = T (0);
    T sum = T (0);
    for (T value : bins)
    {
        peak = std::max (peak, value);
        sum += value;
    }
    if (!(peak > T (0)))
        return refuseSpectrum (output, n);

    const T mean = sum / static_cast<T> (count);
    const T floor = std::pow (T (10), (T (20) * std::log10 (peak) - floorDecibels) * T (0.05));

    for (int k = 0; k <= half; ++k)
        bins[2 * k] = std::max (bins[2 * k], floor);
    bins[0] = mean;
    bins[1] = T (0);

    // Log magnitude and phase (0 for these non-negative reals).
    for (int k = 0; k <= half; ++k)
    {
        const T re = bins[2 * k];
        const T im = bins[2 * k + 1];
        bins[2 * k] = std::log (re);
        bins[2 * k + 1] = std::atan2 (im, re);
    }

    // The real cepstrum; its upper half changes sign (c[n/2] becomes 0), so the forward transform
    // has the minimum phase of the log magnitude in its imaginary parts and c[0] in every real part.
    OouraFFTProcessor fft (static_cast<unsigned long> (n));
    std::vector<T> cepstrum (static_cast<std::size_t> (n));
    fft.ifft (cepstrum.data(), bins.data());
    cepstrum[static_cast<std::size_t> (half)] = T (0);
    for (int j = half + 1; j < n; ++j)
        cepstrum[static_cast<std::size_t> (j)] = -cepstrum[static_cast<std::size_t> (j)];
    fft.fft (cepstrum.data(), bins.data());

    // Every e_k is exp (c[0]) up to rounding, so the normalisation (n/2) / sum e_k cancels it and
    // leaves the input magnitudes. It is applied to e_k before the magnitude multiplies, so large
    // magnitudes cannot overflow on the way.
    T exponentSum = T (0);
    for (int k = 1; k <= half; ++k)
        exponentSum += std::exp (bins[2 * k]);
    const T scale = static_cast<T> (half) / exponentSum;

    for (int k = 1; k <= half; ++k)
    {
        const T gain = spectrum[2 * k] * (std::exp (bins[2 * k]) * scale);
        const T phase = bins[2 * k + 1];
        bins[2 * k] = gain * std::cos (phase);
        bins[2 * k + 1] = gain * std::sin (phase);
    }
    bins[0] = T (0);
    bins[1] = T (0);

    if (!allFinite (bins.data(), count))
        return refuseSpectrum (output, n);

    std::copy (bins.begin(), bins.end(), output);
    return true;
}

template bool SpectrumFunctions::convertToMinimumPhase<float> (float*, const float*, int, float);

} // namespace Vantor
