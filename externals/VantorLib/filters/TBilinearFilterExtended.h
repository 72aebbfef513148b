#pragma once

#include "VantorLib/filters/TBilinearFilter.h"

namespace VantorLib
{

/** The first-order section of a cascade: y = b1 x[n-1] + b0 x - a1 y[n-1].

    Its memories keep two past values like a second-order section's (memory order 2), so that state can be handed
    between first- and second-order sections with copyMemoryFrom. */
template <typename T>
class TBilinearFilterExtended final : public TBilinearFilter<T>
{
public:
    TBilinearFilterExtended() : TBilinearFilter<T> (1, 2) {}

    T process (T input) override
    {
        T* x = this->inputMemory;
        T* y = this->outputMemory;
        const T output =
            this->digitalNumerator[1] * x[1] + this->digitalNumerator[0] * input - this->digitalDenominator[1] * y[1];
        x[2] = x[1];
        x[1] = input;
        y[2] = y[1];
        y[1] = output;
        return output;
    }

    /** The per-sample recursion over a block, with the memories held in locals in between. */
    void process (T* input, T* output, int count) override
    {
        if (count <= 0)
            return;
        const T b0 = this->digitalNumerator[0];
        const T b1 = this->digitalNumerator[1];
        const T a1 = this->digitalDenominator[1];
        T x1 = this->inputMemory[1], x2 = this->inputMemory[2];
        T y1 = this->outputMemory[1], y2 = this->outputMemory[2];
        for (int i = 0; i < count; ++i)
        {
            const T x = input[i];
            const T y = b1 * x1 + b0 * x - a1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            output[i] = y;
        }
        this->inputMemory[1] = x1;
        this->inputMemory[2] = x2;
        this->outputMemory[1] = y1;
        this->outputMemory[2] = y2;
    }
};

extern template class TBilinearFilterExtended<double>;

} // namespace VantorLib
