/*
 * Exercises the DiezelVH4 amplifier model with GoogleTest, from its tube laws and construction
 * state through parameters, glides, channels, rate changes and reset to bad input. A typical test
 * sets parameters, renders audio and then reads the model's inner objects through getters.
 * Rendering is a needed step, because parameter changes are split: some fields change at once,
 * while glide targets and new filter coefficients wait for a later block. The helpers flatten
 * model state into vectors, so that one comparison shows both what moved and what stayed. Most
 * tests build their own models; those using defaultModel() share one instance and must leave its
 * settings as found.
 */
#include "VantorLib/models/DiezelVH4/NamespacedDiezelVH4IncludeAll.h"

#include "AmpModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DiezelVH4TestFile
{

using namespace VantorLib;

namespace
{
using tessivar::test::ampGuitar;
using tessivar::test::identicalSamples;
using tessivar::test::renderAmpModel;

// Several tests rest on properties of this rate: the glide tests expect one step every 4 samples,
// and the bypass test needs 0.1 s of input to be longer than 8192 samples, so the rate must exceed
// 81920 Hz.
constexpr float nativeRate = tessivar::test::ampNativeRate;
// This is 120000 ohms in parallel with the 62500 ohm plate resistance of the device sets: 120000 *
// 62500 / 182500 = 41095.89. It is compared exactly, so keep all its digits.
constexpr double stageImpedance = 41095.890410958906;
const float nan = std::numeric_limits<float>::quiet_NaN();

// Renders zeros and drops the output. Tests call it to let time pass: it makes the model take up
// waiting parameters and runs glides and crossfades to their end. 4096 samples outlast the
// construction glide, whose last step falls at sample 2472.
void silence (DiezelVH4& model, size_t samples)
{
    renderAmpModel (model, std::vector<double> (samples, 0.0));
}

DiezelVH4& defaultModel()
{
    // Built on the first call and then kept for the whole process, so a change made by one test is
    // seen by the next one that asks for it. Use it for reading, or restore the parameters
    // afterwards.
    static DiezelVH4 model (nativeRate);
    return model;
}

/** Everything the dispatch may move: mode, channel, the glide targets as the parameter thread left them, the knobs
    of the three factorized filters and the power stage's fields. */
std::vector<double> dispatchState (const DiezelVH4& m)
{
    // The push order defines the slot numbers that EachIndexMovesExactlyItsSlot uses, 20 in all.
    // Adding or moving an entry means renumbering its table. The int and float readings convert to
    // double without loss, so the vectors can be compared exactly.
    std::vector<double> s;
    s.push_back (m.getProcessingMode());
    s.push_back (m.getChannel());
    // These are the values waiting to be taken, which change as soon as a parameter is set.
    // getTargetValue on the glide itself follows only at the next block, and the filter's knob
    // later still.
    for (int g = 0; g < 3; ++g)
        s.push_back (m.getPendingGlideTarget (g));
    for (const auto* t : { &m.getTonestackChannel2(), &m.getTonestackChannel3() })
        for (int k = 0; k < 4; ++k)
            s.push_back (t->getFilter()->getParameter (k));
    for (int k = 0; k < 3; ++k)
        s.push_back (m.getPowerAmpFilter().getFilter()->getParameter (k));
    const auto& p = m.getPowerStage();
    s.push_back (p.bias.load());
    s.push_back (p.pushTrim.load());
    s.push_back (p.pullTrim.load());
    s.push_back (p.selectedType.load());
    return s;
}

/** The signal state of one channel's own objects: both node sets of its second stage and the impulse response
    of its first interstage network (which the glide's knob shapes), plus its glide's knob. */
std::vector<double> channelState (const DiezelVH4& m, int channel)
{
    // Channel 0 is the amplifier's channel 2 and reads Newton stage 1; channel 1 is its channel 3
    // and reads stage 2. Stage 0 belongs to neither set and is left out.
    const auto& s = m.getNewtonStage (channel + 1);
    std::vector<double> v{ s.getNodeVoltages().vg, s.getNodeVoltages().vp,   s.getNodeVoltages().vk,
                           s.getNodeVoltages().vo, s.getHistories().cathode, s.getHistories().coupling };
    v.push_back (channel == 0 ? m.getInterstage12Channel2().getFilter()->getParameter (0)
                              : m.getInterstage12Channel3().getFilter()->getParameter (0));
    // Only channel 0 has a second glide, the one for Bright. The 0.0 keeps both vectors at eight
    // entries.
    v.push_back (channel == 0 ? m.getInterstage23Channel2().getFilter()->getParameter (0) : 0.0);
    return v;
}

/** Sum of the Newton iterations of the three full-Newton stages since the last call. */
std::int64_t takeIterations (DiezelVH4& m)
{
    // Reading the counters also restarts them, so a test calls this once to discard its warm-up
    // and again to get the count for the block of interest.
    std::int64_t total = 0;
    for (int s = 0; s < 3; ++s)
        total += m.getNewtonStage (s).takeIterationCount().iterations;
    return total;
}
} // namespace

//======================================================================================================================
// Device sets.

TEST (DiezelVH4, DeviceSetsGiveTheirSpotValues)
{
    namespace D = DiezelVH4TriodeModels;
    // The laws as written out, evaluated here independently of the library's implementations.
    const auto vantorLaw = [] (double vgk, double vpk)
    {
        // Example for vgk 0 and vpk 250: e is 300.5, its 1.5th power about 5209, times 250 / 254.2
        // and 1.09433e-06 gives 5.606 mA, the first row of the table below.
        const double e = 0.16 * vgk * vgk + 89.5544 * vgk + 50.5 + vpk;
        return e > 0.0 ? vpk / (4.2 + vpk) * std::pow (e, 1.5) * (4.171717e-08 * vgk + 1.09433e-06) : 0.0;
    };
    const auto korenLaw = [] (double vgk, double vpk)
    {
        const double e1 =
            vpk / 630.0 * std::log1p (std::exp (630.0 * (1.0 / 94.08 + (vgk + 0.424) / std::sqrt (216.0 + vpk * vpk))));
        return e1 > 0.0 ? 2.0 * std::pow (e1, 1.4) / 1770.0 : 0.0;
    };
    struct Plate
    {
        double vgk, vpk, hdMilliamps, compositeMilliamps;
    };
    // The expected currents are rounded to 0.001 mA, hence the tolerance of 0.0005 mA. The tight
    // comparison with the written-out law catches a changed formula, while these fixed numbers
    // catch a constant changed in both places.
    const Plate plates[] = { { 0, 250, 5.606, 5.460 }, { -1, 250, 3.175, 3.160 }, { -2, 200, 0.605, 0.559 } };
    for (const Plate& p : plates)
    {
        for (const TriodeModel* set : { &D::hdModel(), &D::hdModelNoCi() })
        {
            const double ip = set->plateCurrentModel->calculatePlateCurrent (p.vgk, 0.0, p.vpk);
            EXPECT_NEAR (ip, vantorLaw (p.vgk, p.vpk), 1e-12 * std::abs (ip) + 1e-18);
            EXPECT_NEAR (ip * 1e3, p.hdMilliamps, 0.0005) << p.vgk;
        }
        const double ip = D::compositeModel().plateCurrentModel->calculatePlateCurrent (p.vgk, 0.0, p.vpk);
        EXPECT_NEAR (ip, korenLaw (p.vgk, p.vpk), 1e-12 * ip);
        EXPECT_NEAR (ip * 1e3, p.compositeMilliamps, 0.0005) << p.vgk;
    }
    // Deep cutoff: e is 1.44 - 268.66 + 50.5 + 150 = -66.7, so the law must return an exact zero
    // and not raise a negative number to the power 1.5, which would give NaN.
    EXPECT_EQ (D::hdModel().plateCurrentModel->calculatePlateCurrent (-3.0, 0.0, 150.0), 0.0);

    // The current is zero up to vgk 0, then grows with the square: 0.2152 mA at 1 V and 25 times
    // that, 5.3804 mA, at 5 V. At 6 V it has grown by 2.1521 mA, the slope reached at 5 V, so the
    // curve goes on as a straight line; a pure square would give about 7.75 mA.
    const std::pair<double, double> grids[] = { { -1.0, 0.0 },      { 0.0, 0.0 },       { 1.0, 0.2152e-3 },
                                                { 2.0, 0.8609e-3 }, { 5.0, 5.3804e-3 }, { 6.0, 7.5325e-3 } };
    for (const auto& [vgk, amps] : grids)
        EXPECT_NEAR (D::hdModel().gridCurrentModel->calculateGridCurrent (vgk, 0.0, 200.0), amps, 5e-8) << vgk;
    for (const auto& [vgk, amps] : { std::pair{ 1.0, 0.3263e-3 }, std::pair{ 2.0, 0.7271e-3 } })
    {
        // For positive vgk the log1p term is practically vgk itself, so 1 V gives 0.3263 mA and 2
        // V gives 0.3263 * 2^1.156 = 0.7271 mA.
        const double zoelzer = 3.263e-4 * std::pow (std::log1p (std::exp (11.99 * vgk)) / 11.99, 1.156);
        const double ig = D::compositeModel().gridCurrentModel->calculateGridCurrent (vgk, 0.0, 200.0);
        EXPECT_NEAR (ig, zoelzer, 1e-15);
        EXPECT_NEAR (ig, amps, 5e-8) << vgk;
    }

    // hdModel and hdModelNoCi share both laws and differ only in the tube constants; every set points at its laws.
    EXPECT_EQ (D::hdModel().gridCurrentModel, &D::quadraticToLinearTriodeGridCurrentModel());
    EXPECT_EQ (D::hdModel().plateCurrentModel, &D::vantorTriodePlateCurrentModel());
    EXPECT_EQ (D::hdModelNoCi().gridCurrentModel, D::hdModel().gridCurrentModel);
    EXPECT_EQ (D::hdModelNoCi().plateCurrentModel, D::hdModel().plateCurrentModel);
    EXPECT_EQ (D::compositeModel().gridCurrentModel, &D::zoelzerGridCurrentModel());
    EXPECT_EQ (D::compositeModel().plateCurrentModel, &D::korenPlateCurrentModel());
    const double hd[] = { D::hdModel().plateResistance, D::hdModel().gridCathodeCapacitance,
                          D::hdModel().gridPlateCapacitance, D::hdModel().plateCathodeCapacitance };
    const double noCi[] = { D::hdModelNoCi().plateResistance, D::hdModelNoCi().gridCathodeCapacitance,
                            D::hdModelNoCi().gridPlateCapacitance, D::hdModelNoCi().plateCathodeCapacitance };
    const double composite[] = { D::compositeModel().plateResistance, D::compositeModel().gridCathodeCapacitance,
                                 D::compositeModel().gridPlateCapacitance,
                                 D::compositeModel().plateCathodeCapacitance };
    const double withCi[] = { 62500.0, 2.3e-12, 2.4e-12, 0.9e-12 }, without[] = { 62500.0, 1e-15, 1e-15, 1e-15 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (hd[k], withCi[k]);
        EXPECT_EQ (composite[k], withCi[k]);
        EXPECT_EQ (noCi[k], without[k]);
    }
    // The stages of two instances use the one set.
    DiezelVH4& a = defaultModel();
    // Only the first Newton stage uses the set with real tube capacitances. The two channel stages
    // use the set with 1e-15 F in their place, and both cathode followers use the composite set.
    EXPECT_EQ (&a.getNewtonStage (0).getModel(), &D::hdModel());
    EXPECT_EQ (&a.getNewtonStage (1).getModel(), &D::hdModelNoCi());
    EXPECT_EQ (&a.getNewtonStage (2).getModel(), &D::hdModelNoCi());
    EXPECT_EQ (&a.getCathodeFollowerBypassed().getModel(), &D::compositeModel());
    EXPECT_EQ (&a.getCathodeFollowerUnbypassed().getModel(), &D::compositeModel());
}

//======================================================================================================================
// Construction.

TEST (DiezelVH4, RecordsAndStateAfterConstruction)
{
    DiezelVH4 m (nativeRate);
    const char* names[] = { "Status",   "Channel",    "Ch2 Gain",   "Ch2 Bright",    "Ch2 Bass",
                            "Ch2 Mids", "Ch2 Treble", "Ch2 Volume", "Ch3 Gain",      "Ch3 Bass",
                            "Ch3 Mids", "Ch3 Treble", "Ch3 Volume", "Master Volume", "Presence",
                            "Deep",     "Bias Main",  "Bias Push",  "Bias Pull",     "Pentodes Type" };
    ASSERT_EQ (m.getNumParameters(), 20);
    for (int i = 0; i < 20; ++i)
    {
        const auto* r = m.getParameterRecord (i);
        // Status starts at 1 (processing), Channel and Ch2 Bright at 0, and the remaining
        // parameters at mid-range. The index order matters, since hosts of this test and the
        // dispatch address parameters by number.
        const float expected = i == 0 ? 1.0f : (i == 1 || i == 3 ? 0.0f : 0.5f);
        EXPECT_EQ (r->index, i);
        EXPECT_STREQ (r->name, names[i]);
        EXPECT_EQ (r->value.load(), expected);
        EXPECT_EQ (r->defaultValue, expected);
    }
    EXPECT_EQ (m.getProcessingMode(), 10);
    EXPECT_EQ (m.getChannel(), 0);
    EXPECT_EQ (m.getOutputGain(), 0.005);

    // Glides: the gains sit at their targets, Bright is about to glide from 0.5 to 0.
    EXPECT_EQ (m.getInterstage12Channel2().getFilter()->getParameter (0), 0.5f);
    EXPECT_EQ (m.getInterstage12Channel2().getTargetValue (0), 0.5f);
    EXPECT_EQ (m.getInterstage12Channel3().getFilter()->getParameter (0), 0.5f);
    EXPECT_EQ (m.getInterstage12Channel3().getTargetValue (0), 0.5f);
    // The Bright filter is built at 0.5 although its record says 0, so a fresh model is still
    // moving for its first samples. Tests that need a settled model render 4096 samples first.
    EXPECT_EQ (m.getInterstage23Channel2().getFilter()->getParameter (0), 0.5f);
    EXPECT_EQ (m.getInterstage23Channel2().getTargetValue (0), 0.0f);
    EXPECT_TRUE (m.getInterstage23Channel2().isSmoothing());

    for (const auto* t : { &m.getTonestackChannel2(), &m.getTonestackChannel3() })
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (t->getFilter()->getParameter (k), 0.5f);
        EXPECT_FALSE (t->hasPendingCoefficients());
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (m.getPowerAmpFilter().getFilter()->getParameter (k), 0.5f);
    EXPECT_FALSE (m.getPowerAmpFilter().hasPendingCoefficients());
    const auto& p = m.getPowerStage();
    EXPECT_EQ (p.bias.load(), -45.0);
    EXPECT_EQ (p.pushTrim.load(), 0.0);
    EXPECT_EQ (p.pullTrim.load(), 0.0);
    EXPECT_EQ (p.selectedType.load(), 2);

    // Full-Newton stages: output impedance, load ratio and the idle set in all three node sets.
    const double ratios[] = { 1.082191780821918, 1.0423668973308855, 1.082191780821918 };
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE (s);
        const auto& stage = m.getNewtonStage (s);
        EXPECT_EQ (stage.getOutputImpedance(), stageImpedance);
        EXPECT_NEAR (stage.getOutputScale(), ratios[s], 1e-15);
        const auto& idle = DiezelVH4::idleStates[s];
        // Current, previous and initial node sets must all hold the idle point: a stage whose
        // previous voltages differed from its current ones would not start at rest. Together with
        // zero histories this is the state that a reset has to bring back.
        for (const auto* v :
             { &stage.getNodeVoltages(), &stage.getPreviousNodeVoltages(), &stage.getInitialNodeVoltages() })
        {
            EXPECT_EQ (v->vg, idle.vg);
            EXPECT_EQ (v->vp, idle.vp);
            EXPECT_EQ (v->vk, idle.vk);
            EXPECT_EQ (v->vo, idle.vo);
        }
        EXPECT_EQ (stage.getHistories().gridPlate, 0.0);
        EXPECT_EQ (stage.getHistories().cathode, 0.0);
        EXPECT_EQ (stage.getHistories().coupling, 0.0);
    }

    // Source resistances.
    EXPECT_EQ (m.getInputFilter().getSourceResistance(), 5000.0);
    EXPECT_EQ (m.getInterstage12Channel2().getFilter()->getSourceResistance(), stageImpedance);
    EXPECT_EQ (m.getInterstage23Channel2().getFilter()->getSourceResistance(), stageImpedance);
    EXPECT_EQ (m.getInterstage12Channel3().getFilter()->getSourceResistance(), stageImpedance);
    EXPECT_EQ (m.getInterstage23Channel3().getSourceResistance(), stageImpedance);
    // The crossfading wrapper hands out its filter as a more general type, and the source
    // resistance is read from the concrete one. static_cast does not check this, so the cast must
    // be changed along with the filter's type.
    EXPECT_EQ (static_cast<const DiezelVH4Tonestack*> (m.getTonestackChannel2().getFilter())->getSourceResistance(),
               stageImpedance);
    EXPECT_EQ (static_cast<const DiezelVH4Tonestack*> (m.getTonestackChannel3().getFilter())->getSourceResistance(),
               stageImpedance);
    EXPECT_EQ (
        static_cast<const DiezelVH4LinearizedPowerAmp*> (m.getPowerAmpFilter().getFilter())->getSourceResistance(),
        1000.0);
    const double denominator[] = { 249757.0750988142, 934.284690363407, 0.7685049326599995, 5.590692817307924e-05 };
    // The tolerance is relative because the coefficients run from about 2.5e5 down to 5.6e-5; one
    // absolute bound could not suit them all.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (m.getInterstage23Channel3().getAnalogDenominator()[k], denominator[k], 1e-14 * denominator[k]);
}

