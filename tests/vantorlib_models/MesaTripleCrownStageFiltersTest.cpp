/*
 * Checks the amplifier's interstage, tone-stack and power-amp filters by comparing their circuit
 * values and analog coefficients with numbers worked out in the tests. A knob set with notify true
 * is clamped, turned into circuit values, then into analog coefficients and on into digital ones,
 * and the tests look at these steps separately. The filters without knobs are compared with whole
 * tables. A shared contract check then takes the knob-driven ones through repeated values, bad
 * values and rate changes, and a last test counts allocations.
 */
#include "VantorLib/models/MesaTripleCrown/NamespacedMesaTripleCrownIncludeAll.h"

#include "AllocationCounter.h"
#include "StageFilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace MesaTripleCrownStageFiltersTestFile
{

namespace
{
using namespace VantorLib;
using tessivar::test::allCoefficients;
using tessivar::test::sameBits;
using tessivar::test::sweepKnobs;

constexpr float nanKnob = std::numeric_limits<float>::quiet_NaN();
constexpr float infKnob = std::numeric_limits<float>::infinity();

constexpr double stage1Zs = 48672.566371681416;   // ohms
constexpr double followerZs = 2885.4501812981975; // ohms

constexpr double lower = 0.004999999888241291; // 0.005f widened
constexpr double upper = 0.9950000047683716;   // 0.995f widened

const float knobValues[] = { 0.0f, 0.0269f, 0.25f, 0.5f, 0.75f, 0.9991f, 1.0f, nanKnob, -1.0f, 1.1f, 3.0f, infKnob };

/** Every array finite, the analog denominator's top coefficient non-zero. */
template <typename Filter>
void expectUsable (const Filter& f)
{
    // ASSERT_TRUE leaves only this helper when it fails, so the caller still goes on with its next
    // step.
    for (double c : allCoefficients (f))
        ASSERT_TRUE (std::isfinite (c));
    EXPECT_NE (f.getAnalogDenominator()[Filter::order], 0.0);
}

//======================================================================================================================
// First interstage filters.

TEST (MesaTripleCrownStageFiltersTest, Interstage12KnobLaws)
{
    MesaTripleCrownInterstage12Orange f (48000.0f, stage1Zs);
    struct Case
    {
        float gain, bright;
        double S, G, Q;
    };
    // The first number switches between the two limits at bright 0.5. The second is 0.5 / 3.25 =
    // 0.153846 at half gain and stops at the limits, and the third is 1 minus the second in every
    // row. NaN goes opposite ways: a NaN gain yields the upper limit, a NaN bright the lower.
    const Case cases[] = {
        { 0.5f, 0.49f, lower, 0.1538461595773697, 1.0 - 0.1538461595773697 },
        { 0.5f, 0.5f, upper, 0.1538461595773697, 1.0 - 0.1538461595773697 },
        { 0.5f, 0.75f, upper, 0.1538461595773697, 1.0 - 0.1538461595773697 },
        { 0.5f, 1.0f, upper, 0.1538461595773697, 1.0 - 0.1538461595773697 },
        { 0.0f, 0.0f, lower, lower, 0.9950000001117587 },
        { 1.0f, 0.0f, lower, upper, 0.004999995231628418 },
        // Outside 0 .. 1 the switch reads its nearer position, NaN reads off; the gain law clamps.
        { nanKnob, nanKnob, lower, upper, 1.0 - upper },
        { -1.0f, -0.5f, lower, lower, 1.0 - lower },
        { 0.5f, 1.5f, upper, 0.1538461595773697, 1.0 - 0.1538461595773697 },
        { 0.5f, 3.0e38f, upper, 0.1538461595773697, 1.0 - 0.1538461595773697 },
        { 0.5f, infKnob, upper, 0.1538461595773697, 1.0 - 0.1538461595773697 },
    };
    for (const Case& c : cases)
    {
        f.setParameter (MesaTripleCrownInterstage12::gain, c.gain, true);
        f.setParameter (MesaTripleCrownInterstage12::bright, c.bright, true);
        const auto p = f.getPositions();
        EXPECT_EQ (p.S, c.S) << c.gain << " " << c.bright;
        EXPECT_EQ (p.G, c.G) << c.gain << " " << c.bright;
        EXPECT_EQ (p.Q, c.Q) << c.gain << " " << c.bright;
        // With b0 = 0 nothing passes at DC, and with b6 = 0 over a non-zero a6 the response falls
        // to zero toward high frequencies.
        EXPECT_EQ (f.getAnalogNumerator()[0], 0.0);
        EXPECT_EQ (f.getAnalogNumerator()[6], 0.0);
        EXPECT_GT (f.getAnalogNumerator()[1], 0.0) << "the numerator never vanishes";
        EXPECT_GT (f.getAnalogDenominator()[5], 0.0);
        EXPECT_GT (f.getAnalogDenominator()[6], 0.0);
    }
}

TEST (MesaTripleCrownStageFiltersTest, Interstage12TablesAtKnownPositions)
{
    // Gain 1, bright on, Zs = 0: a0 = sum of the 1, G, Q rows; b1 = its G row times G; a6 = its S2 G Q row.
    MesaTripleCrownInterstage12Orange orange (48000.0f, 0.0);
    MesaTripleCrownInterstage12Red red (48000.0f, 0.0);
    // The casts give both pointers one type; a braced list of two different derived pointer types
    // would not compile here.
    for (auto* f :
         { static_cast<MesaTripleCrownInterstage12*> (&orange), static_cast<MesaTripleCrownInterstage12*> (&red) })
    {
        f->setParameter (MesaTripleCrownInterstage12::gain, 1.0f, true);
        f->setParameter (MesaTripleCrownInterstage12::bright, 1.0f, true);
    }
    // G + Q is 1, so the Orange a0 comes to about 1.8586e12 + 3.379e11 = 2.1965e12 and the Red one
    // to 9.190e11 + 3.379e11 = 1.2569e12.
    const double G = upper, Q = 1.0 - upper, S = upper;
    EXPECT_DOUBLE_EQ (orange.getAnalogDenominator()[0], 1.858618152866242e12 + 3.3793057324840765e11 * (G + Q));
    EXPECT_DOUBLE_EQ (red.getAnalogDenominator()[0], 9.189834200283086e11 + 3.3793057324840765e11 * (G + Q));
    EXPECT_DOUBLE_EQ (orange.getAnalogNumerator()[1], 1.6355839745222933e9 * G);
    EXPECT_DOUBLE_EQ (red.getAnalogNumerator()[1], 1.4868945222929937e10 * G);
    EXPECT_DOUBLE_EQ (orange.getAnalogDenominator()[6], 3.112307175439491e-13 * S * S * G * Q);
    EXPECT_DOUBLE_EQ (red.getAnalogNumerator()[5], 1.202967664968153e-6 * S * S * G * Q);
}

//======================================================================================================================
// Tone stacks.

TEST (MesaTripleCrownStageFiltersTest, TonestackCircuitValues)
{
    MesaTripleCrownTonestackOrange orange (48000.0f, followerZs);
    MesaTripleCrownTonestackRed red (48000.0f, followerZs);

    // Every knob at 0.5: Cg = C0, the audio-taper legs at 0.5 / 3.25, presence status 0.5 reads on.
    const double tAudio = static_cast<double> (0.5f / 3.25f);
    auto v = orange.getCircuitValues();
    EXPECT_EQ (v.Cg, 1e-8);
    EXPECT_EQ (v.Bs, 12500.0 + tAudio * 1e6);
    EXPECT_EQ (v.Mb, 12500.0);
    EXPECT_EQ (v.Ta, 110000.0);
    EXPECT_EQ (v.Pr, 22000.0 + 50000.0);
    EXPECT_EQ (v.Vb, tAudio * 1e6);
    EXPECT_EQ (v.Va, (1.0 - tAudio) * 1e6);
    EXPECT_EQ (red.getCircuitValues().Cg, 2e-8);
    EXPECT_EQ (red.getCircuitValues().Pr, 22000.0 + 12500.0);

    // Gain 0: Cg = 0.99 * 220 nF + C0; just below half travel still lifts Cg.
    orange.setParameter (MesaTripleCrownTonestack::gain, 0.0f, true);
    // The expected value repeats the float arithmetic so that it can match exactly; the next check
    // has the plain figure, 0.99 * 2.2e-7 + 1e-8 = 2.278e-7.
    EXPECT_EQ (orange.getCircuitValues().Cg, static_cast<double> (1.0f - 2.0f * 0.005f) * 2.2e-7 + 1e-8);
    EXPECT_NEAR (orange.getCircuitValues().Cg, 2.278e-7, 1e-14);
    // 1 - 2 * 0.4999 = 0.0002, which adds about 4.4e-11 to 1e-8. At 0.5 the added part is 0.
    orange.setParameter (MesaTripleCrownTonestack::gain, 0.4999f, true);
    EXPECT_GT (orange.getCircuitValues().Cg, 1e-8);
    orange.setParameter (MesaTripleCrownTonestack::gain, 0.5f, true);

    // Presence at 0 leaves a 500 Ohm (Orange) / 125 Ohm (Red) leg.
    orange.setParameter (MesaTripleCrownTonestack::presence, 0.0f, true);
    red.setParameter (MesaTripleCrownTonestack::presence, 0.0f, true);
    EXPECT_EQ (orange.getCircuitValues().Pr, 22000.0 + 100000.0 * lower);
    EXPECT_EQ (red.getCircuitValues().Pr, 22000.0 + 25000.0 * lower);

    // Presence status: off adds 100 MOhm; out-of-range values read as the nearer position, NaN as off.
    const struct
    {
        float x;
        bool on;
    } statuses[] = { { 0.0f, false },  { 0.49f, false },   { 0.5f, true },    { 1.0f, true },     { 1.5f, true },
                     { -0.5f, false }, { nanKnob, false }, { infKnob, true }, { -infKnob, false } };
    // Each flag is what x >= 0.5 gives, NaN comparing false. Presence is still at 0 here, so Pr is
    // about 22500 when on and 100022500 when off.
    for (const auto& s : statuses)
    {
        orange.setParameter (MesaTripleCrownTonestack::presenceStatus, s.x, true);
        EXPECT_EQ (orange.getCircuitValues().Pr, 22000.0 + 100000.0 * lower + (s.on ? 0.0 : 1e8)) << s.x;
        expectUsable (orange);
    }
}

TEST (MesaTripleCrownStageFiltersTest, TonestackTableRows)
{
    // Every knob at 0.5: a_s[0] = Cg (Bs + Mb + Tb + Va + Vb) + k (Bs + Mb + Tb + Va + Vb); b_s[4] from its two rows.
    MesaTripleCrownTonestackOrange orange (48000.0f, followerZs);
    MesaTripleCrownTonestackRed red (48000.0f, followerZs);
    for (auto* f : { static_cast<MesaTripleCrownTonestack*> (&orange), static_cast<MesaTripleCrownTonestack*> (&red) })
    {
        // The expected rows are built from the filter's own circuit values, so this test checks
        // the coefficient table alone; the knob laws are covered by the test above.
        const auto v = f->getCircuitValues();
        const double sum = v.Bs + v.Mb + v.Tb + v.Va + v.Vb;
        const bool isOrange = f == &orange;
        // Both terms share the sum, so a0 is (Cg + k) * sum: the factor is 1e-8 + 4.05e-8 =
        // 5.05e-8 for Orange and 2e-8 + 4.051e-8 = 6.051e-8 for Red.
        EXPECT_DOUBLE_EQ (f->getAnalogDenominator()[0], v.Cg * sum + (isOrange ? 4.05e-8 : 4.051e-8) * sum);
        EXPECT_DOUBLE_EQ (f->getAnalogNumerator()[4],
                          (isOrange ? 2.82e-29 : 2.0196e-29) * v.Cg * v.Pr * v.Bs * v.Vb * (v.Mb + v.Tb) +
                              (isOrange ? 6e-34 : 6.12e-34) * v.Cg * v.Pr * v.Bs * v.Mb * v.Vb * (v.Ta + v.Tb));
        EXPECT_EQ (f->getAnalogNumerator()[0], 0.0);
    }
}

//======================================================================================================================
// Power amp.

TEST (MesaTripleCrownStageFiltersTest, PowerAmpKnobs)
{
    MesaTripleCrownLinearizedPowerAmp amp (48000.0f);
    EXPECT_EQ (amp.getFixedResistance(), 100000.0);
    const std::vector<double> constructed = allCoefficients (amp);

    // The model's default (slot 2 at 1.0) selects the same position as the constructor's 0.5.
    amp.setParameter (MesaTripleCrownLinearizedPowerAmp::presenceSwitch, 1.0f, true);
    EXPECT_TRUE (sameBits (constructed, allCoefficients (amp)));
    EXPECT_EQ (amp.getPresenceResistance(), 25000.0);
    amp.setParameter (MesaTripleCrownLinearizedPowerAmp::presenceSwitch, 0.49f, true);
    EXPECT_EQ (amp.getPresenceResistance(), 10025000.0);
    for (float x : { -0.5f, nanKnob, -infKnob })
    {
        amp.setParameter (MesaTripleCrownLinearizedPowerAmp::presenceSwitch, x, true);
        EXPECT_EQ (amp.getPresenceResistance(), 10025000.0) << x;
    }
    for (float x : { 1.5f, 3.0e38f, infKnob })
    {
        amp.setParameter (MesaTripleCrownLinearizedPowerAmp::presenceSwitch, x, true);
        EXPECT_EQ (amp.getPresenceResistance(), 25000.0) << x;
    }

    // The presence clamps (0 as 0.005, 1 as 0.995); knob 0 changes nothing.
    const auto at = [&] (float presence)
    {
        amp.setParameter (MesaTripleCrownLinearizedPowerAmp::presence, presence, true);
        return allCoefficients (amp);
    };
    EXPECT_TRUE (sameBits (at (0.0f), at (0.005f)));
    EXPECT_TRUE (sameBits (at (0.995f), at (1.0f)));
    // The two calls above may run in either order, but 0.995 and 1.0 are the same setting after
    // clamping, so the leg is (1 - 0.995) * 25000 = 125 either way.
    EXPECT_EQ (amp.getPresenceLeg(), (1.0 - upper) * 25000.0);
    const std::vector<double> before = allCoefficients (amp);
    amp.setParameter (MesaTripleCrownLinearizedPowerAmp::unused, 0.0f, true);
    EXPECT_TRUE (sameBits (before, allCoefficients (amp)));

    // N0, D0 and N5 whatever the knobs; D5 never vanishes.
    for (float p : { 0.0f, 0.5f, 1.0f })
        for (float s : { 0.0f, 1.0f })
        {
            amp.setParameter (MesaTripleCrownLinearizedPowerAmp::presence, p, true);
            amp.setParameter (MesaTripleCrownLinearizedPowerAmp::presenceSwitch, s, true);
            // N0 / D0 is the gain at DC, about 15.2 whatever the two knobs. D0 must be negative
            // like N0 for the ratio to be positive, and D5 < 0 with N5 = 0 makes the response fall
            // to zero at the top.
            EXPECT_EQ (amp.getAnalogNumerator()[0], -4.3523755702372285e30);
            EXPECT_EQ (amp.getAnalogNumerator()[5], 0.0);
            EXPECT_NEAR (amp.getAnalogNumerator()[0] / amp.getAnalogDenominator()[0], 15.209023603563315, 1e-12);
            EXPECT_LT (amp.getAnalogDenominator()[5], 0.0);
        }
}

//======================================================================================================================
// Fixed filters.

TEST (MesaTripleCrownStageFiltersTest, FixedFiltersTables)
{
    MesaTripleCrownInterstage23OrangeRed is23 (48000.0f, 1000.0);
    MesaTripleCrownInterstage34OrangeRed is34 (48000.0f, 1000.0);
    // Index k belongs to the k-th power of s. Entries written as sums may round differently in the
    // filter, so the denominators are compared to within 4 units in the last place and the
    // numerators exactly. Both numerators are 0 at either end, so neither filter passes DC and
    // both fall off at high frequencies.
    const double is23Den[] = { 4.078244186046512e6, 1.2023641434139533e5 + 8.156488372093024e1,
                               9.316046192372093 + 6.720705432558141e-3, 6.927992372093024e-6 + 1.4740409302325582e-8 };
    const double is23Num[] = { 0.0, 8.156488372093023e4, 6.156577618604653, 0.0 };
    const double is34Den[] = { 4.595641878669276e5, 3.5622468893072405e3 + 9.65084794520548,
                               3.429153175818083 + 1.414471187701761e-2, 1.3715339107632092e-4 + 4.466450377383641e-6,
                               1.3715339107632094e-10 };
    const double is34Num[] = { 0.0, 3.0331236399217223e3, 3.3006715622700593, 3.83600782778865e-7, 0.0 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_DOUBLE_EQ (is23.getAnalogDenominator()[k], is23Den[k]) << k;
        EXPECT_EQ (is23.getAnalogNumerator()[k], is23Num[k]) << k;
    }
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_DOUBLE_EQ (is34.getAnalogDenominator()[k], is34Den[k]) << k;
        EXPECT_EQ (is34.getAnalogNumerator()[k], is34Num[k]) << k;
    }
    EXPECT_EQ (is23.getSourceImpedance(), 1000.0);
}

//======================================================================================================================
// Shared behaviour of the knob-driven filters.

template <typename Filter>
void checkKnobContract (Filter& f)
{
    // A stored value gives bit-identical arrays, and notify false only stores.
    for (int k = 0; k < Filter::numParameters; ++k)
    {
        // f must arrive with its knobs at 0.5. Each pass ends by storing 0.5 again; if the 0.1
        // stayed, the next knob's recomputation would use it and the arrays would no longer match.
        const std::vector<double> before = allCoefficients (f);
        f.setParameter (k, f.getParameter (k), true);
        EXPECT_TRUE (sameBits (before, allCoefficients (f))) << k;
        f.setParameter (k, 0.1f, false);
        EXPECT_TRUE (sameBits (before, allCoefficients (f))) << k;
        f.setParameter (k, 0.5f, false);
    }
    // Every knob through good and bad values: always finite, the order kept.
    sweepKnobs (f, knobValues, [&] { expectUsable (f); });

    // A rate change re-transforms the stored analog arrays only.
    const std::vector<double> before = allCoefficients (f);
    f.setSampleRate (192000.0f);
    const int n = Filter::order + 1;
    const std::vector<double> after = allCoefficients (f);
    // This relies on allCoefficients listing the analog arrays first: with order 6, n is 7, and
    // the first 14 of 28 values must not change with the rate.
    EXPECT_TRUE (std::equal (before.begin(), before.begin() + 2 * n, after.begin()));
    f.setSampleRate (48000.0f);
    // Going back to 48 kHz restores the exact bits, as the digital arrays are computed anew from
    // the analog ones and not scaled from the previous rate.
    EXPECT_TRUE (sameBits (before, allCoefficients (f)));
}

TEST (MesaTripleCrownStageFiltersTest, KnobContractAndBadKnobs)
{
    // Each filter is newly built, so no earlier knob setting reaches the contract check. They are
    // passed as their own types because the check reads numParameters and order from the type.
    MesaTripleCrownInterstage12Orange is12Orange (48000.0f, stage1Zs);
    MesaTripleCrownInterstage12Red is12Red (48000.0f, stage1Zs);
    MesaTripleCrownTonestackOrange tonestackOrange (48000.0f, followerZs);
    MesaTripleCrownTonestackRed tonestackRed (48000.0f, followerZs);
    MesaTripleCrownLinearizedPowerAmp amp (48000.0f);
    checkKnobContract (is12Orange);
    checkKnobContract (is12Red);
    checkKnobContract (tonestackOrange);
    checkKnobContract (tonestackRed);
    checkKnobContract (amp);
}

TEST (MesaTripleCrownStageFiltersTest, CoefficientFunctionsDoNotAllocate)
{
    MesaTripleCrownInterstage12Orange is12 (48000.0f, stage1Zs);
    MesaTripleCrownTonestackRed tonestack (48000.0f, followerZs);
    MesaTripleCrownLinearizedPowerAmp amp (48000.0f);
    // The scope opens after construction, so only the knob and rate changes are counted. The amp
    // gets knob 1, since its knob 0 leaves the arrays as they are.
    tessivar::test::AllocationScope scope;
    is12.setParameter (0, 0.3f, true);
    tonestack.setParameter (6, 1.0f, true);
    amp.setParameter (1, 0.2f, true);
    is12.setSampleRate (96000.0f);
    tonestack.setSampleRate (96000.0f);
    amp.setSampleRate (96000.0f);
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace
} // namespace MesaTripleCrownStageFiltersTestFile
