#include "VantorLib/tables/SplineTable.h"

namespace VantorLib
{

namespace
{
/** The line through (x[j], y[j]) and (x[j + 1], y[j + 1]). */
void chord (const double* x, const double* y, std::int32_t j, double& slope, double& intercept) noexcept
{
    slope = (y[j] - y[j + 1]) / (x[j] - x[j + 1]);
    intercept = (x[j] * y[j + 1] - x[j + 1] * y[j]) / (x[j] - x[j + 1]);
}
} // namespace

SplineTable::SplineTable (Samples x, Samples y, std::int32_t n) noexcept : interpolator (x, y, n)
{
    const double* xs = interpolator.getX();
    const double* ys = interpolator.getY();
    if (n >= 2)
    {
        chord (xs, ys, 0, lowerSlope, lowerIntercept);
        chord (xs, ys, n - 2, upperSlope, upperIntercept);
    }
    else if (n == 1)
    {
        lowerIntercept = upperIntercept = ys[0];
    }
}

AutoPointer<SplineTable> SplineTable::fromBorrowedArrays (const double* x, const double* y, std::int32_t n)
{
    return AutoPointer<SplineTable> (new SplineTable (Spline::copyOf (x, n), Spline::copyOf (y, n), n));
}

} // namespace VantorLib