// Checks the stored idle voltages against Ohm's law on both sides of the tube. The current through
// the 120000 ohm plate resistor from 367 V and the current through the cathode resistor must both
// equal the plate current of the law.
TEST (DiezelVH4, IdleStatesAreOperatingPointsOfTheirDeviceSets)
{
    const double loads[] = { 2200.0, 680.0, 680.0 };
    for (int s = 0; s < 3; ++s)
    {
        const auto& v = DiezelVH4::idleStates[s];
        // hdModel serves for all three stages, though stages 1 and 2 use hdModelNoCi, because the
        // sets share the plate law and capacitances carry no current at rest. The voltages here
        // are absolute, with the cathode above ground.
        const double ip = DiezelVH4TriodeModels::hdModel().plateCurrentModel->calculatePlateCurrent (v.vg, v.vk, v.vp);
        EXPECT_NEAR ((367.0 - v.vp) / 120000.0, ip, 1e-10 * ip) << s;
        EXPECT_NEAR (v.vk / loads[s], ip, 1e-10 * ip) << s;
    }
}

TEST (DiezelVH4, CrossfadeLengthsAndGlideIntervalsFollowTheRate)
{
    struct Case
    {
        float rate;
        int crossfade, interval;
    };
    // A crossfade lasts a hundredth of a second, as 44100 / 100 = 441 shows. The glide interval
    // grows with the rate so that the steps per second stay the same: 176400 / 4 = 44100 and
    // 192000 / 4 = 48000.
    const Case cases[] = { { 44100.0f, 441, 1 }, { 48000.0f, 480, 1 }, { 176400.0f, 1764, 4 }, { 192000.0f, 1920, 4 } };
    for (const Case& c : cases)
    {
        DiezelVH4 m (c.rate);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (m.getTonestackChannel2().getCrossfadeLength(), c.crossfade);
        EXPECT_EQ (m.getTonestackChannel3().getCrossfadeLength(), c.crossfade);
        EXPECT_EQ (m.getPowerAmpFilter().getCrossfadeLength(), c.crossfade);
        EXPECT_EQ (m.getInterstage12Channel2().getInterval(), c.interval);
        EXPECT_EQ (m.getInterstage23Channel2().getInterval(), c.interval);
        EXPECT_EQ (m.getInterstage12Channel3().getInterval(), c.interval);
    }
}

