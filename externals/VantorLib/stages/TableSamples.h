#pragma once

#include "VantorLib/tables/SplineTable.h"

#include <cmath>
#include <cstdint>

namespace VantorLib
{

/** The number of points of a table over [vMin, vMax] (either order) in steps of step: the steps rounded to the
    nearest integer (ties to even), plus one; none when the range is not a number or implausibly large. */
inline std::int32_t sweepPointCount (double vMin, double vMax, double step) noexcept
{
    const double steps = std::nearbyint (std::abs (vMax - vMin) / step);
    return steps >= 0.0 && steps < 2.0e9 ? static_cast<std::int32_t> (steps) + 1 : 0;
}

/** The points of a table under construction: x and y arrays of a fixed capacity, filled in order and then handed
    to a SplineTable. Points beyond the capacity are dropped. Allocates: for the stages' constructors only. */
class TableSamples
{
public:
    explicit TableSamples (std::int32_t capacity) noexcept
        : x (allocate (capacity)), y (allocate (capacity)), capacity (capacity > 0 ? capacity : 0)
    {
    }

    void add (double xValue, double yValue) noexcept
    {
        if (count >= capacity)
            return;
        x.get()[count] = xValue;
        y.get()[count] = yValue;
        ++count;
    }

    /** Adds (x, y) when y exceeds the threshold, and before the first such point a zero one step below it: the
        tables of a current that sets in somewhere along a sweep. With everyLaterPoint, once the first point has
        been added every later one is added too, whatever its y. */
    void addAboveThreshold (double xValue, double yValue, double threshold, double step,
                            bool everyLaterPoint = false) noexcept
    {
        const bool above = yValue > threshold;
        if (!(above || (everyLaterPoint && count > 0)))
            return;
        if (count == 0)
            add (xValue - step, 0.0);
        add (xValue, yValue);
    }

    std::int32_t size() const noexcept { return count; }

    /** A new table (SplineTable or ClampedSplineTable) over the points added so far; this object is left
        empty. */
    template <typename Table = SplineTable>
    Table* build()
    {
        const std::int32_t n = count;
        count = capacity = 0;
        return new Table (x, y, n);
    }

private:
    static SplineTable::Samples allocate (std::int32_t n) noexcept
    {
        return SplineTable::Samples (n > 0 ? static_cast<double*> (StandardAllocator::allocateZeroed (
                                                 static_cast<std::size_t> (n), sizeof (double)))
                                           : nullptr);
    }

    SplineTable::Samples x;
    SplineTable::Samples y;
    std::int32_t capacity;
    std::int32_t count = 0;
};

} // namespace VantorLib
