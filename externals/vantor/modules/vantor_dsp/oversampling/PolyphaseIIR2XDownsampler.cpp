#include "vantor_dsp/oversampling/PolyphaseIIR2XDownsampler.h"

#include "vantor_dsp/oversampling/PolyphaseIIRSectionLoop.h"

namespace Vantor
{

template <typename T, int InstructionSet>
void PolyphaseIIR2XDownsampler<T, InstructionSet>::downsample (T* leftInput, T* rightInput, T* leftOutput,
                                                               T* rightOutput, int count) noexcept
{
    downsampleChannel (leftInput, leftOutput, count, 0);
    downsampleChannel (rightInput, rightOutput, count, 1);
}

template <typename T, int InstructionSet>
void PolyphaseIIR2XDownsampler<T, InstructionSet>::downsampleChannel (T* input, T* output, int count,
                                                                      int channel) noexcept
{
    const int numPairs = count / 2;
    if (numPairs < 1)
        return;
    channel &= 1;
    const int n = this->numCoefficients;

    if (n == 0)
    {
        // Both paths pass: out[k] = (x[2k] + x[2k - 1]) / 2.
        T previousOdd = this->lastOddSample[channel];
        for (int k = 0; k < numPairs; ++k)
        {
            const T even = input[2 * k];
            const T odd = input[2 * k + 1];
            output[k] = T (0.5) * (even + previousOdd);
            previousOdd = odd;
        }
        this->lastOddSample[channel] = previousOdd;
        return;
    }

    // The previous block's last path-B output, read before the last section overwrites it.
    const int last = n - 1;
    const T carried = T (0.5) * this->yMemory[channel][2 * last + 1];

    // The last section stores its outputs halved; its memory keeps them unscaled.
    const __m128d half = _mm_set1_pd (0.5);
    PolyphaseIIRSectionLoop::runCascade (
        this->coefficientPairs, this->xMemory[channel], this->yMemory[channel], n, input, numPairs,
        [input] (int k) { return _mm_load_pd (input + 2 * k); },
        [input, half] (int k, __m128d y) { _mm_store_pd (input + 2 * k, _mm_mul_pd (y, half)); });

    // Lane A of pair k plus lane B of pair k - 1, both already halved. output may be input: output
    // k is written only after samples 2k - 1 and 2k have been read.
    output[0] = carried + input[0];
    for (int k = 1; k < numPairs; ++k)
        output[k] = input[2 * k] + input[2 * k - 1];
}

template class PolyphaseIIR2XDownsampler<double, polyphaseSSE2>;

} // namespace Vantor
