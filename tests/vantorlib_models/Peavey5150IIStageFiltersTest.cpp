/*
 * Checks the Peavey5150II stage filters as coefficient generators: knobs, sample rate and source
 * impedance go in, analog and digital arrays come out, and most comparisons are bit for bit. A
 * knob change recomputes the arrays only when it is sent with the notify flag, while a rate change
 * redoes the digital arrays and leaves the analog ones alone. The last two tests put a filter
 * behind FilterFactorizerWrapper, which hands changed coefficients over when the next sample is
 * processed. The template helpers rely on the state in which their callers build the filters.
 */
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IIFixedFilters.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IIInterstage12Lead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IILinearizedPowerAmpLead.h"
#include "VantorLib/models/Peavey5150II/Peavey5150IITonestackLead.h"

#include "AllocationCounter.h"
#include "StageFilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace VantorLib;
using tessivar::test::allCoefficients;
using tessivar::test::sameBits;
using tessivar::test::sweepKnobs;

constexpr float nanKnob = std::numeric_limits<float>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Source impedances passed as the second constructor argument. The first test also runs 1000 and
// 200000, so its sign and zero checks do not hang on these values alone.
constexpr double interstage12Zs = 48165.1376146789;
constexpr double tonestackZs = 12975.634568308598;
constexpr double powerAmpZs = 57591.7742603497;

// Values inside the range, both ends, NaN, and values below 0 and above 1, so the sweeps also
// cover what a filter does with bad knobs.
const float knobValues[] = { 0.0f, 0.0269f, 0.25f, 0.5f, 0.75f, 0.9991f, 1.0f, nanKnob, -1.0f, 1.1f, 3.0f };

TEST (Peavey5150IIStageFiltersTest, StructuralZerosAndTopCoefficientsHoldAfterEveryEvaluation)
{
    for (double zs : { 1000.0, tonestackZs, 200000.0 })
    {
        Peavey5150IITonestackLead tone (48000.0f, zs);
        sweepKnobs (tone, knobValues,
                    [&]
                    {
                        // The arrays are read inside the callback because they are to be checked
                        // after each evaluation of the sweep, not just at its end.
                        const double* b = tone.getAnalogNumerator();
                        const double* a = tone.getAnalogDenominator();
                        // Exact zeros are required; a rounding residue would fail.
                        EXPECT_EQ (b[0], 0.0);
                        EXPECT_EQ (b[1], 0.0);
                        EXPECT_EQ (b[6], 0.0);
                        EXPECT_GT (a[6], 0.0);
                        // The comparison is false for NaN, so this loop also rejects a denominator
                        // that is not a number.
                        for (int k = 0; k <= 6; ++k)
                            EXPECT_GT (a[k], 0.0) << k;
                    });
    }
    for (double zs : { 1000.0, powerAmpZs, 200000.0 })
    {
        Peavey5150IILinearizedPowerAmpLead amp (48000.0f, zs);
        sweepKnobs (amp, knobValues,
                    [&]
                    {
                        EXPECT_EQ (amp.getAnalogNumerator()[5], 0.0);
                        // The top denominator coefficient of this filter is negative, unlike that
                        // of the other two. The check pins the sign, and with it that the
                        // coefficient does not become zero.
                        EXPECT_LT (amp.getAnalogDenominator()[5], 0.0);
                    });
    }
    for (double zs : { 1000.0, interstage12Zs, 200000.0 })
    {
        Peavey5150IIInterstage12Lead gain (48000.0f, zs);
        sweepKnobs (gain, knobValues,
                    [&]
                    {
                        EXPECT_EQ (gain.getAnalogNumerator()[0], 0.0);
                        EXPECT_EQ (gain.getAnalogNumerator()[1], 0.0);
                        EXPECT_GT (gain.getAnalogDenominator()[8], 0.0);
                    });
    }
}

// Walks through the knobs one at a time and puts each back before the next. The filter must arrive
// with its knobs at 0.5, since the last step sets 0.5 and expects the starting coefficients again.
template <typename Filter>
void checkStoredValueAndNotifyFlag (Filter& filter)
{
    for (int k = 0; k < Filter::numParameters; ++k)
    {
        const std::vector<double> before = allCoefficients (filter);
        // Evaluating the stored value again must reproduce the same bits, so the result may not
        // depend on what was computed before.
        filter.setParameter (k, filter.getParameter (k), true);
        EXPECT_TRUE (sameBits (before, allCoefficients (filter))) << k;

        filter.setParameter (k, 0.9f, false);
        EXPECT_EQ (filter.getParameter (k), 0.9f);
        EXPECT_TRUE (sameBits (before, allCoefficients (filter))) << "notify false only stores, knob " << k;
        // The value 0.9 is already stored by the call above, yet this call has to recompute. A
        // shortcut that returns early when the value is unchanged would leave the old coefficients
        // in place and fail here.
        filter.setParameter (k, 0.9f, true);
        EXPECT_FALSE (sameBits (before, allCoefficients (filter))) << k;
        filter.setParameter (k, 0.5f, true);
        EXPECT_TRUE (sameBits (before, allCoefficients (filter))) << k;
    }
}

