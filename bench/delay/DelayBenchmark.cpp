#include "vantor_dsp/delay/FilteredPingPongDelayEffect.h"

#include "StereoBlock.h"

#include <benchmark/benchmark.h>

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

    tessivar::bench::StereoBlock block (blockSize, 4);
    for (auto _ : state)
    {
        block.process (delay);
    }
    // Items are stereo frames: 1e9 / items_per_second is the time per frame in ns.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (pingPongStereo)->Arg (0)->Arg (50);
