// The whole processor per block: the default program and with every pedal on, one amp chain and the mixer, mono and
// stereo routing, at 44.1, 48 and 96 kHz and blocks of 64 to 512, with the six amp models ("amps:1") or with the
// pass-through models of the amp simulator's tests in the slots ("amps:0": the rest of the chain alone). Counter
// "realtime" is the real-time factor: block duration over processing time (wall clock); "realtime_cpu" the same
// over the thread's CPU time.

#include "PluginProcessor/PluginProcessor.h"

#include "PlaceholderAmpSlots.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>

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
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, source, c, next * blockSize, blockSize);
        next = (next + 1) % sourceBlocks;
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double> (blockSize) / rate * static_cast<double> (state.iterations());
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["realtime_cpu"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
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