//======================================================================================================================
// Glides.

TEST (DiezelVH4, TheConstructionGlideOfBrightRunsItsCourse)
{
    // Each step covers 1 % of the remaining distance, so after n steps the knob is 0.5 * 0.99^n.
    // It passes 0.001 for the first time at n = 619, with 0.00099348, and the glide ends there
    // without jumping to the exact target 0.
    DiezelVH4 m (nativeRate);
    const auto& bright = m.getInterstage23Channel2();
    // One sample: the first step of every glide (the gains arrive at once, Bright moves 1 %).
    double x = 0.0, y = 0.0;
    m.processMono (&x, &y, 1);
    EXPECT_EQ (bright.getFilter()->getParameter (0), 0.495f);
    EXPECT_FALSE (m.getInterstage12Channel2().isSmoothing());
    EXPECT_TRUE (bright.isSmoothing());
    EXPECT_TRUE (m.getInterstage12Channel3().isSmoothing()); // waits for channel 3

    // Steps at samples 0, 4, ..., 2472: 619 of them; the glide stops where its last step left it.
    float previous = bright.getFilter()->getParameter (0);
    int steps = 1, lastStepSample = 0;
    for (int sample = 1; sample < 4000; ++sample)
    {
        // Blocks of one sample let the test see each step by itself. They also show that the step
        // counter runs on across block borders, as a counter restarted per block would move the
        // knob at every sample.
        m.processMono (&x, &y, 1);
        const float now = bright.getFilter()->getParameter (0);
        if (now != previous)
        {
            ++steps;
            lastStepSample = sample;
            EXPECT_EQ (sample % 4, 0);
        }
        previous = now;
    }
    EXPECT_EQ (steps, 619);
    EXPECT_EQ (lastStepSample, 2472);
    EXPECT_FALSE (bright.isSmoothing());
    EXPECT_NEAR (previous, 0.0009934783f, 1e-9f);
}

