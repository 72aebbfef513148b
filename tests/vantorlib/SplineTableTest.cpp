// The spline tables beyond the scipy comparison (tests/probe/check_spline.py): the cell just below the last sample,
// exact knots, ownership and copies, tables below two samples, the end lines, shared tables, and allocation.

#include "VantorLib/tables/SplineTable.h"
#include "VantorLib/tables/ClampedSplineTable.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SplineTableTestFile
{

namespace
{
using namespace VantorLib;
using Samples = SplineTable::Samples;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

/** A C block holding the values, as the stages hand them to a table. */
Samples block (const std::vector<double>& values)
{
    return SplineTable::Spline::copyOf (values.data(), static_cast<std::int32_t> (values.size()));
}

/** x0, then repeated addition of the step: the grid the stages sweep. */
std::vector<double> accumulatedGrid (double x0, int n, double step = 0.1)
{
    std::vector<double> x (static_cast<size_t> (n));
    x[0] = x0;
    for (int i = 1; i < n; ++i)
        x[static_cast<size_t> (i)] = x[static_cast<size_t> (i) - 1] + step;
    return x;
}

// A plate-voltage-like curve: hundreds of volts.
std::vector<double> plateCurve (const std::vector<double>& x)
{
    std::vector<double> y;
    for (const double v : x)
        y.push_back (463.0 - 451.0 / (1.0 + std::exp (-(v + 20.0) / 6.0)));
    return y;
}

SplineTable makeTable (const std::vector<double>& x, const std::vector<double>& y)
{
    return SplineTable (block (x), block (y), static_cast<std::int32_t> (x.size()));
}
} // namespace

TEST (SplineTable, QueryJustBelowTheLastSampleUsesTheLastCell)
{
    // On this grid the accumulated abscissae run long, so the truncated cell index of the largest double below
    // x[n - 1] is n - 1, the last sample's all-zero cell: unclamped, the table would give 0 V there instead of
    // about y[n - 1].
    const int n = 6931;
    const auto x = accumulatedGrid (-231.0, n);
    const auto y = plateCurve (x);
    const SplineTable table = makeTable (x, y);
    const double q = std::nextafter (x.back(), -std::numeric_limits<double>::infinity());
    ASSERT_EQ (static_cast<int> ((q - x[0]) * table.interpolator.getInverseStep()), n - 1);

    EXPECT_NEAR (table.lookup (q), y.back(), 1e-9 * std::abs (y.back()));
    EXPECT_NEAR (table.lookup (x.back()), y.back(), 1e-12 * std::abs (y.back()));

    // The all-zero cell is still there, untouched.
    const double* c = table.interpolator.getCoefficients();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (c[4 * (n - 1) + k], 0.0);

    ClampedSplineTable clamped (block (x), block (y), n);
    EXPECT_NEAR (clamped.lookup (q), y.back(), 1e-9 * std::abs (y.back()));
}

TEST (SplineTable, KnotsAndEndLines)
{
    // A grid whose step and abscissae are exact: every knot is met at t = 0 and gives its sample exactly.
    const auto x = accumulatedGrid (-4.0, 33, 0.25);
    std::vector<double> y;
    for (const double v : x)
        y.push_back (std::sin (v) * 30.0 + v * v);
    const SplineTable table = makeTable (x, y);
    for (size_t i = 1; i + 1 < x.size(); ++i)
        EXPECT_EQ (table.lookup (x[i]), y[i]) << i;

    // Through every sample from the cell below too: cell i at t = 1 gives y[i + 1].
    const double* c = table.interpolator.getCoefficients();
    for (size_t i = 0; i + 1 < x.size(); ++i)
        EXPECT_NEAR (c[4 * i] + c[4 * i + 1] + c[4 * i + 2] + c[4 * i + 3], y[i + 1], 1e-12);

    // The end lines are the chords of the end cells, not the spline's end slopes.
    const double lowerChord = (y[1] - y[0]) / (x[1] - x[0]);
    const double upperChord = (y[32] - y[31]) / (x[32] - x[31]);
    EXPECT_DOUBLE_EQ (table.lowerSlope, lowerChord);
    EXPECT_DOUBLE_EQ (table.upperSlope, upperChord);
    const double splineEndSlope = c[1] / 0.25; // dS/dx at x[0]
    EXPECT_GT (std::abs (splineEndSlope - lowerChord), 0.1);
    EXPECT_NEAR (table.lookup (x[0]), y[0], 1e-12);
    EXPECT_NEAR (table.lookup (x.back()), y.back(), 1e-12);
    EXPECT_NEAR (table.lookup (-10.0), y[0] + (-10.0 - x[0]) * lowerChord, 1e-11);
    EXPECT_NEAR (table.lookup (20.0), y.back() + (20.0 - x.back()) * upperChord, 1e-11);

    // The clamped table holds the end values instead.
    ClampedSplineTable clamped (block (x), block (y), 33);
    EXPECT_EQ (clamped.valueBelow, y[0]);
    EXPECT_EQ (clamped.valueAbove, y.back());
    EXPECT_EQ (clamped.lookup (-10.0), y[0]);
    EXPECT_EQ (clamped.lookup (x[0]), y[0]);
    EXPECT_EQ (clamped.lookup (1e300), y.back());
    EXPECT_EQ (clamped.lookup (1.3), table.lookup (1.3));

    // A NaN query gives NaN from both.
    EXPECT_TRUE (std::isnan (table.lookup (notANumber)));
    EXPECT_TRUE (std::isnan (clamped.lookup (notANumber)));
}

TEST (SplineTable, StepComesFromTheFirstTwoAbscissae)
{
    auto x = accumulatedGrid (0.0, 10, 0.5);
    const std::vector<double> y (10, 1.0);
    x[5] += 0.01; // not consulted for the step
    const SplineTable table = makeTable (x, y);
    EXPECT_EQ (table.interpolator.getInverseStep(), 2.0);
    EXPECT_EQ (table.interpolator.getCount(), 10);
}

TEST (SplineTable, TwoSamplesGiveTheStraightLine)
{
    const SplineTable table = makeTable ({ 1.0, 3.0 }, { 10.0, -2.0 });
    for (const double q : { -5.0, 1.0, 1.5, 2.0, 2.999, 3.0, 8.0 })
        EXPECT_NEAR (table.lookup (q), 10.0 - 6.0 * (q - 1.0), 1e-12) << q;
    const double* c = table.interpolator.getCoefficients();
    EXPECT_EQ (c[2], 0.0);
    EXPECT_EQ (c[3], 0.0);
}

TEST (SplineTable, FewerThanTwoSamples)
{
    // One sample: a constant table, both lines flat through it, inverse step 0.
    const SplineTable one = makeTable ({ 2.0 }, { 7.5 });
    EXPECT_EQ (one.interpolator.getInverseStep(), 0.0);
    EXPECT_EQ (one.lowerSlope, 0.0);
    EXPECT_EQ (one.upperSlope, 0.0);
    for (const double q : { -100.0, 2.0, 2.5, 1e6 })
        EXPECT_EQ (one.lookup (q), 7.5);
    EXPECT_TRUE (std::isnan (one.lookup (notANumber)));
    ClampedSplineTable clampedOne (block ({ 2.0 }), block ({ 7.5 }), 1);
    EXPECT_EQ (clampedOne.lookup (-1.0), 7.5);
    EXPECT_EQ (clampedOne.lookup (3.0), 7.5);

    // None (or a negative count): a table that returns 0, with no coefficients at all.
    for (const std::int32_t n : { 0, -3 })
    {
        const SplineTable none (Samples(), Samples(), n);
        EXPECT_EQ (none.interpolator.getCoefficients(), nullptr);
        EXPECT_EQ (none.lookup (1.0), 0.0);
        EXPECT_EQ (none.lookup (-1e9), 0.0);
        EXPECT_TRUE (std::isnan (none.lookup (notANumber)));
        const ClampedSplineTable clampedNone (Samples(), Samples(), n);
        EXPECT_EQ (clampedNone.lookup (4.0), 0.0);
    }
    // Arrays handed over with a count of 0 are still owned and freed (the sanitizer build would report a leak).
    const SplineTable empty (block ({ 1.0, 2.0 }), block ({ 3.0, 4.0 }), 0);
    EXPECT_EQ (empty.lookup (1.5), 0.0);
}

TEST (SplineTable, OwnershipAndCopies)
{
    // The constructor takes both arrays and empties the caller's pointers.
    Samples x = block ({ 0.0, 1.0, 2.0 }), y = block ({ 0.0, 1.0, 4.0 });
    const double* xAddress = x.get();
    const SplineTable owned (x, y, 3);
    EXPECT_FALSE (x);
    EXPECT_FALSE (y);
    EXPECT_EQ (owned.interpolator.getX(), xAddress);

    // Deleting an interpolator through its base frees x, y and the coefficients (the sanitizer build checks).
    Interpolator<double>* base =
        new SplineTable::Spline (block ({ 0.0, 0.5, 1.0, 1.5 }), block ({ 1.0, 2.0, 0.0, 4.0 }), 4);
    EXPECT_EQ (base->getCount(), 4);
    delete base;

    // From borrowed arrays: the table works on copies; the caller's arrays stay the caller's and may change.
    std::vector<double> bx = accumulatedGrid (-2.0, 50), by = plateCurve (bx);
    const auto table = SplineTable::fromBorrowedArrays (bx.data(), by.data(), 50);
    ASSERT_TRUE (table);
    EXPECT_NE (table->interpolator.getX(), bx.data());
    const double before = table->lookup (0.33);
    const auto reference = makeTable (bx, by);
    EXPECT_EQ (before, reference.lookup (0.33));
    for (auto& v : by)
        v = 0.0;
    EXPECT_EQ (table->lookup (0.33), before);
    EXPECT_EQ (table->lowerSlope, reference.lowerSlope);
    EXPECT_EQ (table->upperIntercept, reference.upperIntercept);
}

TEST (SplineTable, SharedTablesOfStaticArrays)
{
    // Arrays that live as long as the process, like the compiled-in curve data.
    static const std::vector<double> x = accumulatedGrid (-231.0, 6931);
    static const std::vector<double> y = plateCurve (x);
    static const std::vector<double> otherY = plateCurve (accumulatedGrid (-200.0, 6931));

    auto shared = SplineTable::sharedFromStaticArrays (x.data(), y.data(), 6931);
    ASSERT_NE (shared, nullptr);
    // Every request for the same arrays gets the same table, which works on its own copies.
    EXPECT_EQ (SplineTable::sharedFromStaticArrays (x.data(), y.data(), 6931), shared);
    EXPECT_NE (shared->interpolator.getX(), x.data());
    // Another y array or another count is another table.
    const auto other = SplineTable::sharedFromStaticArrays (x.data(), otherY.data(), 6931);
    const auto prefix = SplineTable::sharedFromStaticArrays (x.data(), y.data(), 100);
    EXPECT_NE (other, shared);
    EXPECT_NE (prefix, shared);
    EXPECT_EQ (prefix->interpolator.getCount(), 100);
    EXPECT_EQ (other->lookup (-100.0), makeTable (x, otherY).lookup (-100.0));

    // The same numbers as a table of its own: lines below and above, the spline and exact knots between them.
    const SplineTable reference = makeTable (x, y);
    for (double q = -300.0; q < 500.0; q += 0.037)
        ASSERT_EQ (shared->lookup (q), reference.lookup (q)) << q;
    EXPECT_TRUE (std::isnan (shared->lookup (notANumber)));

    // The table is kept when every user has let go (freed with the process; the leak checker sees no leak):
    // a later request finds the same one.
    const std::weak_ptr<const SplineTable> watch = shared;
    const SplineTable* address = shared.get();
    shared.reset();
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (SplineTable::sharedFromStaticArrays (x.data(), y.data(), 6931).get(), address);
}

TEST (SplineTable, LookupDoesNotAllocate)
{
    const auto x = accumulatedGrid (-231.0, 6931);
    const auto y = plateCurve (x);
    const SplineTable table = makeTable (x, y);
    const ClampedSplineTable clamped (block (x), block (y), 6931);
    double sink = 0.0;
    tessivar::test::AllocationScope scope;
    for (double q = -300.0; q < 500.0; q += 0.013)
        sink += table.lookup (q) + clamped.lookup (q);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}

} // namespace SplineTableTestFile
