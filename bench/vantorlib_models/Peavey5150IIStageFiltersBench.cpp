// One coefficient evaluation of each knob-driven 5150 II stage filter (knob law, coefficients, bilinear transform),
// reached through setParameter with alternating values so that every call recomputes. Targets: the tone stack at
// most 10 us per evaluation, the others at most 2 us.

#include "VantorLib/models/Peavey5150II/Peavey5150IIFixedFilters.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IIInterstage12Lead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IILinearizedPowerAmpLead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IITonestackLead.h"

#include "StageFilterBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_TonestackLead (benchmark::State& state)
{
    VantorLib::Peavey5150IITonestackLead filter (192000.0f, 12975.634568308598);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_TonestackLead);

void BM_LinearizedPowerAmpLead (benchmark::State& state)
{
    VantorLib::Peavey5150IILinearizedPowerAmpLead filter (192000.0f, 57591.7742603497);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_LinearizedPowerAmpLead);

void BM_Interstage12Lead (benchmark::State& state)
{
    VantorLib::Peavey5150IIInterstage12Lead filter (192000.0f, 48165.1376146789);
    tessivar::bench::evaluateStageFilter (state, filter);
}
BENCHMARK (BM_Interstage12Lead);

// A fixed filter's whole set-up (the table and its transform), for comparison.
void BM_FXLoopConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        VantorLib::Peavey5150IIFXLoop filter (192000.0f, 654.128835219043);
        benchmark::DoNotOptimize (filter.getDigitalNumerator()[3]);
    }
}
BENCHMARK (BM_FXLoopConstruction);
} // namespace
