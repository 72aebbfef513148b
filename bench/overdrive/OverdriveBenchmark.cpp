// The overdrive pedal per sample in blocks of 512, at a clean and a saturated setting, and one control change.
//   build/release/bench/overdrive/overdrive_bench --benchmark_counters_tabular=true

#include "models/NamespacedGrimhollow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<double> testSignal()
{
    std::vector<double> x (blockSize);
    for (int i = 0; i < blockSize; ++i)
        x[size_t (i)] = 0.4 * std::sin (2.0 * std::numbers::pi * 110.0 * i / 44100.0) +
                        0.1 * std::sin (2.0 * std::numbers::pi * 1320.0 * i / 44100.0);
    return x;
}

void process (benchmark::State& state, float drive)
{
    Vantor::GrimhollowODModel pedal ("Overdrive", 44100.0f);
    pedal.reloadProgram();
    pedal.setParameterValue (Vantor::GrimhollowODModel::drive, drive);
    const auto input = testSignal();
    std::vector<double> output (blockSize);
    for (auto _ : state)
    {
        pedal.processMono (const_cast<double*> (input.data()), output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    // Seconds per sample (shown with an SI prefix: "8n" is 8 ns).
    state.counters["time/sample"] = benchmark::Counter (
        double (blockSize), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void cleanSetting (benchmark::State& state)
{
    process (state, 0.0f);
}
BENCHMARK (cleanSetting);

void saturatedSetting (benchmark::State& state)
{
    process (state, 1.0f);
}
BENCHMARK (saturatedSetting);

// "Tone": the tone circuit's coefficients and their bilinear transform.
void toneChange (benchmark::State& state)
{
    Vantor::GrimhollowODModel pedal ("Overdrive", 44100.0f);
    pedal.reloadProgram();
    float value = 0.0f;
    for (auto _ : state)
    {
        pedal.setParameterValue (Vantor::GrimhollowODModel::tone, value);
        value = value >= 1.0f ? 0.0f : value + 0.01f;
    }
}
BENCHMARK (toneChange);
} // namespace
