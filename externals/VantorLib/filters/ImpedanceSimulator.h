#pragma once

#include "VantorLib/audio/SpecializedAudioProcessor.h"
#include "VantorLib/filters/VicanekFilter.h"

namespace VantorLib
{

template <typename T>
class ImpedanceSimulator;

/** A one-filter mono processor: the input impedance stage of a pedal model, one VicanekFilter run over the block.

    Built as a peaking stage at 3200 Hz, Q 0.9 with gain, output gain and wet amount 1 (a unity stage); the owning
    model sets the filter's gains and redesigns it. A sample-rate change redesigns the filter, a memory reset clears
    its state. The float entry points and the routings come from SpecializedAudioProcessor. */
template <>
class ImpedanceSimulator<double> : public SpecializedAudioProcessor<double>
{
public:
    explicit ImpedanceSimulator (float initialSampleRate);
    ~ImpedanceSimulator() override = default;

    VicanekFilter<double> filter;

protected:
    using SpecializedAudioProcessor<double>::onSampleRateChange;
    using SpecializedAudioProcessor<double>::onProcessMono;

    /** The filter takes the new rate and is redesigned. */
    void onSampleRateChange (float newSampleRate) override;

    /** Zeroes the filter's x1, x2, y1, y2, so that a NaN that reached the state is gone after a reset. */
    void onMemoryReset() override;

    /** The per-sample step of the filter over the block, with its wet amount; in may equal out. */
    void onProcessMono (double* in, double* out, int numSamples) override;
};

} // namespace VantorLib
