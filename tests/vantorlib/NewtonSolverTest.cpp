// The small Newton solvers the valve stages share: the direct linear solve with partial pivoting, the iteration's
// stopping rules and the iteration counter.

#include "VantorLib/stages/NewtonSolver.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// Everything below is local to this file (the test executables are built in batches).
namespace NewtonSolverTestFile
{

namespace
{
using namespace VantorLib;

template <int N>
double residualOf (const double (&a)[N][N], const double (&x)[N], const double (&b)[N])
{
    double worst = 0.0;
    for (int i = 0; i < N; ++i)
    {
        double sum = -b[i];
        for (int j = 0; j < N; ++j)
            sum += a[i][j] * x[j];
        worst = std::max (worst, std::abs (sum));
    }
    return worst;
}

/** Random systems with entries spread over many decades (like the stages' conductances and companions), solved
    and checked by their residual. */
template <int N>
void solveRandomSystems (std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> mantissa (-1.0, 1.0), exponent (-9.0, 0.0);
    for (int trial = 0; trial < 2000; ++trial)
    {
        double a[N][N], copy[N][N], b[N], x[N];
        for (int i = 0; i < N; ++i)
        {
            b[i] = mantissa (rng) * std::pow (10.0, exponent (rng));
            for (int j = 0; j < N; ++j)
                copy[i][j] = a[i][j] = mantissa (rng) * std::pow (10.0, exponent (rng));
            x[i] = b[i];
        }
        solveLinearSystem (a, x);
        double scale = 0.0;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                scale = std::max (scale, std::abs (copy[i][j] * x[j]));
        ASSERT_LE (residualOf (copy, x, b), 1e-12 * std::max (scale, 1e-30)) << N << " unknowns, trial " << trial;
    }
}
} // namespace

TEST (NewtonSolver, SolvesSystemsThatNeedRowExchanges)
{
    // Zeros on the diagonal: without pivoting the first step would divide by zero.
    double a3[3][3] = { { 0, 2, 1 }, { 1, 0, 3 }, { 4, 1, 0 } };
    double b3[3] = { 2 * 2 + 3, 1 + 3 * 3, 4 * 1 + 2 }; // x = {1, 2, 3}
    solveLinearSystem (a3, b3);
    EXPECT_DOUBLE_EQ (b3[0], 1.0);
    EXPECT_DOUBLE_EQ (b3[1], 2.0);
    EXPECT_DOUBLE_EQ (b3[2], 3.0);

    // A tiny pivot that only row exchange keeps accurate.
    double a4[4][4] = { { 1e-20, 1, 0, 0 }, { 1, 1, 0, 0 }, { 0, 0, 0, 1 }, { 0, 0, 1, 1 } };
    double b4[4] = { 1, 2, 5, 9 }; // x = {1, 1, 4, 5}
    solveLinearSystem (a4, b4);
    EXPECT_DOUBLE_EQ (b4[0], 1.0);
    EXPECT_DOUBLE_EQ (b4[1], 1.0);
    EXPECT_DOUBLE_EQ (b4[2], 4.0);
    EXPECT_DOUBLE_EQ (b4[3], 5.0);

    std::mt19937_64 rng (31);
    solveRandomSystems<3> (rng);
    solveRandomSystems<4> (rng);
}

TEST (NewtonSolver, StopsAfterTheUpdateWithinTheTolerance)
{
    // x^2 - 2 from x = 1: updates 0.5, 0.0833, 0.00245, 2.1e-6, 1.6e-12: five iterations, the fifth update applied.
    double x[1] = { 1.0 };
    int evaluations = 0;
    const NewtonOutcome outcome = iterateNewton (x, newtonIterationLimit, newtonTolerance,
                                                 [&] (const double (&v)[1], double (&f)[1], double (&j)[1][1])
                                                 {
                                                     ++evaluations;
                                                     f[0] = v[0] * v[0] - 2.0;
                                                     j[0][0] = 2.0 * v[0];
                                                 });
    EXPECT_TRUE (outcome.converged);
    EXPECT_EQ (outcome.iterations, 5);
    EXPECT_EQ (evaluations, 5);
    EXPECT_NEAR (x[0], std::sqrt (2.0), 1e-15);
}

TEST (NewtonSolver, KeepsTheLastIterateAtTheLimitAndStopsOnNaN)
{
    // x^2 + 1 has no real root: the iteration runs to its limit and keeps where it got to.
    double x[2] = { 0.3, 5.0 };
    double lastEvaluated = 0.0;
    NewtonOutcome outcome = iterateNewton (x, newtonIterationLimit, newtonTolerance,
                                           [&] (const double (&v)[2], double (&f)[2], double (&j)[2][2])
                                           {
                                               lastEvaluated = v[0];
                                               f[0] = v[0] * v[0] + 1.0;
                                               f[1] = v[1] - 5.0;
                                               j[0][0] = 2.0 * v[0];
                                               j[0][1] = j[1][0] = 0.0;
                                               j[1][1] = 1.0;
                                           });
    EXPECT_FALSE (outcome.converged);
    EXPECT_EQ (outcome.iterations, 100);
    EXPECT_EQ (x[0], lastEvaluated - (lastEvaluated * lastEvaluated + 1.0) * (1.0 / (2.0 * lastEvaluated)));
    EXPECT_EQ (x[1], 5.0);

    // A NaN update ends the solve at once: nothing after it could turn x back into numbers.
    double y[3] = { 1.0, 2.0, 3.0 };
    int evaluations = 0;
    outcome = iterateNewton (y, newtonIterationLimit, newtonTolerance,
                             [&] (const double (&)[3], double (&f)[3], double (&j)[3][3])
                             {
                                 ++evaluations;
                                 for (int i = 0; i < 3; ++i)
                                 {
                                     f[i] = i == 1 ? std::numeric_limits<double>::quiet_NaN() : 1.0;
                                     for (int k = 0; k < 3; ++k)
                                         j[i][k] = i == k ? 1.0 : 0.0;
                                 }
                             });
    EXPECT_FALSE (outcome.converged);
    EXPECT_EQ (outcome.iterations, 1);
    EXPECT_EQ (evaluations, 1);
    EXPECT_TRUE (std::isnan (y[1]));
}

TEST (NewtonSolver, CounterKeepsTotalsAndTheWorstUntilTaken)
{
    NewtonIterationCounter counter;
    for (const int n : { 3, 1, 7, 2 })
        counter.record (n);
    const NewtonIterationCounter first = counter.take();
    EXPECT_EQ (first.solves, 4);
    EXPECT_EQ (first.iterations, 13);
    EXPECT_EQ (first.worst, 7);
    counter.record (0);
    const NewtonIterationCounter second = counter.take();
    EXPECT_EQ (second.solves, 1);
    EXPECT_EQ (second.iterations, 0);
    EXPECT_EQ (second.worst, 0);
}

TEST (NewtonSolver, DoesNotAllocate)
{
    tessivar::test::AllocationScope scope;
    double a[4][4] = { { 4, 1, 0, 0 }, { 1, 4, 1, 0 }, { 0, 1, 4, 1 }, { 0, 0, 1, 4 } };
    double b[4] = { 1, 2, 3, 4 };
    solveLinearSystem (a, b);
    double x[1] = { 1.0 };
    iterateNewton (x, 100, 1e-6,
                   [] (const double (&v)[1], double (&f)[1], double (&j)[1][1])
                   {
                       f[0] = v[0] * v[0] - 2.0;
                       j[0][0] = 2.0 * v[0];
                   });
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace NewtonSolverTestFile
