#pragma once

#include "vantor_dsp/dynamics/EnvelopeDetector.h"

namespace Vantor
{

template <typename T>
class PeakDetector;

/** A level meter's follower: instant attack, one-pole decay. A sample above the memory replaces
    it; any other (NaN included) decays the memory towards it as the envelope detector does. */
template <>
class PeakDetector<float> : public EnvelopeDetector<float>
{
public:
    using EnvelopeDetector<float>::EnvelopeDetector;
    ~PeakDetector() override = default;

    float process (float input) override;

    /** The same law on the caller's memory, compared with that memory; the own memory is untouched. */
    float process (float input, float& externalMemory) override;

    void process (float* input, float* output, int numSamples) override;
    void rectifyAndProcess (const float* input, float* output, int numSamples) override;
    void rectifyAndProcess (const float* input, int numSamples) override;
    float rectifyAndProcess (float input) override;
};

} // namespace Vantor
