#pragma once

// The amp models' benchmark policy, shared by their benchmarks: the wrapper's processMono at 176.4 kHz on blocks of
// 512 samples (one 44.1 kHz host block of 128 frames at 4x), in ns per host frame ("per_frame" = block time / 128);
// the synthetic DI, a NaN block, a chain step alone on what it sees, Newton statistics and the construction cost.

#include "SyntheticGuitarDI.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <xmmintrin.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tessivar::bench::amp_models
{

constexpr float rate = 176400.0f;
constexpr int block = 512;
constexpr int hostFrames = 128;

inline std::vector<double> di (double peak, double seconds = 10.0)
{
    return tessivar::test::syntheticGuitarDI ({ rate, seconds, 1, peak });
}

inline void perFrame (benchmark::State& state, double framesPerIteration)
{
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * framesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The DI at the given peak through the wrapper, block after block. */
template <typename Wrapper>
void runDI (benchmark::State& state, Wrapper& w, double peak)
{
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush denormals, as the application's processing call does
    const std::vector<double> x = di (peak);
    std::vector<double> buffer (block);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (x.begin() + static_cast<long> (position), block, buffer.begin());
        w.processMono (buffer.data(), buffer.data(), block);
        benchmark::DoNotOptimize (buffer.data());
        position = position + 2 * block > x.size() ? 0 : position + block;
    }
    perFrame (state, hostFrames);
}

/** A block of NaN, again and again. */
template <typename Wrapper>
void runNaNBlocks (benchmark::State& state, Wrapper& w)
{
    std::vector<double> buffer (block);
    for (auto _ : state)
    {
        std::fill (buffer.begin(), buffer.end(), std::numeric_limits<double>::quiet_NaN());
        w.processMono (buffer.data(), buffer.data(), block);
        benchmark::DoNotOptimize (buffer.data());
    }
    perFrame (state, hostFrames);
}

/** One chain step alone: seen holds what the step sees; step (x) runs it on one sample. */
template <typename Step>
void runStep (benchmark::State& state, const std::vector<double>& seen, Step step)
{
    size_t position = 0;
    double sum = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < block; ++n)
            sum += step (seen[position + static_cast<size_t> (n)]);
        benchmark::DoNotOptimize (sum);
        position = position + 2 * block > seen.size() ? 0 : position + block;
    }
    perFrame (state, hostFrames);
}

/** Mean, p99 and maximum of per-sample Newton iteration counts, as counters prefix_mean, _p99, _max. */
inline void reportIterations (benchmark::State& state, const std::string& prefix, std::vector<int> counts)
{
    double mean = 0.0;
    for (int k : counts)
        mean += k;
    mean /= static_cast<double> (counts.size());
    std::sort (counts.begin(), counts.end());
    state.counters[prefix + "_mean"] = mean;
    state.counters[prefix + "_p99"] = counts[counts.size() * 99 / 100];
    state.counters[prefix + "_max"] = counts.back();
}

/** The construction time and the heap bytes in use per instance. */
template <typename Wrapper>
void runConstruction (benchmark::State& state)
{
    double bytes = 0.0;
    for (auto _ : state)
    {
        const struct mallinfo2 before = mallinfo2();
        auto w = std::make_unique<Wrapper> (rate);
        const struct mallinfo2 after = mallinfo2();
        bytes = static_cast<double> ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
        benchmark::DoNotOptimize (w.get());
    }
    state.counters["bytes"] = bytes;
}

} // namespace tessivar::bench::amp_models