TEST (DiezelVH4, GlideTargetsWaitForTheirBlockAndTheirChannel)
{
    DiezelVH4 m (nativeRate);
    silence (m, 4096);
    // A Ch3 Gain change while channel 2 runs: the target is taken at the next block, the knob stays.
    m.setParameterValue (8, 1.0f);
    EXPECT_EQ (m.getInterstage12Channel3().getTargetValue (0), 0.5f); // not yet taken
    silence (m, 512);
    // Glide targets are taken at the start of a block for both channels, but a glide only advances
    // while its own channel is processed.
    EXPECT_EQ (m.getInterstage12Channel3().getTargetValue (0), 1.0f);
    EXPECT_TRUE (m.getInterstage12Channel3().isSmoothing());
    EXPECT_EQ (m.getInterstage12Channel3().getFilter()->getParameter (0), 0.5f);
    // On channel 3 the glide starts from the old knob.
    m.setParameterValue (1, 1.0f);
    double x = 0.0, y = 0.0;
    m.processMono (&x, &y, 1);
    // Spelled in float arithmetic so that the comparison can be exact; the result is about 0.505.
    EXPECT_EQ (m.getInterstage12Channel3().getFilter()->getParameter (0), 0.99f * 0.5f + 0.01f * 1.0f);

    // A new target during a run redirects it from the knob reached so far.
    silence (m, 400);
    // After 400 samples, about 100 steps, the knob is near 1 - 0.5 * 0.99^100, roughly 0.82. That
    // is well short of the target, so the glide is surely still running when it is redirected.
    const float reached = m.getInterstage12Channel3().getFilter()->getParameter (0);
    ASSERT_GT (reached, 0.5f);
    ASSERT_TRUE (m.getInterstage12Channel3().isSmoothing());
    m.setParameterValue (8, 0.0f);
    silence (m, 4); // the next step falls within four samples
    const float after = m.getInterstage12Channel3().getFilter()->getParameter (0);
    EXPECT_LT (after, reached);
    EXPECT_EQ (m.getInterstage12Channel3().getTargetValue (0), 0.0f);

    // Raw values: outside 0 .. 1 clamped, a NaN ignored (the glide keeps its target).
    m.setParameterValue (2, 1.5f);
    m.setParameterValue (3, nan);
    m.processMono (&x, &y, 1);
    // Channel 3 is still running here, which shows again that the idle channel's targets are taken
    // too. Bright keeps the target 0 that it had from construction.
    EXPECT_EQ (m.getInterstage12Channel2().getTargetValue (0), 1.0f);
    EXPECT_EQ (m.getInterstage23Channel2().getTargetValue (0), 0.0f);
}

