// The pieces of the nodal circuits' numerical scheme, for doubles and for packed lanes: the trapezoidal companion
// with removed elements, the extrapolated start, the convergence and finiteness tests, and the damped-Newton
// schedule (10 + 19 + 37 + 1 iterations at step factors 1, 0.72, 0.5184, 0.373248).

#include "VantorLib/models/BrannochReravuZoduzirir/NodalNewtonScheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace NodalNewtonSchemeTestFile
{

namespace
{
using namespace VantorLib;
using namespace VantorLib::NodalNewton;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
const double tolerance = static_cast<double> (0.001f); // 0.0010000000474974513

template <typename P>
class PackedScheme : public ::testing::Test
{
};
using PackedTypes =
    ::testing::Types<PackedType<double, InstructionSet::sse2>, PackedType<double, InstructionSet::portable>>;
TYPED_TEST_SUITE (PackedScheme, PackedTypes);

TEST (NodalNewtonScheme, CompanionOfOneCapacitor)
{
    const double g = companionConductance (10e-9, static_cast<double> (176400.0f));
    EXPECT_EQ (g, 2.0 * 10e-9 * 176400.0);
    // g ((Va - Vb) - (Pa - Pb)) - i
    EXPECT_EQ (companionCurrent (10e-9, g, 3.0, 1.0, 2e-4), g * 2.0 - 2e-4);
    // A removed capacitor carries nothing, whatever its history holds.
    EXPECT_EQ (companionCurrent (0.0, 0.0, 3.0, 1.0, 2e-4), 0.0);
    EXPECT_EQ (companionCurrent (0.0, 0.0, notANumber, 1.0, 2e-4), 0.0);
    EXPECT_EQ (predictedVoltage (5.0, 4.0), 6.0);
}

TYPED_TEST (PackedScheme, CompanionRemovesOnlyTheLanesThatHoldZero)
{
    using P = TypeParam;
    const P capacitance (10e-9, 0.0, 1e-6, 0.0);
    const P g = companionConductance (capacitance, 48000.0);
    const P current = companionCurrent (capacitance, g, P (3.0), P (1.0), P (2e-4, 5e-3, -1e-3, 7.0));
    EXPECT_EQ (current.get (0), 2.0 * 10e-9 * 48000.0 * 2.0 - 2e-4);
    EXPECT_EQ (current.get (1), 0.0);
    EXPECT_EQ (current.get (2), 2.0 * 1e-6 * 48000.0 * 2.0 + 1e-3);
    EXPECT_EQ (current.get (3), 0.0);
    const P start = predictedVoltage (P (5.0, 1.0, -2.0, 0.0), P (4.0, 1.0, 0.0, 3.0));
    EXPECT_EQ (start.get (0), 6.0);
    EXPECT_EQ (start.get (1), 1.0);
    EXPECT_EQ (start.get (2), -4.0);
    EXPECT_EQ (start.get (3), -3.0);
}

TYPED_TEST (PackedScheme, ConvergenceNeedsEveryComponentOfEveryLane)
{
    using P = TypeParam;
    const double above = std::nextafter (tolerance, 1.0);
    for (int lane = 0; lane < 4; ++lane)
        for (const double sign : { 1.0, -1.0 })
        {
            std::vector<P> d (10, P (1e-9));
            d[7].set (lane, sign * tolerance);
            EXPECT_TRUE (allWithin (d.data(), 10, tolerance)) << lane;
            d[7].set (lane, sign * above);
            EXPECT_FALSE (allWithin (d.data(), 10, tolerance)) << lane;
            for (const double bad : { notANumber, infinity, -infinity })
            {
                d[7].set (lane, bad);
                EXPECT_FALSE (allWithin (d.data(), 10, tolerance)) << lane << " " << bad;
                EXPECT_FALSE (allFinite (d.data(), 10)) << lane << " " << bad;
            }
            d[7].set (lane, 1e300);
            EXPECT_TRUE (allFinite (d.data(), 10));
        }
}

TEST (NodalNewtonScheme, ConvergenceOfDoubles)
{
    std::vector<double> d (8, -1e-4);
    d[3] = -tolerance;
    EXPECT_TRUE (allWithin (d.data(), 8, tolerance));
    d[3] = std::nextafter (tolerance, 1.0);
    EXPECT_FALSE (allWithin (d.data(), 8, tolerance));
    d[3] = notANumber;
    EXPECT_FALSE (allWithin (d.data(), 8, tolerance));
    EXPECT_FALSE (allFinite (d.data(), 8));
    d[3] = -infinity;
    EXPECT_FALSE (allFinite (d.data(), 8));
    d[3] = 0.0;
    EXPECT_TRUE (allFinite (d.data(), 8));
}

/** Runs a schedule as a solver does, with steps that never converge; returns the step factor of each iteration
    and whether each began a pass. `nonFiniteAt` marks the iteration whose step is not finite (-1: none). */
template <typename V>
std::vector<std::pair<double, bool>> runOut (int nonFiniteAt)
{
    std::vector<std::pair<double, bool>> iterations;
    Schedule<V> s (9);
    bool restarted = true;
    for (;;)
    {
        if (s.passIsOver())
        {
            s.restart (V (0.72));
            restarted = true;
        }
        double factor;
        if constexpr (std::is_same_v<V, double>)
            factor = s.stepFactor;
        else
            factor = s.stepFactor.get (3);
        iterations.emplace_back (factor, restarted);
        restarted = false;
        if (s.hasFailed())
            break;
        if (static_cast<int> (iterations.size()) - 1 == nonFiniteAt)
            s.endPass();
        s.next();
    }
    return iterations;
}

TEST (NodalNewtonScheme, ScheduleRunsSixtySevenIterations)
{
    const double a = 0.72;
    for (const auto& iterations : { runOut<double> (-1), runOut<PackedType<double, InstructionSet::sse2>> (-1),
                                    runOut<PackedType<double, InstructionSet::portable>> (-1) })
    {
        ASSERT_EQ (iterations.size(), 10u + 19u + 37u + 1u);
        for (size_t n = 0; n < iterations.size(); ++n)
        {
            const double expected = n < 10 ? 1.0 : n < 29 ? a : n < 66 ? a * a : a * a * a;
            EXPECT_EQ (iterations[n].first, expected) << n;
            EXPECT_EQ (iterations[n].second, n == 0 || n == 10 || n == 29 || n == 66) << n;
        }
    }
    EXPECT_DOUBLE_EQ (0.72 * 0.72, 0.5184);
    EXPECT_DOUBLE_EQ (0.72 * 0.72 * 0.72, 0.373248);
}

TEST (NodalNewtonScheme, EndPassRestartsAtTheNextIteration)
{
    // A non-finite step at iteration 2 of the first pass and at the 5th of the second.
    auto iterations = runOut<double> (2);
    ASSERT_EQ (iterations.size(), 3u + 19u + 37u + 1u);
    EXPECT_TRUE (iterations[3].second);
    EXPECT_EQ (iterations[3].first, 0.72);
    iterations = runOut<double> (66);
    EXPECT_EQ (iterations.size(), 67u); // the last pass ends by failure anyway
}

TEST (NodalNewtonScheme, SolveSampleEndsByConvergenceOrFailure)
{
    // A scripted sample: the step of each iteration by its number (from 1), and the restarts seen.
    struct Case
    {
        int convergesAt; ///< the iteration whose step is within the tolerance (0: none)
        int nonFiniteAt; ///< the iteration whose step is NaN (0: none)
        int iterations, passes, restarts;
        bool failed;
        double stepFactor;
    };
    const double a = 0.72;
    const Case cases[] = {
        { 1, 0, 1, 1, 0, false, 1.0 },        // converges at once
        { 11, 0, 11, 2, 1, false, a },        // in the second pass
        { 0, 0, 67, 4, 3, true, a * a * a },  // never
        { 67, 0, 67, 4, 3, true, a * a * a }, // the last iteration never counts as converged
        { 5, 2, 5, 2, 1, false, a },          // a NaN at 2 ends the first pass; converges at 3 of the second
        { 0, 1, 58, 4, 3, true, a * a * a },  // a NaN at 1: the first pass ends at once
    };
    for (const auto& c : cases)
    {
        int iteration = 0, restarts = 0;
        double d[3];
        const auto result = solveSample (
            9, 0.72, tolerance, 3, true, [&] { ++restarts; },
            [&] (double) -> const double*
            {
                ++iteration;
                const double step = iteration == c.nonFiniteAt ? notANumber : iteration == c.convergesAt ? 1e-4 : 1.0;
                d[0] = d[2] = 1e-9;
                d[1] = step;
                return d;
            });
        EXPECT_EQ (result.iterations, c.iterations) << c.convergesAt << " " << c.nonFiniteAt;
        EXPECT_EQ (result.passes, c.passes);
        EXPECT_EQ (restarts, c.restarts);
        EXPECT_EQ (result.failed, c.failed);
        EXPECT_EQ (result.stepFactor, c.stepFactor);
    }
}

} // namespace

} // namespace NodalNewtonSchemeTestFile