TEST (Peavey5150IIStageFiltersTest, SameKnobValueGivesIdenticalArraysAndNotifyFalseOnlyStores)
{
    Peavey5150IITonestackLead tone (44100.0f, tonestackZs);
    Peavey5150IILinearizedPowerAmpLead amp (44100.0f, powerAmpZs);
    Peavey5150IIInterstage12Lead gain (44100.0f, interstage12Zs);
    checkStoredValueAndNotifyFlag (tone);
    checkStoredValueAndNotifyFlag (amp);
    checkStoredValueAndNotifyFlag (gain);
}

TEST (Peavey5150IIStageFiltersTest, NanKnobOfTheFirstInterstageGivesTheCoefficientsOfKnobOne)
{
    // Both filters are built alike and differ only in what knob 0 receives, so matching bits mean
    // that NaN ends up as knob value 1.
    Peavey5150IIInterstage12Lead one (48000.0f, interstage12Zs), nan (48000.0f, interstage12Zs);
    one.setParameter (0, 1.0f, true);
    nan.setParameter (0, nanKnob, true);
    EXPECT_TRUE (sameBits (allCoefficients (one), allCoefficients (nan)));
}

// Expects a filter built at 48000 Hz, because the final step returns to that rate and compares
// with the arrays taken at the start.
template <typename Filter>
void checkRateChange (Filter& filter)
{
    const std::vector<double> before = allCoefficients (filter);
    // Each array has order + 1 values, and the analog pair comes before the digital pair. For
    // order 6, n is 7: doubles 0 to 13 are analog and 14 to 27 digital.
    const int n = Filter::order + 1;
    filter.setSampleRate (192000.0f);
    const std::vector<double> after = allCoefficients (filter);
    EXPECT_EQ (std::memcmp (before.data(), after.data(), 2 * n * sizeof (double)), 0) << "analog arrays kept";
    // Without this check a setSampleRate that did nothing would pass the other two.
    EXPECT_NE (std::memcmp (before.data() + 2 * n, after.data() + 2 * n, 2 * n * sizeof (double)), 0);
    filter.setSampleRate (48000.0f);
    EXPECT_TRUE (sameBits (before, allCoefficients (filter)));
}

TEST (Peavey5150IIStageFiltersTest, RateChangeKeepsTheAnalogArraysBitForBit)
{
    Peavey5150IITonestackLead tone (48000.0f, tonestackZs);
    Peavey5150IILinearizedPowerAmpLead amp (48000.0f, powerAmpZs);
    Peavey5150IIInterstage12Lead gain (48000.0f, interstage12Zs);
    Peavey5150IIInputFilter input (48000.0f);
    Peavey5150IIFXLoop loop (48000.0f, 654.128835219043);
    checkRateChange (tone);
    checkRateChange (amp);
    checkRateChange (gain);
    checkRateChange (input);
    checkRateChange (loop);
}

TEST (Peavey5150IIStageFiltersTest, EvaluationsAndRateChangesAllocateNothing)
{
    Peavey5150IITonestackLead tone (48000.0f, tonestackZs);
    Peavey5150IILinearizedPowerAmpLead amp (48000.0f, powerAmpZs);
    Peavey5150IIInterstage12Lead gain (48000.0f, interstage12Zs);
    Peavey5150IIInterstage34Lead is34 (48000.0f, 97416.43457637278);

    // Opened after the filters are built, so allocations made during construction are not counted.
    tessivar::test::AllocationScope scope;
    sweepKnobs (tone, knobValues, [] {});
    sweepKnobs (amp, knobValues, [] {});
    sweepKnobs (gain, knobValues, [] {});
    // Zero, negative and NaN rates are included so that the paths for bad rates are held to the
    // same rule as the valid ones.
    for (float rate : { 44100.0f, 192000.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), 48000.0f })
    {
        tone.setSampleRate (rate);
        amp.setSampleRate (rate);
        gain.setSampleRate (rate);
        is34.setSampleRate (rate);
    }
    EXPECT_EQ (scope.count(), 0u);
}

