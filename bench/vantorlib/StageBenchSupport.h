// Timing helpers of the stage benchmarks: a stage run over an input, reset before each pass, timed per sample.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace tessivar::bench
{

/** The "per_sample" counter: the time of one sample, for samplesPerIteration samples in each timed iteration. */
inline void perSample (benchmark::State& state, std::size_t samplesPerIteration)
{
    state.counters["per_sample"] = benchmark::Counter (double (state.iterations()) * double (samplesPerIteration),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The input through the stage, reset before each pass, timed per sample. */
template <typename Stage>
void timePasses (benchmark::State& state, Stage& stage, const std::vector<double>& input)
{
    double sink = 0.0;
    for (auto _ : state)
    {
        stage.resetMemory();
        for (const double x : input)
            sink += stage.process (x);
    }
    benchmark::DoNotOptimize (sink);
    perSample (state, input.size());
}

} // namespace tessivar::bench
