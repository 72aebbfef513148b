// The whole processor per block: the default program and with every pedal on, one amp chain and the mixer, mono and
// stereo routing, at 44.1, 48 and 96 kHz and blocks of 64 to 512, with the six amp models ("amps:1") or with the
// pass-through models of the amp simulator's tests in the slots ("amps:0": the rest of the chain alone). Counter
// "realtime" is the real-time factor: block duration over processing time (wall clock); "realtime_cpu" the same
// over the thread's CPU time. "p99_load" and "max_load" are the 99th-percentile and the largest block's CPU time as a
// fraction of the block period, over at least 2,000 blocks (blocks beyond the timed ones are run when the timing
// stopped earlier); "p99_load_wall" and "max_load_wall" the same by wall clock.
//
// benchmarkNaNBlock: every pedal on, blocks whose samples are not numbers. "first_load" is the first such block after
// the normal signal (CPU time over the block period), "load" each following one (by then the chain's filters hold
// values that are not numbers too: the lasting worst case).

#include "PluginProcessor/PluginProcessor.h"

#include "PlaceholderAmpSlots.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace
{
using P = TessivarParameter;

/** HOME at a fresh folder for the run, so the processor's folders and banks stay out of the user's. */
struct BenchmarkHome
{
    BenchmarkHome()
    {
        char pattern[] = "/tmp/processor-bench-XXXXXX";
        if (const char* made = ::mkdtemp (pattern))
        {
            folder = made;
            ::setenv ("HOME", made, 1);
        }
    }
    ~BenchmarkHome()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }
    std::string folder;
};

/** The calling thread's CPU time, in seconds. */
double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

void benchmarkChain (benchmark::State& state)
{
    static BenchmarkHome home;
    // Set up once and left for the process to end: JUCE's GUI set-up does not survive repeated cycles, and its
    // teardown at static destruction would run after the singletons the processor used are gone.
    [[maybe_unused]] static auto* juce = new juce::ScopedJuceInitialiser_GUI();

    const double rate = static_cast<double> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    const bool mixer = state.range (2) != 0;
    const int routing = static_cast<int> (state.range (3));
    const bool pedals = state.range (4) != 0;
    const bool realAmps = state.range (5) != 0;

    auto processor = realAmps ? std::make_unique<TessivarAudioProcessor>()
                              : std::make_unique<TessivarAudioProcessor> (tessivar::test::placeholderAmpModels());
    TessivarAudioProcessor& p = *processor;
    const auto set = [&p] (int index, float value) { p.getParameters()[index]->setValueNotifyingHost (value); };
    set (P::mixerMode, mixer ? 1.0f : 0.0f);
    if (pedals)
    {
        set (P::stompsStatus, 1.0f);
        set (P::delayStatus, 1.0f);
        set (P::reverbStatus, 1.0f);
        set (P::odStatus, 1.0f);
        set (P::fuzzStatus, 1.0f);
    }
    const int channels = routing == 0 ? 1 : 2;
    p.setPlayConfigDetails (channels, channels, rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    p.routingMode.store (routing);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;
    const auto fill = [&]
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i,
                                  0.3f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 110.0 *
                                                                       static_cast<double> (position + i) / rate)));
        position += blockSize;
    };
    for (int warm = 0; warm < 50; ++warm)
    {
        fill();
        p.processBlock (buffer, midi);
    }

    // One second of input, copied into the block before each call (a copy costs little beside the chain).
    const int sourceBlocks = std::max (1, static_cast<int> (rate) / blockSize);
    juce::AudioBuffer<float> source (channels, sourceBlocks * blockSize);
    for (int b = 0; b < sourceBlocks; ++b)
    {
        fill();
        for (int c = 0; c < channels; ++c)
            source.copyFrom (c, b * blockSize, buffer, c, 0, blockSize);
    }
    int next = 0;
    // Per-block times, CPU and wall clock; recorded into storage reserved here, so the loop allocates nothing.
    constexpr size_t minimumBlocks = 2000, maximumBlocks = 1 << 20;
    std::vector<double> cpuTimes, wallTimes;
    cpuTimes.reserve (maximumBlocks);
    wallTimes.reserve (maximumBlocks);
    const auto processTimed = [&]
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, source, c, next * blockSize, blockSize);
        next = (next + 1) % sourceBlocks;
        const double cpuBefore = threadCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        const auto wallAfter = std::chrono::steady_clock::now();
        const double cpuAfter = threadCpuSeconds();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        if (cpuTimes.size() < maximumBlocks)
        {
            cpuTimes.push_back (cpuAfter - cpuBefore);
            wallTimes.push_back (std::chrono::duration<double> (wallAfter - wallBefore).count());
        }
    };
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
        processTimed();
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double> (blockSize) / rate * static_cast<double> (state.iterations());
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["realtime_cpu"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;

    while (cpuTimes.size() < minimumBlocks)
        processTimed();
    const double period = static_cast<double> (blockSize) / rate;
    const auto percentile = [period] (std::vector<double>& times, double fraction)
    {
        const size_t k =
            std::min (times.size() - 1, static_cast<size_t> (fraction * static_cast<double> (times.size())));
        std::nth_element (times.begin(), times.begin() + static_cast<std::ptrdiff_t> (k), times.end());
        return times[k] / period;
    };
    state.counters["p99_load"] = percentile (cpuTimes, 0.99);
    state.counters["max_load"] = *std::max_element (cpuTimes.begin(), cpuTimes.end()) / period;
    state.counters["p99_load_wall"] = percentile (wallTimes, 0.99);
    state.counters["max_load_wall"] = *std::max_element (wallTimes.begin(), wallTimes.end()) / period;
}

