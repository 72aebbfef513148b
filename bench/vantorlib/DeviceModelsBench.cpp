// Cost of the device current laws as the stage solvers call them: one combined call through the interface (a
// virtual call) per operating point, over a rotating set of operating points that cross cut-off and the knee.
// Targets: the combined Vantor plate law and quadratic-to-linear grid law at most 10 ns a call, a four-lane call at
// most 1.5 times one scalar call. "per_call" is the time of one call.

#include "VantorLib/devices/KorenTriodePlateCurrentModel.h"
#include "VantorLib/devices/QuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VantorTriodePlateCurrentModel.h"
#include "VantorLib/devices/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "VantorLib/devices/VectorizedVantorTriodePlateCurrentModelV2.h"
#include "VantorLib/devices/ZoelzerTriodeGridCurrentModel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using namespace VantorLib;
constexpr int batch = 256;

struct Point
{
    double vg, vk, vp;
};

// Conducting points (above cut-off for every law), so that every call does the whole evaluation.
std::vector<Point> points()
{
    std::mt19937_64 rng (5);
    std::uniform_real_distribution<double> grid (-1.5, 8.0), plate (20.0, 400.0);
    std::vector<Point> p (batch);
    for (auto& x : p)
        x = { grid (rng) + 1.5, 1.5, plate (rng) + 1.5 };
    return p;
}

void perCall (benchmark::State& state, int callsPerIteration)
{
    state.counters["per_call"] = benchmark::Counter (static_cast<double> (state.iterations()) * callsPerIteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** One combined call per operating point through the interface pointer (call (model, point, outputs...)). */
template <typename Interface, typename Call>
void scalarLaw (benchmark::State& state, const Interface& law, Call call)
{
    const Interface* model = &law;
    benchmark::DoNotOptimize (model);
    const auto p = points();
    double sum = 0.0;
    for (auto _ : state)
        for (const auto& x : p)
        {
            double i, dg, dk, dp;
            call (*model, x, i, dg, dk, dp);
            sum += i + dg + dk + dp;
        }
    benchmark::DoNotOptimize (sum);
    perCall (state, batch);
}

void plateLaw (benchmark::State& state, const TriodePlateCurrentModel& law)
{
    scalarLaw (state, law,
               [] (const TriodePlateCurrentModel& m, const Point& x, double& i, double& dg, double& dk, double& dp)
               { m.calculatePlateCurrentAndDerivatives (x.vg, x.vk, x.vp, i, dg, dk, dp); });
}

void gridLaw (benchmark::State& state, const TriodeGridCurrentModel& law)
{
    scalarLaw (state, law,
               [] (const TriodeGridCurrentModel& m, const Point& x, double& i, double& dg, double& dk, double& dp)
               { m.calculateGridCurrentAndDerivatives (x.vg, x.vk, x.vp, i, dg, dk, dp); });
}

void vantorPlate (benchmark::State& state)
{
    plateLaw (state, VantorTriodePlateCurrentModel ({ 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16 }));
}

void vantorPlateNoQ (benchmark::State& state)
{
    // The scalar twin of one lane of the four-lane law below.
    plateLaw (state, VantorTriodePlateCurrentModel ({ 79.334984, 2.202666576e-7, 0.42, 1.6743249e-6, 14.645, 0.0 }));
}

void korenPlate (benchmark::State& state)
{
    plateLaw (state, KorenTriodePlateCurrentModel ({ 94.08, 1.4, 1770, 630, 216, 0.424 }));
}

void quadraticGrid (benchmark::State& state)
{
    gridLaw (state, QuadraticToLinearTriodeGridCurrentModel ({ 2.152147111422227e-4, 0, 0, 5 }));
}

void zoelzerGrid (benchmark::State& state)
{
    gridLaw (state, ZoelzerTriodeGridCurrentModel ({ 1.156, 3.263e-4, 11.99, 0 }));
}

template <int Set>
void fourLanePlate (benchmark::State& state)
{
    using Packed = PackedType<double, Set>;
    const VectorizedVantorTriodePlateCurrentModelV2<double, Set> law (
        { 79.334984, 2.202666576e-7, 0.42, 1.6743249e-6, 14.645 });
    const VectorizedTriodePlateCurrentModel<double, Set>* model = &law;
    benchmark::DoNotOptimize (model);
    const auto p = points();
    std::vector<Packed> vg, vk, vp;
    for (int i = 0; i < batch; ++i)
    {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % batch];
        vg.emplace_back (a.vg, b.vg, a.vg + 0.1, b.vg - 0.1);
        vk.emplace_back (a.vk, b.vk, a.vk, b.vk);
        vp.emplace_back (a.vp, b.vp, b.vp, a.vp);
    }
    Packed sum;
    for (auto _ : state)
        for (int i = 0; i < batch; ++i)
        {
            Packed c, dg, dk, dp;
            model->calculatePlateCurrentAndDerivatives (vg[i], vk[i], vp[i], c, dg, dk, dp);
            sum = sum + (c + dg + dk + dp);
        }
    benchmark::DoNotOptimize (sum);
    perCall (state, batch);
}

template <int Set>
void fourLaneGrid (benchmark::State& state)
{
    using Packed = PackedType<double, Set>;
    const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, Set> law ({ 2.152147111422227e-4, 0, 0, 5 });
    const VectorizedTriodeGridCurrentModel<double, Set>* model = &law;
    benchmark::DoNotOptimize (model);
    const auto p = points();
    std::vector<Packed> vg, vk;
    for (int i = 0; i < batch; ++i)
    {
        vg.emplace_back (p[i].vg, p[(i + 1) % batch].vg, p[(i + 2) % batch].vg, p[(i + 3) % batch].vg);
        vk.emplace_back (1.5);
    }
    Packed sum;
    for (auto _ : state)
        for (int i = 0; i < batch; ++i)
        {
            Packed c, dg, dk, dp;
            model->calculateGridCurrentAndDerivatives (vg[i], vk[i], vk[i], c, dg, dk, dp);
            sum = sum + (c + dg + dk + dp);
        }
    benchmark::DoNotOptimize (sum);
    perCall (state, batch);
}
} // namespace

BENCHMARK (vantorPlate);
BENCHMARK (vantorPlateNoQ);
BENCHMARK (fourLanePlate<InstructionSet::sse2>)->Name ("fourLanePlate/sse2");
BENCHMARK (fourLanePlate<InstructionSet::portable>)->Name ("fourLanePlate/portable");
BENCHMARK (quadraticGrid);
BENCHMARK (fourLaneGrid<InstructionSet::sse2>)->Name ("fourLaneGrid/sse2");
BENCHMARK (fourLaneGrid<InstructionSet::portable>)->Name ("fourLaneGrid/portable");
BENCHMARK (korenPlate);
BENCHMARK (zoelzerGrid);
