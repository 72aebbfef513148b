#pragma once

#include "VantorLib/filters/TBaseFilter.h"

#include <cmath>

namespace VantorLib
{

/** The gain figure and the magnitude response of a first-order section; the base of the first-order section that
    the cascades use (TBilinearFilterExtended), never built on its own. */
template <typename T>
class TBilinearFilter : public TBaseFilter<T>
{
public:
    /** Over i = 0 .. order, the ratio N[i] / D[i] of the analog numerator and denominator with the largest
        magnitude, sign included: a ratio replaces the kept one (first 0) only when its magnitude is strictly larger,
        so the lower index wins a tie and a NaN is never taken. For a first-order section: whichever of the gains at
        zero and at infinite frequency is larger. */
    T getGain() const override
    {
        T gain = 0;
        for (int i = 0; i <= this->order; ++i)
        {
            const T ratio = this->analogNumerator[i] / this->analogDenominator[i];
            if (std::abs (ratio) > std::abs (gain))
                gain = ratio;
        }
        return gain;
    }

    /** |b0 + b1 e^-jw| / |a0 + a1 e^-jw|, every coefficient first divided by a0. */
    T getGainAtFrequency (double w, bool inDecibels) const override
    {
        const T a0 = this->digitalDenominator[0];
        const T b0 = this->digitalNumerator[0] / a0;
        const T b1 = this->digitalNumerator[1] / a0;
        const T a1 = this->digitalDenominator[1] / a0;
        const T c = std::cos (static_cast<T> (w));
        const T p = b0 * b0 + b1 * b1 + T (2) * b0 * b1 * c;
        const T q = T (1) + a1 * a1 + T (2) * a1 * c;
        const T magnitude = std::sqrt (p / q);
        return inDecibels ? T (20) * std::log10 (magnitude) : magnitude;
    }

protected:
    TBilinearFilter (int order, int memoryOrder) : TBaseFilter<T> (order, memoryOrder) {}
};

extern template class TBilinearFilter<double>;

} // namespace VantorLib
