#include "models/NamespacedVantorFilteredLongPlateReverb.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using Reverb = Vantor::FilteredLongPlateReverb;

// Stereo plate reverb at 44100 Hz in blocks of 512 frames with "Decay" 0.6. Argument 0: one tank (idle); 1: every
// block inside a tank crossfade (a "Pre Delay" change whenever the last one has faded), both tanks running.
void plateStereo (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const bool crossfading = state.range (0) != 0;
    Reverb reverb ("Long Plate Reverb", 44100.0f);
    reverb.setBlockSize (blockSize);
    reverb.setParameterValue (Reverb::Parameter::decay, 0.6f);

    std::mt19937 generator (5);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    std::vector<double> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[static_cast<size_t> (i)] = uniform (generator);
        right[static_cast<size_t> (i)] = uniform (generator);
    }
    float preDelay = 0.0f;
    for (auto _ : state)
    {
        if (crossfading && !reverb.getTanks().isCrossfading())
        {
            preDelay = preDelay > 0.5f ? 0.1f : preDelay + 0.2f;
            reverb.setParameterValue (Reverb::Parameter::preDelay, preDelay);
        }
        reverb.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), blockSize);
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
    }
    // Items are stereo frames: 1e9 / items_per_second is the time per frame in ns.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (plateStereo)->Arg (0)->Arg (1);
