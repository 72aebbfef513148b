/*
 * Pins down the constants, parameter rules, delay lengths and processing forms of Tank, the
 * double-precision DattorroReverb. The first tests compare its static tables with literal copies
 * and with sample counts at 29761 Hz; the later ones build a tank at 44100 Hz, change a parameter,
 * the time scale or the sample rate, and read the lengths and coefficients back. The last test
 * runs noise through the mono, mono-to-stereo and stereo forms and compares the outputs with each
 * other, so no stored audio is needed. A rate change works from the lengths a tank already has,
 * which is why some expectations are derived from values read just before it.
 */
#include "vantor_dsp/reverb/DattorroReverb.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DattorroReverbTestFile
{

using Tank = Vantor::DattorroReverb<double>;

namespace
{
int samples (double ms, double rate)
{
    return int (std::ceil (ms * rate / 1000.0));
}

// The fixed seed gives a test the same signal on each run, so a failure can be repeated. The
// values lie in [-1, 1).
std::vector<double> noise (size_t n, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> value (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = value (engine);
    return x;
}

/** Dattorro's lengths at his 29761 Hz: the milliseconds of the tables come from them. */
void expectReference (double ms, int referenceSamples)
{
    // A hundredth of a sample is tight enough to catch a wrong digit in a table: 4.77134 ms x
    // 29.761 gives 141.9999 against 142.
    EXPECT_NEAR (ms * 29.761, double (referenceSamples), 0.01) << ms;
}
} // namespace

TEST (DattorroReverb, TankConstants)
{
    // These stay float because the comparison below is exact. A literal such as 4.77134 held as a
    // double differs from the float once both are widened.
    const float allPass[8] = { 4.77134f, 3.5953f, 12.7348f, 9.30748f, 23.11749f, 60.48183f, 31.04733f, 89.24431f };
    const int allPassReference[8] = { 142, 107, 379, 277, 688, 1800, 924, 2656 };
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (Tank::allPassLengths[i], allPass[i]) << i;
        expectReference (allPass[i], allPassReference[i]);
    }
    const double diffusion[4] = { -0.75, -0.75, 0.625, 0.625 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (Tank::inputDiffusion[i], diffusion[i]);

    const double delays[4] = { 149.62534, 124.99579, 141.6955, 106.28003 };
    const int delayReference[4] = { 4453, 3720, 4217, 3163 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (Tank::tankDelayLengths[i], delays[i]) << i;
        expectReference (delays[i], delayReference[i]);
    }
    EXPECT_EQ (Tank::excursionLength, 0.53761);
    expectReference (0.53761, 16);
    EXPECT_EQ (Tank::maximumPreDelay, 200.0);
}

// The two tap tables mirror each other: a channel takes four taps from the opposite half of the
// tank and three from its own. The opposite taps are added except the one from the decay
// diffusion, and the three from its own half are subtracted.
TEST (DattorroReverb, OutputTapsAndSigns)
{
    using S = Tank::TapSource;
    // One declaration makes both arrays, because the struct has no name a second declaration could
    // use.
    const struct
    {
        double ms;
        int reference;
        S source;
        double sign;
    } left[7] = { { 8.93787, 266, Tank::fromRightFirstDelay, 1 },
                  { 99.92943, 2974, Tank::fromRightFirstDelay, 1 },
                  { 64.27875, 1913, Tank::fromRightDecayDiffusion, -1 },
                  { 67.06763, 1996, Tank::fromRightSecondDelay, 1 },
                  { 66.86603, 1990, Tank::fromLeftFirstDelay, -1 },
                  { 6.28339, 187, Tank::fromLeftDecayDiffusion, -1 },
                  { 35.81868, 1066, Tank::fromLeftSecondDelay, -1 } },
      right[7] = {
          { 11.86116, 353, Tank::fromLeftFirstDelay, 1 },       { 121.8709, 3627, Tank::fromLeftFirstDelay, 1 },
          { 41.26205, 1228, Tank::fromLeftDecayDiffusion, -1 }, { 89.81553, 2673, Tank::fromLeftSecondDelay, 1 },
          { 70.93175, 2111, Tank::fromRightFirstDelay, -1 },    { 11.25634, 335, Tank::fromRightDecayDiffusion, -1 },
          { 4.06572, 121, Tank::fromRightSecondDelay, -1 }
      };
    // The time, source and sign are compared exactly, while the sample count checks the literal in
    // this test against the reference rate.
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ (Tank::leftOutputTaps[i].milliseconds, left[i].ms) << i;
        EXPECT_EQ (Tank::leftOutputTaps[i].source, left[i].source) << i;
        EXPECT_EQ (Tank::leftOutputTaps[i].sign, left[i].sign) << i;
        expectReference (left[i].ms, left[i].reference);
        EXPECT_EQ (Tank::rightOutputTaps[i].milliseconds, right[i].ms) << i;
        EXPECT_EQ (Tank::rightOutputTaps[i].source, right[i].source) << i;
        EXPECT_EQ (Tank::rightOutputTaps[i].sign, right[i].sign) << i;
        expectReference (right[i].ms, right[i].reference);
    }
}

TEST (DattorroReverb, EarlyReflectionTaps)
{
    const double left[5][2] = { { 19.7, 0.51 }, { 29.3, 0.44 }, { 37.8, 0.32 }, { 42.2, 0.25 }, { 67.1, 0.17 } };
    const double right[5][2] = { { 13.3, 0.47 }, { 18.2, 0.33 }, { 20.9, 0.22 }, { 24.3, 0.15 }, { 43.1, 0.05 } };
    // The static tables need no object; this tank shows that they reach the reflection lines at a
    // real rate.
    Tank tank (44100.0f);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (Tank::leftReflections[i].milliseconds, left[i][0]);
        EXPECT_EQ (Tank::leftReflections[i].gain, left[i][1]);
        EXPECT_EQ (Tank::rightReflections[i].milliseconds, right[i][0]);
        EXPECT_EQ (Tank::rightReflections[i].gain, right[i][1]);
        // Reflection taps keep their fraction instead of being rounded up: 19.7 ms at 44100 Hz is
        // 868.77 samples.
        EXPECT_DOUBLE_EQ (tank.getReflections (0).getTapDelay (int (i)), 44100.0 * left[i][0] / 1000.0);
        EXPECT_EQ (tank.getReflections (1).getTapGain (int (i)), right[i][1]);
    }
    EXPECT_EQ (tank.getReflections (0).getNumTaps(), 5);
    // The line is one second long at this rate, well beyond the longest reflection of 67.1 ms,
    // about 2959 samples.
    EXPECT_EQ (tank.getReflections (1).getLine().getDelay(), 44100);
}

