// One coefficient evaluation of each knob-driven Uberschall stage filter (knob law, coefficients, bilinear
// transform), reached through setParameter with alternating values so that every call recomputes. Targets: the clean
// tone stack at most 5 us per evaluation, the others at most 2 us.

#include "VantorLib/models/Uberschall/UberschallInterstage12.h"
#include "VantorLib/models/Uberschall/UberschallLinearizedPowerAmp.h"
#include "VantorLib/models/Uberschall/UberschallTonestackClean.h"
#include "VantorLib/models/Uberschall/UberschallTonestackLead.h"

#include "StageFilterEvaluation.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_Interstage12Clean (benchmark::State& state)
{
    VantorLib::UberschallInterstage12Clean filter (192000.0f, 46391.75257731959);
    evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage12Clean);

void BM_Interstage12Lead (benchmark::State& state)
{
    VantorLib::UberschallInterstage12Lead filter (192000.0f, 46391.75257731959);
    evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage12Lead);

void BM_TonestackClean (benchmark::State& state)
{
    VantorLib::UberschallTonestackClean filter (192000.0f, 46391.75257731959);
    evaluateStageFilter (state, filter);
}
BENCHMARK (BM_TonestackClean);

void BM_TonestackLead (benchmark::State& state)
{
    VantorLib::UberschallTonestackLead filter (192000.0f, 1680.3681298795307);
    evaluateStageFilter (state, filter);
}
BENCHMARK (BM_TonestackLead);

void BM_LinearizedPowerAmpClean (benchmark::State& state)
{
    VantorLib::UberschallLinearizedPowerAmpClean filter (192000.0f, 70000.0);
    evaluateStageFilter (state, filter);
}
BENCHMARK (BM_LinearizedPowerAmpClean);

void BM_LinearizedPowerAmpLead (benchmark::State& state)
{
    VantorLib::UberschallLinearizedPowerAmpLead filter (192000.0f, 70000.0);
    evaluateStageFilter (state, filter);
}
BENCHMARK (BM_LinearizedPowerAmpLead);
} // namespace
