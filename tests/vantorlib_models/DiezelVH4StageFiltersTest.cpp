/*
 * Checks a set of amplifier stage filters against fixed reference numbers, from their analog
 * coefficients to their sample output. A knob value goes through a taper to a resistance, the
 * resistances and the source resistance give the analog arrays, and the bilinear transform turns
 * those into the digital set that process() runs. In the analog arrays index k belongs to the k-th
 * power of s, so b[0] / a[0] is the gain at DC and the ratio of the last entries is the gain at
 * very high frequency. The later tests drive a filter through a parameter glide, change its sample
 * rate, count allocations and feed it non-finite resistances. The tests share only constants and
 * helpers and build their own filters, so they can run in any order.
 */
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/FilterParameterChangeSmoother.h"
#include "VantorLib/models/DiezelVH4/NamespacedDiezelVH4IncludeAll.h"

#include "AllocationCounter.h"
#include "StageFilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DiezelVH4StageFiltersTestFile
{

namespace
{
using namespace VantorLib;
using tessivar::test::allCoefficients;
using tessivar::test::sameBits;
using tessivar::test::sweepKnobs;

constexpr float nanKnob = std::numeric_limits<float>::quiet_NaN();
constexpr float infKnob = std::numeric_limits<float>::infinity();
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr double stageZs = 41095.890410958906; // ohms, the three driving triode stages
constexpr double powerAmpZs = 1000.0;          // ohms

// Mixes the ends, interior points and values outside the knob range. 1.1 lies just above 12/11 =
// 1.0909, where the denominator 12 - 11x of the gain taper has turned negative.
const float knobValues[] = { 0.0f, 0.0269f, 0.25f, 0.5f, 0.75f, 0.9991f, 1.0f, nanKnob, -1.0f, 1.1f, 3.0f, infKnob };

// Denominator first, then numerator, order + 1 values each. The rate change test compares this
// with the first 2 * (order + 1) entries of allCoefficients, so the two layouts have to agree.
template <typename Filter>
std::vector<double> analogCoefficients (const Filter& f)
{
    std::vector<double> all (f.getAnalogDenominator(), f.getAnalogDenominator() + Filter::order + 1);
    all.insert (all.end(), f.getAnalogNumerator(), f.getAnalogNumerator() + Filter::order + 1);
    return all;
}

/** Each value within rel of its expected value (relative), zeros exactly. */
void expectRow (const double* got, const std::vector<double>& expected, double rel, const char* what)
{
    // The expected list sets how many entries are read, so got must hold at least that many.
    for (size_t k = 0; k < expected.size(); ++k)
    {
        // A relative tolerance leaves no slack around zero, so zeros are compared for equality.
        // With rel = 0.0 the other branch demands equality as well.
        if (expected[k] == 0.0)
            EXPECT_EQ (got[k], 0.0) << what << "[" << k << "]";
        else
            EXPECT_NEAR (got[k], expected[k], rel * std::fabs (expected[k])) << what << "[" << k << "]";
    }
}

//======================================================================================================================
// One test per table: what the table feeds, against the printed values.

TEST (DiezelVH4StageFiltersTest, Interstage12Channel2Table)
{
    // No knob is moved before the first comparison, so the rows below describe the filter as
    // constructed.
    DiezelVH4Interstage12Channel2 f (44100.0f, stageZs);
    expectRow (
        f.getAnalogDenominator(),
        { 4.548300069348766e11, 1.3122516351842892e9, 5.66995705275706e5, 2.337007651023034e1, 9.083494894216964e-5 },
        1e-13, "a");
    expectRow (f.getAnalogNumerator(),
               { 0.0, 2.0165780971014075e7, 1.2026444245822142e4, 1.0964279795712777e0, 1.0375417968932009e-7 }, 1e-13,
               "b");

    // The control value read back from a0 = c + c_t t at knobs 0, 0.5 and 1 (a = 12, then the clamp).
    const std::pair<float, double> tapers[] = { { 0.0f, 0.004999999888241291 },
                                                { 0.5f, 0.07692307978868484 },
                                                { 1.0f, 0.9950000047683716 } };
    // The tapers follow t = x / (12 - 11x) in single precision, held between 0.005 and 0.995. Knob
    // 0.5 gives 0.5 / 6.5 = 0.0769231; knob 1 gives 1 and is clamped to 0.995.
    for (auto [x, t] : tapers)
    {
        f.setParameter (0, x, true);
        // Solves a0 = c + c_t t for t. At knob 0.5, (4.5483e11 - 4.45664e11) / 1.19161e11 is about
        // 0.0769.
        EXPECT_NEAR ((f.getAnalogDenominator()[0] - 4.456637428571429e11) / 1.1916142857142857e11, t, 1e-9 * t) << x;
    }
}

// The knob acts as a switch with two coefficient sets. a0, b0 and b1 are the same in both, so only
// the higher coefficients tell the positions apart.
TEST (DiezelVH4StageFiltersTest, Interstage23Channel2Table)
{
    const std::vector<double> offA = { 2.497570750988142e5, 1.3390293639135407e4, 7.221299651943518e1,
                                       6.644849767028921e-2, 4.830606202081755e-6 };
    const std::vector<double> offB = { 0.0, 5.8692912648221345e3, 3.524901833589329e1, 3.133112436308737e-2,
                                       3.0770601652173913e-9 };
    const std::vector<double> onA = { 2.497570750988142e5, 1.221643538617098e4, 1.505505549251141e1,
                                      2.5878722146493133e-3, 6.764866839594571e-8 };
    const std::vector<double> onB = { 0.0, 5.8692912648221345e3, 7.66334939122925e0, 1.407056494186182e-3,
                                      1.3812973043478263e-10 };

    // The constructed filter already counts as on, which places the default knob on the threshold
    // itself.
    DiezelVH4Interstage23Channel2 f (44100.0f, stageZs);
    expectRow (f.getAnalogDenominator(), onA, 1e-13, "built (0.5): a");
    // 0.49999997f is the largest float below 0.5, so the threshold must be compared without any
    // tolerance or rounding.
    for (float x : { 0.0f, 0.4999f, 0.49999997f, -1.0f })
    {
        f.setParameter (0, x, true);
        expectRow (f.getAnalogDenominator(), offA, 1e-13, "off: a");
        expectRow (f.getAnalogNumerator(), offB, 1e-13, "off: b");
    }
    for (float x : { 0.5f, 1.0f, 1.5f })
    {
        f.setParameter (0, x, true);
        expectRow (f.getAnalogDenominator(), onA, 1e-13, "on: a");
        expectRow (f.getAnalogNumerator(), onB, 1e-13, "on: b");
    }
}

// The magnitudes near 3e38 are far outside the range of int, where a float to int conversion is
// undefined in C++. The decision therefore has to be made by a floating-point comparison, which is
// also what makes NaN read as off.
TEST (DiezelVH4StageFiltersTest, BrightReadsNonFiniteAndHugeKnobsWithoutTruncating)
{
    // The switch is on for x >= 0.5 and nothing else: NaN and -inf read as off, +inf and huge values as on.
    EXPECT_FALSE (DiezelVH4Interstage23Channel2::isBright (nanKnob));
    EXPECT_FALSE (DiezelVH4Interstage23Channel2::isBright (-infKnob));
    EXPECT_FALSE (DiezelVH4Interstage23Channel2::isBright (-3.0e38f));
    EXPECT_TRUE (DiezelVH4Interstage23Channel2::isBright (infKnob));
    EXPECT_TRUE (DiezelVH4Interstage23Channel2::isBright (3.0e38f));
    EXPECT_TRUE (DiezelVH4Interstage23Channel2::isBright (2.0f));

    // Both filters start in the on position, so a NaN that was merely ignored would leave the
    // second one on and fail the comparison.
    DiezelVH4Interstage23Channel2 off (44100.0f, stageZs), bad (44100.0f, stageZs);
    off.setParameter (0, 0.0f, true);
    bad.setParameter (0, nanKnob, true);
    EXPECT_TRUE (sameBits (allCoefficients (off), allCoefficients (bad)));
}

TEST (DiezelVH4StageFiltersTest, Interstage12Channel3Table)
{
    // A third-order filter with four coefficients per row. b0 is zero, so it passes nothing at DC.
    DiezelVH4Interstage12Channel3 f (44100.0f, stageZs);
    expectRow (f.getAnalogDenominator(),
               { 2.317288829711528e14, 4.9454809211140485e11, 2.0792006162906748e8, 1.9465880851613556e3 }, 1e-13, "a");
    expectRow (f.getAnalogNumerator(), { 0.0, 8.73729281928604e9, 1.3748615055351982e7, 1.252853644687322e0 }, 1e-13,
               "b");
}

TEST (DiezelVH4StageFiltersTest, GainPotsClampOutsideTheirRangeAndB0StaysZero)
{
    // b0 must be exactly zero, not just small, for each of these source resistances, because any
    // remainder would let DC through to the next stage.
    for (double zs : { 0.0, 1000.0, stageZs, 200000.0 })
    {
        DiezelVH4Interstage12Channel2 ch2 (48000.0f, zs);
        DiezelVH4Interstage12Channel3 ch3 (48000.0f, zs);
        DiezelVH4Interstage23Channel2 bright (48000.0f, zs);
        sweepKnobs (ch2, knobValues, [&] { EXPECT_EQ (ch2.getAnalogNumerator()[0], 0.0); });
        sweepKnobs (ch3, knobValues, [&] { EXPECT_EQ (ch3.getAnalogNumerator()[0], 0.0); });
        sweepKnobs (bright, knobValues, [&] { EXPECT_EQ (bright.getAnalogNumerator()[0], 0.0); });
    }

    // Below 0 and above 12/11 the taper lands on 0.005, between 1 and 12/11 on 0.995; NaN on 0.995, and so do
    // both infinities (the taper divides infinity by infinity).
    DiezelVH4Interstage12Channel2 f (48000.0f, stageZs);
    // The two clamped ends serve as references: knob 0 gives t = 0.005 and knob 1 gives t = 0.995.
    f.setParameter (0, 0.0f, true);
    const std::vector<double> low = allCoefficients (f);
    f.setParameter (0, 1.0f, true);
    const std::vector<double> high = allCoefficients (f);
    // With t = x / (12 - 11x), 1.1 gives 1.1 / -0.1 = -11, and ±1e30 both give about -1/11. All
    // are negative and clamp to the low end. The filter enters this loop at the high end, so the
    // first value has to move it.
    for (float x : { -1.0f, 1.1f, 1.0e30f, -1.0e30f })
    {
        f.setParameter (0, x, true);
        EXPECT_TRUE (sameBits (low, allCoefficients (f))) << x;
    }
    // 1.05 gives 1.05 / 0.45 = 2.33, which clamps to the high end. A NaN taper has to end there
    // too, so the order of comparisons inside the clamp matters.
    for (float x : { 1.05f, nanKnob, infKnob, -infKnob })
    {
        f.setParameter (0, x, true);
        EXPECT_TRUE (sameBits (high, allCoefficients (f))) << x;
    }
}

TEST (DiezelVH4StageFiltersTest, PowerAmpDenominatorConstants)
{
    DiezelVH4LinearizedPowerAmp amp (44100.0f, powerAmpZs);
    // The readings fit low = 1e6 t, up = 1121000 - low, deep = 22000 (1 - t) and presence = 680 +
    // 22000 (1 - t). Master and deep have t = 2/13 at knob 0.5, while presence is linear there:
    // 680 + 11000 = 11680.
    const auto r = amp.getResistances();
    EXPECT_NEAR (r.low, 153846.1596, 1e-4);
    EXPECT_NEAR (r.up, 967153.8404, 1e-4);
    EXPECT_NEAR (r.deep, 18615.3845, 1e-4);
    EXPECT_EQ (r.presence, 11680.0);
    // Turning master moves resistance between the two parts while their sum stays at 1121000, and
    // this holds without rounding error at the default knob.
    EXPECT_EQ (r.low + r.up, 1121000.0);
    EXPECT_NEAR (amp.getAnalogDenominator()[0], -2.20271066e35, 5e-9 * 2.20271066e35);

    // Deep and presence run backwards: a higher knob leaves less resistance. At knob 1 the clamp
    // keeps 22000 * 0.005 = 110 ohms, so deep never reaches zero, and presence keeps 680 ohms on
    // top of that.
    amp.setParameter (DiezelVH4LinearizedPowerAmp::deep, 1.0f, true);
    EXPECT_NEAR (amp.getResistances().deep, 109.9999, 1e-4);
    amp.setParameter (DiezelVH4LinearizedPowerAmp::deep, 0.0f, true);
    EXPECT_NEAR (amp.getResistances().deep, 21890.0000, 1e-4);
    amp.setParameter (DiezelVH4LinearizedPowerAmp::presence, 1.0f, true);
    EXPECT_NEAR (amp.getResistances().presence, 789.9999, 1e-4);
    amp.setParameter (DiezelVH4LinearizedPowerAmp::presence, 0.0f, true);
    EXPECT_NEAR (amp.getResistances().presence, 22570.0000, 1e-4);

    // The denominator is negative throughout; a different source resistance changes it and nothing else.
    for (double zs : { 500.0, powerAmpZs, 2000.0 })
    {
        DiezelVH4LinearizedPowerAmp other (44100.0f, zs);
        sweepKnobs (other, knobValues,
                    [&]
                    {
                        // All seven coefficients share the negative sign, so none can vanish or
                        // cancel. The less-than comparison also fails on NaN.
                        for (int k = 0; k <= 6; ++k)
                            EXPECT_LT (other.getAnalogDenominator()[k], 0.0) << k;
                        EXPECT_NE (other.getAnalogNumerator()[6], 0.0);
                    });
        if (zs != powerAmpZs)
        {
            DiezelVH4LinearizedPowerAmp base (44100.0f, powerAmpZs);
            // Compares the bits with a freshly built filter, so it depends on sweepKnobs leaving
            // the knobs where construction put them.
            EXPECT_EQ (std::memcmp (other.getAnalogNumerator(), base.getAnalogNumerator(), 7 * sizeof (double)), 0);
            EXPECT_NE (other.getAnalogDenominator()[0], base.getAnalogDenominator()[0]);
        }
    }
}

TEST (DiezelVH4StageFiltersTest, PowerAmpNumeratorConstants)
{
    DiezelVH4LinearizedPowerAmp amp (44100.0f, powerAmpZs);
    EXPECT_NEAR (amp.getAnalogNumerator()[0], 4.76200793e35, 5e-9 * 4.76200793e35);
    // The gain at DC, 4.76200793 / -2.20271066 = -2.161885. The negative sign means the stage
    // inverts.
    const auto h0 = [&] { return amp.getAnalogNumerator()[0] / amp.getAnalogDenominator()[0]; };
    EXPECT_NEAR (h0(), -2.161885, 5e-7);

    const double n0 = amp.getAnalogNumerator()[0], d0 = amp.getAnalogDenominator()[0];
    // Deep and presence must not touch the DC terms at all, hence the exact comparison with the
    // values taken before the loop.
    for (int knob : { DiezelVH4LinearizedPowerAmp::deep, DiezelVH4LinearizedPowerAmp::presence })
        for (float x : { 0.0f, 1.0f })
        {
            amp.setParameter (knob, x, true);
            EXPECT_EQ (amp.getAnalogNumerator()[0], n0);
            EXPECT_EQ (amp.getAnalogDenominator()[0], d0);
            // Back to the middle, so that the next pass moves one knob only.
            amp.setParameter (knob, 0.5f, true);
        }

    // Master sets the DC gain: it grows from -0.0731 at knob 0 through -2.1619 at 0.5 to -14.07 at
    // 1, in step with the lower resistance.
    amp.setParameter (DiezelVH4LinearizedPowerAmp::master, 0.0f, true);
    EXPECT_NEAR (amp.getResistances().low, 4999.9999, 1e-4);
    EXPECT_NEAR (amp.getResistances().up, 1116000.0001, 1e-4);
    EXPECT_NEAR (h0(), -0.0731166, 5e-8);
    amp.setParameter (DiezelVH4LinearizedPowerAmp::master, 1.0f, true);
    EXPECT_NEAR (amp.getResistances().low, 995000.0048, 1e-4);
    EXPECT_NEAR (amp.getResistances().up, 125999.9952, 1e-4);
    EXPECT_NEAR (h0(), -14.0719, 5e-5);
}

TEST (DiezelVH4StageFiltersTest, InputFilterTable)
{
    // The rows are compared with zero tolerance, so even reordering the arithmetic that produces
    // them could break this test.
    DiezelVH4InputFilter f (48000.0f);
    expectRow (f.getAnalogDenominator(),
               { 383381564516.129, 16551674269.277418, 21948.350803870966, 0.0007504838709677419 }, 0.0, "a");
    expectRow (f.getAnalogNumerator(), { 381474193548.3871, 16469017736.774193, 1500.9677419354834, 0.0 }, 0.0, "b");
    // 200/201 equals a divider of 5000 ohms feeding a load 200 times as large, which ties this
    // gain to the source resistance checked next.
    EXPECT_NEAR (f.getAnalogNumerator()[0] / f.getAnalogDenominator()[0], 200.0 / 201.0, 1e-12);
    EXPECT_EQ (f.getSourceResistance(), 5000.0);

    // The digital filter passes 200/201 at DC too: the sum of the impulse response.
    double sum = 0.0;
    // The sum of an impulse response is the digital gain at z = 1, and the bilinear transform maps
    // s = 0 to that point. 200000 samples are a little over 4 seconds at 48 kHz, enough for the
    // slow tail to fall below the tolerance.
    for (int i = 0; i < 200000; ++i)
        sum += f.process (i == 0 ? 1.0 : 0.0);
    EXPECT_NEAR (sum, 200.0 / 201.0, 1e-9);
}

TEST (DiezelVH4StageFiltersTest, Interstage23Channel3Table)
{
    DiezelVH4Interstage23Channel3 f (48000.0f, stageZs);
    expectRow (f.getAnalogDenominator(),
               { 249757.0750988142, 934.284690363407, 0.7685049326599995, 5.590692817307924e-05 }, 1e-14, "a");
    expectRow (f.getAnalogNumerator(), { 0.0, 586.9291264822135, 0.636682295083004, 6.253043478260871e-08 }, 0.0, "b");
    // The gain at very high frequency, 6.253e-8 / 5.591e-5 = 0.0011185: small but not zero.
    EXPECT_NEAR (f.getAnalogNumerator()[3] / f.getAnalogDenominator()[3], 0.0011185, 5e-8);

    // The source resistance enters the denominator only. a1 is linear in it: at 1000 ohms it is
    // 886.0439 + 1.1739 = 887.2178, and at stageZs it is 886.0439 + 48.2407 = 934.2847, the value
    // in the row above.
    DiezelVH4Interstage23Channel3 other (48000.0f, 1000.0);
    EXPECT_EQ (std::memcmp (other.getAnalogNumerator(), f.getAnalogNumerator(), 4 * sizeof (double)), 0);
    EXPECT_EQ (other.getAnalogDenominator()[1], 886.0439402415813 + 0.001173858252964427 * 1000.0);
}

//======================================================================================================================
// Tone stacks.

TEST (DiezelVH4StageFiltersTest, TonestackCheckRows)
{
    // Both channels use sixth-order filters of the same form with different values. b0 and b1 are
    // both zero, so the response has a double zero at DC. The tolerance of 1e-11 fits the twelve
    // printed digits.
    DiezelVH4TonestackChannel2 two (44100.0f, stageZs);
    DiezelVH4TonestackChannel3 three (44100.0f, stageZs);
    expectRow (two.getAnalogDenominator(),
               { 3.02956895052e11, 4.53814589126e12, 4.43842414092e11, 2.79510019856e9, 2.78067266419e6, 329.695425184,
                 2.83248732981e-3 },
               1e-11, "channel 2 A");
    expectRow (two.getAnalogNumerator(),
               { 0.0, 0.0, 1.67899752513e7, 7.89194969802e7, 3.10758707838e4, 5.89845981506, 8.73238747529e-7 }, 1e-11,
               "channel 2 B");
    expectRow (three.getAnalogDenominator(),
               { 3.07405433777e11, 4.60481413681e12, 4.50827657295e11, 2.87572299106e9, 2.92786272335e6, 380.220512858,
                 3.29213350509e-3 },
               1e-11, "channel 3 A");
    expectRow (three.getAnalogNumerator(),
               { 0.0, 0.0, 1.72188171421e7, 8.09359670369e7, 3.53678173728e4, 7.07615902464, 1.04763342225e-6 }, 1e-11,
               "channel 3 B");

    two.setParameter (DiezelVH4Tonestack::bass, 0.0f, true);
    expectRow (two.getAnalogDenominator(),
               { 2.66170900311e11, 3.98636690159e12, 3.78842455818e11, 1.49385364042e9, 4.32643766884e5, 33.4107433304,
                 2.74921763884e-4 },
               1e-11, "bass 0 A");
    expectRow (two.getAnalogNumerator(),
               { 0.0, 0.0, 3.58830738482e6, 1.68663115204e7, 5.95245069682e3, 0.572940472548, 8.47567204398e-8 }, 1e-11,
               "bass 0 B");
    // Bass at 0 still leaves 5000 ohms because of the taper's lower clamp; the other 11000 ohms do
    // not come from the bass knob.
    EXPECT_NEAR (two.getResistances().bassAndMid, 5000.0 + 11000.0, 1e-3);

    // Bass returns to the middle first, otherwise the treble row would be computed on top of the
    // bass 0 state.
    two.setParameter (DiezelVH4Tonestack::bass, 0.5f, true);
    two.setParameter (DiezelVH4Tonestack::treble, 1.0f, true);
    expectRow (two.getAnalogDenominator(),
               { 3.29870554594e11, 4.94130508287e12, 4.83357741748e11, 3.04975370859e9, 3.00163597859e6, 319.071083211,
                 2.70534041866e-3 },
               1e-11, "treble 1 A");
    expectRow (two.getAnalogNumerator(),
               { 0.0, 0.0, 1.70297304229e7, 8.00467577664e7, 3.3010457778e4, 9.40509238536, 1.39274184918e-6 }, 1e-11,
               "treble 1 B");
}

TEST (DiezelVH4StageFiltersTest, TonestackLegsDenominatorAtZeroAndNanKnobs)
{
    DiezelVH4TonestackChannel3 tone (48000.0f, stageZs);
    tone.setParameter (DiezelVH4Tonestack::mids, 0.0f, true);
    EXPECT_NEAR (tone.getResistances().midLower, 125.0, 1e-5);

    sweepKnobs (tone, knobValues,
                [&]
                {
                    const auto r = tone.getResistances();
                    // a0 is a constant times the sum of these five resistances. Recomputing it
                    // from getResistances at every knob setting shows that the reported
                    // resistances are the ones the coefficients were made from.
                    const double five = r.bassAndMid + r.midLower + r.trebleLower + r.volumeUpper + r.volumeLower;
                    EXPECT_NEAR (tone.getAnalogDenominator()[0], 247141.04024016 * five,
                                 1e-13 * 247141.04024016 * five);
                    EXPECT_EQ (tone.getAnalogNumerator()[0], 0.0);
                    EXPECT_EQ (tone.getAnalogNumerator()[1], 0.0);
                    // With a6 above zero the polynomial keeps its full degree for each swept knob
                    // value, bad ones included.
                    EXPECT_GT (tone.getAnalogDenominator()[6], 0.0);
                });

    // NaN reads as fully up on all four knobs, unlike the Bright switch, where NaN reads as off.
    for (int k = 0; k < 4; ++k)
    {
        DiezelVH4TonestackChannel2 one (48000.0f, stageZs), nan (48000.0f, stageZs);
        one.setParameter (k, 1.0f, true);
        nan.setParameter (k, nanKnob, true);
        EXPECT_TRUE (sameBits (allCoefficients (one), allCoefficients (nan))) << k;
    }
}

TEST (DiezelVH4StageFiltersTest, TonestackNumeratorIgnoresTheSourceResistanceAndTheChannelsDiffer)
{
    DiezelVH4TonestackChannel2 base (48000.0f, stageZs);
    // A negative resistance is put into the formula like any other value, without being clamped or
    // replaced.
    for (double zs : { 0.0, 1000.0, 200000.0, -5000.0 })
    {
        DiezelVH4TonestackChannel2 other (48000.0f, zs);
        EXPECT_EQ (std::memcmp (other.getAnalogNumerator(), base.getAnalogNumerator(), 7 * sizeof (double)), 0) << zs;
        EXPECT_NE (other.getAnalogDenominator()[1], base.getAnalogDenominator()[1]) << zs;
    }
    DiezelVH4TonestackChannel3 three (48000.0f, stageZs);
    for (int k = 0; k <= 6; ++k)
        EXPECT_NE (three.getAnalogDenominator()[k], base.getAnalogDenominator()[k]) << k;
}

//======================================================================================================================
// Glide, lifecycle and bad input.

using BrightGlide =
    FilterParameterChangeSmoother<double, ParametricIIRFilter<double, 4, 1, TDFII, ZTransformMethod::bilinear>>;

/** A glide owning a Bright filter that starts at knob x. */
struct BrightFixture
{
    BrightFixture (float rate, float x)
    {
        // The raw pointer is kept only for looking inside. The smart pointer takes ownership and
        // is handed to the glide, so filter must not be deleted here or used after the glide is
        // gone.
        auto* f = new DiezelVH4Interstage23Channel2 (rate, stageZs);
        // Set before the glide is built, so that the glide starts from x and not from the
        // constructor's 0.5.
        f->setParameter (0, x, true);
        filter = f;
        AutoPointer<ParametricIIRFilter<double, 4, 1, TDFII, ZTransformMethod::bilinear>> owned (f);
        // The step counts below fit a one-pole glide: each step covers 0.01 of the remaining
        // distance, and the glide stops once less than 0.001 remains.
        glide = std::make_unique<BrightGlide> (owned, 0.001f, 0.01f);
    }

    // Reads the switch from the coefficients, not from the parameter, so it shows that an update
    // really reached them. a4 is 6.76e-8 when on and 4.83e-6 when off, and the limit lies between.
    bool on() const { return filter->getAnalogDenominator()[4] < 1.0e-6; }

    DiezelVH4Interstage23Channel2* filter;
    std::unique_ptr<BrightGlide> glide;
};

TEST (DiezelVH4StageFiltersTest, BrightGlideSwitchesOnTheSixtyNinthStep)
{
    BrightFixture fx (44100.0f, 0.0f);
    ASSERT_FALSE (fx.on());
    fx.glide->setTargetValue (0, 1.0f);
    int steps = 0;
    // After n steps from 0 to 1 the value is 1 - 0.99^n. That is 0.4951 after 68 steps and 0.5002
    // after 69, so the crossing of 0.5 falls on the 69th.
    for (; steps < 68; ++steps)
    {
        fx.glide->process (0.0);
        EXPECT_FALSE (fx.on()) << steps + 1;
    }
    fx.glide->process (0.0);
    ++steps;
    EXPECT_TRUE (fx.on());
    while (fx.glide->isSmoothing())
    {
        fx.glide->process (0.0);
        ++steps;
    }
    // 0.99^687 = 0.0010032 is still above the stop distance and 0.99^688 = 0.0009931 is below it.
    // The parameter stays where the glide stopped, at 1 - 0.000993 = 0.999007, and is not snapped
    // to the target.
    EXPECT_EQ (steps, 688);
    EXPECT_NEAR (fx.filter->getParameter (0), 0.9990070f, 1e-7f);

    // From 1 back to 0 the switch turns off on the 69th step as well.
    fx.glide->setTargetValue (0, 0.0f);
    for (int i = 0; i < 68; ++i)
    {
        fx.glide->process (0.0);
        EXPECT_TRUE (fx.on()) << i + 1;
    }
    fx.glide->process (0.0);
    EXPECT_FALSE (fx.on());
}

TEST (DiezelVH4StageFiltersTest, BrightGlideTowardsOneHalfEndsBelowIt)
{
    BrightFixture fx (44100.0f, 0.0f);
    fx.glide->setTargetValue (0, 0.5f);
    while (fx.glide->isSmoothing())
        fx.glide->process (0.0);
    // The remaining 0.5 * 0.99^619 = 0.0009935 ends the glide at 0.4990065. A target of exactly
    // 0.5 approached from below therefore never turns the switch on, although setting 0.5 directly
    // does.
    EXPECT_NEAR (fx.filter->getParameter (0), 0.4990065f, 1e-7f);
    EXPECT_FALSE (fx.on());

    // From 0.5 down towards 0 the first step turns it off.
    BrightFixture down (44100.0f, 0.5f);
    ASSERT_TRUE (down.on());
    down.glide->setTargetValue (0, 0.0f);
    // One step takes 0.5 to 0.495, already below the threshold.
    down.glide->process (0.0);
    EXPECT_FALSE (down.on());
}

TEST (DiezelVH4StageFiltersTest, GlideStepsEveryFourSamplesAtHighRates)
{
    for (float rate : { 176400.0f, 192000.0f })
    {
        BrightFixture fx (rate, 0.0f);
        // One step per four samples keeps the glide time at 176.4 kHz equal to that at 44.1 kHz
        // with a step on every sample.
        EXPECT_EQ (fx.glide->getInterval(), 4);
        fx.glide->setTargetValue (0, 1.0f);
        int samples = 0;
        while (!fx.on())
        {
            fx.glide->process (0.0);
            ++samples;
        }
        // The first sample already makes a step, so the 69th step comes on sample 4 * 68 = 272,
        // which is the 273rd call.
        EXPECT_EQ (samples, 4 * 68 + 1) << rate; // steps on samples 0, 4, ..., 272
    }
}

TEST (DiezelVH4StageFiltersTest, UpdatesRateChangesAndGlidesAllocateNothing)
{
    DiezelVH4Interstage12Channel2 ch2 (48000.0f, stageZs);
    DiezelVH4Interstage23Channel2 bright (48000.0f, stageZs);
    DiezelVH4Interstage12Channel3 ch3 (48000.0f, stageZs);
    DiezelVH4LinearizedPowerAmp amp (48000.0f, powerAmpZs);
    DiezelVH4TonestackChannel2 two (48000.0f, stageZs);
    DiezelVH4TonestackChannel3 three (48000.0f, stageZs);
    DiezelVH4InputFilter input (48000.0f);
    BrightFixture fx (48000.0f, 0.0f);

    // Counting starts here, after the filters and the glide are built, because construction does
    // allocate.
    tessivar::test::AllocationScope scope;
    sweepKnobs (ch2, knobValues, [] {});
    sweepKnobs (bright, knobValues, [] {});
    sweepKnobs (ch3, knobValues, [] {});
    sweepKnobs (amp, knobValues, [] {});
    sweepKnobs (two, knobValues, [] {});
    sweepKnobs (three, knobValues, [] {});
    // The unusable rates must not allocate either. 48000 comes last so that the glide below runs
    // at a valid rate.
    for (float rate : { 44100.0f, 192000.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), 48000.0f })
    {
        ch2.setSampleRate (rate);
        amp.setSampleRate (rate);
        two.setSampleRate (rate);
        input.setSampleRate (rate);
        fx.glide->setSampleRate (rate);
    }
    fx.glide->setTargetValue (0, 1.0f);
    for (int i = 0; i < 1000; ++i)
        fx.glide->process (0.0);
    EXPECT_EQ (scope.count(), 0u);
}

TEST (DiezelVH4StageFiltersTest, RateChangeKeepsTheAnalogArraysBitForBit)
{
    DiezelVH4TonestackChannel2 tone (48000.0f, stageZs);
    DiezelVH4LinearizedPowerAmp amp (48000.0f, powerAmpZs);
    DiezelVH4Interstage12Channel3 ch3 (48000.0f, stageZs);
    DiezelVH4Interstage23Channel3 fixed (48000.0f, stageZs);
    const auto check = [] (auto& filter)
    {
        // Holds the analog and digital values together. After the rate change the analog part must
        // be unchanged while the whole set differs, so the difference can only be in the digital
        // part.
        const std::vector<double> before = allCoefficients (filter);
        filter.setSampleRate (192000.0f);
        EXPECT_TRUE (sameBits (analogCoefficients (filter),
                               std::vector<double> (before.begin(), before.begin() + 2 * (filter.order + 1))));
        EXPECT_FALSE (sameBits (before, allCoefficients (filter)));
        filter.setSampleRate (48000.0f);
        // Returning to the first rate must restore every bit. This works only if the digital set
        // is computed afresh from the analog arrays, not adjusted from the previous digital set.
        EXPECT_TRUE (sameBits (before, allCoefficients (filter)));
    };
    check (tone);
    check (amp);
    check (ch3);
    check (fixed);
}

TEST (DiezelVH4StageFiltersTest, BadSourceResistancesFollowTheFormulaAndNonFiniteSetsAreRefused)
{
    for (double zs : { 0.0, -1000.0 })
    {
        DiezelVH4Interstage12Channel2 ch2 (48000.0f, zs);
        // a0 does not contain the source resistance, so bad values leave it alone. The taper is
        // divided in float first, as in the filter; dividing in double would change the last
        // digits and break the equality.
        EXPECT_EQ (ch2.getAnalogDenominator()[0],
                   4.456637428571429e11 + 1.1916142857142857e11 * static_cast<double> (0.5f / 6.5f));
        DiezelVH4LinearizedPowerAmp amp (48000.0f, zs);
        DiezelVH4TonestackChannel3 tone (48000.0f, zs);
        DiezelVH4Interstage23Channel3 fixed (48000.0f, zs);
        for (const auto& all : { allCoefficients (amp), allCoefficients (tone), allCoefficients (fixed) })
            for (double c : all)
                EXPECT_TRUE (std::isfinite (c)) << zs;
    }
    // These resistances make the coefficients non-finite already in the constructor, so no earlier
    // good set exists to fall back on. The digital a0 then stays at zero and process returns
    // silence instead of NaN.
    for (double zs : { inf, -inf, std::numeric_limits<double>::quiet_NaN() })
    {
        DiezelVH4Interstage12Channel2 ch2 (48000.0f, zs);
        DiezelVH4Interstage23Channel2 bright (48000.0f, zs);
        DiezelVH4Interstage12Channel3 ch3 (48000.0f, zs);
        DiezelVH4Interstage23Channel3 fixed (48000.0f, zs);
        DiezelVH4LinearizedPowerAmp amp (48000.0f, zs);
        DiezelVH4TonestackChannel2 tone (48000.0f, zs);
        EXPECT_EQ (ch2.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (bright.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (ch3.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (fixed.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (amp.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (tone.getDigitalDenominator()[0], 0.0);
        EXPECT_EQ (ch2.process (1.0), 0.0);
        EXPECT_EQ (tone.process (1.0), 0.0);
    }
}

TEST (DiezelVH4StageFiltersTest, FactorizerKeepsItsCascadeWhenTheToneStackGivesANonFiniteSet)
{
    using Base = ParametricIIRFilter<double, 6, 4, TDFII, ZTransformMethod::bilinear>;
    using Wrapper = FilterFactorizerWrapper<double, Base, 6>;
    // The infinite source resistance stays in the filter, so each later recalculation is
    // non-finite too, and the wrapper has to cope with it both when built and when a knob moves.
    AutoPointer<Base> filter (new DiezelVH4TonestackChannel2 (48000.0f, inf));
    Wrapper wrapper (filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation,
                     Wrapper::RootsSortingPolicy::AscendingMagnitude, Wrapper::FilterMemoryResetPolicy::CopyMemory,
                     Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
    // Forces a recalculation after construction, the second path by which a non-finite set could
    // reach the cascade.
    wrapper.setFilterParameter (DiezelVH4Tonestack::treble, 0.2f);
    // An impulse puts signal into the cascade's memory, and the samples after it would expose a
    // NaN that had settled there.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE (std::isfinite (wrapper.process (i == 0 ? 1.0 : 0.0)));
}

} // namespace

} // namespace DiezelVH4StageFiltersTestFile