TEST (DattorroReverb, ConstructionState)
{
    Tank tank (44100.0f);
    EXPECT_EQ (tank.getSampleRate(), 44100.0f);
    EXPECT_EQ (tank.getPreDelay().getDelay(), 441);
    // The storage is larger than the maximum needs: 200 ms takes 8820 samples and 14112 hold 320
    // ms.
    EXPECT_EQ (tank.getPreDelay().getStorageSize(), 14112); // room for 200 ms
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (tank.getTankDelay (i).getDelay(), samples (Tank::tankDelayLengths[size_t (i)], 44100.0)) << i;
        // A capacity of twice the delay goes with the rounded length: 149.62534 ms becomes 6599
        // samples and the capacity 13198.
        EXPECT_EQ (tank.getTankDelay (i).getCapacity(), 2 * tank.getTankDelay (i).getDelay());
    }
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (tank.getAllPass (i).line.getDelay(), samples (Tank::allPassLengths[size_t (i)], 44100.0)) << i;
        EXPECT_EQ (tank.getAllPass (i).baseLength, Tank::allPassLengths[size_t (i)]);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (tank.getAllPass (i).g, Tank::inputDiffusion[size_t (i)]);
    // The default is the float 0.7f widened to double, which is not the double 0.7, so an exact
    // comparison has to widen it too.
    EXPECT_EQ (tank.getAllPass (Tank::leftModulated).g, double (0.7f));
    EXPECT_EQ (tank.getAllPass (Tank::rightModulated).g, double (0.7f));
    EXPECT_EQ (tank.getDecayDiffusion(), 0.5);
    EXPECT_EQ (tank.getAllPass (Tank::rightDecayDiffusion).g, 0.5);
    EXPECT_EQ (tank.getFilter (0).c, 0.9995);
    EXPECT_EQ (tank.getFilter (1).c, 1.0 - 0.0005);
    // The reflection filters use 9c / (8c + 1), not the input filter's value: 0.9995 becomes about
    // 0.99994.
    EXPECT_EQ (tank.getFilter (3).c, 9.0 * 0.9995 / (8.0 * 0.9995 + 1.0));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (tank.getFilter (i).feedback, 1.0 - tank.getFilter (i).c) << i;
    EXPECT_EQ (tank.getExcursion(), 24);
    // Output taps are fractional positions as well: 99.92943 ms is about 4406.89 samples.
    EXPECT_DOUBLE_EQ (tank.getLeftOutputTap (1), 99.92943 * 44.1);
    EXPECT_DOUBLE_EQ (tank.getRightOutputTap (6), 4.06572 * 44.1);

    const double expected[Tank::numParameters] = { 10.0, 0.0, 0.9995, 0.5, 0.0005, double (0.7f), 1.0, 1.0, 1.0, 0.5 };
    for (int i = 0; i < Tank::numParameters; ++i)
        EXPECT_EQ (tank.getParameter (i), expected[i]) << i;
    // An index past the last parameter or below zero reads as 0 and is no error.
    EXPECT_EQ (tank.getParameter (10), 0.0);
    EXPECT_EQ (tank.getParameter (-1), 0.0);

    const auto& oscillator = tank.getOscillator();
    EXPECT_EQ (oscillator.waveform, 0);
    EXPECT_EQ (oscillator.frequency, 1.0);
    EXPECT_EQ (oscillator.depth, 0.5);
    EXPECT_EQ (oscillator.offset, 0.5);
}

