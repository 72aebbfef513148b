// Cost of the SVT bass head under the amp models' benchmark policy: the wrapper's processMono at 176.4 kHz on blocks
// of 512 samples, in ns per host frame ("per_frame" = block time / 128). Required: at most 2000 ns per frame; goal:
// 700 ns. Cases: the synthetic DI at -6 dBFS peaks with the defaults, the DI at +12 dBFS with every knob at 1
// ("Channel" kept on 0), and a block whose first sample is NaN (the model is reset after each). "Stage/k" runs
// step k of the chain alone on the signal it sees in the first case (step 13: the block pass's two filters per
// sample); "Construction" the time and the heap bytes in use per instance.

#include "models/AmpegSVT.h"

#include "AmpModelBench.h"

#include <memory>

namespace
{
using namespace tessivar::bench;

/** The wrapper with its construction crossfade run out. */
std::unique_ptr<Vantor::AmpegSVT> svtWrapper (bool allKnobsAtOne)
{
    auto w = std::make_unique<Vantor::AmpegSVT> (ampRate);
    if (allKnobsAtOne)
        for (int i = 2; i < 17; ++i)
            w->setParameterValue (i, 1.0f);
    std::vector<double> settle (8192, 0.0);
    w->processMono (settle.data(), settle.data(), static_cast<int> (settle.size()));
    return w;
}

void BM_AmpegSVT_DIMinus6dBFSDefaults (benchmark::State& state)
{
    auto w = svtWrapper (false);
    runAmpChain (state, *w, ampDI (0.5));
}

void BM_AmpegSVT_DIPlus12dBFSAllKnobsAtOne (benchmark::State& state)
{
    auto w = svtWrapper (true);
    runAmpChain (state, *w, ampDI (3.981));
}

void BM_AmpegSVT_NaNFirstSample (benchmark::State& state)
{
    auto w = svtWrapper (false);
    runAmpNaNFirstSampleBlocks (state, *w);
}

/** Step k of the chain alone, on what it sees in the first case. */
void BM_AmpegSVT_Stage (benchmark::State& state)
{
    const int step = static_cast<int> (state.range (0));
    auto capture = svtWrapper (false);
    const std::vector<double> x = ampDI (0.5, 2.0);
    std::vector<double> seen (x.size());
    double steps[VantorLib::AmpegSVT::numChainSteps];
    for (size_t n = 0; n < x.size(); ++n)
    {
        capture->getModel().processTraced (x[n], steps);
        seen[n] = step == 0 ? x[n] : steps[step - 1];
    }
    auto w = svtWrapper (false);
    auto& model = w->getModel();
    runAmpStep (state, seen, [&] (double v) { return model.processStep (step, v); });
}

void BM_AmpegSVT_Construction (benchmark::State& state)
{
    measureAmpConstruction<Vantor::AmpegSVT> (state);
}
} // namespace

BENCHMARK (BM_AmpegSVT_DIMinus6dBFSDefaults);
BENCHMARK (BM_AmpegSVT_DIPlus12dBFSAllKnobsAtOne);
BENCHMARK (BM_AmpegSVT_NaNFirstSample);
BENCHMARK (BM_AmpegSVT_Stage)->DenseRange (0, VantorLib::AmpegSVT::numChainSteps - 1);
BENCHMARK (BM_AmpegSVT_Construction)->Unit (benchmark::kMillisecond);
