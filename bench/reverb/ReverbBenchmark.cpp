#include "models/NamespacedVantorFilteredLongPlateReverb.h"

#include "StereoBlock.h"

#include <benchmark/benchmark.h>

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

    tessivar::bench::StereoBlock block (blockSize, 5);
    float preDelay = 0.0f;
    for (auto _ : state)
    {
        if (crossfading && !reverb.getTanks().isCrossfading())
        {
            preDelay = preDelay > 0.5f ? 0.1f : preDelay + 0.2f;
            reverb.setParameterValue (Reverb::Parameter::preDelay, preDelay);
        }
        block.process (reverb);
    }
    // Items are stereo frames: 1e9 / items_per_second is the time per frame in ns.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (plateStereo)->Arg (0)->Arg (1);