TEST (DattorroReverb, ParameterRules)
{
    Tank tank (44100.0f);
    // Decay diffusion min (max (v + 0.15, 0.25), 0.5).
    const double decays[][2] = {
        { 0.0, 0.25 }, { 0.05, 0.25 }, { 0.2, 0.35 }, { 0.3, 0.45 }, { 0.5, 0.5 }, { 1.0, 0.5 }
    };
    // The sum is limited at both ends: 0.05 + 0.15 = 0.2 is raised to 0.25, 0.2 gives 0.35, and
    // 0.5 + 0.15 = 0.65 is lowered to 0.5. The parameter itself still reads back as it was set.
    for (const auto& d : decays)
    {
        tank.setParameter (Tank::decayParameter, d[0]);
        EXPECT_DOUBLE_EQ (tank.getDecayDiffusion(), d[1]) << d[0];
        EXPECT_EQ (tank.getParameter (Tank::decayParameter), d[0]);
    }
    // Bandwidth: input c = v, reflections c = 9v / (8v + 1).
    const double bandwidths[][2] = { { 1.0, 1.0 }, { 0.5, 0.9 }, { 0.0, 0.0 } };
    // At 0.5 the reflection filters get 4.5 / 5 = 0.9, so they stay more open than the input
    // filter; at 0 and 1 the two rules meet.
    for (const auto& b : bandwidths)
    {
        tank.setParameter (Tank::bandwidthParameter, b[0]);
        EXPECT_EQ (tank.getFilter (0).c, b[0]);
        EXPECT_DOUBLE_EQ (tank.getFilter (3).c, b[1]);
        EXPECT_DOUBLE_EQ (tank.getFilter (4).c, b[1]);
    }
    // Damping is the feedback share, so the coefficient is 1 - 0.25. Both numbers are exact in
    // binary, which allows EXPECT_EQ.
    tank.setParameter (Tank::dampingParameter, 0.25);
    EXPECT_EQ (tank.getFilter (1).c, 0.75);
    EXPECT_EQ (tank.getFilter (2).feedback, 0.25);
    tank.setParameter (Tank::densityParameter, 0.45);
    EXPECT_EQ (tank.getAllPass (Tank::leftModulated).g, 0.45);

    // The loop decay is held at 1 / sqrt (1 + density): 0.8305 at the default density.
    const double caps[][3] = { { 0.5, 0.45, 0.5 },
                               { 0.83, 0.45, 0.83 },
                               { 1.0, 0.45, 0.83045479853739956 },
                               { 1.0, 0.0, 1.0 },
                               { 0.9, 1.0, 0.70710678118654752 },
                               { 0.7, 1.0, 0.7 } };
    // Density is set after decay, so the second call has to work out the loop decay again from the
    // decay that was asked for. In the fourth row 1.0 is first limited under the density of 0.45
    // and must come back to 1.0 when the density drops to 0. In the fifth row 0.9 is allowed at
    // density 0 and then falls to 0.7071.
    for (const auto& c : caps)
    {
        tank.setParameter (Tank::decayParameter, c[0]);
        tank.setParameter (Tank::densityParameter, c[1]);
        EXPECT_NEAR (tank.getLoopDecay(), c[2], 1e-15) << c[0] << " " << c[1];
        EXPECT_EQ (tank.getParameter (Tank::decayParameter), c[0]);
    }
    tank.setParameter (Tank::modulationParameter, 0.3);
    tank.setParameter (Tank::earlyReflectionsParameter, 0.7);
    EXPECT_EQ (tank.getParameter (Tank::modulationParameter), 0.3);
    EXPECT_EQ (tank.getParameter (Tank::earlyReflectionsParameter), 0.7);
}

