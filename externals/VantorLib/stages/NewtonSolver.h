#pragma once

#include <cmath>
#include <cstdint>

namespace VantorLib
{

/** The iteration limit and the update tolerance (volts) of the stages' Newton solves. */
constexpr int newtonIterationLimit = 100;
constexpr double newtonTolerance = 1.0e-6;

/** Unrolls the loops of the small solvers completely, so that the matrix stays in registers. */
#define VANTORLIB_UNROLL_SMALL_LOOP _Pragma ("GCC unroll 8")

/** The Newton loop, its linear solve and a per-sample solver's evaluation (VANTORLIB_SOLVER_LAMBDA_INLINE after
    the lambda's parameter list) are inlined into one another even where the unrolled code exceeds the compiler's
    own inlining limits: a call between them passes the matrix and the residuals through memory in every
    iteration. */
#if defined(__GNUC__)
#define VANTORLIB_SOLVER_INLINE [[gnu::always_inline]] inline
#define VANTORLIB_SOLVER_LAMBDA_INLINE __attribute__ ((always_inline))
#else
#define VANTORLIB_SOLVER_INLINE inline
#define VANTORLIB_SOLVER_LAMBDA_INLINE
#endif

/** Solves a x = b for a small dense system by Gaussian elimination with partial pivoting (rows exchanged so that
    each pivot has the largest magnitude left in its column); b receives x, a is left as it was. A singular matrix
    gives infinite or NaN components. Nothing is allocated; the loops unroll completely for the small sizes the
    stages use (3 to 5 unknowns), which keeps the elimination in registers.

    The rows below a pivot are multiplied by it rather than the pivot row divided, so no division lies on the
    elimination's critical path; the remaining rows then carry the product of the earlier pivots as a common
    scale. That is harmless for the stages' matrices (conductances and companions of 1e-12 to 1e3 siemens) but
    would leave the range of doubles for entries beyond about 1e+-70 in a system of five unknowns. */
template <int N>
VANTORLIB_SOLVER_INLINE void solveLinearSystem (const double (&matrix)[N][N], double (&b)[N]) noexcept
{
    static_assert (N >= 1 && N <= 8);
    double a[N][N];
    double x[N];
    double inversePivot[N];
    VANTORLIB_UNROLL_SMALL_LOOP
    for (int i = 0; i < N; ++i)
    {
        x[i] = b[i];
        VANTORLIB_UNROLL_SMALL_LOOP
        for (int j = 0; j < N; ++j)
            a[i][j] = matrix[i][j];
    }

    VANTORLIB_UNROLL_SMALL_LOOP
    for (int column = 0; column < N; ++column)
    {
        int pivot = column;
        double largest = std::abs (a[column][column]);
        VANTORLIB_UNROLL_SMALL_LOOP
        for (int row = column + 1; row < N; ++row)
        {
            const double magnitude = std::abs (a[row][column]);
            if (magnitude > largest)
            {
                largest = magnitude;
                pivot = row;
            }
        }
        // The exchange is written per candidate row so that every index is known when the loops are unrolled.
        VANTORLIB_UNROLL_SMALL_LOOP
        for (int row = column + 1; row < N; ++row)
            if (row == pivot)
            {
                VANTORLIB_UNROLL_SMALL_LOOP
                for (int k = column; k < N; ++k)
                {
                    const double t = a[column][k];
                    a[column][k] = a[row][k];
                    a[row][k] = t;
                }
                const double t = x[column];
                x[column] = x[row];
                x[row] = t;
            }

        // Rows below are scaled by the pivot instead of dividing by it: row <- pivot row_r - a_rc row_c. Every row
        // below gets the same scale, so the choice of later pivots is that of the textbook elimination, and no
        // division waits on the previous column. The reciprocal is for the back substitution.
        const double p = a[column][column];
        inversePivot[column] = 1.0 / p;
        VANTORLIB_UNROLL_SMALL_LOOP
        for (int row = column + 1; row < N; ++row)
        {
            const double factor = a[row][column];
            VANTORLIB_UNROLL_SMALL_LOOP
            for (int k = column + 1; k < N; ++k)
                a[row][k] = p * a[row][k] - factor * a[column][k];
            x[row] = p * x[row] - factor * x[column];
        }
    }

    VANTORLIB_UNROLL_SMALL_LOOP
    for (int row = N - 1; row >= 0; --row)
    {
        double sum = x[row];
        VANTORLIB_UNROLL_SMALL_LOOP
        for (int k = row + 1; k < N; ++k)
            sum -= a[row][k] * x[k];
        x[row] = sum * inversePivot[row];
    }
    VANTORLIB_UNROLL_SMALL_LOOP
    for (int i = 0; i < N; ++i)
        b[i] = x[i];
}

/** How a Newton solve ended: the number of updates made, and whether the last one was within the tolerance. */
struct NewtonOutcome
{
    int iterations = 0;
    bool converged = false;
};

/** Newton's method on N unknowns. evaluate (x, residual, jacobian) writes F (x) and the Jacobian dF_i/dx_j at x
    (double (&)[N], double (&)[N][N]); each iteration solves J d = F directly and subtracts d from x. It stops after
    the iteration whose updates are all within the tolerance (converged), after maxIterations iterations (at least
    one is made), or after an update that is not a number: x is NaN from then on and further iterations could not
    change that. x keeps the last iterate in every case. No allocation. */
template <int N, typename Evaluate>
VANTORLIB_SOLVER_INLINE NewtonOutcome iterateNewton (double (&x)[N], int maxIterations, double tolerance,
                                                     Evaluate&& evaluate) noexcept
{
    for (int iteration = 1;; ++iteration)
    {
        double residual[N];
        double jacobian[N][N];
        evaluate (x, residual, jacobian);
        solveLinearSystem (jacobian, residual);

        bool small = true;
        double sum = 0.0;
        VANTORLIB_UNROLL_SMALL_LOOP
        for (int i = 0; i < N; ++i)
        {
            x[i] -= residual[i];
            small = small && std::abs (residual[i]) <= tolerance;
            sum += residual[i];
        }
        if (small)
            return { iteration, true };
        if (iteration >= maxIterations || std::isnan (sum))
            return { iteration, false };
    }
}

/** The iteration count of a per-sample Newton solver since it was last taken: solves, iterations in all, and the
    most any single solve needed. Recording costs an addition and a comparison. */
struct NewtonIterationCounter
{
    std::int64_t solves = 0;
    std::int64_t iterations = 0;
    int worst = 0;

    void record (int count) noexcept
    {
        ++solves;
        iterations += count;
        worst = count > worst ? count : worst;
    }

    /** The counts so far; the counter starts again from zero. */
    NewtonIterationCounter take() noexcept
    {
        const NewtonIterationCounter counts = *this;
        *this = NewtonIterationCounter();
        return counts;
    }
};

} // namespace VantorLib

#undef VANTORLIB_UNROLL_SMALL_LOOP
