#include "vantor_dsp/oversampling/PolyphaseIIR2XUpsampler.h"

#include "vantor_dsp/oversampling/PolyphaseIIRSectionLoop.h"

namespace Vantor
{

template <typename T, int InstructionSet>
void PolyphaseIIR2XUpsampler<T, InstructionSet>::upsample (const T* input, T* output, int count, int channel) noexcept
{
    if (count < 1)
        return;
    channel &= 1;
    const int n = this->numCoefficients;
    if (n == 0)
    {
        for (int k = 0; k < count; ++k)
            _mm_store_pd (output + 2 * k, _mm_set1_pd (input[k]));
        return;
    }

    // Each input sample in both lanes of the first section; the last section's output to pair k.
    PolyphaseIIRSectionLoop::runCascade (
        this->coefficientPairs, this->xMemory[channel], this->yMemory[channel], n, output, count,
        [input] (int k) { return _mm_set1_pd (input[k]); },
        [output] (int k, __m128d y) { _mm_store_pd (output + 2 * k, y); });
}

template class PolyphaseIIR2XUpsampler<double, polyphaseSSE2>;

} // namespace Vantor