// "Pre Delay" 0 gives 1 sample, 200 ms 8820 at 44100 Hz, within the reserved storage.
TEST (DattorroReverb, PreDelay)
{
    Tank tank (44100.0f);
    // The buffer address is kept to show at the end that no delay setting moved the storage.
    const double* storage = tank.getPreDelay().getBuffer();
    // Lengths round up, so 150.5 ms, or 6637.05 samples, gives 6638. Negative, NaN and huge values
    // fall back to one sample; 1e300 is not cut to the 200 ms maximum.
    const double cases[][2] = { { 0.0, 1 },  { 200.0, 8820 }, { 10.0, 441 },        { -5.0, 1 },
                                { 0.01, 1 }, { 150.5, 6638 }, { std::nan (""), 1 }, { 1e300, 1 } };
    int delays[std::size (cases)];
    double stored[std::size (cases)];
    {
        // The results go into plain arrays and are checked after the loop, since assertions inside
        // the scope could allocate and disturb the count.
        tessivar::test::AllocationScope scope;
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            tank.setParameter (Tank::preDelayParameter, cases[i][0]);
            delays[i] = tank.getPreDelay().getDelay();
            stored[i] = tank.getParameter (Tank::preDelayParameter);
        }
        EXPECT_EQ (scope.count(), 0u);
    }
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (delays[i], int (cases[i][1])) << cases[i][0];
        // The parameter keeps the value as given even where the delay was limited. NaN is unequal
        // to itself, so its row has to be let through by its input.
        EXPECT_TRUE (stored[i] == cases[i][0] || std::isnan (cases[i][0]));
    }
    EXPECT_EQ (tank.getPreDelay().getBuffer(), storage);

    // At 96000 Hz the maximum is 19200 samples, more than the 14112 reserved at 44100 Hz, so the
    // new rate has to bring more room with it.
    tank.setSampleRate (96000.0f);
    tank.setPreDelay (200.0);
    EXPECT_EQ (tank.getPreDelay().getDelay(), 19200);
}

// "Time" 0.1 shortens the eight all-pass sections, the output taps and the excursion; the long
// delays and the pre-delay keep their lengths.
TEST (DattorroReverb, TimeScale)
{
    Tank tank (44100.0f);
    tank.setTimeScale (0.1);
    EXPECT_EQ (tank.getParameter (Tank::timeScaleParameter), 0.1);
    // The scale is applied to the milliseconds before rounding up: 4.77134 ms becomes 0.477 ms, or
    // 21.04 samples, and gives 22. Scaling the rounded 211 would not follow the same rule.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (tank.getAllPass (i).line.getDelay(),
                   int (std::ceil (double (Tank::allPassLengths[size_t (i)]) * 0.1 * 44100.0 / 1000.0)))
            << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (tank.getTankDelay (i).getDelay(), samples (Tank::tankDelayLengths[size_t (i)], 44100.0));
    EXPECT_EQ (tank.getPreDelay().getDelay(), 441);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_DOUBLE_EQ (tank.getLeftOutputTap (i), Tank::leftOutputTaps[size_t (i)].milliseconds * 0.1 * 44.1);
        EXPECT_DOUBLE_EQ (tank.getRightOutputTap (i), Tank::rightOutputTaps[size_t (i)].milliseconds * 0.1 * 44.1);
    }
    EXPECT_EQ (tank.getExcursion(), 3); // ceil (2.37)

    // No time at all still leaves every section the 1 sample it reads before writing.
    tank.setTimeScale (0.0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (tank.getAllPass (i).line.getDelay(), 1) << i;

    // Coming back from 0 works only if the lengths are taken from the base table again, as a line
    // of one sample no longer tells its original length.
    tank.setTimeScale (1.0);
    EXPECT_EQ (tank.getAllPass (Tank::rightDecayDiffusion).line.getDelay(), samples (89.24431f, 44100.0));
    EXPECT_EQ (tank.getExcursion(), 24);
}