TEST (Peavey5150IIStageFiltersTest, BadSourceImpedancesFollowTheFormulaAndNonFiniteSetsAreRefused)
{
    // Zero and negative Zs: the formulas give finite coefficients; nothing crashes.
    for (double zs : { 0.0, -1000.0 })
    {
        Peavey5150IIInterstage23Lead is23 (48000.0f, zs);
        // Follows the formula without clamping: Zs = 0 gives 132226.4522484, and Zs = -1000 takes
        // 89.72137209302 off that. The comparison is exact, so constants and order of operations
        // must match the filter's.
        EXPECT_EQ (is23.getAnalogDenominator()[1], 1.322264522484e5 + 8.972137209302e-2 * zs);
        Peavey5150IITonestackLead tone (48000.0f, zs);
        EXPECT_TRUE (std::isfinite (tone.getAnalogDenominator()[0]));
    }
    // Non-finite Zs: the transform refuses the set, so the digital arrays stay as built (zero).
    for (double zs : { inf, -inf, std::numeric_limits<double>::quiet_NaN() })
    {
        Peavey5150IIFXLoop loop (48000.0f, zs);
        Peavey5150IILinearizedPowerAmpLead amp (48000.0f, zs);
        Peavey5150IIInterstage12Lead gain (48000.0f, zs);
        Peavey5150IITonestackLead tone (48000.0f, zs);
        EXPECT_EQ (loop.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (amp.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (gain.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (tone.getDigitalDenominator()[0], 0.0);
        // With its digital arrays still zero the filter answers an impulse with silence instead of
        // passing on NaN.
        EXPECT_EQ (loop.process (1.0), 0.0);
    }
    // A NaN rate is refused by the transform: the digital arrays of the old rate stay.
    Peavey5150IIInterstage45Lead is45 (48000.0f, 48672.566371681416);
    const std::vector<double> before = allCoefficients (is45);
    is45.setSampleRate (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (sameBits (before, allCoefficients (is45)));
}

TEST (Peavey5150IIStageFiltersTest, FactorizerPublishesOnlyChangedCoefficients)
{
    using Base = ParametricIIRFilter<double, 6, 5, TDFII, ZTransformMethod::bilinear>;
    using Wrapper = FilterFactorizerWrapper<double, Base, 6>;
    // Held through the base type because the wrapper is instantiated for Base; the knob index
    // still comes from the concrete tone stack class.
    AutoPointer<Base> filter (new Peavey5150IITonestackLead (48000.0f, tonestackZs));
    Wrapper wrapper (filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    // Makes sure that a cascade exists at all, so the checks on pending coefficients are not made
    // on an empty wrapper.
    ASSERT_GT (wrapper.getActiveCount(), 0);
    EXPECT_FALSE (wrapper.hasPendingCoefficients());

    // Treble already stands at 0.5, so the evaluation gives the same coefficients and there is
    // nothing to hand over. What counts is a change in the coefficients, not the call itself.
    wrapper.setFilterParameter (Peavey5150IITonestackLead::treble, 0.5f);
    EXPECT_FALSE (wrapper.hasPendingCoefficients()) << "the stored value changes nothing";
    wrapper.setFilterParameter (Peavey5150IITonestackLead::treble, 0.8f);
    EXPECT_TRUE (wrapper.hasPendingCoefficients());
    // Processing one sample takes up the waiting set, which clears the pending state checked next.
    wrapper.process (0.0);
    EXPECT_FALSE (wrapper.hasPendingCoefficients());
}

TEST (Peavey5150IIStageFiltersTest, FactorizerKeepsItsCascadeWhenAKnobGivesANonFiniteSet)
{
    // Only a non-finite source impedance makes a non-finite set; the cascade built from a sound one stays.
    using Base = ParametricIIRFilter<double, 5, 2, TDFII, ZTransformMethod::bilinear>;
    using Wrapper = FilterFactorizerWrapper<double, Base, 5>;
    // The impedance is infinite from construction on, so the knob change below is evaluated with
    // it as well.
    AutoPointer<Base> filter (new Peavey5150IILinearizedPowerAmpLead (48000.0f, inf));
    Wrapper wrapper (filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    wrapper.setFilterParameter (0, 0.2f);
    // One unit impulse followed by 999 zero samples: a non-finite value held in the filter's
    // memory would show up in the later outputs even after the input has gone silent.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE (std::isfinite (wrapper.process (i == 0 ? 1.0 : 0.0)));
}

} // namespace
