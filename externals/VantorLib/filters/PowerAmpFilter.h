#pragma once

#include "VantorLib/filters/ParametricIIRFilter.h"

#include <cstdint>

namespace VantorLib
{

/** A knob-driven filter that stands at one point of an amplifier's power stage: the output tap says which transfer
    function of the power-stage network it computes. The derived stage's constructor sets it; its coefficient
    function dispatches on it. */
template <typename T, int N, int P, template <typename> class Form, ZTransformMethod Method>
class PowerAmpFilter : public ParametricIIRFilter<T, N, P, Form, Method>
{
public:
    struct OutputTap
    {
        enum Value : std::int32_t
        {
            beforePushPull = 0, // the drive of the push-pull stage per volt of input
            afterPushPull = 2   // the loudspeaker voltage per volt of drive
        };
    };

    static_assert (sizeof (typename OutputTap::Value) == 4, "the output tap is a 32-bit value");

    PowerAmpFilter (float sampleRate, typename OutputTap::Value tap)
        : ParametricIIRFilter<T, N, P, Form, Method> (sampleRate), outputTap (tap)
    {
    }

    ~PowerAmpFilter() override = default;

    typename OutputTap::Value getOutputTap() const noexcept { return outputTap; }

protected:
    typename OutputTap::Value outputTap;
};

} // namespace VantorLib
