#pragma once

#include "VantorLib/tables/CubicInterpolator.h"

#include <memory>

namespace VantorLib
{

/** A tabulated curve: the natural cubic spline through uniformly spaced samples, continued outside the sampled
    span by the straight lines through the two end samples on each side (the chords of the first and of the last
    cell, not the spline's end slopes). The stages build one per tabulated quantity off the audio thread and look
    it up per sample.

    Below two samples: n = 1 gives the constant y[0] (both lines flat), n <= 0 a table that returns 0. */
class SplineTable
{
public:
    using Spline = CubicInterpolator<double, ProgressionType::arithmetic>;
    using Samples = Spline::Samples;

    /** Takes ownership of both arrays (the caller's pointers are left empty). */
    SplineTable (Samples x, Samples y, std::int32_t n) noexcept;

    /** A table over copies of the caller's arrays, which stay the caller's. */
    static AutoPointer<SplineTable> fromBorrowedArrays (const double* x, const double* y, std::int32_t n);

    /** The table over arrays that live, unchanged, as long as the process (compiled-in curve data), shared by
        every caller: built on the first request for (x, y, n) and kept until the process ends, so the models
        built after the first one find their tables ready. Safe to call from several threads at once (a request
        for a table being built waits for it). Allocates on the first request only; never from the audio
        thread. */
    static std::shared_ptr<const SplineTable> sharedFromStaticArrays (const double* x, const double* y,
                                                                      std::int32_t n);

    SplineTable (const SplineTable&) = delete;
    SplineTable& operator= (const SplineTable&) = delete;

    /** The table at q: the lower line for q <= x[0], the upper line for q >= x[n - 1], the spline between them.
        Constant time, no allocation. A NaN query gives NaN. */
    double lookup (double q) const noexcept
    {
        return interpolator.lookup (
            q, [this] (double v) { return lowerSlope * v + lowerIntercept; },
            [this] (double v) { return upperSlope * v + upperIntercept; });
    }

    double lowerSlope = 0.0;
    double lowerIntercept = 0.0;
    double upperSlope = 0.0;
    double upperIntercept = 0.0;
    Spline interpolator;
};

} // namespace VantorLib
