// One coefficient evaluation of each SVT stage filter (knob law or switch reading, coefficients, bilinear
// transform), reached through setParameter with alternating values so that every call recomputes. Target: at most
// 2 us per evaluation.

#include "VantorLib/models/AmpegSVT/NamespacedAmpegSVTIncludeAll.h"

#include "StageFilterBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_InputFilter (benchmark::State& state)
{
    VantorLib::AmpegSVTInputFilter filter (192000.0f, 5000.0);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_InputFilter);

void BM_Interstage23Channel1 (benchmark::State& state)
{
    VantorLib::AmpegSVTInterstage23Channel1 filter (192000.0f, 2794.5218741975814);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage23Channel1);

void BM_MidControlChannel1 (benchmark::State& state)
{
    VantorLib::AmpegSVTMidControlChannel1 filter (192000.0f);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_MidControlChannel1);

void BM_TonestackChannel1 (benchmark::State& state)
{
    VantorLib::AmpegSVTTonestackChannel1 filter (192000.0f, 38238.29922259242);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_TonestackChannel1);

void BM_LinearizedPowerAmp (benchmark::State& state)
{
    VantorLib::AmpegSVTLinearizedPowerAmp filter (VantorLib::AmpegSVTLinearizedPowerAmp::Output::powerStage, 192000.0f);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_LinearizedPowerAmp);
} // namespace
