/*
 * Times the oversampling wrapper on stereo blocks at the factor given as the argument. The hosted
 * processors only copy their input, so the figure is almost wholly the cost of raising and
 * lowering the sample rate. Seeded noise fills the inputs once, and the outputs go to separate
 * buffers, so no result feeds back into the next iteration.
 */
#include "vantor_dsp/oversampling/PolyphaseIIROversamplerWrapper.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
class Identity : public Vantor::SpecializedAudioProcessor<double>
{
public:
    Identity() : Vantor::SpecializedAudioProcessor<double> (1, 1, 44100.0f) {}

protected:
    void onProcessMono (double* input, double* output, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = input[i];
    }
};

void oversampledStereo (benchmark::State& state)
{
    constexpr int blockSize = 512;
    Vantor::PolyphaseIIROversamplerWrapper<double> wrapper (
        Vantor::PolyphaseIIRPrototype<double>::amplifierChainStages(), 44100.0f);
    // Two processors with one input and one output each, for the two channels of the stereo call.
    wrapper.addHostedProcessor (new Identity());
    wrapper.addHostedProcessor (new Identity());
    wrapper.setBlockSize (blockSize);
    // The hosted work grows with the factor: at 8, a block of 512 frames becomes 4096 samples per
    // channel.
    wrapper.setOversamplingFactor (static_cast<int> (state.range (0)));

    std::mt19937 generator (1);
    std::uniform_real_distribution<double> uniform (-0.5, 0.5);
    std::vector<double> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[static_cast<size_t> (i)] = uniform (generator);
        right[static_cast<size_t> (i)] = uniform (generator);
    }

    for (auto _ : state)
    {
        wrapper.processStereo (left.data(), right.data(), outLeft.data(), outRight.data(), blockSize);
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
    }
    // Items are base-rate stereo samples: 1e9 / items_per_second is the time per sample in ns.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (oversampledStereo)->ArgName ("factor")->Arg (2)->Arg (4)->Arg (8);
