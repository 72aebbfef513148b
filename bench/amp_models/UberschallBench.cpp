// Cost of the Uberschall amp head, the amp models' benchmark policy (AmpModelBench.h): the wrapper's processMono at
// 176.4 kHz on 512-sample blocks, in ns per 44.1 kHz host frame. Required: at most 2000 ns per frame; goal: 700 ns.
// Cases, lead chain (the one the application plays) and clean chain: the synthetic DI at -6 dBFS peaks with the
// defaults and the amp simulator's fixed "Bias Main", and the DI at +12 dBFS with every knob at 1 (the channel
// kept); a NaN block. "Stage/c/k" runs step k of chain c alone on the signal it sees in the -6 dBFS case (captured
// once); "Construction" the time and the heap bytes in use per instance.

#include "models/BognerUberschall.h"

#include "AmpModelBench.h"

namespace
{
using namespace tessivar::bench;

std::unique_ptr<Vantor::BognerUberschall> uberschall (int channel, bool allKnobsAtOne)
{
    auto w = std::make_unique<Vantor::BognerUberschall> (ampRate);
    if (allKnobsAtOne)
        for (int i = 2; i < 19; ++i)
            w->setParameterValue (i, 1.0f);
    else
        w->setParameterValue (15, 0.59f); // the amp simulator's fixed "Bias Main"
    w->setParameterValue (1, static_cast<float> (channel));
    return w;
}

void BM_Uberschall_Lead_DIMinus6dBFSDefaults (benchmark::State& state)
{
    auto w = uberschall (1, false);
    runAmpChain (state, *w, ampDI (0.5));
}
void BM_Uberschall_Lead_DIPlus12dBFSAllKnobsAtOne (benchmark::State& state)
{
    auto w = uberschall (1, true);
    runAmpChain (state, *w, ampDI (3.981));
}
void BM_Uberschall_Clean_DIMinus6dBFSDefaults (benchmark::State& state)
{
    auto w = uberschall (0, false);
    runAmpChain (state, *w, ampDI (0.5));
}
void BM_Uberschall_Clean_DIPlus12dBFSAllKnobsAtOne (benchmark::State& state)
{
    auto w = uberschall (0, true);
    runAmpChain (state, *w, ampDI (3.981));
}
void BM_Uberschall_NaNBlock (benchmark::State& state)
{
    auto w = uberschall (1, false);
    runAmpNaNBlocks (state, *w);
}

/** Step k of chain c alone, on what it sees in the -6 dBFS case. */
void BM_Uberschall_Stage (benchmark::State& state)
{
    const int channel = static_cast<int> (state.range (0)), step = static_cast<int> (state.range (1));
    if (step >= VantorLib::Uberschall::numChainSteps (channel))
    {
        state.SkipWithError ("no such step");
        return;
    }
    auto capture = uberschall (channel, false);
    const std::vector<double> x = ampDI (0.5, 2.0);
    std::vector<double> seen (x.size());
    double steps[VantorLib::Uberschall::numLeadSteps];
    for (size_t n = 0; n < x.size(); ++n)
    {
        capture->getModel().processTraced (channel, x[n], steps);
        seen[n] = step == 0 ? x[n] : steps[step - 1];
    }
    auto w = uberschall (channel, false);
    auto& model = w->getModel();
    runAmpStep (state, seen, [&] (double v) { return model.processStep (channel, step, v); });
}

void BM_Uberschall_Construction (benchmark::State& state)
{
    measureAmpConstruction<Vantor::BognerUberschall> (state);
}
} // namespace

BENCHMARK (BM_Uberschall_Lead_DIMinus6dBFSDefaults);
BENCHMARK (BM_Uberschall_Lead_DIPlus12dBFSAllKnobsAtOne);
BENCHMARK (BM_Uberschall_Clean_DIMinus6dBFSDefaults);
BENCHMARK (BM_Uberschall_Clean_DIPlus12dBFSAllKnobsAtOne);
BENCHMARK (BM_Uberschall_NaNBlock);
BENCHMARK (BM_Uberschall_Stage)
    ->ArgsProduct ({ { 0 }, benchmark::CreateDenseRange (0, VantorLib::Uberschall::numCleanSteps - 1, 1) })
    ->ArgsProduct ({ { 1 }, benchmark::CreateDenseRange (0, VantorLib::Uberschall::numLeadSteps - 1, 1) });
BENCHMARK (BM_Uberschall_Construction)->Unit (benchmark::kMillisecond);
