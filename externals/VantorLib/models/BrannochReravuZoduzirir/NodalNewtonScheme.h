#pragma once

#include "VantorLib/core/PackedType.h"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace VantorLib
{

/** The numerical scheme shared by the nodal triode circuits of the BrannochReravuZoduzirir head (the two clean circuits
    and the four-lane lead core), written once for a value type V: double, or a PackedType of four lanes.

    - capacitors are trapezoidal companions whose state is the previous sample's current;
    - the start value of a sample is the linear extrapolation 2 previous - older, and every restart goes back to the
      previous sample's solution;
    - damped Newton passes of 10, 19 and 37 iterations at step factors 1, a, a^2 (a = 0.72 in this head), then one
      further iteration at a^3 after which the sample has failed (Schedule);
    - a sample has converged when every undamped step component lies within the tolerance, in every lane; a NaN
      never does. */
namespace NodalNewton
{

/** The budget above which a sample has failed: 9, doubled to 18 and 36, then 72. */
inline constexpr std::int32_t budgetLimit = 39;

namespace detail
{
/** The packed forms: all lanes of a mask set, two masks combined, a mask of the lanes equal to zero. */
template <typename Mask>
bool allSet (const Mask& m) noexcept
{
    if constexpr (requires { m.lanes; })
    {
        bool all = true;
        for (const bool lane : m.lanes)
            all = all && lane;
        return all;
    }
    else
    {
#if VANTORLIB_HAS_SSE2
        return (_mm_movemask_pd (m.low) & _mm_movemask_pd (m.high)) == 3;
#endif
    }
}

template <typename Mask>
Mask both (const Mask& a, const Mask& b) noexcept
{
    Mask r;
    if constexpr (requires { a.lanes; })
    {
        for (int i = 0; i < 4; ++i)
            r.lanes[i] = a.lanes[i] && b.lanes[i];
    }
    else
    {
#if VANTORLIB_HAS_SSE2
        r.low = _mm_and_pd (a.low, b.low);
        r.high = _mm_and_pd (a.high, b.high);
#endif
    }
    return r;
}

template <typename T, int Set>
typename PackedType<T, Set>::Mask isZero (const PackedType<T, Set>& x) noexcept
{
    typename PackedType<T, Set>::Mask m;
    if constexpr (requires { m.lanes; })
    {
        for (int i = 0; i < 4; ++i)
            m.lanes[i] = x.values[i] == T (0);
    }
    else
    {
#if VANTORLIB_HAS_SSE2
        m.low = _mm_cmpeq_pd (x.low, _mm_setzero_pd());
        m.high = _mm_cmpeq_pd (x.high, _mm_setzero_pd());
#endif
    }
    return m;
}
} // namespace detail

/** The companion conductance of a capacitor of C farads at fs Hz: g = 2 C fs, formed as C (2 fs), which is the
    same number since doubling is exact. */
inline double companionConductance (double capacitance, double sampleRate) noexcept
{
    return capacitance * (2.0 * sampleRate);
}

template <typename T, int Set>
PackedType<T, Set> companionConductance (const PackedType<T, Set>& capacitance, double sampleRate) noexcept
{
    using Packed = PackedType<T, Set>;
    return capacitance * Packed (T (2.0 * sampleRate));
}

/** The companion current of a capacitor from terminal a to terminal b at the present iterate:
    g ((Va - Vb) - (Pa - Pb)) - i, with `across` = Va - Vb, `acrossBefore` = Pa - Pb (the committed voltages of the
    previous sample) and `history` = i, its current at the previous sample. A capacitance of 0 removes the element:
    the current is 0 whatever the history holds. */
inline double companionCurrent (double capacitance, double g, double across, double acrossBefore,
                                double history) noexcept
{
    return capacitance == 0.0 ? 0.0 : g * (across - acrossBefore) - history;
}

template <typename T, int Set>
PackedType<T, Set> companionCurrent (const PackedType<T, Set>& capacitance, const PackedType<T, Set>& g,
                                     const PackedType<T, Set>& across, const PackedType<T, Set>& acrossBefore,
                                     const PackedType<T, Set>& history) noexcept
{
    using Packed = PackedType<T, Set>;
    return select (detail::isZero (capacitance), Packed(), g * (across - acrossBefore) - history);
}

/** The start value of a node: the linear extrapolation 2 previous - older. */
inline double predictedVoltage (double previous, double older) noexcept
{
    return 2.0 * previous - older;
}

template <typename T, int Set>
PackedType<T, Set> predictedVoltage (const PackedType<T, Set>& previous, const PackedType<T, Set>& older) noexcept
{
    using Packed = PackedType<T, Set>;
    return Packed (T (2)) * previous - older;
}

/** Whether |d[n]| <= tolerance for every n (and every lane); a NaN component fails the test. */
inline bool allWithin (const double* d, int count, double tolerance) noexcept
{
    bool all = true;
    for (int n = 0; n < count; ++n)
        all &= std::fabs (d[n]) <= tolerance; // every component tested: no branch per component
    return all;
}

template <typename T, int Set>
bool allWithin (const PackedType<T, Set>* d, int count, T tolerance) noexcept
{
    using Packed = PackedType<T, Set>;
    const Packed limit (tolerance);
    // max (x, -x) is |x|, and a NaN where x is one, so that the comparison fails there.
    auto mask = lessOrEqual (max (d[0], -d[0]), limit);
    for (int n = 1; n < count; ++n)
        mask = detail::both (mask, lessOrEqual (max (d[n], -d[n]), limit));
    return detail::allSet (mask);
}

/** Whether every d[n] (every lane) is finite. */
inline bool allFinite (const double* d, int count) noexcept
{
    double sum = 0.0;
    for (int n = 0; n < count; ++n)
        sum += d[n] - d[n]; // 0 for a finite value, NaN for an infinite or NaN one
    return sum == 0.0;
}

template <typename T, int Set>
bool allFinite (const PackedType<T, Set>* d, int count) noexcept
{
    using Packed = PackedType<T, Set>;
    Packed sum = d[0] - d[0];
    for (int n = 1; n < count; ++n)
        sum = sum + (d[n] - d[n]);
    return detail::allSet (lessOrEqual (sum, Packed())); // a NaN lane compares false
}

/** The iteration schedule of one sample: the step factor a (V, per lane when packed), the budget b and the count
    i of the present pass. The solver runs

        Schedule s (iterationBudget);
        for (;;)
        {
            if (s.passIsOver()) { s.restart (stepFactor); V = previous voltages; }
            solve the step d, V = V - s.stepFactor * d;
            if (s.hasFailed()) -> failure;
            if (allWithin (d, tolerance)) -> commit;
            s.next();
        }

    so that with a budget of 9 a sample runs at most 10 + 19 + 37 + 1 = 67 iterations, and the last one never
    converges. endPass() ends the present pass at once: the solver calls it when a step is not finite, since a
    non-finite iterate stays so until the next restart. */
template <typename V>
struct Schedule
{
    V stepFactor;
    std::int32_t budget;
    std::int32_t count = 0;

    explicit Schedule (std::int32_t iterationBudget) noexcept : stepFactor (1.0), budget (iterationBudget)
    {
        assert (iterationBudget > 0); // a budget of 0 would never grow past the limit
    }

    bool passIsOver() const noexcept { return count > budget; }

    void restart (const V& damping) noexcept
    {
        stepFactor = stepFactor * damping;
        budget = 2 * budget;
        count = 0;
    }

    bool hasFailed() const noexcept { return budget > budgetLimit; }
    void next() noexcept { ++count; }
    void endPass() noexcept { count = budget; }
};

/** One node's voltages, kept together: the present Newton iterate (scratch within one sample), the converged value
    of the previous sample and that of the sample before it. */
template <typename V>
struct NodeVoltages
{
    V voltages;
    V previousVoltages;
    V olderVoltages;
};

/** Figures of the last sample and a failure count, for tests and benchmarks; T is the scalar type. */
template <typename T>
struct Diagnostics
{
    std::int32_t lastIterations = 0; ///< Newton iterations of the last sample (0 for a non-finite input)
    std::int32_t lastPasses = 0;     ///< passes begun in the last sample (1-4; 0 for a non-finite input)
    T lastStepFactor = T (0);        ///< the step factor of the last iteration (lane 0's when packed)
    std::uint64_t failures = 0;      ///< failed samples since construction
    /** Test switch: a non-finite step ends its pass at once (true, the normal behaviour) or the pass runs out its
        budget (false). The outputs and the state are the same either way; only the cost differs. */
    bool skipNonFinitePasses = true;
};

/** How one sample's solve ended. */
template <typename V>
struct SampleSolve
{
    std::int32_t iterations = 0;
    std::int32_t passes = 1;
    bool failed = false;
    V stepFactor; ///< the step factor of the last iteration
};

/** One sample's damped Newton iterations on the schedule above. restart() puts the iterate back at the previous
    sample's solution; iterate (a) runs one iteration with step factor a (solve the undamped step d, update the
    iterate by a d, and whatever the circuit sets after an update) and returns d, `count` values that stay valid
    until the next call. The sample has converged when every component of d is within the tolerance; it has failed
    after the iteration that follows the last restart, whatever its step. A non-finite step ends its pass at once
    when endNonFinitePasses is set (the iterate stays non-finite until the next restart anyway). */
template <typename V, typename T, typename Restart, typename Iterate>
SampleSolve<V> solveSample (std::int32_t iterationBudget, const V& damping, T tolerance, int count,
                            bool endNonFinitePasses, Restart&& restart, Iterate&& iterate) noexcept
{
    Schedule<V> schedule (iterationBudget);
    SampleSolve<V> result;
    for (;;)
    {
        if (schedule.passIsOver())
        {
            schedule.restart (damping);
            restart();
            ++result.passes;
        }
        const auto* d = iterate (schedule.stepFactor);
        ++result.iterations;
        if (schedule.hasFailed())
        {
            result.failed = true;
            break;
        }
        if (allWithin (d, count, tolerance))
            break;
        if (endNonFinitePasses && !allFinite (d, count))
            schedule.endPass();
        schedule.next();
    }
    result.stepFactor = schedule.stepFactor;
    return result;
}

} // namespace NodalNewton
} // namespace VantorLib
