// Cost of one spline-table lookup as the tabulated stages make it per sample: a table the size of a plate-voltage
// curve (6931 samples on a 0.1 V grid), queried at random points inside and around the span. Target: at most 5 ns
// a lookup. "per_call" is the time of one lookup.

#include "VantorLib/tables/ClampedSplineTable.h"
#include "VantorLib/tables/SplineTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace VantorLib;
constexpr int batch = 1024;

std::vector<double> grid()
{
    std::vector<double> x (6931);
    x[0] = -231.0;
    for (size_t i = 1; i < x.size(); ++i)
        x[i] = x[i - 1] + 0.1;
    return x;
}

std::vector<double> curve (const std::vector<double>& x)
{
    std::vector<double> y;
    for (const double v : x)
        y.push_back (463.0 - 451.0 / (1.0 + std::exp (-(v + 20.0) / 6.0)));
    return y;
}

std::vector<double> queries (double low, double high)
{
    std::mt19937_64 rng (9);
    std::uniform_real_distribution<double> q (low, high);
    std::vector<double> v (batch);
    for (auto& x : v)
        x = q (rng);
    return v;
}

template <typename Table>
void lookups (benchmark::State& state, const Table& table, const std::vector<double>& q)
{
    double sum = 0.0;
    for (auto _ : state)
        for (const double x : q)
            sum += table.lookup (x);
    benchmark::DoNotOptimize (sum);
    state.counters["per_call"] = benchmark::Counter (static_cast<double> (state.iterations()) * batch,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void splineLookup (benchmark::State& state)
{
    const auto x = grid();
    const auto y = curve (x);
    const auto table = SplineTable::fromBorrowedArrays (x.data(), y.data(), static_cast<std::int32_t> (x.size()));
    // state.range (0): 0 inside the span only, 1 also beyond both ends.
    lookups (state, *table, state.range (0) == 0 ? queries (-230.0, 461.0) : queries (-300.0, 530.0));
}

void clampedLookup (benchmark::State& state)
{
    const auto x = grid();
    const auto y = curve (x);
    using Spline = ClampedSplineTable::Spline;
    const auto n = static_cast<std::int32_t> (x.size());
    const ClampedSplineTable table (Spline::copyOf (x.data(), n), Spline::copyOf (y.data(), n), n);
    lookups (state, table, queries (-300.0, 530.0));
}
} // namespace

BENCHMARK (splineLookup)->Arg (0)->Arg (1);
BENCHMARK (clampedLookup);
