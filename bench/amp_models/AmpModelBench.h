#pragma once

// What the amp-model benchmarks share: the policy's rate and block (176.4 kHz, 512 samples = one 44.1 kHz host
// block of 128 frames at 4x), the ns-per-host-frame counter, the synthetic DI, the steady-state chain loop, a NaN
// block, a chain step alone on what it sees, the Newton statistics of one stage and the construction cost (time and
// heap bytes in use per instance).

#include "SyntheticGuitarDI.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <xmmintrin.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tessivar::bench
{

constexpr float ampRate = 176400.0f;
constexpr int ampBlock = 512;
constexpr int ampHostFrames = 128;

inline std::vector<double> ampDI (double peak, double seconds = 10.0)
{
    return tessivar::test::syntheticGuitarDI ({ ampRate, seconds, 1, peak });
}

/** "per_frame": the iteration time over framesPerIteration host frames. */
inline void perHostFrame (benchmark::State& state, double framesPerIteration = ampHostFrames)
{
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * framesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Consecutive blocks of x through process (in place), one block per iteration, wrapping around; denormals
    flushed as in the application's processing call. */
template <typename Process>
void runAmpBlocks (benchmark::State& state, const std::vector<double>& x, Process&& process)
{
    _mm_setcsr (_mm_getcsr() | 0x8040);
    std::vector<double> buffer (ampBlock);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (x.begin() + static_cast<long> (position), ampBlock, buffer.begin());
        process (buffer.data(), ampBlock);
        benchmark::DoNotOptimize (buffer.data());
        position = position + 2 * ampBlock > x.size() ? 0 : position + ampBlock;
    }
    perHostFrame (state);
}

/** The wrapper's processMono on consecutive blocks of x. */
template <typename Wrapper>
void runAmpChain (benchmark::State& state, Wrapper& w, const std::vector<double>& x)
{
    runAmpBlocks (state, x, [&] (double* b, int n) { w.processMono (b, b, n); });
}

/** A block of NaN through the wrapper, again and again. */
template <typename Wrapper>
void runAmpNaNBlocks (benchmark::State& state, Wrapper& w)
{
    std::vector<double> buffer (ampBlock);
    for (auto _ : state)
    {
        std::fill (buffer.begin(), buffer.end(), std::numeric_limits<double>::quiet_NaN());
        w.processMono (buffer.data(), buffer.data(), ampBlock);
        benchmark::DoNotOptimize (buffer.data());
    }
    perHostFrame (state);
}

/** 1 s of the DI at -6 dBFS peaks whose every block starts with a NaN through the wrapper, which is reset after
    each block (as the signal chain's guard does). */
template <typename Wrapper>
void runAmpNaNFirstSampleBlocks (benchmark::State& state, Wrapper& w)
{
    std::vector<double> x = ampDI (0.5, 1.0);
    for (size_t p = 0; p < x.size(); p += ampBlock)
        x[p] = std::numeric_limits<double>::quiet_NaN();
    runAmpBlocks (state, x,
                  [&] (double* b, int n)
                  {
                      w.processMono (b, b, n);
                      w.resetMemory();
                  });
}

/** One chain step alone: seen holds what the step sees; step (x) runs it on one sample. Blocks of the policy's
    size, wrapping around. */
template <typename Step>
void runAmpStep (benchmark::State& state, const std::vector<double>& seen, Step step)
{
    size_t position = 0;
    double sum = 0.0;
    for (auto _ : state)
    {
        for (int n = 0; n < ampBlock; ++n)
            sum += step (seen[position + static_cast<size_t> (n)]);
        benchmark::DoNotOptimize (sum);
        position = position + 2 * ampBlock > seen.size() ? 0 : position + ampBlock;
    }
    perHostFrame (state);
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

/** The time of one construction at the policy's rate and the heap bytes the instance holds ("bytes"). */
template <typename Wrapper>
void measureAmpConstruction (benchmark::State& state)
{
    double bytes = 0.0;
    for (auto _ : state)
    {
        const struct mallinfo2 before = mallinfo2();
        auto w = std::make_unique<Wrapper> (ampRate);
        const struct mallinfo2 after = mallinfo2();
        bytes = static_cast<double> ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
        benchmark::DoNotOptimize (w.get());
    }
    state.counters["bytes"] = bytes;
}

} // namespace tessivar::bench
