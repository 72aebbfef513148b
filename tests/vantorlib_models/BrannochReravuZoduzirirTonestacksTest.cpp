// The BrannochReravuZoduzirir head's tone stacks: the reference vectors, the fixed clean arrays, the knob edge cases
// and the hand-over to the factorizer. The networks themselves (nodal solves, root checks) are checked in
// tests/probe/stagefilters/brannoch.py; the generator's own checks run in Generated.BrannochReravuZoduzirirTonestacks.

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTonestacks.h"
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirKnobTapers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirTonestacksTestFile
{

namespace
{
using namespace VantorLib;

// Stands in for a knob value that compares false with everything, so range checks written as plain
// comparisons can miss it.
constexpr float nanKnob = std::numeric_limits<float>::quiet_NaN();

// Joins order + 1 denominator coefficients and then order + 1 numerator coefficients into one
// vector. Index k within each half is the power of s. CleanArraysNeverChange builds its expected
// vector by hand in this same order, so the two must change together.
template <typename Filter>
std::vector<double> analogArrays (const Filter& f)
{
    std::vector<double> all (f.getAnalogDenominator(), f.getAnalogDenominator() + Filter::order + 1);
    all.insert (all.end(), f.getAnalogNumerator(), f.getAnalogNumerator() + Filter::order + 1);
    return all;
}

// Extends analogArrays with the digital coefficients, which also depend on the sample rate. Use
// this one to compare complete filter states, and analogArrays where the rate must not matter.
template <typename Filter>
std::vector<double> allArrays (const Filter& f)
{
    auto all = analogArrays (f);
    all.insert (all.end(), f.getDigitalDenominator(), f.getDigitalDenominator() + Filter::order + 1);
    all.insert (all.end(), f.getDigitalNumerator(), f.getDigitalNumerator() + Filter::order + 1);
    return all;
}

// Compares representations, not values: 0.0 and -0.0 count as different, and identical NaNs as
// equal. The size test comes first, so memcmp never reads past the shorter vector.
bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

// The position in the vector is the parameter index. Knobs are set one after another, so the
// filter passes through intermediate settings, and a vector shorter than the parameter list leaves
// the remaining knobs as they were.
template <typename Filter>
void setKnobs (Filter& f, const std::vector<float>& knobs)
{
    for (int k = 0; k < static_cast<int> (knobs.size()); ++k)
        f.setParameter (k, knobs[static_cast<size_t> (k)], true);
}

struct Reference
{
    std::vector<float> knobs;
    std::vector<double> denominator, numerator;
    // Relative, not absolute: it is multiplied by each expected coefficient, because the
    // coefficients of one filter can span more than twenty decades.
    double tolerance;
};

// Checks a fresh filter's analog arrays against one stored vector. The 44100 Hz rate is only
// needed for construction, since the expected values are analog.
template <typename Filter>
void expectReference (const Reference& r)
{
    Filter filter (44100.0f);
    setKnobs (filter, r.knobs);
    for (int k = 0; k <= Filter::order; ++k)
    {
        const double d = r.denominator[static_cast<size_t> (k)], n = r.numerator[static_cast<size_t> (k)];
        EXPECT_NEAR (filter.getAnalogDenominator()[k], d, r.tolerance * std::abs (d)) << "den " << k;
        // A relative tolerance shrinks to nothing at zero, so coefficients that the network makes
        // vanish are required to be exactly zero.
        if (n == 0.0)
        {
            EXPECT_EQ (filter.getAnalogNumerator()[k], 0.0) << "num " << k;
        }
        else
        {
            EXPECT_NEAR (filter.getAnalogNumerator()[k], n, r.tolerance * std::abs (n)) << "num " << k;
        }
    }
}

TEST (BrannochReravuZoduzirirTonestacks, ReferenceVectors)
{
    expectReference<BrannochReravuZoduzirirLeadTonestack> (
        { { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
          { 1268351.653688112, 83788.19635895704, 793.2503935560838, 0.8045057014147479, 0.00011856804285701418 },
          { 0.0, 0.0, 32.898388137639174, 0.016806220278552206, 4.567331589243294e-06 },
          1e-12 });
    // With all knobs at zero the lead numerator is small but not zero, unlike the crunch stack's,
    // because the lead legs are kept off their ends.
    expectReference<BrannochReravuZoduzirirLeadTonestack> (
        { { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
          { 1001243.7654466148, 56829.62945705346, 258.55292139571833, 0.11154550761009059, 9.79167834941211e-06 },
          { 0.0, 0.0, 0.1841570712597404, 2.980396075576263e-05, 1.909193933825049e-10 },
          1e-12 });
    // Sixth order: seven coefficients per array, running here from about 1e16 down to 1e-9, with a
    // tolerance a thousand times wider than for the lead stack. The zeros at both ends of the
    // numerator mean no output at DC and a roll-off at high frequencies.
    expectReference<BrannochReravuZoduzirirCrunchTonestack> (
        { { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
          { 1.6553253798178542e16, 123674195576912.22, 177196722371.42194, 27082307.279046804, 1023.8940968987811,
            0.009381096631096264, 2.0550015280041443e-09 },
          { 0.0, 512856440405.9278, 435843487.76115346, 151802.94623656504, 4.763985174066283, 1.1448921695222739e-06,
            0.0 },
          1e-9 });
    expectReference<BrannochReravuZoduzirirCrunchTonestack> (
        { { 1.0f, 0.25f, 0.75f, 0.25f, 0.75f },
          { 4.052462941746052e16, 265445509452712.94, 290139798800.9051, 46623860.459675856, 1993.827731067283,
            0.020732665996509286, 4.555783792340095e-09 },
          { 0.0, 1535720381411.3845, 1622244861.8851745, 365616.9586169796, 10.080009185485187, 2.4198560275233225e-06,
            0.0 },
          1e-9 });
}

// Compared exactly, so even reordering the arithmetic that produces these resistances may fail
// here through a different last bit.
TEST (BrannochReravuZoduzirirTonestacks, SourceResistancesAsBuilt)
{
    EXPECT_EQ (BrannochReravuZoduzirirLeadTonestack (44100.0f).getSourceResistance(), 2720.9246327955693);
    EXPECT_EQ (BrannochReravuZoduzirirCrunchTonestack (44100.0f).getSourceResistance(), 2720.9246327955693);
    EXPECT_EQ (BrannochReravuZoduzirirCleanTonestack (44100.0f).getSourceResistance(), 48672.566371681416);
}

TEST (BrannochReravuZoduzirirTonestacks, CleanArraysNeverChange)
{
    const double den[6] = { 96549.36575460438,    1848.3129953749212,    9.655170198047367,
                            0.008208611161380145, 5.959582523924009e-07, 8.495739640009449e-12 };
    const double num[6] = { 0.0,
                            18.55428945210823,
                            0.15670478880252456,
                            3.942785550878613e-05,
                            1.919545136833892e-08,
                            1.7059364442600612e-15 };
    std::vector<double> expected (den, den + 6);
    expected.insert (expected.end(), num, num + 6);

    BrannochReravuZoduzirirCleanTonestack clean (44100.0f);
    EXPECT_TRUE (sameBits (analogArrays (clean), expected));
    // Feeds 0, 0.3, 0.6 and 0.9 to parameters 0 to 3; none of them may move a single bit of the
    // analog arrays.
    for (int k = 0; k < 4; ++k)
    {
        clean.setParameter (k, k * 0.3f, true);
        EXPECT_TRUE (sameBits (analogArrays (clean), expected)) << k;
    }
    // Kept to show that the rate change really recomputes the digital side while the analog side
    // stays put.
    const double z1 = clean.getDigitalNumerator()[1];
    clean.setSampleRate (192000.0f);
    EXPECT_TRUE (sameBits (analogArrays (clean), expected));
    EXPECT_NE (clean.getDigitalNumerator()[1], z1);
}

TEST (BrannochReravuZoduzirirTonestacks, SwitchesAndTapersAtExactlyOneHalf)
{
    BrannochReravuZoduzirirLeadTonestack lead (44100.0f);
    EXPECT_EQ (lead.getLegs().C1, 7.5e-10);
    // The largest float below 0.5, so the switch point is pinned to one float step: 0.5 itself
    // belongs to the upper position.
    lead.setParameter (4, 0.49999997f, true);
    EXPECT_EQ (lead.getLegs().C1, 5e-10);

    BrannochReravuZoduzirirCrunchTonestack crunch (44100.0f);
    const auto legs = crunch.getLegs();
    EXPECT_EQ (legs.C1, 5e-10);
    // The tapers return float, so the expected value must start from 0.1f widened to double.
    // Writing plain 0.1 would give a slightly different resistance and fail the exact comparison.
    // Here Rb comes to about 110000, Rm to 13751 and Rtl to 112501.
    EXPECT_EQ (legs.Rb, 1000000.0 * static_cast<double> (0.1f) + 10000.0);
    EXPECT_EQ (legs.Rm, 25000.0 * static_cast<double> (0.55f) + 1.0);
    EXPECT_EQ (legs.Rtl, 250000.0 * static_cast<double> (0.45f) + 1.0);
    crunch.setParameter (0, 0.49999997f, true);
    EXPECT_EQ (crunch.getLegs().C1, 2.5e-10);

    using Tapers = BrannochReravuZoduzirirKnobTapers;
    EXPECT_EQ (Tapers::twoSlope (0.5f), 0.1f);
    EXPECT_EQ (Tapers::crunchMid (0.5f), 0.55f);
    EXPECT_EQ (Tapers::crunchTreble (0.5f), 0.45f);
    // The tapers bend the middle of the travel but must leave both ends exactly in place, so the
    // pots still reach their full range.
    for (const float x : { 0.0f, 1.0f })
    {
        EXPECT_EQ (Tapers::twoSlope (x), x);
        EXPECT_EQ (Tapers::crunchMid (x), x);
        EXPECT_EQ (Tapers::crunchTreble (x), x);
    }
}

// Low, high, NaN and out-of-range settings must all leave every leg above zero. Knob 4 stays at
// 0.5 because it selects C1 and is not one of the pots being tested.
TEST (BrannochReravuZoduzirirTonestacks, LeadKnobEndsGiveLimitedLegs)
{
    for (const float x : { 0.0f, 1.0f, nanKnob, -3.0f, 7.0f })
    {
        BrannochReravuZoduzirirLeadTonestack lead (44100.0f);
        setKnobs (lead, { x, x, x, x, 0.5f });
        const auto q = lead.getLegs();
        for (const double leg : { q.Rtu, q.Rtl, q.Rbm, q.Rml, q.Rvu, q.Rvl })
            EXPECT_GT (leg, 0.0) << x;
        EXPECT_EQ (lead.getAnalogNumerator()[0], 0.0);
        EXPECT_EQ (lead.getAnalogNumerator()[1], 0.0);
        // Positive top coefficients in both arrays keep the filter at fourth order, even at the
        // knob ends.
        EXPECT_GT (lead.getAnalogNumerator()[4], 0.0) << x;
        EXPECT_GT (lead.getAnalogDenominator()[4], 0.0) << x;
    }
    BrannochReravuZoduzirirLeadTonestack low (44100.0f), high (44100.0f);
    setKnobs (low, { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f });
    setKnobs (high, { 1.0f, 1.0f, 1.0f, 1.0f, 0.5f });
    // The pot position is limited to 0.005 to 0.995, so the smaller leg is about 250000 * 0.005 =
    // 1250 at either end.
    EXPECT_EQ (low.getLegs().Rtl, 250000.0 * static_cast<double> (0.005f));
    EXPECT_EQ (high.getLegs().Rtu, 250000.0 * (1.0 - static_cast<double> (0.995f)));
}

TEST (BrannochReravuZoduzirirTonestacks, CrunchAtZeroIsSilentAndDropsAnOrder)
{
    using Base = ParametricIIRFilter<double, 6, 5, TDFII, ZTransformMethod::bilinear>;
    using Wrapper = FilterFactorizerWrapper<double, Base, 6>;
    // The raw pointer is kept for the checks below; ownership passes to the wrapper's AutoPointer
    // further down, so it must not be deleted here.
    auto* filter = new BrannochReravuZoduzirirCrunchTonestack (176400.0f);
    setKnobs (*filter, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    const auto q = filter->getLegs();
    EXPECT_EQ (q.Rb, 10000.0);
    EXPECT_EQ (q.Rm, 1.0);
    EXPECT_EQ (q.Rtl, 1.0);
    // Both treble legs carry an extra 1 ohm, giving 1 and 250001 at this end. Rvl has no such
    // floor and reaches zero, which goes with the silent output checked next.
    EXPECT_EQ (q.Rtu, 250001.0);
    EXPECT_EQ (q.Rvl, 0.0);
    for (int k = 0; k <= 6; ++k)
    {
        EXPECT_EQ (filter->getAnalogNumerator()[k], 0.0) << k;
        EXPECT_EQ (filter->getDigitalNumerator()[k], 0.0) << k;
    }
    EXPECT_EQ (filter->getAnalogDenominator()[6], 0.0);
    EXPECT_GT (filter->getAnalogDenominator()[5], 0.0);
    EXPECT_EQ (filter->getDigitalDenominator()[0], 1.0);
    EXPECT_EQ (filter->getDigitalDenominator()[6], 0.0); // transformed at order 5
    EXPECT_NE (filter->getDigitalDenominator()[5], 0.0);

    // The factorizer now gets a numerator with no roots to find and a denominator whose top
    // coefficient is zero.
    Wrapper wrapper (AutoPointer<Base> (filter), Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    // A constant non-zero input, processed in place, so any zero in the block was written by the
    // filter.
    std::vector<double> block (512, 0.5);
    wrapper.process (block.data(), block.data(), 512);
    for (const double v : block)
        ASSERT_EQ (v, 0.0);
}

TEST (BrannochReravuZoduzirirTonestacks, CrunchKnobsOutsideTheRangeAreBroughtIn)
{
    const std::vector<float> base{ 1.0f, 0.3f, 0.6f, 0.2f, 0.8f };
    // Starts at 1 because knob 0 is the C1 switch. The other knobs keep their base values, so a
    // mismatch points to the one being varied.
    for (int k = 1; k < 5; ++k)
    {
        // NaN has to land on the upper end, giving exactly the same coefficients as 1.0.
        for (const auto& [bad, good] :
             { std::pair{ -0.5f, 0.0f }, std::pair{ 1.5f, 1.0f }, std::pair{ nanKnob, 1.0f } })
        {
            BrannochReravuZoduzirirCrunchTonestack a (44100.0f), b (44100.0f);
            auto knobs = base;
            knobs[static_cast<size_t> (k)] = bad;
            setKnobs (a, knobs);
            knobs[static_cast<size_t> (k)] = good;
            setKnobs (b, knobs);
            EXPECT_TRUE (sameBits (allArrays (a), allArrays (b))) << "knob " << k << " value " << bad;
        }
    }
}

TEST (BrannochReravuZoduzirirTonestacks, RateChangeAndRepeatedValuesPublishNothingNew)
{
    using Base = ParametricIIRFilter<double, 4, 5, TDFII, ZTransformMethod::bilinear>;
    using Wrapper = FilterFactorizerWrapper<double, Base, 4>;
    Wrapper wrapper (AutoPointer<Base> (new BrannochReravuZoduzirirLeadTonestack (44100.0f)),
                     Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    // Borrowed from the wrapper, which owns the filter; the cast holds because a lead stack was
    // passed in above.
    auto& lead = *static_cast<BrannochReravuZoduzirirLeadTonestack*> (wrapper.getFilter());

    EXPECT_TRUE (wrapper.setFilterParameter (2, 0.3f));
    EXPECT_TRUE (wrapper.hasPendingCoefficients());
    double x = 0.0;
    // One sample is enough for the wrapper to take over the pending coefficients.
    wrapper.process (&x, &x, 1);
    EXPECT_FALSE (wrapper.hasPendingCoefficients());
    const auto before = allArrays (lead);
    // Still returns true for an unchanged value, so the result does not tell whether anything
    // changed; hasPendingCoefficients does.
    EXPECT_TRUE (wrapper.setFilterParameter (2, 0.3f));
    EXPECT_FALSE (wrapper.hasPendingCoefficients());
    EXPECT_TRUE (sameBits (allArrays (lead), before));

    const auto analog = analogArrays (lead);
    wrapper.setSampleRate (192000.0f);
    EXPECT_TRUE (sameBits (analogArrays (lead), analog));
    // The analog halves were just found equal, so the difference must lie in the digital arrays.
    EXPECT_FALSE (sameBits (allArrays (lead), before));
}

} // namespace

} // namespace BrannochReravuZoduzirirTonestacksTestFile
