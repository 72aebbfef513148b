// Cost of the BrannochReravuZoduzirir head's clean circuits at 176.4 kHz, one core, chained as the preamp runs them
// (circuit 2 takes circuit 1's output of the same sample). Targets: one Newton iteration of either circuit at most
// 150 ns; a sample of the chained pair on a 0.5 V sine at most 800 ns on average, in blocks of 512 (about 300 ns
// leaves the head its goal); a sample of silence at most 250 ns. "per_sample" and "per_iteration" are times;
// "per_frame" is four samples (a 44.1 kHz frame at 4x); "iterations1/2" the mean per sample of each circuit and
// "c1_with_N" / "c2_with_N" the share of samples that took N iterations (N = 5: 5 or more).

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"
#include "VantorLib/models/BrannochReravuZoduzirir/CleanCircuitSolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace VantorLib;
constexpr float rate = 176400.0f;
constexpr int blockSize = 512;

template <typename Core>
std::unique_ptr<Core> make()
{
    const auto& hd = BrannochReravuZoduzirirTriodeModels::hdModel();
    return std::make_unique<Core> (rate, hd, hd);
}

/** The chained pair over a 110 Hz sine of the given amplitude in blocks of 512, cycled over one second (a whole
    number of periods, so no seam); counters per sample and both iteration histograms. */
void chain (benchmark::State& state, double amplitude)
{
    auto first = make<BrannochReravuZoduzirirCleanCore1>();
    auto second = make<BrannochReravuZoduzirirCleanCore2>();
    std::vector<double> x (static_cast<size_t> (rate));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * std::sin (2.0 * std::numbers::pi * 110.0 * static_cast<double> (n) / rate);
    size_t position = 0;
    double histogram[2][6] = {};
    double iterations[2] = {};
    double y = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            y += second->process (first->process (x[position]));
            const int counts[2] = { first->diagnostics.lastIterations, second->diagnostics.lastIterations };
            for (int c = 0; c < 2; ++c)
            {
                iterations[c] += counts[c];
                histogram[c][counts[c] < 5 ? counts[c] : 5] += 1.0;
            }
            position = position + 1 == x.size() ? 0 : position + 1;
        }
        benchmark::DoNotOptimize (y);
    }
    const double samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_frame"] =
        benchmark::Counter (samples / 4.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (int c = 0; c < 2; ++c)
    {
        const std::string circuit = std::to_string (c + 1);
        state.counters["iterations" + circuit] = iterations[c] / samples;
        for (int count = 1; count <= 5; ++count)
            state.counters["c" + circuit + "_with_" + std::to_string (count)] = histogram[c][count] / samples;
    }
    state.counters["failures"] = static_cast<double> (first->diagnostics.failures + second->diagnostics.failures);
}

/** Samples that never converge (tolerance 0): 67 iterations each, then a failure; the time per iteration. */
template <typename Core>
void iteration (benchmark::State& state)
{
    auto core = make<Core>();
    core->tolerance = 0.0f;
    double iterations = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (core->process (0.01));
        iterations += core->diagnostics.lastIterations;
    }
    state.counters["per_iteration"] =
        benchmark::Counter (iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sine (benchmark::State& state)
{
    chain (state, 0.5);
}
void silence (benchmark::State& state)
{
    chain (state, 0.0);
}
void hotSine (benchmark::State& state)
{
    chain (state, 2.0);
}

BENCHMARK (iteration<BrannochReravuZoduzirirCleanCore1>)->Name ("CleanCircuit1/Iteration");
BENCHMARK (iteration<BrannochReravuZoduzirirCleanCore2>)->Name ("CleanCircuit2/Iteration");
BENCHMARK (sine)->Name ("CleanChain/Sine0.5V");
BENCHMARK (silence)->Name ("CleanChain/Silence");
BENCHMARK (hotSine)->Name ("CleanChain/Sine2V");

} // namespace
