/*
 * Converts a mono float response in a single libsoxr call. The output is zeroed as soon as its own
 * pointer and length are known to be usable, so later exits need no separate padding. Input and
 * output must not overlap, because those zeros are written before the input is read.
 */
#include "vantor_dsp/ir/R8BrainResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Vantor
{

namespace
{
constexpr double precisionBits = 30.0; // some 180 dB of stop-band attenuation
constexpr double passbandEnd = 0.98;   // a 2 % transition band below the lower Nyquist frequency
} // namespace

template <typename In, typename Out>
bool R8BrainResampler::resample (const In* input, int inputLength, Out* output, int outputLength, float inputRate,
                                 float outputRate)
{
    static_assert (std::is_same_v<In, float> && std::is_same_v<Out, float>, "float samples only");

    if (output == nullptr || outputLength < 1)
        return false;

    std::fill_n (output, outputLength, Out (0));

    if (input == nullptr || inputLength < 1 || !std::isfinite (inputRate) || !std::isfinite (outputRate) ||
        !(inputRate > 0.0f) || !(outputRate > 0.0f))
        return false;

    // With one channel the interleaved format is a plain array of floats.
    const soxr_io_spec_t io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec (SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    // Precision and pass-band end replace the values the recipe has just filled in, so they must
    // be set after it.
    quality.precision = precisionBits;
    quality.passband_end = passbandEnd;
    const soxr_runtime_spec_t runtime = soxr_runtime_spec (1);

    std::size_t produced = 0;
    const soxr_error_t error =
        soxr_oneshot (static_cast<double> (inputRate), static_cast<double> (outputRate), 1, input,
                      static_cast<std::size_t> (inputLength), nullptr, output, static_cast<std::size_t> (outputLength),
                      &produced, &io, &quality, &runtime);
    // A failed call may already have written part of the output, so it is cleared again.
    if (error != nullptr)
    {
        std::fill_n (output, outputLength, Out (0));
        return false;
    }

    // The samples beyond those produced stay zero: the padding adds no delay.
    return true;
}

// The template body is visible only here, and the assertion above admits no type but float.
template bool R8BrainResampler::resample<float, float> (const float*, int, float*, int, float, float);

} // namespace Vantor