/** Every pedal on, blocks of samples that are not numbers after a second of the normal signal. Arguments: mixer,
    routing, amps (as above), at 44.1 kHz in blocks of 128. */
void benchmarkNaNBlock (benchmark::State& state)
{
    static BenchmarkHome home;
    [[maybe_unused]] static auto* juce = new juce::ScopedJuceInitialiser_GUI();

    constexpr double rate = 44100.0;
    constexpr int blockSize = 128;
    const bool mixer = state.range (0) != 0;
    const int routing = static_cast<int> (state.range (1));
    const bool realAmps = state.range (2) != 0;
    auto processor = realAmps ? std::make_unique<TessivarAudioProcessor>()
                              : std::make_unique<TessivarAudioProcessor> (tessivar::test::placeholderAmpModels());
    TessivarAudioProcessor& p = *processor;
    const auto set = [&p] (int index, float value) { p.getParameters()[index]->setValueNotifyingHost (value); };
    set (P::mixerMode, mixer ? 1.0f : 0.0f);
    for (int index : { P::stompsStatus, P::delayStatus, P::reverbStatus, P::odStatus, P::fuzzStatus })
        set (index, 1.0f);
    const int channels = routing == 0 ? 1 : 2;
    p.setPlayConfigDetails (channels, channels, rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    p.routingMode.store (routing);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < static_cast<int> (rate) / blockSize; ++b)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i,
                                  0.3f *
                                      static_cast<float> (std::sin (2.0 * 3.141592653589793 * 110.0 *
                                                                    static_cast<double> (b * blockSize + i) / rate)));
        p.processBlock (buffer, midi);
    }
    const auto fillNaN = [&]
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, std::numeric_limits<float>::quiet_NaN());
    };
    const double period = static_cast<double> (blockSize) / rate;
    fillNaN();
    const double firstStart = threadCpuSeconds();
    p.processBlock (buffer, midi);
    state.counters["first_load"] = (threadCpuSeconds() - firstStart) / period;

    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        fillNaN();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    state.counters["load"] =
        cpuSeconds / (period * static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1)));
}

void chainArguments (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block", "mixer", "routing", "pedals", "amps" });
    for (int amps : { 0, 1 })
        for (int pedals : { 0, 1 })
            for (int mixer : { 0, 1 })
                for (int routing : { 0, 2 })
                    for (int rate : { 44100, 48000, 96000 })
                        for (int block : { 64, 128, 256, 512 })
                            benchmark->Args ({ rate, block, mixer, routing, pedals, amps });
}
} // namespace

BENCHMARK (benchmarkChain)->Apply (chainArguments)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (benchmarkNaNBlock)
    ->ArgNames ({ "mixer", "routing", "amps" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 2 }, { 1 } })
    ->Unit (benchmark::kMicrosecond)
    ->UseRealTime();
