// The Purple Nightmare reactive power-amp filter: each generated tap evaluation alone, the whole coefficient
// function of one filter (knob mapping, evaluation, trim, bilinear transform) and one knob change of the amplifier,
// which runs it in both filters. Targets: each tap evaluation at most 60 us, the whole function at most 70 us per
// filter, one knob change of both filters at most 150 us.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpReactive.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirPowerAmpTaps.h"

#include <benchmark/benchmark.h>

namespace
{
using Reactive = VantorLib::BrannochReravuZoduzirirPowerAmpReactive;
namespace Taps = VantorLib::BrannochReravuZoduzirirPowerAmpTaps;

template <void (*Evaluate) (const double*, double*, double*) noexcept>
void BM_TapEvaluation (benchmark::State& state)
{
    const float knobs[6] = { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    Reactive::Mapping mapping = Reactive::mapKnobs (knobs, VantorLib::BrannochReravuZoduzirirLoad::nearResistive, 1.0);
    double den[11], num[11];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (mapping.symbols);
        Evaluate (mapping.symbols, den, num);
        benchmark::DoNotOptimize (den);
        benchmark::DoNotOptimize (num);
    }
}
BENCHMARK (BM_TapEvaluation<Taps::evaluateTap0>)->Name ("BM_Tap0Evaluation");
BENCHMARK (BM_TapEvaluation<Taps::evaluateTap2>)->Name ("BM_Tap2Evaluation");

void pipeline (benchmark::State& state, Reactive::OutputTap::Value tap)
{
    Reactive filter (176400.0f, tap);
    filter.speakerLoad = VantorLib::BrannochReravuZoduzirirLoad::nearResistive;
    float value = 0.3f;
    for (auto _ : state)
    {
        filter.setParameter (4, value, true);
        benchmark::DoNotOptimize (filter.getDigitalNumerator()[0]);
        value = value < 0.5f ? 0.7f : 0.3f;
    }
}

void BM_PipelineTap0 (benchmark::State& state)
{
    pipeline (state, Reactive::OutputTap::beforePushPull);
}
BENCHMARK (BM_PipelineTap0);

void BM_PipelineTap2 (benchmark::State& state)
{
    pipeline (state, Reactive::OutputTap::afterPushPull);
}
BENCHMARK (BM_PipelineTap2);

// One knob change of the amplifier: tap 0, then tap 2.
void BM_KnobChangeBothFilters (benchmark::State& state)
{
    Reactive tap0 (176400.0f, Reactive::OutputTap::beforePushPull);
    Reactive tap2 (176400.0f, Reactive::OutputTap::afterPushPull);
    float value = 0.3f;
    for (auto _ : state)
    {
        tap0.setParameter (3, value, true);
        tap2.setParameter (3, value, true);
        benchmark::DoNotOptimize (tap2.getDigitalNumerator()[0]);
        value = value < 0.5f ? 0.7f : 0.3f;
    }
}
BENCHMARK (BM_KnobChangeBothFilters);
} // namespace