// At 48000 Hz every line keeps its length in milliseconds and the one-pole filters their cut-off
// frequency; the memory is cleared.
TEST (DattorroReverb, RateChange)
{
    Tank tank (44100.0f);
    tank.setParameter (Tank::bandwidthParameter, 0.6);
    tank.setParameter (Tank::dampingParameter, 0.3);
    const auto x = noise (3000, 1);
    std::vector<double> out (3000);
    // Filling the lines and filter states first gives the checks for zero below something to
    // detect. The cast is needed because process takes a non-const input pointer.
    tank.process (const_cast<double*> (x.data()), out.data(), 3000);

    // The new length comes from the old whole number of samples, not from the table. Float
    // arithmetic has to be repeated here, as its rounding can carry a near-whole result over to
    // the next sample.
    auto converted = [] (int delay) { // the lines' rule, in single precision
        const float ms = float (delay) / 44100.0f * 1000.0f;
        return int (std::ceil (48000.0f * ms / 1000.0f));
    };
    // Four long delays, eight all-pass lines and the pre-delay make 13 lengths, stored in that
    // order.
    int before[13];
    for (int i = 0; i < 4; ++i)
        before[i] = tank.getTankDelay (i).getDelay();
    for (int i = 0; i < 8; ++i)
        before[4 + i] = tank.getAllPass (i).line.getDelay();
    before[12] = tank.getPreDelay().getDelay();
    double cutOff[5];
    for (int i = 0; i < 5; ++i)
    {
        // Solves c = w / (w + 1) for the cut-off, with w = 2 pi f / rate. The upper limit keeps 1
        // - b from becoming 0 for a fully open filter. For c = 0.6, w is 1.5 and the cut-off about
        // 10528 Hz; the result passes through float so that the exact comparisons below hold.
        const double b = std::min (tank.getFilter (i).c, 0.999999);
        cutOff[i] = double (float (b / ((1.0 - b) * 2.0 * std::numbers::pi / 44100.0)));
    }

    tank.setSampleRate (48000.0f);
    EXPECT_EQ (tank.getSampleRate(), 48000.0f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (tank.getTankDelay (i).getDelay(), converted (before[i])) << i;
        // Two roundings upward can add up to about two samples: 6599 samples convert to 7182.6 and
        // then 7183, against 7182.02 from the table.
        EXPECT_NEAR (tank.getTankDelay (i).getDelay(), Tank::tankDelayLengths[size_t (i)] * 48.0, 2.0);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (tank.getAllPass (i).line.getDelay(), converted (before[4 + i])) << i;
    EXPECT_EQ (tank.getPreDelay().getDelay(), converted (before[12]));
    for (int i = 0; i < 5; ++i)
    {
        // Holding the cut-off lowers the coefficient at a higher rate: w = 1.5 becomes 1.378 at
        // 48000 Hz, and c goes from 0.6 to about 0.5795.
        const double w = 2.0 * std::numbers::pi / 48000.0 * cutOff[i];
        EXPECT_EQ (tank.getFilter (i).c, w / (w + 1.0)) << i;
        EXPECT_EQ (tank.getFilter (i).feedback, 1.0 - w / (w + 1.0)) << i;
        EXPECT_EQ (tank.getFilter (i).sampleRate, 48000.0f);
        EXPECT_EQ (tank.getFilter (i).state, 0.0);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (tank.getReflections (0).getTapDelay (i), Tank::leftReflections[size_t (i)].milliseconds * 48.0,
                     1e-9);
    EXPECT_DOUBLE_EQ (tank.getLeftOutputTap (0), 8.93787 * 48.0);
    EXPECT_EQ (tank.getExcursion(), 26);
    // The increment is a phase step in cycles per sample, here for the default 1 Hz.
    EXPECT_EQ (tank.getOscillator().increment, 1.0 / 48000.0);
    // ASSERT stops at the first sample that is not zero, which avoids thousands of messages.
    for (int i = 0; i < tank.getTankDelay (0).getCapacity(); ++i)
        ASSERT_EQ (tank.getTankDelay (0).getBuffer()[i], 0.0);

    // A parameter sets the plain rule again.
    tank.setParameter (Tank::bandwidthParameter, 0.6);
    // The parameter sets the coefficient without regard to the rate, so this replaces the
    // converted 0.5795 and moves the cut-off.
    EXPECT_EQ (tank.getFilter (0).c, 0.6);
}

// Mono sums both sides and both reflections: the two mono-to-stereo outputs added; without a right
// input the stereo form uses the left one; a copied tank goes on alike.
TEST (DattorroReverb, ProcessFormsAgree)
{
    const auto x = noise (6000, 2);
    // With the dry level at 0 the comparison of the forms concerns the reverb signal alone.
    auto setUp = [] (Tank& tank)
    {
        tank.setParameter (Tank::dryLevelParameter, 0.0);
        tank.setParameter (Tank::wetLevelParameter, 1.0);
        tank.setParameter (Tank::earlyReflectionsParameter, 0.6);
        tank.setParameter (Tank::decayParameter, 0.7);
    };
    Tank mono (44100.0f), split (44100.0f), stereo (44100.0f);
    for (Tank* t : { &mono, &split, &stereo })
        setUp (*t);
    std::vector<double> in = x, m (x.size()), l (x.size()), r (x.size()), sl (x.size()), sr (x.size());
    mono.process (in.data(), m.data(), int (in.size()));
    split.process (in.data(), l.data(), r.data(), int (in.size()));
    stereo.process (in.data(), nullptr, sl.data(), sr.data(), int (in.size()));
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Mono adds the same terms in another order, so the last digits may differ; the tolerance
        // grows with the sample. The two stereo forms have to match bit for bit.
        ASSERT_NEAR (m[i], l[i] + r[i], 1e-12 * (1.0 + std::abs (m[i]))) << i;
        ASSERT_EQ (sl[i], l[i]) << i;
        ASSERT_EQ (sr[i], r[i]) << i;
    }
    // Makes sure the sides really differ, as two equal outputs would pass the checks above without
    // showing that left and right are kept apart.
    EXPECT_GT (std::abs (l[5000] - r[5000]), 0.0);

    // In place, with the dry level: each output uses this step's input.
    Tank inPlace (44100.0f), separate (44100.0f);
    // These two tanks keep the default levels. Equal results require the input sample to be read
    // before the output overwrites it.
    std::vector<double> a = x, b (x.size());
    inPlace.process (a.data(), a.data(), int (a.size()));
    separate.process (in.data(), b.data(), int (b.size()));
    EXPECT_EQ (a, b);

    Tank copy (44100.0f);
    setUp (copy);
    // The source has already run 6000 samples, so its lines are full and a part of the memory left
    // out would show in the next 2000. The same parameters are set on the copy beforehand.
    copy.copyMemory (split);
    std::vector<double> l2 (2000), r2 (2000), l3 (2000), r3 (2000);
    split.process (in.data(), l2.data(), r2.data(), 2000);
    copy.process (in.data(), l3.data(), r3.data(), 2000);
    EXPECT_EQ (l2, l3);
    EXPECT_EQ (r2, r3);

    // A memory reset gives a fresh tank.
    Tank fresh (44100.0f);
    setUp (fresh);
    // Resetting must leave the parameters alone: the fresh tank it is compared with has gone
    // through setUp.
    split.resetMemory();
    split.process (in.data(), l2.data(), r2.data(), 2000);
    fresh.process (in.data(), l3.data(), r3.data(), 2000);
    EXPECT_EQ (l2, l3);
}

} // namespace DattorroReverbTestFile
