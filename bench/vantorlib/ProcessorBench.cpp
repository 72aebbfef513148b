// Cost of the processor framework itself: the handler dispatch of one processing call, and the float ↔ double
// conversion of a specialised processor, with a hook that does next to nothing.

#include "VantorLib/audio/SpecializedAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Mode = VantorLib::AudioProcessor::ProcessingMode;
using Routing = VantorLib::AudioProcessor::RoutingMode;

class Gain : public VantorLib::SpecializedAudioProcessor<double>
{
public:
    Gain() : VantorLib::SpecializedAudioProcessor<double> (2, 2, 48000.0f) {}

protected:
    void onProcessMono (double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.5 * in[i];
    }
    void onProcessStereo (double* in1, double* in2, double* out1, double* out2, int n) override
    {
        onProcessMono (in1, out1, n);
        onProcessMono (in2, out2, n);
    }
};

Mode::Value modeOf (int64_t index)
{
    return static_cast<Mode::Value> (Mode::Normal + index);
}

/** processMono on doubles: one load and one indirect call into the mode's handler. */
void doubleDispatch (benchmark::State& state)
{
    Gain gain;
    gain.setTemporaryProcessingModeSettings (250.0f, modeOf (state.range (1)), true); // a temporary mode stays
    gain.setProcessingMode (modeOf (state.range (1)));
    const int n = static_cast<int> (state.range (0));
    std::vector<double> in (static_cast<size_t> (n), 0.25), out (static_cast<size_t> (n));
    for (auto _ : state)
    {
        gain.processMono (in.data(), out.data(), n);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

/** processMono on floats through a double processor: widen, dispatch, narrow. */
void floatConversion (benchmark::State& state)
{
    Gain gain;
    const int n = static_cast<int> (state.range (0));
    gain.setBlockSize (n);
    gain.setProcessingMode (modeOf (state.range (1)));
    std::vector<float> in (static_cast<size_t> (n), 0.25f), out (static_cast<size_t> (n));
    for (auto _ : state)
    {
        gain.processMono (in.data(), out.data(), n);
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}

/** The multichannel float entry in stereo routing: two dispatches and the conversion of two channels. */
void multichannelStereo (benchmark::State& state)
{
    Gain gain;
    const int n = static_cast<int> (state.range (0));
    gain.setBlockSize (n);
    gain.setRoutingMode (Routing::Stereo);
    std::vector<float> a (static_cast<size_t> (n), 0.25f), b (a), o1 (a), o2 (a);
    float* ins[] = { a.data(), b.data() };
    float* outs[] = { o1.data(), o2.data() };
    for (auto _ : state)
    {
        gain.processMultichannel (ins, outs, 2, 2, n);
        benchmark::DoNotOptimize (o2.data());
    }
    state.SetItemsProcessed (state.iterations() * n * 2);
}
} // namespace

// Arguments: block size, mode (0 normal, 1 bypass, 4 temporary tail).
BENCHMARK (doubleDispatch)->ArgsProduct ({ { 1, 64, 512 }, { 0, 1, 4 } });
BENCHMARK (floatConversion)->ArgsProduct ({ { 1, 64, 512 }, { 0, 1 } });
BENCHMARK (multichannelStereo)->Arg (64)->Arg (512);
