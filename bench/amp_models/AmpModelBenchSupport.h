#pragma once

// What the amp models' benchmarks share: the DI at the native rate, the per-host-frame counter, the block loop over
// a DI, the Newton statistics of one stage and the construction cost.

#include "SyntheticGuitarDI.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <xmmintrin.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ampbench
{

constexpr float nativeRate = 176400.0f;
constexpr int modelBlock = 512; // one 44.1 kHz host block of 128 frames at 4x
constexpr int hostFrames = 128;

inline std::vector<double> di (double peak, double seconds = 10.0)
{
    return tessivar::test::syntheticGuitarDI ({ nativeRate, seconds, 1, peak });
}

/** "per_frame": the time of one iteration divided by framesPerIteration. */
inline void perFrame (benchmark::State& state, double framesPerIteration)
{
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * framesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Blocks of the DI through process (in place), one block per iteration, wrapping around. */
template <typename Process>
void runBlocks (benchmark::State& state, const std::vector<double>& x, Process&& process)
{
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush denormals, as the application's processing call does
    std::vector<double> buffer (modelBlock);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (x.begin() + static_cast<long> (position), modelBlock, buffer.begin());
        process (buffer.data(), modelBlock);
        benchmark::DoNotOptimize (buffer.data());
        position = position + 2 * modelBlock > x.size() ? 0 : position + modelBlock;
    }
    perFrame (state, hostFrames);
}

/** Mean, p99 and maximum of per-sample iteration counts as counters prefix_mean, prefix_p99, prefix_max. */
inline void newtonCounters (benchmark::State& state, const std::string& prefix, std::vector<int> counts)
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

/** The time of one construction per iteration and the heap bytes in use per instance ("bytes"). */
template <typename Make>
void construction (benchmark::State& state, Make&& make)
{
    double bytes = 0.0;
    for (auto _ : state)
    {
        const struct mallinfo2 before = mallinfo2();
        auto w = make();
        const struct mallinfo2 after = mallinfo2();
        bytes = static_cast<double> ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
        benchmark::DoNotOptimize (w.get());
    }
    state.counters["bytes"] = bytes;
}

} // namespace ampbench