//======================================================================================================================
// Parameters.

TEST (DiezelVH4, EachIndexMovesExactlyItsSlot)
{
    DiezelVH4 m (nativeRate);
    silence (m, 4096); // the construction glide ends
    const std::vector<double> before = dispatchState (m);
    // Slot in dispatchState (0 mode, 1 channel, 2-4 glide targets, 5-8 and 9-12 the tone stacks' knobs 0-3,
    // 13-15 the power amp's knobs 0-2, 16-19 bias main, push, pull, type) and the value for the parameter 0.9.
    const float v = 0.9f;
    // The array position is the parameter index. Most go to the slot that their order suggests,
    // but 8 (Ch3 Gain) goes to glide slot 4, and the last two power amp knobs are crossed: 14
    // (Presence) is slot 15 and 15 (Deep) is slot 14. For index 0 the value 0.9 leaves the mode at
    // 10, and the scaled bias of index 16 is about -33.
    const std::pair<size_t, double> cases[20] = {
        { 0, 10 },
        { 1, 1 },
        { 2, v },
        { 3, v },
        { 5, v },
        { 6, v },
        { 7, v },
        { 8, v },
        { 4, v },
        { 9, v },
        { 10, v },
        { 11, v },
        { 12, v },
        { 13, v },
        { 15, v },
        { 14, v },
        { 16, static_cast<double> (v) * 30 - 60 },
        { 17, static_cast<double> (v) * 20 - 10 },
        { 18, static_cast<double> (v) * 20 - 10 },
        { 19, 3 },
    };
    for (int index = 0; index < 20; ++index)
    {
        const auto [slot, expected] = cases[index];
        m.setParameterValue (index, v);
        std::vector<double> after = dispatchState (m);
        EXPECT_EQ (after[slot], expected) << index;
        // Once its own slot has been checked, the old value is put back, so that comparing the
        // whole vectors shows whether another slot moved.
        after[slot] = before[slot];
        EXPECT_EQ (after, before) << "index " << index << " moved another slot";
        const bool tone2 = index >= 4 && index <= 7, tone3 = index >= 9 && index <= 12,
                   power = index >= 13 && index <= 15;
        // Coefficients may be waiting only in the filter whose knob was just set. This needs the
        // earlier publications to be used up, which the rendering at the end of the loop sees to.
        EXPECT_EQ (m.getTonestackChannel2().hasPendingCoefficients(), tone2) << index;
        EXPECT_EQ (m.getTonestackChannel3().hasPendingCoefficients(), tone3) << index;
        EXPECT_EQ (m.getPowerAmpFilter().hasPendingCoefficients(), power) << index;
        // Restore; both channels take their records up.
        m.setParameterValue (index, m.getParameterRecord (index)->defaultValue);
        // Each channel has to run, because a tone stack takes its new coefficients only while its
        // channel is processed. Channel 0 comes last, so the model ends on the channel stored in
        // before. At 192 kHz two crossfades last 3840 samples, which fits into 4000.
        for (float channel : { 1.0f, 0.0f })
        {
            m.setParameterValue (1, channel);
            silence (m, 4000); // the crossfades of both publications end
        }
        ASSERT_EQ (dispatchState (m), before) << index;
    }
    // Records 2, 3 and 8 only set the targets: the knobs move when their glide runs.
    m.setParameterValue (8, 0.9f);
    silence (m, 64);
    EXPECT_EQ (m.getInterstage12Channel3().getTargetValue (0), 0.9f);
    EXPECT_EQ (m.getInterstage12Channel3().getFilter()->getParameter (0), 0.5f);
    // Indices outside the table change nothing; a value leaving the coefficients as they are publishes nothing.
    m.setParameterValue (8, 0.5f);
    const std::vector<double> settled = dispatchState (m);
    for (int index : { -1, 20, 1000 })
    {
        m.setParameterValue (index, 0.9f);
        EXPECT_EQ (dispatchState (m), settled) << index;
    }
    for (int index : { 4, 10, 14 })
        m.setParameterValue (index, 0.5f);
    EXPECT_FALSE (m.getTonestackChannel2().hasPendingCoefficients());
    EXPECT_FALSE (m.getTonestackChannel3().hasPendingCoefficients());
    EXPECT_FALSE (m.getPowerAmpFilter().hasPendingCoefficients());
}

