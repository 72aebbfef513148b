#pragma once

#include "vantor_dsp/oversampling/PolyphaseIIR2XResampler.h"

namespace Vantor
{

/** The 2x upsampling half of a stage. Each input sample enters both lanes of the first section (no
    zero stuffing, no gain of 2); every further section runs over the whole block in place, so the
    even outputs carry path A and the odd ones path B. */
template <typename T, int InstructionSet = polyphaseSSE2>
class PolyphaseIIR2XUpsampler : public PolyphaseIIR2XResampler<T, InstructionSet>
{
public:
    using PolyphaseIIR2XResampler<T, InstructionSet>::PolyphaseIIR2XResampler;
    ~PolyphaseIIR2XUpsampler() override = default;

    /** count input samples of one channel (0 or 1, its own memories) into 2 count outputs. output
        must be 16-byte aligned and must not overlap input. With no sections each sample is
        written twice. */
    void upsample (const T* input, T* output, int count, int channel) noexcept;
};

} // namespace Vantor
