#pragma once

#include "VantorLib/tables/CubicInterpolator.h"

namespace VantorLib
{

/** A tabulated curve that holds its end values outside the sampled span: y[0] for q <= x[0], y[n - 1] for
    q >= x[n - 1], the natural cubic spline between them. Below two samples: n = 1 gives the constant y[0],
    n <= 0 a table that returns 0. */
class ClampedSplineTable
{
public:
    using Spline = CubicInterpolator<double, ProgressionType::arithmetic>;
    using Samples = Spline::Samples;

    /** Takes ownership of both arrays (the caller's pointers are left empty). */
    ClampedSplineTable (Samples x, Samples y, std::int32_t n) noexcept : interpolator (x, y, n)
    {
        if (n >= 1)
        {
            valueBelow = interpolator.getY()[0];
            valueAbove = interpolator.getY()[n - 1];
        }
    }

    ClampedSplineTable (const ClampedSplineTable&) = delete;
    ClampedSplineTable& operator= (const ClampedSplineTable&) = delete;

    /** The table at q; constant time, no allocation. A NaN query gives NaN. */
    double lookup (double q) const noexcept
    {
        return interpolator.lookup (
            q, [this] (double) { return valueBelow; }, [this] (double) { return valueAbove; });
    }

    double valueBelow = 0.0; // the first sample's y
    double valueAbove = 0.0; // the last sample's y
    Spline interpolator;
};

} // namespace VantorLib
