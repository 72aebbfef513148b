#pragma once

#include "vantor_dsp/dynamics/BaseDynamicProcessor.h"

namespace Vantor
{

/** A per-sample gate: the key is open (1) while |x| is strictly above the threshold, else closed
    (0); the gain follows the key with the attack coefficient while the key is above the gain and
    with the release coefficient otherwise, and multiplies the sample. No level envelope, no
    hysteresis, no hold, no look-ahead. */
template <typename T>
class Gate : public BaseDynamicProcessor<T>
{
public:
    Gate() noexcept = default;
    ~Gate() override = default;

    T process (T input) override
    {
        const T key = EnvelopeDetector<T>::absolute (input) > this->getLinearThreshold() ? T (1) : T (0);
        const T k = key > this->gain ? this->attack.coefficient : this->release.coefficient;
        this->gain += (key - this->gain) * k;
        this->lastGain = this->gain;
        return input * this->gain;
    }

    void process (T* input, T* output, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = process (input[i]);
    }
};

} // namespace Vantor
