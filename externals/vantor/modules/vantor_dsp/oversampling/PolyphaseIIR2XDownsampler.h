#pragma once

#include "vantor_dsp/oversampling/PolyphaseIIR2XResampler.h"

namespace Vantor
{

/** The 2x downsampling half of a stage: pairs of high-rate samples run through both paths, lane A on
    the even samples and lane B on the odd ones; output k is half the sum of lane A of pair k and
    lane B of pair k - 1, the filter output taken at the even high-rate instants. The first output
    of a block carries the previous block's last path-B output, held in the last section's memory
    (unscaled). */
template <typename T, int InstructionSet = polyphaseSSE2>
class PolyphaseIIR2XDownsampler : public PolyphaseIIR2XResampler<T, InstructionSet>
{
public:
    using PolyphaseIIR2XResampler<T, InstructionSet>::PolyphaseIIR2XResampler;
    ~PolyphaseIIR2XDownsampler() override = default;

    /** count high-rate samples of both channels (left with memories 0, right with memories 1) into
        count / 2 samples each. The inputs are work space: they are overwritten. */
    void downsample (T* leftInput, T* rightInput, T* leftOutput, T* rightOutput, int count) noexcept;

    /** One channel (0 or 1): count high-rate samples into count / 2 outputs (a trailing odd sample
        is not read). input must be 16-byte aligned and is overwritten; output may be input. */
    void downsampleChannel (T* input, T* output, int count, int channel) noexcept;
};

} // namespace Vantor
