// Cost of the Triple Crown amp head under the amp models' benchmark policy (AmpModelBench.h), each channel
// (argument 0 Orange, 1 Red). Required: at most 2000 ns per host frame; goal: 700 ns. Cases: the synthetic DI at
// -6 dBFS peaks with the defaults and the amp simulator's fixed "Bias Main", the DI at +12 dBFS with every knob at 1
// (the drive too), and a NaN block. "Stage/channel/k" runs step k of the chain alone on the signal it sees in the
// first case; "Newton" reports mean, p99 and maximum Newton iterations per sample of stages 1 and 2 for both DI cases
// in both channels; "Construction" the time and the heap bytes in use per instance.

#include "models/MesaTripleCrown.h"

#include "AmpModelBench.h"

#include <string>

namespace
{
using namespace tessivar::bench;
using Model = VantorLib::MesaTripleCrown;

std::unique_ptr<Vantor::MesaTripleCrown> mesaWrapper (int channel, bool allKnobsAtOne)
{
    auto w = std::make_unique<Vantor::MesaTripleCrown> (ampRate);
    if (allKnobsAtOne)
        for (int i = 2; i < Model::numParameters; ++i)
            w->setParameterValue (i, 1.0f);
    else
        w->setParameterValue (19, 0.266f); // the amp simulator's fixed "Bias Main"
    w->setParameterValue (1, static_cast<float> (channel));
    return w;
}

void BM_MesaTripleCrown_DIMinus6dBFSDefaults (benchmark::State& state)
{
    auto w = mesaWrapper (static_cast<int> (state.range (0)), false);
    runAmpChain (state, *w, ampDI (0.5));
}
void BM_MesaTripleCrown_DIPlus12dBFSAllKnobsAtOne (benchmark::State& state)
{
    auto w = mesaWrapper (static_cast<int> (state.range (0)), true);
    runAmpChain (state, *w, ampDI (3.981));
}
void BM_MesaTripleCrown_NaNBlock (benchmark::State& state)
{
    auto w = mesaWrapper (static_cast<int> (state.range (0)), false);
    runAmpNaNBlocks (state, *w);
}

/** Step k of the channel's chain alone, on what it sees in the first case. */
void BM_MesaTripleCrown_Stage (benchmark::State& state)
{
    const int channel = static_cast<int> (state.range (0)), step = static_cast<int> (state.range (1));
    auto capture = mesaWrapper (channel, false);
    const std::vector<double> x = ampDI (0.5, 2.0);
    std::vector<double> seen (x.size());
    double steps[Model::numChainSteps];
    for (size_t n = 0; n < x.size(); ++n)
    {
        capture->getModel().processTraced (channel, x[n], steps);
        seen[n] = step == 0 ? x[n] : steps[step - 1];
    }
    auto w = mesaWrapper (channel, false);
    auto& model = w->getModel();
    runAmpStep (state, seen, [&] (double v) { return model.processStep (channel, step, v); });
}

/** Newton iterations per sample of stages 1 and 2: over 2 s of each DI case, in each channel. */
void BM_MesaTripleCrown_Newton (benchmark::State& state)
{
    for (auto _ : state)
        for (int channel : { 0, 1 })
            for (int c = 0; c < 2; ++c)
            {
                auto w = mesaWrapper (channel, c == 1);
                auto& model = w->getModel();
                std::vector<int> counts[2];
                for (double v : ampDI (c == 0 ? 0.5 : 3.981, 2.0))
                {
                    double y = v;
                    w->processMono (&y, &y, 1);
                    for (int s = 0; s < 2; ++s)
                        counts[s].push_back (
                            static_cast<int> (model.getNewtonStage (s + 1).takeIterationCount().iterations));
                }
                for (int s = 0; s < 2; ++s)
                    newtonCounters (state,
                                    std::string (channel == 0 ? "orange_" : "red_") + (c == 0 ? "di6_s" : "hot_s") +
                                        std::to_string (s + 1),
                                    counts[s]);
            }
}

void BM_MesaTripleCrown_Construction (benchmark::State& state)
{
    measureAmpConstruction<Vantor::MesaTripleCrown> (state);
}
} // namespace

BENCHMARK (BM_MesaTripleCrown_DIMinus6dBFSDefaults)->DenseRange (0, 1);
BENCHMARK (BM_MesaTripleCrown_DIPlus12dBFSAllKnobsAtOne)->DenseRange (0, 1);
BENCHMARK (BM_MesaTripleCrown_NaNBlock)->DenseRange (0, 1);
BENCHMARK (BM_MesaTripleCrown_Stage)
    ->ArgsProduct ({ { 0, 1 }, benchmark::CreateDenseRange (0, Model::numChainSteps - 1, 1) });
BENCHMARK (BM_MesaTripleCrown_Newton)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MesaTripleCrown_Construction)->Unit (benchmark::kMillisecond);
