// Cost of the BrannochReravuZoduzirir head's TS boost at 176.4 kHz (4x of 44.1 kHz), one core, in blocks of 512 on the
// synthetic guitar DI at -6 dBFS peaks with Gain 0.5 (Tone and Level 0.5). Target: at most 150 ns per sample, that is
// 600 ns per 44.1 kHz frame. "newton_steps" is the mean number of Newton steps per sample of the clipping stage,
// counted in a pass before the timing. Also one coefficient evaluation of each tone stack (taper, legs, polynomials,
// transform), at most 5 us each.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTS.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTSDiodeModels.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestacks.h"

#include "SyntheticGuitarDI.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using namespace VantorLib;
constexpr float rate = 176400.0f;
constexpr int blockSize = 512;

/** The LED pair, counting its evaluations (one per Newton step). */
class CountingLeds : public AntiparallelDiodesCurrentModel
{
public:
    mutable double evaluations = 0.0;
    const double* getParameters() const noexcept override { return leds().getParameters(); }
    void calculateSymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                  double& byVo) const noexcept override
    {
        evaluations += 1.0;
        leds().calculateSymmetricCurrentAndDerivatives (vi, vo, current, byVi, byVo);
    }
    void calculateAsymmetricCurrentAndDerivatives (double vi, double vo, double& current, double& byVi,
                                                   double& byVo) const noexcept override
    {
        leds().calculateAsymmetricCurrentAndDerivatives (vi, vo, current, byVi, byVo);
    }

private:
    static const ShockleyAntiparallelDiodesCurrentModel& leds()
    {
        return BrannochReravuZoduzirirTSDiodeModels::shockleyModelLed();
    }
};

std::vector<double> guitar()
{
    tessivar::test::SyntheticGuitarDISettings settings;
    settings.sampleRate = rate;
    settings.seconds = 10.0;
    settings.seed = 59;
    settings.peak = std::pow (10.0, -6.0 / 20.0);
    auto x = tessivar::test::syntheticGuitarDI (settings);
    x.resize (x.size() / blockSize * blockSize);
    return x;
}

void prepare (BrannochReravuZoduzirirTS& boost)
{
    boost.setSampleRate (rate);
    boost.setParameterValue (BrannochReravuZoduzirirTS::gain, 0.5f);
}

void BM_Boost (benchmark::State& state)
{
    const auto x = guitar();
    std::vector<double> out (blockSize);

    // The Newton steps per sample, counted over the whole signal once.
    double steps = 0.0;
    {
        BrannochReravuZoduzirirTS counted;
        prepare (counted);
        CountingLeds counter;
        counted.getClippingStageForTesting().diodeModel = &counter;
        for (size_t at = 0; at < x.size(); at += blockSize)
            counted.processMono (const_cast<double*> (x.data() + at), out.data(), blockSize);
        steps = counter.evaluations / static_cast<double> (x.size());
    }

    BrannochReravuZoduzirirTS boost;
    prepare (boost);
    size_t at = 0;
    for (auto _ : state)
    {
        boost.processMono (const_cast<double*> (x.data() + at), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
        at = at + blockSize >= x.size() ? 0 : at + blockSize;
    }
    const double samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_frame"] =
        benchmark::Counter (samples / 4.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["newton_steps"] = steps;
}
BENCHMARK (BM_Boost);

template <typename Filter>
void evaluate (benchmark::State& state)
{
    Filter filter (rate);
    int knob = 0;
    float value = 0.3f;
    for (auto _ : state)
    {
        filter.setParameter (knob, value, true);
        benchmark::DoNotOptimize (filter.getAnalogDenominator()[0]);
        knob = (knob + 1) % Filter::numParameters;
        value = value < 0.5f ? 0.7f : 0.3f;
    }
}

void BM_LeadTonestack (benchmark::State& state)
{
    evaluate<BrannochReravuZoduzirirLeadTonestack> (state);
}
BENCHMARK (BM_LeadTonestack);

void BM_CrunchTonestack (benchmark::State& state)
{
    evaluate<BrannochReravuZoduzirirCrunchTonestack> (state);
}
BENCHMARK (BM_CrunchTonestack);

void BM_CleanTonestack (benchmark::State& state)
{
    evaluate<BrannochReravuZoduzirirCleanTonestack> (state);
}
BENCHMARK (BM_CleanTonestack);

} // namespace
