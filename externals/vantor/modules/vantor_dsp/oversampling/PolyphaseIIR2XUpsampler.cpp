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

    // First section: each input sample in both lanes, its output written to pair k.
    PolyphaseIIRSectionLoop::run (
        this->coefficientPairs, this->xMemory[channel], this->yMemory[channel], count,
        [input] (int k) { return _mm_set1_pd (input[k]); },
        [output] (int k, __m128d y) { _mm_store_pd (output + 2 * k, y); });

    // The further sections, stage-major over the whole block.
    for (int section = 1; section < n; ++section)
        this->runSection (section, channel, output, count);
}

template class PolyphaseIIR2XUpsampler<double, polyphaseSSE2>;

} // namespace Vantor
