/*
 * Drives complete MesaTripleCrown models through their parameter records and compares what comes
 * out with exact expected values. Knob changes go in through setParameterValue; the tests then
 * look either at the member filters' knobs and pending hand-overs or at rendered audio. Pending
 * coefficients are taken up when a sample is processed, so the order of setting, checking and
 * rendering matters throughout. Comparisons between renders use fresh models fed the same samples,
 * because each model carries state from one sample to the next.
 */
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrown.h"

#include "AmpModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace MesaTripleCrownTestFile
{

using VantorLib::MesaTripleCrown;

namespace
{
using tessivar::test::ampGuitar;
using tessivar::test::identicalSamples;
using tessivar::test::renderAmpModel;

constexpr float nativeRate = tessivar::test::ampNativeRate;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Joins the analog denominator and numerator into one vector, so two filters can be compared with
// a single ==. The pointers carry no length, so `order` must match the filter: order 5 copies 6 +
// 6 = 12 doubles.
template <typename Factorizer>
std::vector<double> analogArrays (const Factorizer& f, int order)
{
    const auto* filter = f.getFilter();
    std::vector<double> all (filter->getAnalogDenominator(), filter->getAnalogDenominator() + order + 1);
    all.insert (all.end(), filter->getAnalogNumerator(), filter->getAnalogNumerator() + order + 1);
    return all;
}
} // namespace

TEST (MesaTripleCrown, RecordsAndStateAfterConstruction)
{
    MesaTripleCrown m (nativeRate);
    // The position in this list is the record index used by setParameterValue. The nullptr at 18
    // stands for the drive record, which has a value but no name.
    const char* names[] = { "Status",
                            "Channel",
                            "Orange Gain",
                            "Orange Bright",
                            "Orange Bass",
                            "Orange Mids",
                            "Orange Treble",
                            "Orange Presence",
                            "Orange Presence Status",
                            "Orange Volume",
                            "Red Gain",
                            "Red Bright",
                            "Red Bass",
                            "Red Mids",
                            "Red Treble",
                            "Red Presence",
                            "Red Presence Status",
                            "Red Volume",
                            nullptr,
                            "Bias Main",
                            "Bias Push",
                            "Bias Pull",
                            "Pentodes Type" };
    const float defaults[] = { 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f,
                               0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    ASSERT_EQ (m.getNumParameters(), 23);
    for (int i = 0; i < 23; ++i)
    {
        const auto* r = m.getParameterRecord (i);
        // An unnamed record reports index -1 instead of its position, so record 18 must give -1
        // while record 17 gives 17.
        EXPECT_EQ (r->index, names[i] == nullptr ? -1 : i) << i;
        if (names[i] == nullptr)
            EXPECT_EQ (r->name, nullptr);
        else
            EXPECT_STREQ (r->name, names[i]);
        EXPECT_EQ (r->value.load(), defaults[i]) << i;
        EXPECT_EQ (r->defaultValue, defaults[i]) << i;
    }
    EXPECT_EQ (m.getChannel(), 0);
    EXPECT_EQ (m.getDrive(), 0.5);
    EXPECT_EQ (m.getOutputGain(), -0.02);
    EXPECT_EQ (m.getPowerStage().bias.load(), -45.0);
    EXPECT_EQ (m.getPowerStage().selectedType.load(), 1);

    // The full-Newton stages hold their idle values in every state, unscaled.
    for (int n : { 1, 2 })
    {
        const auto& s = m.getNewtonStage (n);
        // Stages count from 1 and the idle table from 0, so stage 2 is checked against
        // idleStates[1].
        const auto& idle = MesaTripleCrown::idleStates[n - 1];
        for (const auto* state : { &s.getNodeVoltages(), &s.getPreviousNodeVoltages(), &s.getInitialNodeVoltages() })
            EXPECT_TRUE (state->vg == idle.vg && state->vp == idle.vp && state->vk == idle.vk && state->vo == idle.vo);
        EXPECT_EQ (s.getOutputScale(), 1.0);
    }
    // Only the tone stacks hold a hand-over (their presence switch moved); both power amps start alike.
    for (int channel : { 0, 1 })
    {
        EXPECT_FALSE (m.getInterstage12 (channel).hasPendingCoefficients());
        EXPECT_TRUE (m.getTonestack (channel).hasPendingCoefficients());
        EXPECT_FALSE (m.getPowerAmp (channel).hasPendingCoefficients());
    }
    // Orange and Red have the same default presence and presence status, so equal arrays are
    // expected here; changing one of those defaults would break this line.
    EXPECT_EQ (analogArrays (m.getPowerAmp (0), 5), analogArrays (m.getPowerAmp (1), 5));
    for (int type : { 0, 1, 2 })
    {
        // Type 2 idles at a different grid voltage from types 0 and 1. With both grids at the idle
        // value the pair must give exactly 0, not merely a small residue.
        const double idle = type == 2 ? -57.0 : -45.0;
        EXPECT_EQ (m.getPowerStage().getPair (type)->process (idle, idle), 0.0) << type;
    }
}

TEST (MesaTripleCrown, DriveScalesThePowerStageInput)
{
    const std::vector<double> input = ampGuitar (0.05, 4.0);
    // Drive 0: the pairs start and stay at their idle grids, so every output sample is exactly 0.
    MesaTripleCrown silent (nativeRate);
    // The drive has to be 0 before the first sample; a grid moved earlier could leave a tail in
    // the output.
    silent.setParameterValue (MesaTripleCrown::driveIndex, 0.0f);
    // Scaling 0.0 by the negative output gain gives -0.0, which still compares equal to 0.0.
    for (double y : renderAmpModel (silent, input))
        ASSERT_EQ (y, 0.0);

    // Record 18 is live though unnamed: 1.0 doubles the drive, and the step is (y drive) 0.02; no clamp.
    MesaTripleCrown m (nativeRate);
    m.setParameterValue (MesaTripleCrown::driveIndex, 1.0f);
    EXPECT_EQ (m.getDrive(), 1.0);
    EXPECT_EQ (m.getParameterRecord (18)->index, -1);
    // With the default drive of 0.5 the same call would give 0.03 instead of 0.06. The brackets
    // repeat the order of multiplication, since the comparison is exact and another order may
    // round differently.
    EXPECT_EQ (m.processStep (0, 9, 3.0), (3.0 * 1.0) * 0.02);
    m.setParameterValue (MesaTripleCrown::driveIndex, 2.5f);
    EXPECT_EQ (m.getDrive(), 2.5);

    // The output is -0.02 times the power stage's: the traced chain of a twin model.
    MesaTripleCrown a (nativeRate), b (nativeRate);
    // Both twins get the same samples in step: one runs the normal path, the other records each
    // chain step. The last step is the power stage's output, before the output gain is applied.
    std::vector<double> in = ampGuitar (0.01, 1.0), out (in.size());
    std::vector<double> steps (MesaTripleCrown::numChainSteps);
    for (size_t i = 0; i < in.size(); ++i)
    {
        a.processMono (&in[i], &out[i], 1);
        b.processTraced (0, in[i], steps.data());
        ASSERT_EQ (out[i], steps.back() * -0.02) << i;
    }
}

TEST (MesaTripleCrown, ChannelsAndTheirKnobs)
{
    const std::vector<double> input = ampGuitar (0.1, 1.0);
    // The Orange and Red knob records share the same defaults, so a difference between these
    // renders comes from the channel switch and not from the knobs.
    MesaTripleCrown orange (nativeRate), red (nativeRate);
    red.setParameterValue (1, 1.0f);
    const std::vector<double> orangeOut = renderAmpModel (orange, input), redOut = renderAmpModel (red, input);
    EXPECT_FALSE (identicalSamples (orangeOut, redOut));

    // A Red knob changed while Orange runs is heard after the switch, as if it had been set before.
    const size_t half = input.size() / 2;
    const std::vector<double> first (input.begin(), input.begin() + static_cast<long> (half)),
        second (input.begin() + static_cast<long> (half), input.end());
    // All three models run the first half on Orange. Record 10, the Red gain, is set before that
    // half in `early`, after it in `late` and not at all in `untouched`.
    MesaTripleCrown early (nativeRate), late (nativeRate), untouched (nativeRate);
    early.setParameterValue (10, 1.0f);
    renderAmpModel (early, first);
    renderAmpModel (late, first);
    late.setParameterValue (10, 1.0f);
    renderAmpModel (untouched, first);
    // Checked before the switch: the Red filter already holds its new coefficients although Orange
    // is the running channel.
    EXPECT_TRUE (late.getInterstage12 (1).hasPendingCoefficients());
    for (auto* m : { &early, &late, &untouched })
        m->setParameterValue (1, 1.0f);
    const std::vector<double> earlyOut = renderAmpModel (early, second), lateOut = renderAmpModel (late, second);
    EXPECT_TRUE (identicalSamples (earlyOut, lateOut));
    // Guards the equality above. If the Red gain had no audible effect, `early` and `late` would
    // match without proving anything.
    EXPECT_FALSE (identicalSamples (lateOut, renderAmpModel (untouched, second)));

    // "Channel": 0.49 Orange, 0.5 and 1 Red, out-of-range values clamp, NaN keeps the channel.
    MesaTripleCrown m (nativeRate);
    // The order of the rows matters because one model takes them all. The 7.0 row leaves channel 1
    // selected, so NaN is expected to give 1; placed after -3.0 it would have to expect 0.
    const std::pair<float, int> channels[] = { { 0.49f, 0 }, { 0.5f, 1 }, { 1.0f, 1 },
                                               { -3.0f, 0 }, { 7.0f, 1 }, { nan, 1 } };
    for (const auto& [v, expected] : channels)
    {
        m.setParameterValue (1, v);
        EXPECT_EQ (m.getChannel(), expected) << v;
    }
}

TEST (MesaTripleCrown, PresenceStatusFeedsBothSwitches)
{
    MesaTripleCrown m (nativeRate);
    // The lambdas read the filters anew at each call, so they show the effect of the latest
    // setParameterValue. The tone stack receives the status itself and the power amp receives 1 -
    // status.
    const auto tonestackKnob = [&] { return m.getTonestack (0).getFilter()->getParameter (6); };
    const auto powerAmpKnob = [&] { return m.getPowerAmp (0).getFilter()->getParameter (2); };
    EXPECT_EQ (tonestackKnob(), 0.0f);
    EXPECT_EQ (powerAmpKnob(), 1.0f);
    m.setParameterValue (8, 1.0f);
    EXPECT_EQ (tonestackKnob(), 1.0f);
    EXPECT_EQ (powerAmpKnob(), 0.0f);
    // A halfway value reaches both filters as 0.5, which shows that the status is passed on
    // continuously and not rounded to on or off.
    m.setParameterValue (8, 0.5f);
    EXPECT_EQ (tonestackKnob(), 0.5f);
    EXPECT_EQ (powerAmpKnob(), 0.5f);
    // 0.3 gives 0.7 in single precision.
    m.setParameterValue (16, 0.3f);
    EXPECT_EQ (m.getPowerAmp (1).getFilter()->getParameter (2), 1.0f - 0.3f);

    // Gain 0.5 -> 0.75 moves the first interstage filter alone (the tone stack's Cg stays C0).
    MesaTripleCrown g (nativeRate);
    // One sample must run first. The tone stack still has a hand-over pending from construction,
    // and the check that it has none would otherwise fail whatever the gain does.
    double x = 0.0, y;
    g.processMono (&x, &y, 1); // takes up the construction hand-overs
    g.setParameterValue (2, 0.75f);
    EXPECT_TRUE (g.getInterstage12 (0).hasPendingCoefficients());
    EXPECT_FALSE (g.getTonestack (0).hasPendingCoefficients());
}

TEST (MesaTripleCrown, RateChangesReachEveryMember)
{
    MesaTripleCrown m (nativeRate);
    m.setSampleRate (192000.0f);
    for (int channel : { 0, 1 })
    {
        EXPECT_TRUE (m.getInterstage12 (channel).hasPendingCoefficients());
        EXPECT_TRUE (m.getPowerAmp (channel).hasPendingCoefficients());
        // The crossfade length follows the rate: 1920 samples at 192000 Hz are 10 ms.
        EXPECT_EQ (m.getTonestack (channel).getCrossfadeLength(), 1920);
    }
    EXPECT_EQ (m.getInterstage34().getSampleRate(), 192000.0f);
    EXPECT_EQ (m.getNewtonStage (2).getSampleRate(), 192000.0);
    EXPECT_EQ (m.getFollower().getSampleRate(), 192000.0);
    EXPECT_EQ (m.getPowerStage().getSampleRate(), 192000.0);
    // The model keeps its 192000 Hz from above, so a refused rate shows as that value staying in
    // place. Other members are read here than above, which widens the coverage.
    for (float bad : { 0.0f, -44100.0f, nan, std::numeric_limits<float>::infinity() })
    {
        m.setSampleRate (bad);
        EXPECT_EQ (m.getNewtonStage (1).getSampleRate(), 192000.0);
        EXPECT_EQ (m.getInterstage23().getSampleRate(), 192000.0f);
        EXPECT_EQ (m.getTonestack (1).getSampleRate(), 192000.0f);
        EXPECT_EQ (m.getStage3().getSampleRate(), 192000.0);
    }
}

TEST (MesaTripleCrown, EmptyBlocksInPlaceAndBadInput)
{
    const std::vector<double> input = ampGuitar (0.05, 1.0);
    MesaTripleCrown a (nativeRate), b (nativeRate), c (nativeRate);
    tessivar::test::checkEmptyBlocksAndInPlace (a, b, c, input);

    // NaN and out-of-range knobs, and +-1000 V in either channel, stay finite.
    std::vector<double> huge (input.size());
    // A square wave that flips every 300 samples: 0 to 299 are at 1000, 300 to 599 at -1000, and
    // so on.
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = (i / 300) % 2 == 0 ? 1000.0 : -1000.0;
    for (float bad : { nan, 1.5f, -0.5f })
        for (float channel : { 0.0f, 1.0f })
        {
            MesaTripleCrown d (nativeRate);
            // Covers the knobs of both channels. The drive, record 18, is left out because a NaN
            // there does reach the output, as the last part of this test shows.
            for (int i = 2; i <= 17; ++i)
                d.setParameterValue (i, bad);
            d.setParameterValue (1, channel);
            for (double y : renderAmpModel (d, huge))
                ASSERT_TRUE (std::isfinite (y)) << bad << " " << channel;
        }

    // A NaN drive is mapped as it is: non-finite output until a finite drive and a reset.
    MesaTripleCrown e (nativeRate);
    e.setParameterValue (MesaTripleCrown::driveIndex, nan);
    // Looking at the last sample shows that the bad value persists to the end of the render.
    EXPECT_FALSE (std::isfinite (renderAmpModel (e, input).back()));
    e.setParameterValue (MesaTripleCrown::driveIndex, 0.5f);
    // The finite drive comes first and the reset second: the reset clears the state that the NaN
    // has spoiled, and with the NaN drive still set the next samples would spoil it again.
    e.resetMemory();
    for (double y : renderAmpModel (e, input))
        ASSERT_TRUE (std::isfinite (y));
}

} // namespace MesaTripleCrownTestFile
