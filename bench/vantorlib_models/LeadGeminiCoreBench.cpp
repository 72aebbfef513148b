// Cost of the BrannochReravuZoduzirir head's lead core at 176.4 kHz, one core, as the preamp runs it (process, then
// the lane hand-over). Targets: one Newton iteration of the four lanes at most 250 ns; a sample of a 0.5 V sine at
// most 650 ns on average, in blocks of 512 (128 frames at 44.1 kHz, four times oversampled); a sample of silence at
// most 250 ns. "per_sample" and "per_iteration" are times; "per_frame" is four samples (a 44.1 kHz frame);
// "iterations" the mean per sample and "with_N" the share of samples that took N iterations (N = 5: 5 or more).
// Each case runs for the SSE2 build and the portable (scalar loop) build of the packed type.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirLeadGeminiCore.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using namespace VantorLib;
constexpr float rate = 176400.0f;
constexpr int blockSize = 512;

template <int Set>
std::unique_ptr<BrannochReravuZoduzirirLeadGeminiCore<double, Set>> makeCore()
{
    const auto& sets = BrannochReravuZoduzirirTriodeModels::vectorizedLeadDeviceSets<Set>();
    return std::make_unique<BrannochReravuZoduzirirLeadGeminiCore<double, Set>> (rate, sets.setA, sets.setB);
}

std::vector<double> sine (double amplitude, int length)
{
    std::vector<double> x (static_cast<size_t> (length));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * std::sin (2.0 * std::numbers::pi * 110.0 * static_cast<double> (n) / rate);
    return x;
}

/** The signal in blocks of 512, cycled; counters per sample and the iteration histogram. */
template <int Set>
void signal (benchmark::State& state, double amplitude)
{
    auto core = makeCore<Set>();
    // A whole number of 110 Hz periods (one second), so that the cycled signal has no seam.
    const auto x = sine (amplitude, static_cast<int> (rate));
    size_t position = 0;
    double histogram[6] = {};
    double iterations = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            core->process (x[position]);
            core->handOverLaneOutputs();
            const int count = core->diagnostics.lastIterations;
            iterations += count;
            histogram[count < 5 ? count : 5] += 1.0;
            position = position + 1 == x.size() ? 0 : position + 1;
        }
        benchmark::DoNotOptimize (core->nodeOutputs[7]);
    }
    const double samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_frame"] =
        benchmark::Counter (samples / 4.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["iterations"] = iterations / samples;
    for (int count = 1; count <= 5; ++count)
        state.counters["with_" + std::to_string (count)] = histogram[count] / samples;
    state.counters["failures"] = static_cast<double> (core->diagnostics.failures);
}

/** Samples that never converge (tolerance 0): 67 iterations each, then a failure; the time per iteration. */
template <int Set>
void iteration (benchmark::State& state)
{
    auto core = makeCore<Set>();
    core->tolerance = 0.0f;
    double iterations = 0.0;
    for (auto _ : state)
    {
        core->process (0.01);
        iterations += core->diagnostics.lastIterations;
        benchmark::DoNotOptimize (core->nodeOutputs[7]);
    }
    state.counters["per_iteration"] =
        benchmark::Counter (iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The four law calls of one iteration alone (grid A, plate A, grid B, plate B), at the lanes' idle points. */
template <int Set>
void lawCalls (benchmark::State& state)
{
    using Packed = PackedType<double, Set>;
    const auto core = makeCore<Set>();
    const auto& a = *core->deviceSetA;
    const auto& b = *core->deviceSetB;
    const Packed* v = core->idleVoltages;
    const Packed u;
    Packed out[16];
    for (auto _ : state)
    {
        a.gridCurrentModel->calculateGridCurrentAndDerivatives (u, v[1], v[0], out[0], out[1], out[2], out[3]);
        a.plateCurrentModel->calculatePlateCurrentAndDerivatives (u, v[1], v[0], out[4], out[5], out[6], out[7]);
        b.gridCurrentModel->calculateGridCurrentAndDerivatives (v[5], v[7], v[6], out[8], out[9], out[10], out[11]);
        b.plateCurrentModel->calculatePlateCurrentAndDerivatives (v[5], v[7], v[6], out[12], out[13], out[14], out[15]);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
}

void sineSse2 (benchmark::State& state)
{
    signal<InstructionSet::sse2> (state, 0.5);
}
void sinePortable (benchmark::State& state)
{
    signal<InstructionSet::portable> (state, 0.5);
}
void silenceSse2 (benchmark::State& state)
{
    signal<InstructionSet::sse2> (state, 0.0);
}
void silencePortable (benchmark::State& state)
{
    signal<InstructionSet::portable> (state, 0.0);
}
void hotSineSse2 (benchmark::State& state)
{
    signal<InstructionSet::sse2> (state, 4.0);
}

BENCHMARK (iteration<InstructionSet::sse2>)->Name ("LeadCore/Iteration/SSE2");
BENCHMARK (iteration<InstructionSet::portable>)->Name ("LeadCore/Iteration/Portable");
BENCHMARK (lawCalls<InstructionSet::sse2>)->Name ("LeadCore/FourLawCalls/SSE2");
BENCHMARK (lawCalls<InstructionSet::portable>)->Name ("LeadCore/FourLawCalls/Portable");
BENCHMARK (sineSse2)->Name ("LeadCore/Sine0.5V/SSE2");
BENCHMARK (sinePortable)->Name ("LeadCore/Sine0.5V/Portable");
BENCHMARK (silenceSse2)->Name ("LeadCore/Silence/SSE2");
BENCHMARK (silencePortable)->Name ("LeadCore/Silence/Portable");
BENCHMARK (hotSineSse2)->Name ("LeadCore/Sine4V/SSE2");

} // namespace
