// Cost of the VH4 amp head under the amp models' benchmark policy: the wrapper's processMono at 176.4 kHz on blocks
// of 512 samples, in ns per host frame ("per_frame" = block time / 128). Required: at most 2000 ns per frame; goal:
// 700 ns. Cases, each on channel 2 (/0) and channel 3 (/1): the synthetic DI at -6 dBFS peaks with the defaults,
// the DI at +12 dBFS with every knob at 1, and a block whose first sample is NaN (the model is reset after each).
// "Stage/c/k" runs step k of channel c's chain alone on the signal it sees in the first case; "Newton" reports mean,
// p99 and maximum Newton iterations per sample of each full-Newton stage; "Construction" the time and the heap bytes
// in use per instance.

#include "models/DiezelVH4.h"

#include "AmpModelBench.h"

#include <memory>
#include <string>

namespace
{
using namespace tessivar::bench;

/** The wrapper on a channel, its construction glide run out. */
std::unique_ptr<Vantor::DiezelVH4> vh4Wrapper (int channel, bool allKnobsAtOne)
{
    auto w = std::make_unique<Vantor::DiezelVH4> (ampRate);
    if (allKnobsAtOne)
        for (int i = 2; i < 20; ++i)
            w->setParameterValue (i, 1.0f);
    w->setParameterValue (1, static_cast<float> (channel));
    std::vector<double> settle (8192, 0.0);
    w->processMono (settle.data(), settle.data(), static_cast<int> (settle.size()));
    return w;
}

void vh4Chain (benchmark::State& state, double peak, bool allKnobsAtOne)
{
    auto w = vh4Wrapper (static_cast<int> (state.range (0)), allKnobsAtOne);
    runAmpChain (state, *w, ampDI (peak));
}

void BM_DiezelVH4_DIMinus6dBFSDefaults (benchmark::State& state)
{
    vh4Chain (state, 0.5, false);
}
void BM_DiezelVH4_DIPlus12dBFSAllKnobsAtOne (benchmark::State& state)
{
    vh4Chain (state, 3.981, true);
}

void BM_DiezelVH4_NaNFirstSample (benchmark::State& state)
{
    auto w = vh4Wrapper (static_cast<int> (state.range (0)), false);
    runAmpNaNFirstSampleBlocks (state, *w);
}

/** Step k of channel c's chain alone, on what it sees in the first case. */
void BM_DiezelVH4_Stage (benchmark::State& state)
{
    const int channel = static_cast<int> (state.range (0)), step = static_cast<int> (state.range (1));
    auto capture = vh4Wrapper (channel, false);
    const std::vector<double> x = ampDI (0.5, 2.0);
    std::vector<double> seen (x.size());
    double steps[VantorLib::DiezelVH4::numChainSteps];
    for (size_t n = 0; n < x.size(); ++n)
    {
        capture->getModel().processTraced (channel, x[n], steps);
        seen[n] = step == 0 ? x[n] : steps[step - 1];
    }
    auto w = vh4Wrapper (channel, false);
    auto& model = w->getModel();
    runAmpStep (state, seen, [&] (double v) { return model.processStep (channel, step, v); });
}

/** Newton iterations per sample of the first stage and the channel's second stage over 2 s of each DI case. */
void BM_DiezelVH4_Newton (benchmark::State& state)
{
    const int channel = static_cast<int> (state.range (0));
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto w = vh4Wrapper (channel, c == 1);
            auto& model = w->getModel();
            const std::vector<double> x = ampDI (c == 0 ? 0.5 : 3.981, 2.0);
            std::vector<int> counts[2];
            for (int s = 0; s < 3; ++s)
                model.getNewtonStage (s).takeIterationCount(); // not the settling
            for (double v : x)
            {
                double y = v;
                w->processMono (&y, &y, 1);
                counts[0].push_back (static_cast<int> (model.getNewtonStage (0).takeIterationCount().iterations));
                counts[1].push_back (
                    static_cast<int> (model.getNewtonStage (1 + channel).takeIterationCount().iterations));
            }
            const std::string prefix = c == 0 ? "di6_" : "hot_";
            newtonCounters (state, prefix + "first", counts[0]);
            newtonCounters (state, prefix + "second", counts[1]);
        }
    }
}

void BM_DiezelVH4_Construction (benchmark::State& state)
{
    measureAmpConstruction<Vantor::DiezelVH4> (state);
}
} // namespace

BENCHMARK (BM_DiezelVH4_DIMinus6dBFSDefaults)->DenseRange (0, 1);
BENCHMARK (BM_DiezelVH4_DIPlus12dBFSAllKnobsAtOne)->DenseRange (0, 1);
BENCHMARK (BM_DiezelVH4_NaNFirstSample)->DenseRange (0, 1);
BENCHMARK (BM_DiezelVH4_Stage)->ArgsProduct ({ { 0, 1 }, benchmark::CreateDenseRange (0, 10, 1) });
BENCHMARK (BM_DiezelVH4_Newton)->DenseRange (0, 1)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DiezelVH4_Construction)->Unit (benchmark::kMillisecond);
