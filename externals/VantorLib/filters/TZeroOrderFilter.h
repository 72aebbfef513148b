#pragma once

#include "VantorLib/filters/TBaseFilter.h"

namespace VantorLib
{

/** The gain section of a cascade: y = b0 x, with no memory of its own (one unused memory entry). */
template <typename T>
class TZeroOrderFilter final : public TBaseFilter<T>
{
public:
    TZeroOrderFilter() : TBaseFilter<T> (0, -1) {}

    /** The digital b0. */
    T getGain() const override { return this->digitalNumerator[0]; }

    T process (T input) override { return input * this->digitalNumerator[0]; }

    void process (T* input, T* output, int count) override
    {
        const T b0 = this->digitalNumerator[0];
        for (int i = 0; i < count; ++i)
            output[i] = input[i] * b0;
    }
};

extern template class TZeroOrderFilter<double>;

} // namespace VantorLib
