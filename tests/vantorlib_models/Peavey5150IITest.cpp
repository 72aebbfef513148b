/*
 * Drives the amp model through its parameter indices, sample rate and audio blocks, and checks the
 * effect either on the members' getters or by comparing rendered samples with those of a second,
 * untouched model. Knobs 1 to 8 end in three filter members that hold new coefficients as pending
 * until samples are processed, so the order of set, flag check and processing matters in these
 * tests. Two tests share one model to save construction time, and the one that moves its knobs
 * must put them back; the others build their own.
 */
#include "VantorLib/models/Peavey5150II/Peavey5150II.h"

#include "AmpModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace Peavey5150IITestFile
{

using VantorLib::Peavey5150II;

namespace
{
using tessivar::test::ampGuitar;
using tessivar::test::identicalSamples;
using tessivar::test::renderAmpModel;

constexpr float nativeRate = tessivar::test::ampNativeRate;

/** The shared models of the read-only checks: construction is the costly part. */
Peavey5150II& defaultModel()
{
    // Built on the first call and kept until the process ends, so a value one test leaves behind
    // is seen by the next test that calls this.
    static Peavey5150II model (nativeRate);
    return model;
}

/** Everything the dispatch may move: the knobs of the three knob-driven filters, the power stage's fields and the
    mode. */
std::vector<double> dispatchState (const Peavey5150II& m)
{
    // The push order makes the slot number equal the parameter index: mode at 0, interstage knob
    // at 1, tonestack knobs at 2 to 6, power amp knobs at 7 and 8, then bias, push trim, pull trim
    // and pentode type at 9 to 12. EachIndexMovesExactlyItsSlot depends on this order. Floats and
    // integers widen to double without loss, so exact comparison stays valid.
    std::vector<double> s;
    s.push_back (m.getProcessingMode());
    s.push_back (m.getInterstage12().getFilter()->getParameter (0));
    for (int k = 0; k < 5; ++k)
        s.push_back (m.getTonestack().getFilter()->getParameter (k));
    for (int k = 0; k < 2; ++k)
        s.push_back (m.getPowerAmp().getFilter()->getParameter (k));
    const auto& p = m.getPowerStage();
    s.push_back (p.bias.load());
    s.push_back (p.pushTrim.load());
    s.push_back (p.pullTrim.load());
    s.push_back (p.selectedType.load());
    return s;
}
} // namespace

TEST (Peavey5150II, RecordsAfterConstruction)
{
    const Peavey5150II& m = defaultModel();
    const char* names[] = { "Status",      "Lead Gain",   "Lead Bass",     "Lead Mids",      "Lead Mid Shift",
                            "Lead Treble", "Lead Volume", "Lead Presence", "Lead Resonance", "Bias Main",
                            "Bias Push",   "Bias Pull",   "Pentodes Type" };
    // ASSERT rather than EXPECT: with a wrong count the loop below would dereference records that
    // may not exist.
    ASSERT_EQ (m.getNumParameters(), 13);
    for (int i = 0; i < 13; ++i)
    {
        const auto* r = m.getParameterRecord (i);
        const float expected = i == 0 ? 1.0f : 0.5f;
        EXPECT_EQ (r->index, i);
        EXPECT_STREQ (r->name, names[i]);
        EXPECT_EQ (r->value.load(), expected);
        EXPECT_EQ (r->defaultValue, expected);
    }
    EXPECT_EQ (m.getChannel(), 1);
    EXPECT_EQ (m.getOutputGain(), 0.000418);
    EXPECT_EQ (m.getProcessingMode(), 10);
    // The bias follows from the default knob value: 0.5 * 30 - 60 = -45. The same 0.5 falls in the
    // middle band of the pentode selector, which gives type 1.
    EXPECT_EQ (m.getPowerStage().bias.load(), -45.0);
    EXPECT_EQ (m.getPowerStage().selectedType.load(), 1);
}

TEST (Peavey5150II, ConstructionLeavesNothingPendingAndTheNewtonStagesIdle)
{
    Peavey5150II m (nativeRate);
    for (int n : { 1, 2, 4 })
    {
        const auto& s = m.getNewtonStage (n);
        // The Newton stages are numbered 1, 2 and 4 but their idle states are stored without a
        // gap, so stage 4 reads entry 2 and stages 1 and 2 read entries 0 and 1.
        const auto& idle = Peavey5150II::idleStates[n == 4 ? 2 : n - 1];
        for (const auto* state : { &s.getNodeVoltages(), &s.getPreviousNodeVoltages(), &s.getInitialNodeVoltages() })
        {
            EXPECT_EQ (state->vg, idle.vg);
            EXPECT_EQ (state->vp, idle.vp);
            EXPECT_EQ (state->vk, idle.vk);
            EXPECT_EQ (state->vo, idle.vo);
        }
        // Zero histories belong to the idle state: a leftover value here would mean the stage
        // starts with a memory of earlier samples.
        EXPECT_EQ (s.getHistories().gridPlate, 0.0);
        EXPECT_EQ (s.getHistories().cathode, 0.0);
        EXPECT_EQ (s.getHistories().coupling, 0.0);
    }
    // Later tests read a true flag as the effect of their own call, which only works if
    // construction leaves all three flags down.
    EXPECT_FALSE (m.getInterstage12().hasPendingCoefficients());
    EXPECT_FALSE (m.getTonestack().hasPendingCoefficients());
    EXPECT_FALSE (m.getPowerAmp().hasPendingCoefficients());
    // Each loaded pair gives 0 at its idle grid voltages.
    for (int type : { 0, 1, 2 })
    {
        // Type 2 rests 12 V lower than types 0 and 1, so its pair has to be probed at its own idle
        // voltage to give exactly 0.
        const double idle = type == 2 ? -57.0 : -45.0;
        EXPECT_EQ (m.getPowerStage().getPair (type)->process (idle, idle), 0.0) << type;
    }
}

TEST (Peavey5150II, CrossfadeLengthsFollowTheRate)
{
    // The length is a hundredth of the rate, that is 10 ms: 44100 / 100 = 441 samples.
    const std::pair<float, int> cases[] = {
        { 44100.0f, 441 }, { 88200.0f, 882 }, { 96000.0f, 960 }, { 176400.0f, 1764 }, { 192000.0f, 1920 }
    };
    for (const auto& [rate, length] : cases)
    {
        Peavey5150II m (rate);
        EXPECT_EQ (m.getInterstage12().getCrossfadeLength(), length) << rate;
        EXPECT_EQ (m.getTonestack().getCrossfadeLength(), length) << rate;
        EXPECT_EQ (m.getPowerAmp().getCrossfadeLength(), length) << rate;
    }
}

TEST (Peavey5150II, StatusSwitchesBetweenTheChainAndAnExactCopy)
{
    const std::vector<double> input = ampGuitar (0.05);
    Peavey5150II a (nativeRate), b (nativeRate);
    // The switch point is 0.5 itself: 0.4999 bypasses (mode 11), while 0.5 still processes (mode
    // 10).
    a.setParameterValue (0, 0.4999f);
    EXPECT_TRUE (identicalSamples (renderAmpModel (a, input), input)); // no x 0.000418 either
    b.setParameterValue (0, 0.5f);
    EXPECT_EQ (b.getProcessingMode(), 10);
    const std::vector<double> processed = renderAmpModel (b, input);
    // Without this check a model that copied its input in both modes would pass the bypass check
    // above.
    EXPECT_FALSE (identicalSamples (processed, input));
    a.setParameterValue (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (a.getProcessingMode(), 11);

    // Setting the current mode changes nothing: same output as a model never touched.
    Peavey5150II c (nativeRate), d (nativeRate);
    // Both 1.0 and 0.7 read as on, and the model is already in mode 10, so neither call may
    // disturb the state.
    c.setParameterValue (0, 1.0f);
    c.setParameterValue (0, 0.7f);
    EXPECT_TRUE (identicalSamples (renderAmpModel (c, input), renderAmpModel (d, input)));
}

TEST (Peavey5150II, BypassFreezesEveryState)
{
    const std::vector<double> input = ampGuitar (0.2, 1.0);
    // The input must be longer than the 16384 samples these two add up to, since the length of the
    // third block is an unsigned subtraction that would wrap.
    const size_t cutStart = 8192, cutLength = 8192;
    Peavey5150II a (nativeRate), b (nativeRate);
    // a: bypassed over [cutStart, cutStart + cutLength); b gets the same input with that stretch cut out.
    std::vector<double> outA (input.size()), withoutCut;
    std::vector<double> in (input);
    a.processMono (in.data(), outA.data(), static_cast<int> (cutStart));
    a.setParameterValue (0, 0.0f);
    a.processMono (in.data() + cutStart, outA.data() + cutStart, static_cast<int> (cutLength));
    a.setParameterValue (0, 1.0f);
    a.processMono (in.data() + cutStart + cutLength, outA.data() + cutStart + cutLength,
                   static_cast<int> (input.size() - cutStart - cutLength));
    for (size_t i = 0; i < input.size(); ++i)
        if (i < cutStart || i >= cutStart + cutLength)
            withoutCut.push_back (input[i]);
    const std::vector<double> outB = renderAmpModel (b, withoutCut);

    // Compares bytes rather than values, so even a changed sign of zero in the bypassed stretch
    // would fail.
    EXPECT_EQ (std::memcmp (outA.data() + cutStart, input.data() + cutStart, cutLength * sizeof (double)), 0);
    std::vector<double> aWithoutCut;
    for (size_t i = 0; i < input.size(); ++i)
        if (i < cutStart || i >= cutStart + cutLength)
            aWithoutCut.push_back (outA[i]);
    // Equality holds only if a resumes from the very state it had at the cut. Filters that kept
    // running or were reset during bypass would make the samples after the cut differ from b,
    // which never saw that stretch.
    EXPECT_TRUE (identicalSamples (aWithoutCut, outB));
}

TEST (Peavey5150II, PentodeTypeAndBiasReadings)
{
    // This is the shared model, so the knobs moved here are set back to 0.5 at the end; otherwise
    // RecordsAfterConstruction could fail when run later in the same process.
    Peavey5150II& m = defaultModel();
    auto& p = m.getPowerStage();
    // The pairs close in on the band edges from both sides: 0 up to 0.33, 1 from 0.34 to 0.66, 2
    // from 0.67. Finite values a little outside the range, here -0.5 and 2.0, both give 2.
    const std::pair<float, int> types[] = { { 0.0f, 0 },  { 0.33f, 0 }, { 0.34f, 1 }, { 0.66f, 1 },
                                            { 0.67f, 2 }, { 1.0f, 2 },  { -0.5f, 2 }, { 2.0f, 2 } };
    for (const auto& [v, expected] : types)
    {
        m.setParameterValue (12, v);
        EXPECT_EQ (p.selectedType.load(), expected) << v;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Starts from type 1 so that a fallback to 0 or 2 would show. Huge finite values count as
    // unusable here too, unlike 2.0 above.
    m.setParameterValue (12, 0.5f);
    for (float v : { nan, inf, -inf, 1.0e30f, -1.0e30f })
    {
        m.setParameterValue (12, v); // the type stays
        EXPECT_EQ (p.selectedType.load(), 1) << v;
    }

    // The map is v * 30 - 60 with no clamp, so 2.0 reaches 0 V. The 0.655 row widens the float
    // before the arithmetic, because the comparison is exact and a double literal 0.655 would give
    // another result.
    const std::pair<float, double> mains[] = { { 0.0f, -60.0 },
                                               { 0.5f, -45.0 },
                                               { 1.0f, -30.0 },
                                               { 2.0f, 0.0 },
                                               { 0.655f, static_cast<double> (0.655f) * 30.0 - 60.0 } };
    for (const auto& [v, volts] : mains)
    {
        m.setParameterValue (9, v);
        EXPECT_EQ (p.bias.load(), volts) << v;
    }
    // The trims map as v * 20 - 10, centred so that the default 0.5 adds nothing.
    const std::pair<float, double> trims[] = { { 0.0f, -10.0 }, { 0.5f, 0.0 }, { 1.0f, 10.0 } };
    for (const auto& [v, volts] : trims)
    {
        m.setParameterValue (10, v);
        m.setParameterValue (11, v);
        EXPECT_EQ (p.pushTrim.load(), volts) << v;
        EXPECT_EQ (p.pullTrim.load(), volts) << v;
    }
    for (int i = 9; i <= 12; ++i)
        m.setParameterValue (i, 0.5f);
}

TEST (Peavey5150II, EachIndexMovesExactlyItsSlot)
{
    Peavey5150II m (nativeRate);
    const std::vector<double> before = dispatchState (m);
    // Slot in dispatchState and the value the slot takes for the parameter value 0.9.
    struct Case
    {
        int index;
        size_t slot;
        double expected;
    };
    // Expected values start from 0.9f, not 0.9, as the knobs are floats and the check is exact.
    // Index 0 expects the unchanged mode 10, since 0.9 still reads as on; index 12 expects type 2,
    // since 0.9 lies in the top band.
    const Case cases[] = {
        { 0, 0, 10 },
        { 1, 1, 0.9f },
        { 2, 2, 0.9f },
        { 3, 3, 0.9f },
        { 4, 4, 0.9f },
        { 5, 5, 0.9f },
        { 6, 6, 0.9f },
        { 7, 7, 0.9f },
        { 8, 8, 0.9f },
        { 9, 9, static_cast<double> (0.9f) * 30 - 60 },
        { 10, 10, static_cast<double> (0.9f) * 20 - 10 },
        { 11, 11, static_cast<double> (0.9f) * 20 - 10 },
        { 12, 12, 2 },
    };
    for (const Case& c : cases)
    {
        Peavey5150II& model = m; // one model, restored after each case
        // Only the filter that owns the knob may have coefficients waiting; the status, bias, trim
        // and type indices publish to none of the three.
        const bool publishes[3] = { c.index == 1, c.index >= 2 && c.index <= 6, c.index == 7 || c.index == 8 };
        model.setParameterValue (c.index, 0.9f);
        std::vector<double> after = dispatchState (model);
        EXPECT_EQ (after[c.slot], c.expected) << c.index;
        // With the checked slot put back to its old value, one comparison of the whole vector
        // covers the other twelve.
        after[c.slot] = before[c.slot];
        EXPECT_EQ (after, before) << "index " << c.index << " moved another slot";
        EXPECT_EQ (model.getInterstage12().hasPendingCoefficients(), publishes[0]) << c.index;
        EXPECT_EQ (model.getTonestack().hasPendingCoefficients(), publishes[1]) << c.index;
        EXPECT_EQ (model.getPowerAmp().hasPendingCoefficients(), publishes[2]) << c.index;
        // Restore, then let the factorizers take their records up on one sample.
        model.setParameterValue (c.index, c.index == 0 ? 1.0f : 0.5f);
        // Restoring the knob publishes as well. Without this sample the interstage flag from index
        // 1 would still be up when index 2 expects it down.
        double x = 0.0, y;
        model.processMono (&x, &y, 1);
    }
    // Indices outside the table change nothing.
    for (int index : { -1, 13, 1000 })
    {
        m.setParameterValue (index, 0.9f);
        EXPECT_EQ (dispatchState (m), before) << index;
    }
}

TEST (Peavey5150II, ResendingCurrentValuesPublishesNothingAndChangesNoSample)
{
    const std::vector<double> input = ampGuitar (0.1, 1.0);
    Peavey5150II a (nativeRate), b (nativeRate);
    // The reference is rendered by a model that gets no parameter calls at all, so it shows what a
    // must produce despite the resend halfway.
    const std::vector<double> reference = renderAmpModel (b, input);
    std::vector<double> in (input), out (input.size());
    const int half = static_cast<int> (input.size() / 2);
    a.processMono (in.data(), out.data(), half);
    for (int i = 0; i < 13; ++i)
        a.setParameterValue (i, a.getParameterValue (i));
    EXPECT_FALSE (a.getInterstage12().hasPendingCoefficients());
    EXPECT_FALSE (a.getTonestack().hasPendingCoefficients());
    EXPECT_FALSE (a.getPowerAmp().hasPendingCoefficients());
    // Taking the length as size minus half keeps the last sample when the input has an odd length.
    a.processMono (in.data() + half, out.data() + half, static_cast<int> (input.size()) - half);
    EXPECT_TRUE (identicalSamples (out, reference));
}

TEST (Peavey5150II, ARateChangePublishesToEveryFactorizer)
{
    Peavey5150II m (nativeRate);
    m.setSampleRate (192000.0f);
    EXPECT_TRUE (m.getInterstage12().hasPendingCoefficients());
    EXPECT_TRUE (m.getTonestack().hasPendingCoefficients());
    EXPECT_TRUE (m.getPowerAmp().hasPendingCoefficients());
    EXPECT_EQ (m.getTonestack().getCrossfadeLength(), 1920);
    EXPECT_EQ (m.getNewtonStage (2).getSampleRate(), 192000.0);
    EXPECT_EQ (m.getStage7().getSampleRate(), 192000.0);
    EXPECT_EQ (m.getPowerStage().getSampleRate(), 192000.0);

    // A rate that is not finite and positive reaches no member.
    for (float bad :
         { 0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // The good 192 kHz set above must survive these calls, so the getters below would reveal a
        // bad rate that got through.
        m.setSampleRate (bad);
        EXPECT_EQ (m.getNewtonStage (1).getSampleRate(), 192000.0);
        EXPECT_EQ (m.getInputFilter().getSampleRate(), 192000.0f);
        EXPECT_EQ (m.getTonestack().getSampleRate(), 192000.0f);
        EXPECT_EQ (m.getStage6().getSampleRate(), 192000.0);
    }
}

TEST (Peavey5150II, KT88GridsRestAtMinus57Volts)
{
    Peavey5150II m (nativeRate);
    // Selecting type 2 leaves the shared bias field at -45 V, so the drive itself must account for
    // the further 12 V down to the -57 V rest point.
    m.setParameterValue (12, 1.0f);
    // The KT88 pair's idle state was set at (-57, -57): driven at rest through the shared drive, it stays at 0.
    auto& power = m.getPowerStage();
    // Repeating the zero input shows that the rest point holds: a small offset would build up in
    // the state and show in a later sample.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (power.process (0.0), 0.0);
    // A grid 1 V off rest would move the output.
    power.bias.store (-44.0);
    // Raising the shared bias from -45 to -44 V puts the KT88 grids at -56 V, which shows that the
    // zeros above come from balance and not from a dead stage.
    EXPECT_NE (power.process (0.0), 0.0);
}

TEST (Peavey5150II, EmptyBlocksInPlaceAndBadInput)
{
    const std::vector<double> input = ampGuitar (0.05, 1.0);
    Peavey5150II a (nativeRate), b (nativeRate), c (nativeRate);
    tessivar::test::checkEmptyBlocksAndInPlace (a, b, c, input);

    // +-1000 V stays finite; NaN knobs stay finite.
    Peavey5150II d (nativeRate);
    for (int i = 1; i <= 8; ++i)
        d.setParameterValue (i, std::numeric_limits<float>::quiet_NaN());
    std::vector<double> huge (input.size());
    // A square wave that flips every 300 samples: 0 to 299 at +1000, 300 to 599 at -1000, and so
    // on, which joins long overdrive with full-scale jumps.
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = (i / 300) % 2 == 0 ? 1000.0 : -1000.0;
    for (double y : renderAmpModel (d, huge))
        ASSERT_TRUE (std::isfinite (y));

    // A NaN bias is mapped as it is: the output is not finite until a finite value and a reset come.
    Peavey5150II e (nativeRate);
    e.setParameterValue (9, std::numeric_limits<float>::quiet_NaN());
    // Looks at the last sample, so the output must still be non-finite at the end of the render
    // and not just at its start.
    EXPECT_FALSE (std::isfinite (renderAmpModel (e, input).back()));
    e.setParameterValue (9, 0.5f);
    // A finite bias alone is not enough, because the NaN has already entered the stored state; the
    // reset clears it before the next render.
    e.resetMemory();
    for (double y : renderAmpModel (e, input))
        ASSERT_TRUE (std::isfinite (y));
}

} // namespace Peavey5150IITestFile
