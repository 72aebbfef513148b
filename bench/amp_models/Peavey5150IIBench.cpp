// Cost of the 5150 II amp head under the amp models' benchmark policy (AmpModelBench.h). Required: at most
// 2000 ns per host frame; goal: 700 ns. Cases: the synthetic DI at -6 dBFS peaks with the defaults and the amp
// simulator's fixed settings, the DI at +12 dBFS with every knob at 1, and a NaN block. "Stage/k" runs step k of the
// chain alone on the signal it sees in the first case (captured once, per frame of 4 samples); "Newton" reports mean,
// p99 and maximum Newton iterations per sample of each full-Newton stage for both DI cases; "Construction" the time
// and the heap bytes in use per instance.

#include "models/Peavey5150II.h"

#include "AmpModelBench.h"

#include <algorithm>
#include <string>

namespace
{
using namespace tessivar::bench;
constexpr float rate = ampRate;

std::vector<double> di (double peak, double seconds = 10.0)
{
    return ampDI (peak, seconds);
}

std::unique_ptr<Vantor::Peavey5150II> wrapper (bool allKnobsAtOne)
{
    auto w = std::make_unique<Vantor::Peavey5150II> (rate);
    if (allKnobsAtOne)
        for (int i = 1; i < 13; ++i)
            w->setParameterValue (i, 1.0f);
    else
        w->setParameterValue (9, 0.655f); // the amp simulator's fixed "Bias Main"
    return w;
}

void chain (benchmark::State& state, double peak, bool allKnobsAtOne)
{
    auto w = wrapper (allKnobsAtOne);
    runAmpChain (state, *w, di (peak));
}

void BM_Peavey5150II_DIMinus6dBFSDefaults (benchmark::State& state)
{
    chain (state, 0.5, false);
}
void BM_Peavey5150II_DIPlus12dBFSAllKnobsAtOne (benchmark::State& state)
{
    chain (state, 3.981, true);
}

void BM_Peavey5150II_NaNBlock (benchmark::State& state)
{
    auto w = wrapper (false);
    runAmpNaNBlocks (state, *w);
}

/** Step k of the chain alone, on what it sees in the first case. */
void BM_Peavey5150II_Stage (benchmark::State& state)
{
    const int step = static_cast<int> (state.range (0));
    auto capture = wrapper (false);
    const std::vector<double> x = di (0.5, 2.0);
    std::vector<double> seen (x.size());
    double steps[VantorLib::Peavey5150II::numChainSteps];
    for (size_t n = 0; n < x.size(); ++n)
    {
        capture->getModel().processTraced (x[n], steps);
        seen[n] = step == 0 ? x[n] : steps[step - 1];
    }
    auto w = wrapper (false);
    auto& model = w->getModel();
    runAmpStep (state, seen, [&] (double v) { return model.processStep (step, v); });
}

/** Newton iterations per sample of stages 1, 2 and 4: mean, p99 and maximum over 2 s of each DI case. */
void BM_Peavey5150II_Newton (benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto w = wrapper (c == 1);
            auto& model = w->getModel();
            const std::vector<double> x = di (c == 0 ? 0.5 : 3.981, 2.0);
            std::vector<int> counts[3];
            const int stages[3] = { 1, 2, 4 };
            for (double v : x)
            {
                double y = v;
                w->processMono (&y, &y, 1);
                for (int s = 0; s < 3; ++s)
                    counts[s].push_back (
                        static_cast<int> (model.getNewtonStage (stages[s]).takeIterationCount().iterations));
            }
            const char* names[3] = { "s1", "s2", "s4" };
            for (int s = 0; s < 3; ++s)
                newtonCounters (state, std::string (c == 0 ? "di6_" : "hot_") + names[s], counts[s]);
        }
    }
}

void BM_Peavey5150II_Construction (benchmark::State& state)
{
    measureAmpConstruction<Vantor::Peavey5150II> (state);
}
} // namespace

BENCHMARK (BM_Peavey5150II_DIMinus6dBFSDefaults);
BENCHMARK (BM_Peavey5150II_DIPlus12dBFSAllKnobsAtOne);
BENCHMARK (BM_Peavey5150II_NaNBlock);
BENCHMARK (BM_Peavey5150II_Stage)->DenseRange (0, VantorLib::Peavey5150II::numChainSteps - 1);
BENCHMARK (BM_Peavey5150II_Newton)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Peavey5150II_Construction)->Unit (benchmark::kMillisecond);