// Checks how raw parameter values turn into a tube type, a channel and bias volts, including
// values outside 0 to 1. It works on the shared model, so it must end at the defaults.
TEST (DiezelVH4, SelectorAndBiasReadings)
{
    DiezelVH4& m = defaultModel();
    auto& p = m.getPowerStage();
    // The rows run in order on one model, and the order matters. Each quarter of the range picks
    // the next type, with 1.0 still giving 3, while 1.25 gives 0. The rows with 1.0e30 expect the
    // 1 that 0.3 has just selected.
    const std::pair<float, int> types[] = { { 0.0f, 0 }, { 0.25f, 1 }, { 0.5f, 2 },    { 0.75f, 3 },
                                            { 1.0f, 3 }, { -0.2f, 0 }, { -0.25f, 0 },  { 1.25f, 0 },
                                            { nan, 0 },  { 0.3f, 1 },  { 1.0e30f, 1 }, { -1.0e30f, 1 } };
    for (const auto& [v, expected] : types)
    {
        m.setParameterValue (19, v);
        EXPECT_EQ (p.selectedType.load(), expected) << v;
    }
    // NaN appears twice, after a 1 and after a 0, and expects a different result each time: it
    // leaves the channel as it was. The last rows also bring the shared model back to channel 0.
    const std::pair<float, int> channels[] = { { 0.49f, 0 }, { 0.5f, 1 }, { 1.0f, 1 }, { -0.5f, 0 },
                                               { 1.5f, 1 },  { nan, 1 },  { 0.0f, 0 }, { nan, 0 } };
    for (const auto& [v, expected] : channels)
    {
        m.setParameterValue (1, v);
        EXPECT_EQ (m.getChannel(), expected) << v;
    }
    const std::pair<float, double> mains[] = { { 0.0f, -60.0 }, { 0.5f, -45.0 }, { 1.0f, -30.0 } };
    for (const auto& [v, volts] : mains)
    {
        m.setParameterValue (16, v);
        EXPECT_EQ (p.bias.load(), volts) << v;
    }
    const std::pair<float, double> trims[] = { { 0.0f, -10.0 }, { 0.5f, 0.0 }, { 1.0f, 10.0 } };
    for (const auto& [v, volts] : trims)
    {
        m.setParameterValue (17, v);
        m.setParameterValue (18, v);
        EXPECT_EQ (p.pushTrim.load(), volts) << v;
        EXPECT_EQ (p.pullTrim.load(), volts) << v;
    }
    // Restores bias -45, both trims 0 and type 2 on the shared model.
    for (int i = 16; i <= 19; ++i)
        m.setParameterValue (i, 0.5f);
}

// Model a is bypassed first and then gets the same input as the untouched model b. Equal output
// means that the bypass advanced nothing in a, neither filters nor the glide of Bright.
TEST (DiezelVH4, StatusBypassCopiesAndFreezesEveryStateGlidesIncluded)
{
    const std::vector<double> input = ampGuitar (0.1, 1.0);
    const size_t cut = 8192;
    DiezelVH4 a (nativeRate), b (nativeRate);
    // a is bypassed for its first 8192 samples (its construction glide waits), b never.
    std::vector<double> in (input), outA (input.size());
    a.setParameterValue (0, 0.49f);
    a.processMono (in.data(), outA.data(), static_cast<int> (cut));
    // Comparing bytes is stricter than ==: it would also notice a changed sign of zero.
    EXPECT_EQ (std::memcmp (outA.data(), input.data(), cut * sizeof (double)), 0);
    EXPECT_EQ (a.getInterstage23Channel2().getFilter()->getParameter (0), 0.5f);
    a.setParameterValue (0, 0.5f);
    // The range is valid only while the input is longer than cut.
    const std::vector<double> rest (input.begin() + static_cast<long> (cut), input.end());
    EXPECT_TRUE (identicalSamples (renderAmpModel (a, rest), renderAmpModel (b, rest)));
}

//======================================================================================================================
// Channels.

TEST (DiezelVH4, AChannelLeavesTheOtherChannelsObjectsAlone)
{
    const std::vector<double> input = ampGuitar (0.05, 1.0);
    DiezelVH4 m (nativeRate);
    renderAmpModel (m, input);
    const std::vector<double> channel2 = channelState (m, 0), channel3 = channelState (m, 1);
    m.setParameterValue (1, 1.0f);
    renderAmpModel (m, input);
    EXPECT_EQ (channelState (m, 0), channel2);
    // Guards against an empty success: if the active channel's state did not move, the equality
    // above would prove nothing.
    EXPECT_NE (channelState (m, 1), channel3);
    const std::vector<double> channel3After = channelState (m, 1);
    m.setParameterValue (1, 0.0f);
    renderAmpModel (m, input);
    EXPECT_EQ (channelState (m, 1), channel3After);
    EXPECT_NE (channelState (m, 0), channel2);
}

//======================================================================================================================
// Rate and reset.

