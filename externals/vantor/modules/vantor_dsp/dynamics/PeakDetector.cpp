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

void PeakDetector<float>::process (float* input, float* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = process (input[i]);
}

void PeakDetector<float>::rectifyAndProcess (const float* input, float* output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = process (absolute (input[i]));
}

void PeakDetector<float>::rectifyAndProcess (const float* input, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        process (absolute (input[i]));
}

float PeakDetector<float>::rectifyAndProcess (float input)
{
    return process (absolute (input));
}

} // namespace Vantor
