/*
 * Checks the coefficient arithmetic of the Uberschall stage filters on their own, without the amp
 * model around them. A test builds a filter from a sample rate and, for most of them, a source
 * impedance or R2, moves knobs with an update after each move, and reads back the element values
 * or the coefficient arrays. Exact comparisons repeat the expected formula in double, so
 * regrouping a product can break them, while the tolerances tie the same result to a round figure.
 * The later tests cover broken knobs, rates and impedances, and the last one runs a filter inside
 * its factorizer.
 */
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/Uberschall/UberschallFixedFilters.h"
#include "VantorLib/models/Uberschall/UberschallInterstage12.h"
#include "VantorLib/models/Uberschall/UberschallLinearizedPowerAmp.h"
#include "VantorLib/models/Uberschall/UberschallTonestackClean.h"
#include "VantorLib/models/Uberschall/UberschallTonestackLead.h"

#include "AllocationCounter.h"
#include "StageFilterChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace UberschallStageFiltersTestFile
{

namespace
{
using namespace VantorLib;
using namespace stage_filter_checks;

// Fails each ordered comparison, so the result of a clamp on it depends on how the comparisons are
// written; the tests below pin that result down.
constexpr float nanKnob = std::numeric_limits<float>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The source impedances the model passes (ohms), and the power amps' R2.
constexpr double stage1Zs = 46391.75257731959;
// UberschallTest.cpp holds the model's stages to these same impedances within 1e-9, so a changed
// stage value has to be followed in both files.
constexpr double interstage23Zs = 38461.53846153846;
constexpr double interstage34Zs = 67226.00943890928;
constexpr double followerZs = 1680.3681298795307;
constexpr double r2 = 70000.0;

// The pot-position bounds as the knob law gives them (float constants widened).
const double low = static_cast<double> (0.005f);
// Widened, this is about 0.99500000477, so 1.0 - high is about 0.00499999523 and not equal to low.
// Expectations therefore have to use the same one of the two expressions as the filter.
const double high = static_cast<double> (0.995f);

// Knobs start at 0.5, so the first expectations need no setParameter call; after that the two ends
// of the travel are checked, where the pot bounds replace 0 and 1.
TEST (UberschallStageFiltersTest, FirstInterstageLegsAtTheEdgeValues)
{
    UberschallInterstage12Lead lead (48000.0f, stage1Zs);
    // The quotient is taken in float and only then widened. The expectations in these tests fit a
    // taper of v / (5.5 - 4.5 v): at 0.5 the divisor is 5.5 - 2.25 = 3.25.
    const double tHalf = static_cast<double> (0.5f / 3.25f);
    // Pins the float rounding: the quotient in double would be 0.153846153846..., which differs
    // from the eighth decimal on and would break the exact checks.
    EXPECT_EQ (tHalf, 0.1538461595773697);
    EXPECT_EQ (lead.getLegs().Gb, tHalf * 500000.0);
    EXPECT_NEAR (lead.getLegs().Gb, 76923.08, 0.005);
    EXPECT_NEAR (lead.getLegs().Ga, 423076.9, 0.05);

    lead.setParameter (0, 0.0f, true);
    EXPECT_EQ (lead.getLegs().Gb, low * 500000.0);
    EXPECT_NEAR (lead.getLegs().Gb, 2500.0, 1e-4);
    lead.setParameter (0, 1.0f, true);
    EXPECT_EQ (lead.getLegs().Ga, 500000.0 * (1.0 - high));
    // Wider tolerance than for Gb at the other end: 500000 * (1.0 - high) is about 2499.9976, off
    // by 0.0024, while low * 500000 misses 2500 by less than 0.0001.
    EXPECT_NEAR (lead.getLegs().Ga, 2500.0, 0.003);

    UberschallInterstage12Clean clean (48000.0f, stage1Zs);
    clean.setParameter (UberschallInterstage12Clean::bass, 0.0f, true);
    clean.setParameter (UberschallInterstage12Clean::gain, 0.0f, true);
    EXPECT_EQ (clean.getLegs().B, 200000.0 * low);
    EXPECT_EQ (clean.getLegs().Gb, low * 1000000.0);
    clean.setParameter (UberschallInterstage12Clean::gain, 1.0f, true);
    EXPECT_EQ (clean.getLegs().Ga, (1.0 - high) * 1000000.0);
    EXPECT_NEAR (clean.getLegs().B, 1000.0, 1e-4);
    EXPECT_NEAR (clean.getLegs().Ga, 5000.0, 0.005);
}

// Covers both tone stacks. Knob changes add up within the test, so a later expectation sees the
// earlier settings too.
TEST (UberschallStageFiltersTest, ToneStackQuantitiesAtTheEdgeValues)
{
    UberschallTonestackLead lead (48000.0f, followerZs);
    EXPECT_EQ (lead.getQuantities().Ma, 12500.0);
    EXPECT_EQ (lead.getQuantities().Mb, 12500.0);
    EXPECT_EQ (lead.getQuantities().Bb, 0.1538461595773697 * 1000000.0);
    EXPECT_NEAR (lead.getQuantities().Bb, 153846.16, 0.001);
    EXPECT_EQ (lead.getQuantities().Bs, lead.getQuantities().Bb + lead.getQuantities().Ma);

    lead.setParameter (UberschallTonestackLead::shape, 0.0f, true);
    // With the lower bound in place of 0 this is 0.005 * 8.1e-10 + 2.7e-10 = 2.7405e-10; at the
    // upper bound it becomes 0.995 * 8.1e-10 + 2.7e-10 = 1.07595e-9.
    EXPECT_EQ (lead.getQuantities().Cs, 0.004999999888241291 * 8.1e-10 + 2.7e-10);
    EXPECT_NEAR (lead.getQuantities().Cs, 2.7405e-10, 1e-18);
    lead.setParameter (UberschallTonestackLead::shape, 1.0f, true);
    EXPECT_NEAR (lead.getQuantities().Cs, 1.076e-9, 1e-12);

    lead.setParameter (UberschallTonestackLead::volume, 0.0f, true);
    const double gv = low * 500000.0;
    // The form of two resistances in parallel: 2500 and 1000000 give about 2493.8, hence the limit
    // of 2490 in the next check.
    EXPECT_EQ (lead.getQuantities().Vp, (gv * 1000000.0) / (gv + 1000000.0));
    EXPECT_GT (lead.getQuantities().Vp, 2490.0);
    lead.setParameter (UberschallTonestackLead::treble, 1.0f, true);
    const double gt = high * 500000.0;
    EXPECT_EQ (lead.getQuantities().Tp, (gt * 270000.0) / (gt + 270000.0));
    EXPECT_EQ (lead.getQuantities().Ta, 500000.0 * (1.0 - high));

    UberschallTonestackClean clean (48000.0f, stage1Zs);
    // The audio taper would give about 3846 here instead of half of 25000, so this value tells the
    // two laws apart.
    EXPECT_EQ (clean.getLegs().Rm, 12500.0) << "linear law for the mids";
    EXPECT_EQ (clean.getLegs().Rt2, 220000.0 * 0.1538461595773697);
    clean.setParameter (UberschallTonestackClean::mids, 0.0f, true);
    clean.setParameter (UberschallTonestackClean::presence, 0.0f, true);
    clean.setParameter (UberschallTonestackClean::volume, 0.0f, true);
    EXPECT_EQ (clean.getLegs().Rm, 25000.0 * low);
    EXPECT_EQ (clean.getLegs().Rpr, 220000.0 * low + 22000.0);
    EXPECT_NEAR (clean.getLegs().Rv2, 5000.0, 1e-3);
    EXPECT_NEAR (clean.getLegs().Rv1, 995000.0, 1e-3);
    // Built from the filter's own Rv2, so only the parallel formula is tested here: 5000 with
    // 1000000 gives about 4975.1.
    EXPECT_EQ (clean.getLegs().Rq, clean.getLegs().Rv2 * 1000000.0 / (clean.getLegs().Rv2 + 1000000.0));
    for (float treble : { 0.0f, 1.0f })
    {
        // Each end of the travel brings one of the two legs to its minimum; the check shows that
        // neither gets near zero, where a division could blow up.
        clean.setParameter (UberschallTonestackClean::treble, treble, true);
        EXPECT_GT (clean.getLegs().Rt1, 1100.0 - 0.01) << "0.5 % of 220 kOhm up to the float error of 0.005";
        EXPECT_GT (clean.getLegs().Rt2, 1100.0 - 0.01);
    }
}

TEST (UberschallStageFiltersTest, PowerAmpLegsAtTheEdgeValues)
{
    UberschallLinearizedPowerAmpLead amp (48000.0f, r2);
    EXPECT_EQ (amp.getLegs().R1, 220000.0 * 0.1538461595773697);
    amp.setParameter (0, 0.0f, true);
    // This leg shrinks as the knob rises: 0.995 * 2500 = 2487.5 at 0 and 0.005 * 2500 = 12.5 at 1.
    EXPECT_EQ (amp.getLegs().h, (1.0 - low) * 2500.0);
    EXPECT_NEAR (amp.getLegs().h, 2487.5, 1e-3);
    EXPECT_EQ (amp.getLegs().Rp, amp.getLegs().h * 4700.0 / (amp.getLegs().h + 4700.0));
    amp.setParameter (0, 1.0f, true);
    EXPECT_NEAR (amp.getLegs().h, 12.5, 1e-3);
    amp.setParameter (0, 2.0f, true);
    EXPECT_EQ (amp.getLegs().h, (1.0 - high) * 2500.0) << "knob 0 has no taper: above 1 gives the upper bound";
}

// A bad knob value must give the same coefficients as a valid end position, so bounded element
// values reach the filter whatever the caller sends.
TEST (UberschallStageFiltersTest, BadKnobValuesEndInsideTheBounds)
{
    // Audio taper: NaN and values between 1 and 11/9 give the upper bound, below 0 and above 11/9 the lower one.
    UberschallInterstage12Lead lead (48000.0f, stage1Zs), one (48000.0f, stage1Zs), zero (48000.0f, stage1Zs);
    one.setParameter (0, 1.0f, true);
    zero.setParameter (0, 0.0f, true);
    // On the taper above, 1.1 gives 1.1 / 0.55 = 2 and 1.2 gives 1.2 / 0.1 = 12, both clamped to
    // the upper bound. The divisor reaches zero at 11/9.
    for (float v : { nanKnob, 1.1f, 1.2f })
    {
        lead.setParameter (0, v, true);
        EXPECT_TRUE (sameBits (allCoefficients (one), allCoefficients (lead))) << v;
    }
    // Past 11/9 the divisor is negative: 1.3 / -0.35 is about -3.7, which clamps to the lower
    // bound. A knob slightly too high and one far too high thus land at opposite ends.
    for (float v : { -1.0f, 1.3f, 3.0f })
    {
        lead.setParameter (0, v, true);
        EXPECT_TRUE (sameBits (allCoefficients (zero), allCoefficients (lead))) << v;
    }
    // Linear law: below 0 the lower bound, above 1 and NaN the upper one.
    UberschallTonestackClean clean (48000.0f, stage1Zs);
    for (auto [v, t] : { std::pair{ -1.0f, low }, { 2.0f, high }, { nanKnob, high } })
    {
        clean.setParameter (UberschallTonestackClean::mids, v, true);
        EXPECT_EQ (clean.getLegs().Rm, 25000.0 * t) << v;
    }
}

// Index k of the analog arrays belongs to the k-th power of s. The exact zeros and the signs of
// the leading coefficients have to survive each knob position and source impedance tried.
TEST (UberschallStageFiltersTest, StructureHoldsAfterEveryEvaluation)
{
    for (double zs : { 1000.0, stage1Zs, 200000.0 })
    {
        UberschallInterstage12Lead lead (48000.0f, zs);
        sweepKnobs (lead,
                    [&]
                    {
                        const double* a = lead.getAnalogDenominator();
                        const double* b = lead.getAnalogNumerator();
                        // This coefficient depends on neither the knobs nor the source impedance,
                        // so one literal holds through the whole sweep.
                        EXPECT_EQ (a[0], 3.78233333333333e5);
                        // Zeros at powers 0 and 1 mean that no DC passes; the zero at power 6,
                        // with a[6] above zero, makes the response fall off at high frequencies.
                        EXPECT_EQ (b[0], 0.0);
                        EXPECT_EQ (b[1], 0.0);
                        EXPECT_EQ (b[6], 0.0);
                        EXPECT_GT (a[6], 0.0);
                    });
        UberschallInterstage12Clean clean (48000.0f, zs);
        sweepKnobs (clean, [&] { EXPECT_GT (clean.getAnalogDenominator()[7], 0.0); });
        UberschallTonestackClean cleanTone (48000.0f, zs);
        sweepKnobs (cleanTone,
                    [&]
                    {
                        EXPECT_EQ (cleanTone.getAnalogNumerator()[0], 0.0);
                        EXPECT_GT (cleanTone.getAnalogDenominator()[6], 0.0);
                    });
    }
    for (double zs : { 1000.0, followerZs, 200000.0 })
    {
        UberschallTonestackLead tone (48000.0f, zs);
        sweepKnobs (tone,
                    [&]
                    {
                        const double* a = tone.getAnalogDenominator();
                        const double* b = tone.getAnalogNumerator();
                        EXPECT_EQ (b[0], 0.0);
                        // The top power is empty in both arrays, which leaves a fourth-order
                        // filter in arrays for order five; a[4] is then the leading coefficient
                        // and must not vanish.
                        EXPECT_EQ (a[5], 0.0);
                        EXPECT_EQ (b[5], 0.0);
                        EXPECT_GT (a[4], 0.0);
                    });
    }
    UberschallLinearizedPowerAmpClean clean (48000.0f, r2);
    UberschallLinearizedPowerAmpLead lead (48000.0f, r2);
    // The leading denominator coefficient is positive in the clean variant and negative in the
    // lead one, hence the sign argument.
    auto checkAmp = [] (const auto& amp, double sign)
    {
        const double* a = amp.getAnalogDenominator();
        const double* b = amp.getAnalogNumerator();
        EXPECT_EQ (b[7], 0.0);
        EXPECT_GT (sign * a[7], 0.0);
        // The DC gain is negative, so the stage inverts. The ratio is tested because flipping the
        // signs of both arrays would leave the filter unchanged.
        EXPECT_LT (b[0] / a[0], 0.0);
    };
    sweepKnobs (clean, [&] { checkAmp (clean, 1.0); });
    sweepKnobs (lead, [&] { checkAmp (lead, -1.0); });

    UberschallInputFilter input (48000.0f);
    EXPECT_EQ (input.getAnalogDenominator()[3], 0.0);
    EXPECT_EQ (input.getAnalogNumerator()[3], 0.0);
}

// The six filters with knobs go through the knob check first and then, as the same objects,
// through the rate check; the other three take part in the rate check only.
TEST (UberschallStageFiltersTest, SameValuesGiveIdenticalArraysAndRateChangesOnlyTheDigitalOnes)
{
    UberschallInterstage12Clean is12Clean (48000.0f, stage1Zs);
    UberschallInterstage12Lead is12Lead (48000.0f, stage1Zs);
    UberschallTonestackClean toneClean (48000.0f, stage1Zs);
    UberschallTonestackLead toneLead (48000.0f, followerZs);
    UberschallLinearizedPowerAmpClean ampClean (48000.0f, r2);
    UberschallLinearizedPowerAmpLead ampLead (48000.0f, r2);
    checkStoredValueAndNotifyFlag (is12Clean);
    checkStoredValueAndNotifyFlag (is12Lead);
    checkStoredValueAndNotifyFlag (toneClean);
    checkStoredValueAndNotifyFlag (toneLead);
    checkStoredValueAndNotifyFlag (ampClean);
    checkStoredValueAndNotifyFlag (ampLead);

    UberschallInputFilter input (48000.0f);
    UberschallInterstage23Lead is23 (48000.0f, interstage23Zs);
    UberschallInterstage34Lead is34 (48000.0f, interstage34Zs);
    checkRateChange (is12Clean);
    checkRateChange (is12Lead);
    checkRateChange (toneClean);
    checkRateChange (toneLead);
    checkRateChange (ampClean);
    checkRateChange (ampLead);
    checkRateChange (input);
    checkRateChange (is23);
    checkRateChange (is34);
}

TEST (UberschallStageFiltersTest, EvaluationsAndRateChangesAllocateNothing)
{
    UberschallInterstage12Clean is12Clean (48000.0f, stage1Zs);
    UberschallInterstage12Lead is12Lead (48000.0f, stage1Zs);
    UberschallTonestackClean toneClean (48000.0f, stage1Zs);
    UberschallTonestackLead toneLead (48000.0f, followerZs);
    UberschallLinearizedPowerAmpClean ampClean (48000.0f, r2);
    UberschallLinearizedPowerAmpLead ampLead (48000.0f, r2);
    UberschallInterstage23Lead is23 (48000.0f, interstage23Zs);

    // Opened after the filters are built, so that their construction stays out of the count.
    tessivar::test::AllocationScope scope;
    sweepKnobs (is12Clean, [] {});
    sweepKnobs (is12Lead, [] {});
    sweepKnobs (toneClean, [] {});
    sweepKnobs (toneLead, [] {});
    sweepKnobs (ampClean, [] {});
    sweepKnobs (ampLead, [] {});
    // Zero, negative and NaN rates are included because the path that handles a bad rate must not
    // allocate either.
    for (float rate : { 44100.0f, 192000.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), 48000.0f })
    {
        is12Clean.setSampleRate (rate);
        is12Lead.setSampleRate (rate);
        toneClean.setSampleRate (rate);
        toneLead.setSampleRate (rate);
        ampClean.setSampleRate (rate);
        ampLead.setSampleRate (rate);
        is23.setSampleRate (rate);
    }
    EXPECT_EQ (scope.count(), 0u);
}

TEST (UberschallStageFiltersTest, BadSourceImpedancesAreHarmlessAndNonFiniteSetsAreRefused)
{
    for (double zs : { 0.0, -1000.0 })
    {
        UberschallInterstage34Lead is34 (48000.0f, zs);
        // Linear in the source impedance, so zero and negative values stay finite: -1000 gives
        // about 2549.29 - 5.62 = 2543.67.
        EXPECT_EQ (is34.getAnalogDenominator()[1], 2549.293549642772 + 0.0056195877227722775 * zs);
        UberschallTonestackClean tone (48000.0f, zs);
        UberschallTonestackLead lead (48000.0f, zs);
        UberschallInterstage12Clean clean (48000.0f, zs);
        for (int k = 0; k <= 6; ++k)
        {
            EXPECT_TRUE (std::isfinite (tone.getAnalogDenominator()[k]));
            EXPECT_TRUE (std::isfinite (clean.getAnalogDenominator()[k]));
        }
        EXPECT_TRUE (std::isfinite (lead.getAnalogDenominator()[1]));
    }
    // Non-finite Zs: the transform refuses the set, so the digital arrays stay as built (zero).
    for (double zs : { inf, -inf, std::numeric_limits<double>::quiet_NaN() })
    {
        UberschallInterstage12Clean clean (48000.0f, zs);
        UberschallInterstage12Lead lead (48000.0f, zs);
        UberschallTonestackClean toneClean (48000.0f, zs);
        UberschallTonestackLead toneLead (48000.0f, zs);
        UberschallInterstage23Lead is23 (48000.0f, zs);
        UberschallInterstage34Lead is34 (48000.0f, zs);
        EXPECT_EQ (clean.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (lead.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (toneClean.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (toneLead.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (is23.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (is34.getDigitalDenominator()[0], 0.0);
        // With all-zero digital coefficients the output is silence, not NaN, so a filter that
        // never got a valid set does not spoil the signal after it.
        EXPECT_EQ (clean.process (1.0), 0.0);
    }
}

// The wrapper is typed for order five while the lead tone stack has empty top coefficients, so the
// factorizer has to cope with a degree lower than its template says.
TEST (UberschallStageFiltersTest, LeadToneStackRunsThroughItsFactorizerAtOrderFour)
{
    using Base = ParametricIIRFilter<double, 5, 5, TDFII, ZTransformMethod::bilinear>;
    using Wrapper = FilterFactorizerWrapper<double, Base, 5>;
    AutoPointer<Base> filter (new UberschallTonestackLead (48000.0f, followerZs));
    Wrapper wrapper (filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    // An assertion, since the rest of the test says nothing if the factorizer has no active
    // sections.
    ASSERT_GT (wrapper.getActiveCount(), 0);
    wrapper.setFilterParameter (UberschallTonestackLead::shape, 0.0f);
    // The new set is still waiting when the first sample arrives, so the run below also covers the
    // hand-over to it.
    EXPECT_TRUE (wrapper.hasPendingCoefficients());
    double energy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        // A unit impulse followed by zeros, one second at 48 kHz. The finiteness check is an
        // assertion so that a diverging filter stops at its first bad sample.
        const double y = wrapper.process (i == 0 ? 1.0 : 0.0);
        ASSERT_TRUE (std::isfinite (y));
        energy += y * y;
    }
    // Rules out a silent wrapper, which would pass the finiteness check on its own.
    EXPECT_GT (energy, 0.0);
}

} // namespace

} // namespace UberschallStageFiltersTestFile
