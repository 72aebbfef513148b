#include "vantor_dsp/oversampling/PolyphaseIIROversamplerWrapper.h"

#include "StereoBlock.h"

#include <benchmark/benchmark.h>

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
    wrapper.addHostedProcessor (new Identity());
    wrapper.addHostedProcessor (new Identity());
    wrapper.setBlockSize (blockSize);
    wrapper.setOversamplingFactor (static_cast<int> (state.range (0)));

    tessivar::bench::StereoBlock block (blockSize, 1);

    for (auto _ : state)
    {
        block.process (wrapper);
    }
    // Items are base-rate stereo samples: 1e9 / items_per_second is the time per sample in ns.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (oversampledStereo)->ArgName ("factor")->Arg (2)->Arg (4)->Arg (8);