TEST (DiezelVH4, RateChanges)
{
    DiezelVH4 m (44100.0f);
    m.setSampleRate (44100.0f);
    EXPECT_EQ (m.getTonestackChannel2().getCrossfadeLength(), 441);
    // Setting the rate it already has still recomputes and publishes coefficients, so the call is
    // not skipped for an equal value.
    EXPECT_TRUE (m.getTonestackChannel2().hasPendingCoefficients());
    EXPECT_TRUE (m.getTonestackChannel3().hasPendingCoefficients());
    EXPECT_TRUE (m.getPowerAmpFilter().hasPendingCoefficients());
    m.setSampleRate (48000.0f);
    EXPECT_EQ (m.getTonestackChannel2().getCrossfadeLength(), 480);
    EXPECT_EQ (m.getPowerAmpFilter().getCrossfadeLength(), 480);
    m.setSampleRate (176400.0f);
    EXPECT_EQ (m.getInterstage23Channel2().getInterval(), 4);
    EXPECT_EQ (m.getNewtonStage (2).getSampleRate(), 176400.0);
    EXPECT_EQ (m.getCathodeFollowerUnbypassed().getSampleRate(), 176400.0);
    EXPECT_EQ (m.getPowerStage().getSampleRate(), 176400.0);
    EXPECT_EQ (m.getInterstage23Channel3().getSampleRate(), 176400.0f);

    // A rate that is not finite and positive reaches no member.
    for (float bad : { 0.0f, -44100.0f, nan, std::numeric_limits<float>::infinity() })
    {
        m.setSampleRate (bad);
        EXPECT_EQ (m.getNewtonStage (0).getSampleRate(), 176400.0);
        EXPECT_EQ (m.getInputFilter().getSampleRate(), 176400.0f);
        EXPECT_EQ (m.getInterstage23Channel3().getSampleRate(), 176400.0f);
        EXPECT_EQ (m.getTonestackChannel3().getSampleRate(), 176400.0f);
        EXPECT_EQ (m.getCathodeFollowerBypassed().getSampleRate(), 176400.0);
    }
}

// First checks what a reset keeps (parameters, the glide's knob and its target) and what it
// returns to idle. Then it resets a model with a loud past and one with a silent past and expects
// bit-equal output.
TEST (DiezelVH4, ResetReturnsToIdleAndKeepsTheSettings)
{
    DiezelVH4 hot (nativeRate), quiet (nativeRate);
    silence (hot, 4096);
    silence (quiet, 4096);
    renderAmpModel (hot, ampGuitar (1.0, 3.98));
    // Quiet renders as many samples as hot did, so that the two differ in what they heard and not
    // in elapsed time.
    silence (quiet, static_cast<size_t> (nativeRate));
    hot.setParameterValue (8, 0.9f);
    hot.setParameterValue (19, 0.0f);
    hot.setParameterValue (1, 1.0f);
    // One sample on channel 3 makes the first glide step, 0.5 to about 0.504. The reset therefore
    // hits a glide in progress.
    silence (hot, 1);
    const float knob = hot.getInterstage12Channel3().getFilter()->getParameter (0);
    const std::vector<double> settings = dispatchState (hot);

    hot.resetMemory();
    EXPECT_EQ (dispatchState (hot), settings);
    EXPECT_EQ (hot.getInterstage12Channel3().getFilter()->getParameter (0), knob);
    EXPECT_TRUE (hot.getInterstage12Channel3().isSmoothing());
    for (int s = 0; s < 3; ++s)
    {
        const auto& now = hot.getNewtonStage (s).getNodeVoltages();
        EXPECT_EQ (now.vp, DiezelVH4::idleStates[s].vp) << s;
        EXPECT_EQ (now.vk, DiezelVH4::idleStates[s].vk) << s;
        EXPECT_EQ (hot.getNewtonStage (s).getHistories().coupling, 0.0) << s;
    }

    // The same changes on the quiet model; both reset render the same bits.
    quiet.setParameterValue (8, 0.9f);
    quiet.setParameterValue (19, 0.0f);
    quiet.setParameterValue (1, 1.0f);
    silence (quiet, 1);
    silence (quiet, 4096);
    // Both glides must finish before the comparison, because a reset does not touch the knob. From
    // 0.5 to 0.9 takes about 600 steps, some 2400 samples, so 4096 are enough.
    silence (hot, 4096);
    hot.resetMemory();
    quiet.resetMemory();
    const std::vector<double> input = ampGuitar (0.05, 1.0, 7);
    EXPECT_TRUE (identicalSamples (renderAmpModel (hot, input), renderAmpModel (quiet, input)));
}

//======================================================================================================================
// Power stage.

