// Cost of the cathodyne stage and the cathode-follower pairs. Targets: at most 10 ns a sample for the table stages
// (the cathodyne and the unbypassed pair), at most 15 ns for the bypassed pair (closed-form grid solve, two table
// lookups and the cathode step), and at most 50 ms to build any of them. "per_sample" is the time of one sample.

#include "VantorLib/stages/CathodeFollowerBypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodeFollowerUnbypassedCathodeInputStage.h"
#include "VantorLib/stages/CathodyneStage.h"

#include "StageBenchSupport.h"
#include "TriodeDeviceSets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace VantorLib;
namespace triodes = tessivar::test::triodes;

/** One second at 48 kHz of plucked notes: each a decaying pair of partials with a noisy attack, at levels from
    10 mV to 40 V, so the stages run from their idle point into grid current and cut-off. */
std::vector<double> plucks()
{
    const double rate = 48000.0;
    std::mt19937_64 rng (23);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<double> x;
    const double levels[] = { 0.01, 0.2, 1.0, 5.0, 15.0, 40.0 };
    const double notes[] = { 82.4, 110.0, 146.8, 196.0, 246.9, 329.6 };
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 8000; ++i)
        {
            const double t = i / rate;
            const double w = 6.283185307179586 * notes[k] * t;
            x.push_back (levels[k] * std::exp (-5.0 * t) *
                         (std::sin (w) + 0.4 * std::sin (2.0 * w) + 0.2 * std::exp (-200.0 * t) * noise (rng)));
        }
    return x;
}

template <typename Stage>
void timeStage (benchmark::State& state, Stage& stage)
{
    tessivar::bench::timePasses (state, stage, plucks());
}

void cathodyne (benchmark::State& state)
{
    CathodyneStage stage (triodes::peavey5150IICompositeModel, triodes::peavey5150IICathodyne,
                          BaseCathodyneStage::OutputNode::Cathode, 48000);
    timeStage (state, stage);
}
BENCHMARK (cathodyne);

void unbypassedPair (benchmark::State& state)
{
    CathodeFollowerUnbypassedCathodeInputStage stage (triodes::uberschallCompositeModel, triodes::uberschallFollower,
                                                      48000);
    timeStage (state, stage);
}
BENCHMARK (unbypassedPair);

/** The TripleCrown's (0) and the VH4's (1) pair. */
void bypassedPair (benchmark::State& state)
{
    const bool vh4 = state.range (0) != 0;
    CathodeFollowerBypassedCathodeInputStage stage (
        triodes::uberschallCompositeModel, vh4 ? triodes::diezelVH4BypassedFollower : triodes::mesaTripleCrownFollower,
        48000);
    timeStage (state, stage);
    state.SetLabel (vh4 ? "VH4" : "TripleCrown");
}
BENCHMARK (bypassedPair)->Arg (0)->Arg (1);

/** Building each stage: idle point, sweeps and tables. 0-2 the cathodynes of the 5150 II, the Uberschall and the
    SVT; 3-7 the pairs of the Uberschall, the TripleCrown, the SVT and the VH4 (bypassed, unbypassed). */
void build (benchmark::State& state)
{
    const int which = int (state.range (0));
    const char* names[] = { "5150II cathodyne",  "Uberschall cathodyne", "SVT cathodyne",
                            "Uberschall pair",   "TripleCrown pair",     "SVT pair",
                            "VH4 bypassed pair", "VH4 unbypassed pair" };
    const CathodyneStageComponents* cathodynes[] = { &triodes::peavey5150IICathodyne, &triodes::uberschallCathodyne,
                                                     &triodes::ampegSVTCathodyne };
    const CoupledStagesComponents* pairs[] = { &triodes::uberschallFollower, &triodes::mesaTripleCrownFollower,
                                               &triodes::ampegSVTFollower, &triodes::diezelVH4BypassedFollower,
                                               &triodes::diezelVH4UnbypassedFollower };
    const TriodeModel& zoelzer = triodes::uberschallCompositeModel;
    for (auto _ : state)
    {
        if (which == 0)
            benchmark::DoNotOptimize (CathodyneStage (triodes::peavey5150IICompositeModel, *cathodynes[0],
                                                      BaseCathodyneStage::OutputNode::Cathode, 48000)
                                          .getGain());
        else if (which < 3)
            benchmark::DoNotOptimize (
                CathodyneStage (zoelzer, *cathodynes[which], BaseCathodyneStage::OutputNode::Cathode, 48000).getGain());
        else if (which == 4 || which == 6)
            benchmark::DoNotOptimize (
                CathodeFollowerBypassedCathodeInputStage (zoelzer, *pairs[which - 3], 48000).getGain1());
        else
            benchmark::DoNotOptimize (
                CathodeFollowerUnbypassedCathodeInputStage (zoelzer, *pairs[which - 3], 48000).getGain1());
    }
    state.SetLabel (names[which]);
}
BENCHMARK (build)->DenseRange (0, 7)->Unit (benchmark::kMillisecond);

} // namespace
