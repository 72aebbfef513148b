/*
 * Builds spline tables that continue as straight lines beyond their samples, and keeps one shared
 * table per static array pair. The constructor prepares the lines that lookup uses outside the
 * span, while the two factories differ in who keeps the table alive.
 */
#include "VantorLib/tables/SplineTable.h"

#include <map>
#include <mutex>
#include <tuple>

namespace VantorLib
{

namespace
{
/** The line through (x[j], y[j]) and (x[j + 1], y[j + 1]). */
void chord (const double* x, const double* y, std::int32_t j, double& slope, double& intercept) noexcept
{
    // For (1, 2) and (2, 5) the slope is -3 / -1 = 3 and the intercept (5 - 4) / -1 = -1.
    slope = (y[j] - y[j + 1]) / (x[j] - x[j + 1]);
    intercept = (x[j] * y[j + 1] - x[j + 1] * y[j]) / (x[j] - x[j + 1]);
}
} // namespace

SplineTable::SplineTable (Samples x, Samples y, std::int32_t n) noexcept : interpolator (x, y, n)
{
    // The parameters x and y were emptied by the interpolator, so the samples are read back from
    // it.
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

std::shared_ptr<const SplineTable> SplineTable::sharedFromStaticArrays (const double* x, const double* y,
                                                                       std::int32_t n)
{
    using Key = std::tuple<const double*, const double*, std::int32_t>;
    static std::mutex lock;
    static std::map<Key, std::shared_ptr<const SplineTable>> tables;

    // Built under the lock: threads asking for the same table at once build it once.
    const std::lock_guard<std::mutex> guard (lock);
    // The key is the arrays' addresses, not their contents. A new key inserts a null entry, which
    // is filled below.
    std::shared_ptr<const SplineTable>& table = tables[Key (x, y, n)];
    if (table == nullptr)
        table = std::shared_ptr<const SplineTable> (fromBorrowedArrays (x, y, n).release());
    return table;
}

} // namespace VantorLib
