// One coefficient evaluation of each knob-driven VH4 stage filter (knob law, coefficients, bilinear transform),
// reached through setParameter with alternating values so that every call recomputes. Targets: a glided interstage
// at most 150 ns (it runs on the audio thread during a glide), the power amp at most 2 us, a tone stack at most
// 10 us.

#include "VantorLib/models/DiezelVH4/NamespacedDiezelVH4IncludeAll.h"

#include "StageFilterBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double stageZs = 41095.890410958906;

void BM_Interstage12Channel2 (benchmark::State& state)
{
    VantorLib::DiezelVH4Interstage12Channel2 filter (192000.0f, stageZs);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage12Channel2);

void BM_Interstage23Channel2 (benchmark::State& state)
{
    VantorLib::DiezelVH4Interstage23Channel2 filter (192000.0f, stageZs);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage23Channel2);

void BM_Interstage12Channel3 (benchmark::State& state)
{
    VantorLib::DiezelVH4Interstage12Channel3 filter (192000.0f, stageZs);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage12Channel3);

void BM_LinearizedPowerAmp (benchmark::State& state)
{
    VantorLib::DiezelVH4LinearizedPowerAmp filter (192000.0f, 1000.0);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_LinearizedPowerAmp);

void BM_TonestackChannel2 (benchmark::State& state)
{
    VantorLib::DiezelVH4TonestackChannel2 filter (192000.0f, stageZs);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_TonestackChannel2);
} // namespace