TEST (DiezelVH4, CurveTablesAndIdlePoints)
{
    DiezelVH4 m (nativeRate);
    const auto& power = m.getPowerStage();
    struct Type
    {
        // Table lengths follow from an even 0.1 V grid with both ends included: the push table of
        // type 0 runs from -231 to 386 V, and 617 / 0.1 + 1 = 6171.
        int mainPush, mainPull;
        double firstPush, firstPull;
        double telling[3][2]; // plate voltage at -57, -45, 0 V: push, pull
    };
    const Type types[4] = {
        { 6171, 6741, -231.0, -212.0, { { 449.475, 455.500 }, { 388.176, 409.514 }, { 13.274, 12.231 } } },
        { 6701, 7231, -284.0, -261.0, { { 417.872, 430.474 }, { 337.389, 352.781 }, { 13.734, 11.889 } } },
        { 7941, 8351, -408.0, -373.0, { { 303.814, 330.583 }, { 151.434, 170.100 }, { 7.583, 6.964 } } },
        // kt77 at 0 V: the values the pentode laws give with this record (see the curve generator's test).
        { 6041, 6621, -218.0, -200.0, { { 458.371, 460.605 }, { 432.273, 442.597 }, { 13.825, 12.569 } } },
    };
    const double grids[3] = { -57.0, -45.0, 0.0 };
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE (t);
        const auto* pair = power.getPair (t);
        for (int side = 0; side < 2; ++side)
        {
            const auto& stage = side == 0 ? pair->getPushStage() : pair->getPullStage();
            const auto& grid = stage.getGridCurrentTable()->interpolator;
            const auto& plate = stage.getPlateVoltageTable()->interpolator;
            const auto& screen = stage.getScreenCurrentTable()->interpolator;
            const double last = side == 0 ? 386.0 : 462.0;
            EXPECT_EQ (grid.getCount(), side == 0 ? 3882 : 4640);
            EXPECT_NEAR (grid.getX()[0], side == 0 ? -2.1 : -1.9, 1e-9);
            EXPECT_NEAR (grid.getX()[grid.getCount() - 1], last, 1e-9);
            EXPECT_EQ (plate.getCount(), side == 0 ? types[t].mainPush : types[t].mainPull);
            EXPECT_EQ (screen.getCount(), plate.getCount());
            EXPECT_NEAR (plate.getX()[0], side == 0 ? types[t].firstPush : types[t].firstPull, 1e-9);
            EXPECT_NEAR (plate.getX()[plate.getCount() - 1], last, 1e-9);
            // At the lowest grid voltage of each table the tube is cut off and the plate sits at
            // 463 V.
            EXPECT_NEAR (plate.getY()[0], 463.0, 1e-6);
            for (int g = 0; g < 3; ++g)
                EXPECT_NEAR (stage.lookUpPlateVoltage (grids[g]), types[t].telling[g][side], 0.0005) << grids[g];
        }
    }
    // Pairs 4 to 6 exist without plate voltage tables. The selector gives at most 3, so they are
    // not reached through the parameter.
    for (int t = 4; t < 7; ++t)
        EXPECT_FALSE (power.getPair (t)->hasPlateVoltageTables());
    // Pairs 0-2 are at rest at their idle grids.
    for (int t = 0; t < 3; ++t)
    {
        const double idle = t == 2 ? -57.0 : -45.0;
        // At the idle grid the push and pull plates differ, for type 2 by 303.8 against 330.6 V,
        // yet the first output must be exactly 0. So the DC blocker of these pairs starts already
        // charged to that difference. The call changes state and needs the non-const model.
        EXPECT_EQ (m.getPowerStage().getPair (t)->process (idle, idle), 0.0) << t;
    }
}

// Unlike the other three selectable pairs, this one starts with an empty DC blocker, so silence
// begins with a jump that then fades out.
TEST (DiezelVH4, KT77StartsItsDCBlockerFromRest)
{
    DiezelVH4 m (nativeRate);
    m.setParameterValue (19, 1.0f);
    auto* pair = m.getPowerStage().getPair (PentodeType::KT77);
    // With the default bias of -45 V, a zero drive puts both KT77 grids at -37 V, so d0 is the
    // constant plate difference that enters the blocker.
    const double d0 = pair->getPushStage().lookUpPlateVoltage (-37.0) - pair->getPullStage().lookUpPlateVoltage (-37.0);
    const double c = pair->getDCBlocker().coefficient;
    ASSERT_NE (d0, 0.0);
    auto& power = m.getPowerStage();
    const double first = power.process (0.0);
    // A first-order high-pass with zero history answers a step of d0 with c * d0. The input stays
    // constant afterwards, so the output only decays.
    EXPECT_NEAR (first, c * d0, 1e-12 * std::abs (d0));
    double y = first;
    for (int i = 0; i < static_cast<int> (nativeRate / 10.0); ++i)
        y = power.process (0.0);
    EXPECT_TRUE (std::isfinite (y));
    // e^-2pi is about 0.0019, which leaves a wide margin below the bound of 0.01.
    EXPECT_LT (std::abs (y), std::abs (first) * 0.01); // 0.1 s at a 10 Hz corner: e^-2pi
}

//======================================================================================================================
// Bad input and blocks.

TEST (DiezelVH4, HugeInputAndNaNKnobsStayFiniteOnBothChannels)
{
    const std::vector<double> input = ampGuitar (0.05, 1.0);
    DiezelVH4 d (nativeRate);
    // Covers the continuous knobs from Ch2 Gain to Deep. Status, Channel and the bias and type
    // settings stay valid, so the model really processes.
    for (int i = 2; i <= 15; ++i)
        d.setParameterValue (i, nan);
    std::vector<double> huge (input.size());
    // A square wave of 600 samples per period, far beyond any normal level, so that the solvers
    // face large jumps between extremes.
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = (i / 300) % 2 == 0 ? 1000.0 : -1000.0;
    // One model runs both channels in turn, so channel 3 starts with whatever the shared stages
    // kept from the first run.
    for (float channel : { 0.0f, 1.0f })
    {
        d.setParameterValue (1, channel);
        for (double y : renderAmpModel (d, huge))
            ASSERT_TRUE (std::isfinite (y)) << channel;
    }
}

// A NaN sample must not drive the Newton solvers to their iteration limit again and again, as that
// would overload a realtime thread. Clean and dirty get the same block except for one sample.
TEST (DiezelVH4, ANaNBlockCostsNoMoreIterationsAndAResetRecovers)
{
    DiezelVH4 clean (nativeRate), dirty (nativeRate);
    silence (clean, 4096);
    silence (dirty, 4096);
    // Discards the iterations of the warm-up, so that the later counts cover only the 512-sample
    // block.
    takeIterations (clean);
    takeIterations (dirty);
    std::vector<double> block = ampGuitar (512.0 / nativeRate, 3.98, 5);
    renderAmpModel (clean, block);
    block[0] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> out = renderAmpModel (dirty, block);
    EXPECT_LE (takeIterations (dirty), takeIterations (clean));
    // A single NaN at the start still shows in the last output sample, since it stays in the
    // filter and stage memories. The model does not recover by itself; resetMemory is what clears
    // it.
    EXPECT_FALSE (std::isfinite (out.back()));

    dirty.resetMemory();
    clean.resetMemory();
    const std::vector<double> input = ampGuitar (0.05, 1.0, 9);
    // Bit-equal output after the reset shows that no member kept a trace of the NaN.
    EXPECT_TRUE (identicalSamples (renderAmpModel (dirty, input), renderAmpModel (clean, input)));
}

} // namespace DiezelVH4TestFile
