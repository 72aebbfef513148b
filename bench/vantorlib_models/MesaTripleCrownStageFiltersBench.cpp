// One coefficient evaluation of each knob-driven Triple Crown stage filter (knob laws, coefficients, bilinear
// transform), reached through setParameter with alternating values; the knobs are set in turn, so some calls land on
// a knob that leaves the coefficients as they were but still recompute them. Target: at most 2 us each.

#include "VantorLib/models/MesaTripleCrown/NamespacedMesaTripleCrownIncludeAll.h"

#include "StageFilterBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double stage1Zs = 48672.566371681416;
constexpr double followerZs = 2885.4501812981975;

void BM_Interstage12Orange (benchmark::State& state)
{
    VantorLib::MesaTripleCrownInterstage12Orange filter (176400.0f, stage1Zs);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage12Orange);

void BM_TonestackRed (benchmark::State& state)
{
    VantorLib::MesaTripleCrownTonestackRed filter (176400.0f, followerZs);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_TonestackRed);

void BM_LinearizedPowerAmp (benchmark::State& state)
{
    VantorLib::MesaTripleCrownLinearizedPowerAmp filter (176400.0f);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_LinearizedPowerAmp);
} // namespace
