#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using Delay = Vantor::FilteredPingPongDelayEffect<double>;

// Stereo ping-pong at 44100 Hz in blocks of 512 frames, 500 ms echoes; the argument is the modulation depth in
// percent (0: unmodulated; otherwise a sine at 2 Hz, whose sine per frame and line is the hot part).
void pingPongStereo (benchmark::State& state)
{
    constexpr int blockSize = 512;
    Delay delay ("Filtered Ping Pong Delay", 0.01, 1000.0, 44100.0f);
    delay.setBlockSize (blockSize);
    delay.setParameterValue (Delay::Parameter::feedback, 0.6f);
    delay.setParameterValue (Delay::Parameter::modulationDepth, static_cast<float> (state.range (0)) / 100.0f);
    delay.setParameterValue (Delay::Parameter::modulationRate, 0.2f);

    std::mt19937 generator (4);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    std::vector<double> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[static_cast<size_t> (i)] = uniform (generator);
        right[static_cast<size_t> (i)] = uniform (generator);
    }
    for (auto _ : state)
    {
        delay.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), blockSize);
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
    }
    // Items are stereo frames: 1e9 / items_per_second is the time per frame in ns.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (pingPongStereo)->Arg (0)->Arg (50);
