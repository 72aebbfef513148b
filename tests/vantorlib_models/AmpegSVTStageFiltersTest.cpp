/*
 * Checks five AmpegSVT stage filters by moving their knobs and reading back the analogue
 * coefficients, where index k belongs to the power s^k. Table tests compare single settings with
 * literals, and sweeps over knobValues check what must hold at every setting, such as zero
 * entries, signs and finite values. A filter keeps its knobs between steps, so the order of the
 * setParameter calls matters and the sweeps return each knob to 0.5 before moving the next. The
 * closing tests cover all the filters together: stored values, sample rates, unusable source
 * resistances and allocations.
 */
#include "VantorLib/models/AmpegSVT/NamespacedAmpegSVTIncludeAll.h"

#include "AllocationCounter.h"
#include "StageFilterChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpegSVTStageFiltersTestFile
{

namespace
{
using namespace VantorLib;
using stage_filter_checks::allCoefficients;
using stage_filter_checks::analogCoefficients;
using stage_filter_checks::expectRow;
using stage_filter_checks::sameBits;

// Every ordered comparison with NaN is false, so where it ends up depends on how a knob law is
// written. The tests fix the outcome: mode 0 of the input switch, outside the three-way switches,
// and the top of the pots.
constexpr float nanKnob = std::numeric_limits<float>::quiet_NaN();
constexpr float infKnob = std::numeric_limits<float>::infinity();

constexpr double inputZs = 5000.0;                // ohms
constexpr double followerZs = 2794.5218741975814; // ohms, the cathode follower
constexpr double triodeZs = 38238.29922259242;    // ohms, the triode stage before the tone stack

// These are 0.005f and 0.995f converted to double. The decimals 0.005 and 0.995 are different
// doubles and would fail the exact comparisons below.
constexpr double potLow = 0.004999999888241291; // the clamp's bounds, widened
constexpr double potHigh = 0.9950000047683716;

const float oneThird = 1.0f / 3.0f;
// The next float below 1/3, so the pair straddles the switch boundary with no float in between.
const float belowOneThird = std::nextafter (oneThird, 0.0f);
const float twoThirds = 2.0f / 3.0f;

/** Knob values of the sweeps: the usual grid, the switch boundaries and bad values. */
const float knobValues[] = { 0.0f, 0.0269f,  0.25f,         0.4999f,   0.5f,     0.75f,   0.9991f,
                             1.0f, oneThird, belowOneThird, twoThirds, 1.4f,     -0.4f,   -1.0f,
                             1.3f, 3.0f,     nanKnob,       infKnob,   -infKnob, 3.0e38f, -3.0e38f };

// Neither NaN nor infinity passes; an empty list does.
bool allFinite (const std::vector<double>& values)
{
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}

//======================================================================================================================
// Input network.

TEST (AmpegSVTStageFiltersTest, InputFilterModes)
{
    const std::vector<double> mode0A = { 3453734789823.8745, 16788161.992068496, 0.12378720484133074 };
    const std::vector<double> mode0B = { 3421959452054.7944, 1305941.1353424657, 0.05382012493150685 };
    const std::vector<double> mode1A = { 92642719759.06714, 1773221.773885211, 1.0779350544005806 };
    const std::vector<double> mode1B = { 28480980033.039726, 1348136.8079547633, 0.44794508088911317 };

    AmpegSVTInputFilter f (48000.0f, inputZs);
    EXPECT_EQ (f.getMode(), 1) << "built at 0.5";
    expectRow (f.getAnalogDenominator(), mode1A, 1e-12, "built: a");
    // 0.49999997f is the largest float below 0.5, so the threshold is tested to the last bit from
    // below.
    for (float x : { 0.4999f, 0.49999997f, 0.0f, nanKnob, -infKnob })
    {
        f.setParameter (0, x, true);
        EXPECT_EQ (f.getMode(), 0) << x;
        expectRow (f.getAnalogDenominator(), mode0A, 1e-12, "mode 0: a");
        expectRow (f.getAnalogNumerator(), mode0B, 1e-12, "mode 0: b");
    }
    // The threshold itself belongs to mode 1, and positive infinity goes the same way as 1.
    for (float x : { 0.5f, 1.0f, infKnob })
    {
        f.setParameter (0, x, true);
        EXPECT_EQ (f.getMode(), 1) << x;
        expectRow (f.getAnalogDenominator(), mode1A, 1e-12, "mode 1: a");
        expectRow (f.getAnalogNumerator(), mode1B, 1e-12, "mode 1: b");
    }

    // Driven from 0 Ohm the network passes everything at high frequencies: b2 = a2 in algebra (within 2 ulp here).
    AmpegSVTInputFilter ideal (48000.0f, 0.0);
    for (float x : { 0.0f, 1.0f })
    {
        ideal.setParameter (0, x, true);
        const double a2 = ideal.getAnalogDenominator()[2], b2 = ideal.getAnalogNumerator()[2];
        // The nextafter difference is the spacing of doubles just above a2, so the bound is two
        // such steps at the size of a2.
        EXPECT_LE (std::fabs (a2 - b2), 2.0 * (std::nextafter (a2, 2.0 * a2) - a2)) << x;
    }
}

//======================================================================================================================
// Power amp.

TEST (AmpegSVTStageFiltersTest, PowerAmpTable)
{
    using Output = AmpegSVTLinearizedPowerAmp::Output;
    AmpegSVTLinearizedPowerAmp tap0 (Output::powerStage, 48000.0f), tap1 (Output::auxiliary, 48000.0f);
    // The leg is 15000 times the pot position: 0.1538461595773697 at half knob gives 2307.69, and
    // the clamp's upper bound gives 14925.00007.
    EXPECT_EQ (tap0.getResistance(), 2307.6923936605453);
    expectRow (tap0.getAnalogDenominator(), { -2.087964834859205e34, -9.577269269033e28, -7.273061955814839e21 }, 1e-13,
               "a at 0.5");
    expectRow (tap0.getAnalogNumerator(), { 4.962719612318716e37, 1.3200579922678816e30, 0.0 }, 1e-13, "tap 0 b");
    expectRow (tap1.getAnalogNumerator(), { -5.713128606152413e36, -1.5196629401922017e29, 0.0 }, 1e-13, "tap 1 b");
    // b0 / a0 is the gain at zero frequency: 4.9627e37 / -2.0880e34 = -2376.8 for this tap, while
    // the other tap comes out at +273.6 with the opposite polarity.
    EXPECT_NEAR (tap0.getAnalogNumerator()[0] / tap0.getAnalogDenominator()[0], -2376.8, 0.05);
    EXPECT_NEAR (tap1.getAnalogNumerator()[0] / tap1.getAnalogDenominator()[0], 273.6, 0.05);

    // The legs: 1 and NaN give the top of the pot, 0 a leg below the floor, whose coefficients are those of 1 kOhm.
    const struct
    {
        float x;
        // The two differ only in the last row, where the leg of about 75 ohms is below the floor
        // and the resistance used is 1000.
        double leg, resistance;
    } legs[] = { { 1.0f, 14925.000071525574, 14925.000071525574 },
                 { nanKnob, 14925.000071525574, 14925.000071525574 },
                 { 0.5f, 2307.6923936605453, 2307.6923936605453 },
                 { 0.0f, 74.99999832361937, 1000.0 } };
    for (const auto& c : legs)
    {
        tap0.setParameter (0, c.x, true);
        EXPECT_EQ (tap0.getPotLeg(), c.leg) << c.x;
        EXPECT_EQ (tap0.getResistance(), c.resistance) << c.x;
        // Every coefficient is linear in the resistance: read it back from a0.
        const double r = (tap0.getAnalogDenominator()[0] - -1.05888870062197e34) / -4.45932974890504e30;
        // At half knob a0 = -2.08796e34, so r = (-2.08796e34 + 1.05889e34) / -4.45933e30 =
        // 2307.69. The tolerance is relative because r runs from 1000 to 14925.
        EXPECT_NEAR (r, c.resistance, 1e-9 * c.resistance) << c.x;
    }

    // Both taps share the denominator, and both numerators keep their root near -3.7595e7 rad/s, at every knob.
    for (float x : knobValues)
    {
        tap0.setParameter (0, x, true);
        tap1.setParameter (0, x, true);
        // A comparison of bytes, so the output selection must not change even the last bit of the
        // denominator.
        EXPECT_EQ (std::memcmp (tap0.getAnalogDenominator(), tap1.getAnalogDenominator(), 3 * sizeof (double)), 0);
        for (const auto* tap : { &tap0, &tap1 })
        {
            // With b2 zero the numerator is of first order and has the single root -b0 / b1, which
            // the next line checks.
            EXPECT_EQ (tap->getAnalogNumerator()[2], 0.0);
            EXPECT_NEAR (-tap->getAnalogNumerator()[0] / tap->getAnalogNumerator()[1], -3.7595e7, 5e2) << x;
            // A second-order denominator has both poles in the left half-plane exactly when its
            // three coefficients share one sign; here that sign is negative.
            for (int k = 0; k < 3; ++k)
                EXPECT_LT (tap->getAnalogDenominator()[k], 0.0) << "stable at " << x;
        }
    }
}

// The constructor and a later update must reach the same bits for the same knob, so that a new
// filter and one moved away and back cannot sound different.
TEST (AmpegSVTStageFiltersTest, PowerAmpBuiltAsTheUpdateComputesHalfKnob)
{
    using Output = AmpegSVTLinearizedPowerAmp::Output;
    for (auto output : { Output::powerStage, Output::auxiliary })
    {
        AmpegSVTLinearizedPowerAmp fresh (output, 44100.0f), moved (output, 44100.0f);
        EXPECT_EQ (fresh.getOutput(), output);
        // Moves away from 0.5 first, so the second call is a real change and has to compute the
        // coefficients again.
        moved.setParameter (0, 0.9f, true);
        moved.setParameter (0, 0.5f, true);
        EXPECT_TRUE (sameBits (allCoefficients (fresh), allCoefficients (moved)));
    }
}

TEST (AmpegSVTStageFiltersTest, PowerAmpAtTheBottomOfTheKnobDecays)
{
    // Below the leg's floor the plain formula would put both poles in the right half-plane.
    AmpegSVTLinearizedPowerAmp tap0 (AmpegSVTLinearizedPowerAmp::Output::powerStage, 176400.0f);
    tap0.setParameter (0, 0.0f, true);
    // 0.1 s is 17640 samples; the tail after it stays below 1e-12 of the peak.
    double peak = 0.0, tail = 0.0;
    // Feeds a unit impulse and records the response. The run goes 2360 samples past the 0.1 s
    // mark, and a pole in the right half-plane would make that stretch grow instead of fade.
    for (int i = 0; i < 20000; ++i)
    {
        const double y = std::fabs (tap0.process (i == 0 ? 1.0 : 0.0));
        peak = std::max (peak, y);
        if (i >= 17640)
            tail = std::max (tail, y);
    }
    EXPECT_GT (peak, 0.0);
    EXPECT_LT (tail, 1e-12 * peak);
}

//======================================================================================================================
// Interstage: one test per Ultra Low table.

TEST (AmpegSVTStageFiltersTest, UltraLowRow0Table)
{
    AmpegSVTInterstage23Channel1 f (48000.0f, followerZs);
    // Gain is left at its built value of 0.5, so only the two switches move: position 0 and the
    // small capacitance.
    f.setParameter (AmpegSVTInterstage23Channel1::ultraLow, 0.0f, true);
    f.setParameter (AmpegSVTInterstage23Channel1::ultraHigh, 0.0f, true);
    expectRow (f.getAnalogDenominator(),
               { 2.5832352128e14, 4.27559096602e12, 17497336570.3, 14822392.0459, 3094.94359357, 0.0335759614702,
                 3.66893217335e-10 },
               1e-11, "a");
    // b0 = 0 blocks DC. b1 is the lower part of the gain pot times 2580.010458: 500000 *
    // 2580.010458 = 1290005229, the same in the tables of rows 0 and 1, since both are taken at
    // half gain.
    expectRow (f.getAnalogNumerator(),
               { 0.0, 1290005229, 4583824.07252, 4582792.01736, 1380.75955634, 0.00183919373274, 1.50506113619e-10 },
               1e-11, "b");
}

TEST (AmpegSVTStageFiltersTest, UltraLowRow1Table)
{
    AmpegSVTInterstage23Channel1 f (48000.0f, followerZs); // built with every knob at 0.5
    // 0.5 lies between 1/3 and 2/3, so a newly built filter starts in the middle position.
    EXPECT_EQ (f.getComponents().row, 1);
    expectRow (f.getAnalogDenominator(),
               { 2.5832352128e14, 7.71219252478e13, 3.57086971776e12, 25786500099, 10685944.6754, 983.108129073,
                 0.000182529375624 },
               1e-11, "a");
    expectRow (f.getAnalogNumerator(),
               { 0.0, 1290005229, 229425930.464, 11457021730.6, 6287497.66293, 855.398461046, 7.48767915256e-5 }, 1e-11,
               "b");
}

TEST (AmpegSVTStageFiltersTest, UltraLowRow2Table)
{
    AmpegSVTInterstage23Channel1 f (48000.0f, followerZs);
    // Sets all three knobs by index. Full gain makes the lower part of the pot 995000.0048, hence
    // b1 = 995000.0048 * 2580.010458 = 2567110418.01.
    for (int k = 0; k < 3; ++k)
        f.setParameter (k, 1.0f, true);
    expectRow (f.getAnalogDenominator(),
               { 361201433160, 3980462495.74, 3694914.61735, 764.766679535, 0.0386021747083, 1.04963832482e-7,
                 1.70573836454e-14 },
               1e-11, "a");
    expectRow (f.getAnalogNumerator(),
               { 0.0, 2567110418.01, 704864.56999, 211.27484229, 0.0319610055275, 8.09586106638e-8, 6.84616068571e-15 },
               1e-11, "b");
}

TEST (AmpegSVTStageFiltersTest, UltraLowOutsideTable)
{
    // Outside positions 0 .. 2 the table has rows 0 .. 3 and n_1, n_2 only: order 4, with a4 = Rup Cu e_3.
    AmpegSVTInterstage23Channel1 f (48000.0f, followerZs);
    f.setParameter (AmpegSVTInterstage23Channel1::ultraLow, 1.4f, true);
    const auto c = f.getComponents();
    // Stops the test here if the row is another one, since the formulas below hold only outside
    // the three positions.
    ASSERT_EQ (c.row, AmpegSVTInterstage23Channel1::outsideRow);
    const double* a = f.getAnalogDenominator();
    const double* b = f.getAnalogNumerator();
    // At the built settings of the other two knobs this is 500000 * 4.975e-10 = 2.4875e-4, the
    // time constant of the upper part of the pot with the Ultra High capacitance.
    const double bridge = c.up * c.capacitance;
    EXPECT_NEAR (a[0], 64500260160.0 + 258001.02 * (c.low + c.up), 1e-15 * a[0]);
    EXPECT_NEAR (a[4], bridge * (6.77955466753e-8 * c.low + 1.12992568e-12 * c.low * followerZs), 1e-14 * a[4]);
    EXPECT_EQ (a[5], 0.0);
    EXPECT_EQ (a[6], 0.0);
    // The three numerator checks are the expansion of low * (c1 s + c2 s^2) * (1 + bridge s) with
    // c1 = 2580.010458 and c2 = 0.000225985140519. The middle coefficient therefore has two terms.
    EXPECT_NEAR (b[1], c.low * 2580.010458, 1e-15 * b[1]);
    EXPECT_NEAR (b[2], c.low * (0.000225985140519 + bridge * 2580.010458), 1e-15 * b[2]);
    EXPECT_NEAR (b[3], c.low * bridge * 0.000225985140519, 1e-15 * b[3]);
    // With a4 not zero and b4 zero, the gain falls towards 0 at high frequencies.
    EXPECT_EQ (b[4], 0.0);
}

TEST (AmpegSVTStageFiltersTest, InterstageReadings)
{
    AmpegSVTInterstage23Channel1 f (48000.0f, followerZs);
    using F = AmpegSVTInterstage23Channel1;

    f.setParameter (F::gain, 0.0f, true);
    // The clamp's lower bound times 1e6. The two parts of the pot add up to 1e6, so neither
    // reaches 0 at the ends of the knob.
    EXPECT_EQ (f.getComponents().low, 4999.999888241291);
    EXPECT_EQ (f.getComponents().up, 995000.0001117587);
    f.setParameter (F::gain, 1.0f, true);
    EXPECT_EQ (f.getComponents().low, 995000.0047683716);
    EXPECT_EQ (f.getComponents().up, 4999.995231628418);
    f.setParameter (F::gain, nanKnob, true);
    // NaN must give the top of the pot, the same value as a knob at 1.
    EXPECT_EQ (f.getComponents().low, 995000.0047683716);

    // Positions change at 1/3 and 2/3, each boundary belonging to the upper position. A small
    // overshoot still counts as the end position (1.3 gives row 2, -0.3 gives row 0), while 1.4,
    // -0.4, NaN and the infinities give row 3, the outside row.
    const struct
    {
        float x;
        int row;
    } ultraLow[] = { { 0.0f, 0 },      { belowOneThird, 0 }, { oneThird, 1 }, { 0.5f, 1 },
                     { twoThirds, 2 }, { 1.0f, 2 },          { 1.3f, 2 },     { -0.3f, 0 },
                     { 1.4f, 3 },      { -0.4f, 3 },         { nanKnob, 3 },  { infKnob, 3 },
                     { -infKnob, 3 },  { 3.0e38f, 3 },       { -3.0e38f, 3 }, { 7.0e8f, 3 } };
    for (const auto& c : ultraLow)
    {
        f.setParameter (F::ultraLow, c.x, true);
        EXPECT_EQ (f.getComponents().row, c.row) << c.x;
    }

    // A two-way switch at 0.5 that has no outside state: 7 and infinity read as on, NaN and
    // negative infinity as off.
    const struct
    {
        float x;
        double capacitance;
    } ultraHigh[] = { { 0.4999f, 2.5e-12 }, { 0.0f, 2.5e-12 },   { nanKnob, 2.5e-12 }, { -infKnob, 2.5e-12 },
                      { 0.5f, 4.975e-10 },  { 1.0f, 4.975e-10 }, { 7.0f, 4.975e-10 },  { infKnob, 4.975e-10 } };
    for (const auto& c : ultraHigh)
    {
        f.setParameter (F::ultraHigh, c.x, true);
        EXPECT_DOUBLE_EQ (f.getComponents().capacitance, c.capacitance) << c.x;
    }
}

TEST (AmpegSVTStageFiltersTest, InterstageStructureAtEverySetting)
{
    // b0 is 0.0; order 6 in positions 0 .. 2 and 4 outside; Rs reaches the denominator only.
    AmpegSVTInterstage23Channel1 f (48000.0f, followerZs);
    // Compares the filter with others that differ in source resistance only: a lower one, a much
    // higher one and half its own.
    for (double zs : { 1000.0, 200000.0, 0.5 * followerZs })
    {
        AmpegSVTInterstage23Channel1 other (48000.0f, zs);
        for (int k = 0; k < 3; ++k)
        {
            for (float v : knobValues)
            {
                f.setParameter (k, v, true);
                other.setParameter (k, v, true);
                const double* a = f.getAnalogDenominator();
                EXPECT_EQ (f.getAnalogNumerator()[0], 0.0);
                if (f.getComponents().row == AmpegSVTInterstage23Channel1::outsideRow)
                {
                    // The last entry that is not zero sets the order, so a4 must be present and
                    // both entries above it exactly zero.
                    EXPECT_TRUE (a[4] != 0.0 && a[5] == 0.0 && a[6] == 0.0) << k << " " << v;
                }
                else
                {
                    EXPECT_NE (a[6], 0.0) << k << " " << v;
                }
                for (int i = 0; i <= 6; ++i)
                    EXPECT_GE (a[i], 0.0);
                EXPECT_TRUE (allFinite (allCoefficients (f)));
                // Equal bytes show that the source resistance has no part in the numerator.
                EXPECT_EQ (std::memcmp (f.getAnalogNumerator(), other.getAnalogNumerator(), 7 * sizeof (double)), 0);
            }
            // The last swept value is -3.0e38, which would leave Ultra Low in the outside row;
            // without the return to 0.5 the following knob would be swept there only.
            f.setParameter (k, 0.5f, true);
            other.setParameter (k, 0.5f, true);
        }
    }
}

//======================================================================================================================
// Mid control.

TEST (AmpegSVTStageFiltersTest, MidControlConstantsTable)
{
    AmpegSVTMidControlChannel1 f (48000.0f);
    // At half knob the range switch is in its middle position, as the Ultra Low switch is.
    EXPECT_EQ (f.getComponents().position, 1);
    expectRow (f.getAnalogDenominator(),
               { 4.56161760907e31, 1.70942046514e31, 3.66441215176e29, 5.73745652629e26, 1.36943963117e22 }, 1e-11,
               "0.5, 0.5: a");
    expectRow (f.getAnalogNumerator(),
               { 4.50422555555e31, 1.69126870789e31, 3.56956320509e29, 5.74893233131e26, 1.32472582213e22 }, 1e-11,
               "0.5, 0.5: b");
    // Changes both knobs before reading, as the table is for the pair. Index 0 has the same value
    // in all three pairs of tables.
    f.setParameter (AmpegSVTMidControlChannel1::mids, 0.0f, true);
    f.setParameter (AmpegSVTMidControlChannel1::midRange, 0.0f, true);
    expectRow (f.getAnalogDenominator(),
               { 4.56161760907e31, 2.54647733515e31, 6.94075765465e29, 1.60166151636e27, 2.4345593443e23 }, 1e-11,
               "0, 0: a");
    expectRow (f.getAnalogNumerator(),
               { 4.50422555555e31, 2.51779413559e31, 6.86625780369e29, 2.40692181182e26, 2.35506812824e23 }, 1e-11,
               "0, 0: b");
    // Near t = 1 the t^2 terms cancel most of index 3.
    f.setParameter (AmpegSVTMidControlChannel1::mids, 1.0f, true);
    f.setParameter (AmpegSVTMidControlChannel1::midRange, 1.0f, true);
    expectRow (f.getAnalogDenominator(),
               { 4.56161760907e31, 1.58238739226e31, 3.17537726385e29, 6.54218402162e24, 1.00425572952e21 }, 1e-11,
               "1, 1: a");
    expectRow (f.getAnalogNumerator(),
               { 4.50422555555e31, 1.56583390333e31, 3.07733708279e29, 5.93905271724e25, 9.71465602897e20 }, 1e-11,
               "1, 1: b");
}

TEST (AmpegSVTStageFiltersTest, MidControlReadingsAndStructure)
{
    AmpegSVTMidControlChannel1 f (48000.0f);
    const double a0 = f.getAnalogDenominator()[0], b0 = f.getAnalogNumerator()[0];
    // b0 / a0 is the gain at zero frequency: 4.50422555555 / 4.56161760907 = 0.98742, a loss that
    // no knob changes.
    EXPECT_NEAR (b0 / a0, 0.98741848650, 5e-12);

    const struct
    {
        float x;
        int position;
        // The product L C falls from 8e-7 to 4.5e-8 and 3.3e-9, so 1 / (2 pi sqrt (L C)) moves up
        // from about 178 to 750 and 2770 Hz over the three positions.
        double L, C;
    } ranges[] = { { belowOneThird, 0, 0.8, 1e-6 }, { oneThird, 1, 0.3, 150e-9 }, { twoThirds, 2, 0.1, 33e-9 },
                   { 1.0f, 2, 0.1, 33e-9 },         { 1.4f, -1, 0.0, 0.0 },       { -0.4f, -1, 0.0, 0.0 },
                   { nanKnob, -1, 0.0, 0.0 },       { infKnob, -1, 0.0, 0.0 },    { -3.0e38f, -1, 0.0, 0.0 } };
    for (const auto& c : ranges)
    {
        f.setParameter (AmpegSVTMidControlChannel1::midRange, c.x, true);
        const auto got = f.getComponents();
        // Outside the positions this class reports -1 with both parts zero, whereas the interstage
        // filter reports row 3.
        EXPECT_EQ (got.position, c.position) << c.x;
        EXPECT_EQ (got.inductance, c.L) << c.x;
        EXPECT_EQ (got.capacitance, c.C) << c.x;
    }

    // Outside the positions the function is of order 2 and follows neither knob.
    f.setParameter (AmpegSVTMidControlChannel1::midRange, 1.4f, true);
    // Taken as the reference for the Mids sweep below, which has to leave every bit of it alone,
    // also for NaN.
    const std::vector<double> outside = analogCoefficients (f);
    EXPECT_EQ (outside[3], 0.0);
    EXPECT_EQ (outside[4], 0.0);
    for (float x : { 0.0f, 1.0f, nanKnob })
    {
        f.setParameter (AmpegSVTMidControlChannel1::mids, x, true);
        EXPECT_TRUE (sameBits (outside, analogCoefficients (f))) << x;
    }

    // a0 and b0 never change; every coefficient stays finite.
    stage_filter_checks::sweepKnobs (f,
                                     [&]
                                     {
                                         // Exact equality with the values read just after
                                         // construction: index 0 must not pick up even a rounding
                                         // difference from the knobs.
                                         EXPECT_EQ (f.getAnalogDenominator()[0], a0);
                                         EXPECT_EQ (f.getAnalogNumerator()[0], b0);
                                         EXPECT_TRUE (allFinite (allCoefficients (f)));
                                     });
}

//======================================================================================================================
// Tone stack: one test per table.

TEST (AmpegSVTStageFiltersTest, TonestackDenominatorTable)
{
    AmpegSVTTonestackChannel1 f (48000.0f, 0.0);
    EXPECT_EQ (f.getPositions().bass, 0.1538461595773697);
    // The table has ten significant digits, hence a wider tolerance than for the filters above.
    expectRow (f.getAnalogDenominator(),
               { 306887.8689, 50486.57637, 1526.623938, 2.636016663, 8.03457836e-4, 8.113597059e-8, 2.333711687e-12,
                 6.531398798e-18 },
               5e-10, "a at 0.5, 0.5, r = 0");
    // a1 = 49549.576847066885 + 5960.683076721311 t0 + 129.81356852459018 t1 + 0.030688786885245904 r.
    AmpegSVTTonestackChannel1 driven (48000.0f, triodeZs);
    const double t = 0.1538461595773697;
    // Both knobs are at 0.5, so one t serves for t0 and t1. Without the last term the sum is the
    // 50486.57637 of the table above; the source resistance adds 0.0306888 * 38238.3 = 1173.5.
    EXPECT_NEAR (driven.getAnalogDenominator()[1],
                 49549.576847066885 + 5960.683076721311 * t + 129.81356852459018 * t + 0.030688786885245904 * triodeZs,
                 1e-14 * driven.getAnalogDenominator()[1]);
}

TEST (AmpegSVTStageFiltersTest, TonestackNumeratorTable)
{
    AmpegSVTTonestackChannel1 f (48000.0f, 0.0);
    // With b0 and b1 both zero the numerator has a double root at s = 0. At half knob b2 = 23.3009
    // + 1059.1333 * 0.153846 = 186.2445.
    expectRow (
        f.getAnalogNumerator(),
        { 0.0, 0.0, 186.2445194, 0.2311312663, 6.926907997e-5, 7.291590771e-9, 2.485799984e-13, 8.819367017e-20 },
        5e-10, "b at 0.5, 0.5");
    // b2 = 23.300932113114754 + 1059.1332778688527 t0 follows the Bass knob alone, and the gain at high frequencies
    // (r = 0) is the Treble pot's divider: t1 (1 + 0.64935 (1 - t1)) / (1 + 127.93 t1 (1 - t1)).
    for (float bass : { 0.0f, 0.3f, 1.0f })
        for (float treble : { 0.0f, 0.5f, 1.0f })
        {
            f.setParameter (AmpegSVTTonestackChannel1::bass, bass, true);
            f.setParameter (AmpegSVTTonestackChannel1::treble, treble, true);
            const auto p = f.getPositions();
            EXPECT_NEAR (f.getAnalogNumerator()[2], 23.300932113114754 + 1059.1332778688527 * p.bass, 1e-13 * 1000);
            const double t1 = p.treble;
            const double limit =
                t1 * (1.0 + 0.6493506493506493 * (1.0 - t1)) / (1.0 + 127.92988674940186 * t1 * (1.0 - t1));
            // The ratio of the highest coefficients is the gain as the frequency goes to infinity.
            // For t1 = 0.153846 the formula gives 0.238377 / 17.6536 = 0.013503, which is also
            // 8.819367017e-20 / 6.531398798e-18 from the two tables.
            EXPECT_NEAR (f.getAnalogNumerator()[7] / f.getAnalogDenominator()[7], limit, 1e-11 * limit)
                << bass << " " << treble;
        }
}

TEST (AmpegSVTStageFiltersTest, TonestackKnobLawAndStructure)
{
    // The knob law is not monotonic beyond its range: 1.3 gives the lower bound and NaN the upper
    // one. The value 0.027 lies just above the lower clamp, so its position already differs from
    // the bound.
    const struct
    {
        float x;
        double t;
    } laws[] = {
        { 0.0f, potLow }, { 1.0f, potHigh }, { nanKnob, potHigh }, { 1.3f, potLow }, { 0.027f, 0.005019987002015114 }
    };
    // Three source resistances, one of them also at another sample rate, so any dependence of the
    // analogue coefficients on the rate would show as well.
    AmpegSVTTonestackChannel1 f (48000.0f, triodeZs), unloaded (48000.0f, 0.0), other (192000.0f, 200000.0);
    for (const auto& c : laws)
    {
        f.setParameter (AmpegSVTTonestackChannel1::bass, c.x, true);
        f.setParameter (AmpegSVTTonestackChannel1::treble, c.x, true);
        EXPECT_EQ (f.getPositions().bass, c.t) << c.x;
        EXPECT_EQ (f.getPositions().treble, c.t) << c.x;
    }
    f.setParameter (AmpegSVTTonestackChannel1::bass, 0.5f, true);
    f.setParameter (AmpegSVTTonestackChannel1::treble, 0.5f, true);

    // After every evaluation, at any r and rate: a0 and b0 = b1 = 0 as written, a7 and b7 not zero, the numerator
    // the same for any r, and the part of each a1 .. a7 that r brings positive.
    for (int k = 0; k < 2; ++k)
    {
        for (float v : knobValues)
        {
            for (auto* g : { &f, &unloaded, &other })
            {
                g->setParameter (k, v, true);
                // Exact at every setting, so index 0 depends on neither knob, nor on the source
                // resistance or the rate.
                EXPECT_EQ (g->getAnalogDenominator()[0], 306887.868852459);
                EXPECT_EQ (g->getAnalogNumerator()[0], 0.0);
                EXPECT_EQ (g->getAnalogNumerator()[1], 0.0);
                EXPECT_NE (g->getAnalogDenominator()[7], 0.0);
                EXPECT_NE (g->getAnalogNumerator()[7], 0.0);
                EXPECT_TRUE (allFinite (allCoefficients (*g)));
            }
            EXPECT_EQ (std::memcmp (f.getAnalogNumerator(), unloaded.getAnalogNumerator(), 8 * sizeof (double)), 0);
            EXPECT_EQ (std::memcmp (f.getAnalogNumerator(), other.getAnalogNumerator(), 8 * sizeof (double)), 0);
            // Starts at 1 because a0 has no term in the source resistance; from a1 on, 200000 ohms
            // must give more than 0 ohms.
            for (int i = 1; i <= 7; ++i)
                EXPECT_GT (other.getAnalogDenominator()[i], unloaded.getAnalogDenominator()[i]) << k << " " << v;
        }
        // Puts the knob back in all three filters, so the second sweep starts from the same
        // setting in each and the comparisons between them stay valid.
        for (auto* g : { &f, &unloaded, &other })
            g->setParameter (k, 0.5f, true);
    }
}

//======================================================================================================================
// Every class.

TEST (AmpegSVTStageFiltersTest, StoredValuesNotifyFlagAndRateChanges)
{
    AmpegSVTInputFilter input (48000.0f, inputZs);
    AmpegSVTInterstage23Channel1 interstage (48000.0f, followerZs);
    AmpegSVTMidControlChannel1 mid (48000.0f);
    AmpegSVTTonestackChannel1 tone (48000.0f, triodeZs);
    AmpegSVTLinearizedPowerAmp amp (AmpegSVTLinearizedPowerAmp::Output::powerStage, 48000.0f);

    // The switches read 0.5 and 0.9 alike: move them to 0.2 instead.
    stage_filter_checks::checkStoredValueAndNotifyFlag (input, { 0.2f });
    // Ultra Low can go to 0.9, since that is row 2 against row 1 at 0.5; only the two-way switch
    // in the last place needs a value below its threshold.
    stage_filter_checks::checkStoredValueAndNotifyFlag (interstage, { 0.9f, 0.9f, 0.2f });
    stage_filter_checks::checkStoredValueAndNotifyFlag (mid);
    stage_filter_checks::checkStoredValueAndNotifyFlag (tone);
    stage_filter_checks::checkStoredValueAndNotifyFlag (amp);

    stage_filter_checks::checkRateChange (input);
    stage_filter_checks::checkRateChange (interstage);
    stage_filter_checks::checkRateChange (mid);
    stage_filter_checks::checkRateChange (tone);
    stage_filter_checks::checkRateChange (amp);

    // Rates that are not finite and positive are ignored: rate and coefficients stay.
    const std::vector<double> before = allCoefficients (amp);
    // The rate checks above must hand the filters back at 48000, or the equalities in this loop
    // fail before an ignored rate is even tested.
    for (float rate : { 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), infKnob })
    {
        amp.setSampleRate (rate);
        tone.setSampleRate (rate);
        EXPECT_EQ (amp.getSampleRate(), 48000.0f) << rate;
        EXPECT_EQ (tone.getSampleRate(), 48000.0f) << rate;
        EXPECT_TRUE (sameBits (before, allCoefficients (amp))) << rate;
    }
}

TEST (AmpegSVTStageFiltersTest, SourceResistancesThatAreNotUsable)
{
    // The coefficients follow the formula; a set that is not finite is refused by the transform (the digital
    // arrays stay zero, so the filter is silent) and processing stays finite.
    for (double zs : { 0.0, -1000.0 })
    {
        // Zero and negative resistances are accepted as numbers: they go through the formulas like
        // any other and must give finite coefficients.
        AmpegSVTInterstage23Channel1 interstage (48000.0f, zs);
        AmpegSVTTonestackChannel1 tone (48000.0f, zs);
        EXPECT_TRUE (allFinite (allCoefficients (interstage)));
        EXPECT_TRUE (allFinite (allCoefficients (tone)));
    }
    for (double zs : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        AmpegSVTInputFilter input (48000.0f, zs);
        AmpegSVTInterstage23Channel1 interstage (48000.0f, zs);
        AmpegSVTTonestackChannel1 tone (48000.0f, zs);
        // A leading digital coefficient of 0 marks a transform that was refused. Only the three
        // filters that take a source resistance can be brought here this way.
        EXPECT_EQ (input.getDigitalDenominator()[0], 0.0) << zs;
        EXPECT_EQ (interstage.getDigitalDenominator()[0], 0.0) << zs;
        EXPECT_EQ (tone.getDigitalDenominator()[0], 0.0) << zs;
        // The output must be exactly 0; a NaN from the source resistance that reached the output
        // would compare unequal and fail.
        EXPECT_EQ (input.process (1.0), 0.0);
    }
}

TEST (AmpegSVTStageFiltersTest, UpdatesAndRateChangesAllocateNothing)
{
    AmpegSVTInputFilter input (48000.0f, inputZs);
    AmpegSVTInterstage23Channel1 interstage (48000.0f, followerZs);
    AmpegSVTMidControlChannel1 mid (48000.0f);
    AmpegSVTTonestackChannel1 tone (48000.0f, triodeZs);
    AmpegSVTLinearizedPowerAmp amp (AmpegSVTLinearizedPowerAmp::Output::auxiliary, 48000.0f);

    // Opened after the filters are built, so the count covers updates, rate changes and processing
    // but not construction. The coefficient helpers return vectors and are therefore kept out of
    // this scope.
    tessivar::test::AllocationScope scope;
    stage_filter_checks::sweepKnobs (input, [] {});
    stage_filter_checks::sweepKnobs (interstage, [] {});
    stage_filter_checks::sweepKnobs (mid, [] {});
    stage_filter_checks::sweepKnobs (tone, [] {});
    stage_filter_checks::sweepKnobs (amp, [] {});
    // Includes rates that are ignored, so the refusing path is counted too, and ends on a valid
    // rate for the processing below.
    for (float rate : { 44100.0f, 192000.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), 48000.0f })
    {
        input.setSampleRate (rate);
        interstage.setSampleRate (rate);
        mid.setSampleRate (rate);
        tone.setSampleRate (rate);
        amp.setSampleRate (rate);
    }
    // Runs the input filter into the power amp, so processing is covered by the same count as the
    // updates.
    for (int i = 0; i < 64; ++i)
        amp.process (input.process (i == 0 ? 1.0 : 0.0));
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace
} // namespace AmpegSVTStageFiltersTestFile
