#include "vantor_dsp/dynamics/PeakDetector.h"

namespace Vantor
{

namespace
{
inline float peakStep (float input, float memory, float coefficient) noexcept
{
    return input > memory ? input : memory + (input - memory) * coefficient;
}
} // namespace

float PeakDetector<float>::process (float input)
{
    const float m = peakStep (input, getMemory(), coefficient);
    setMemory (m);
    return m;
}

float PeakDetector<float>::process (float input, float& externalMemory)
{
    externalMemory = peakStep (input, externalMemory, coefficient);
    return externalMemory;
}

// The block forms run the step on a local copy of the memory and store it once at the end: the same values as the
// per-sample step, without a store and reload per sample.
void PeakDetector<float>::process (float* input, float* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    float m = getMemory();
    for (int i = 0; i < numSamples; ++i)
        output[i] = m = peakStep (input[i], m, coefficient);
    setMemory (m);
}

void PeakDetector<float>::rectifyAndProcess (const float* input, float* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    float m = getMemory();
    for (int i = 0; i < numSamples; ++i)
        output[i] = m = peakStep (absolute (input[i]), m, coefficient);
    setMemory (m);
}

void PeakDetector<float>::rectifyAndProcess (const float* input, int numSamples)
{
    if (numSamples <= 0)
        return;
    float m = getMemory();
    for (int i = 0; i < numSamples; ++i)
        m = peakStep (absolute (input[i]), m, coefficient);
    setMemory (m);
}

float PeakDetector<float>::rectifyAndProcess (float input)
{
    return process (absolute (input));
}

} // namespace Vantor
