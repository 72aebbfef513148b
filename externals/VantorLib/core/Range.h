#pragma once

#include "VantorLib/core/ScaleType.h"

namespace VantorLib
{

/** The span of a parameter in its own units and the scale curve between it and the normalised position.

    A default-built range is the placeholder range: 0 … 1, linear, both curve parameters 0, both ends included. */
template <typename T>
struct Range
{
    constexpr Range() noexcept = default;

    constexpr Range (T minimum, T maximum, ScaleType type = linearScale, float factor = 0.0f, float breakAt = 0.0f,
                     bool minimumIncluded = true, bool maximumIncluded = true) noexcept
        : min (minimum), max (maximum), scaleType (type), curveFactor (factor), breakValue (breakAt),
          includesMin (minimumIncluded), includesMax (maximumIncluded)
    {
    }

    T min = 0;
    T max = 1;
    ScaleType scaleType = linearScale;
    float curveFactor = 0.0f; ///< f of the curve
    float breakValue = 0.0f;  ///< b of the two-segment curves
    bool includesMin = true;
    bool includesMax = true;
};

} // namespace VantorLib
