/*
 * Pins the gate's arithmetic. A sample whose magnitude exceeds the linear threshold opens the key,
 * the gain then moves towards 1 by the attack coefficient or towards 0 by the release coefficient,
 * and the output is the sample times that gain. The expected gains come from closed forms of this
 * recursion. Further tests cover what a reset clears and keeps, how the rate and times feed the
 * coefficients, and that the block call matches the sample call without allocating.
 */
#include "vantor_dsp/dynamics/Gate.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace GateTestFile
{

using Vantor::Gate;

TEST (Gate, InitialStateIsClosedAtZeroDecibels)
{
    Gate<double> gate;
    EXPECT_EQ (gate.getThreshold(), 0.0);
    EXPECT_EQ (gate.getLinearThreshold(), 1.0);
    EXPECT_EQ (gate.getAttack(), 10.0);
    EXPECT_EQ (gate.getRelease(), 100.0);
    // The coefficient is 1 - exp (-1000 / (rate x ms)): at 44100 Hz, 10 ms gives 1 - exp
    // (-0.00226757) = 0.00226500, and 100 ms gives about a tenth of that.
    EXPECT_NEAR (gate.getAttackDetector().coefficient, 0.0022650047, 5e-11);
    EXPECT_NEAR (gate.getReleaseDetector().coefficient, 0.00022673166, 5e-12);
    EXPECT_EQ (gate.getAttackDetector().sampleRate, 44100.0f);
    EXPECT_EQ (gate.getGain(), 0.0);
    EXPECT_EQ (gate.getLastGain(), 1.0);

    // Magnitudes up to the threshold (1), the threshold itself included, never open the key.
    for (const double x : { 0.5, -1.0, 1.0, 0.999 })
        EXPECT_EQ (gate.process (x), 0.0) << x;
    EXPECT_EQ (gate.getGain(), 0.0);
}

TEST (Gate, GainFollowsTheKeyWithAttackAndRelease)
{
    Gate<double> gate;
    // -54 dB is 10^(-54 / 20) = 0.0019953, so the 0.0025 samples lie above it and the 0.0015 ones
    // below it.
    gate.setThreshold (-54.0);
    EXPECT_NEAR (gate.getLinearThreshold(), 0.0019953, 5e-8);
    gate.setAttackAndRelease (5.009, 50.75);
    const double attack = gate.getAttackDetector().coefficient;
    const double release = gate.getReleaseDetector().coefficient;
    EXPECT_NEAR (attack, 0.0045168, 5e-8);
    EXPECT_NEAR (release, 0.00044671, 5e-9);

    // Opens as 1 - (1 - k_attack)^n, sign of the sample kept.
    double gain = 0.0;
    for (int n = 1; n <= 300; ++n)
    {
        const double x = n % 2 == 0 ? 0.0025 : -0.0025;
        const double y = gate.process (x);
        gain = 1.0 - std::pow (1.0 - attack, n);
        ASSERT_NEAR (gate.getGain(), gain, 1e-12) << n;
        ASSERT_NEAR (y, x * gate.getGain(), 1e-18);
        ASSERT_EQ (gate.getLastGain(), gate.getGain());
    }

    // Falls by (1 - k_release) per sample of silence.
    for (int n = 1; n <= 100; ++n)
    {
        // Read before the call, since process updates the gain. Checking one step at a time keeps
        // rounding from building up over the 100 samples.
        const double before = gate.getGain();
        EXPECT_EQ (gate.process (0.0), 0.0);
        ASSERT_NEAR (gate.getGain(), before * (1.0 - release), 1e-15);
    }

    // Below or exactly at the threshold the key stays shut.
    Gate<double> quiet;
    quiet.setThreshold (-54.0);
    for (const double x : { 0.0015, -0.0015, quiet.getLinearThreshold() })
        EXPECT_EQ (quiet.process (x), 0.0);

    // A NaN sample passes as NaN without poisoning the gain.
    EXPECT_TRUE (std::isnan (gate.process (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE (std::isnan (gate.getGain()));
}

TEST (Gate, ResetClosesTheGateButKeepsTheLastGain)
{
    Gate<double> gate;
    gate.setThreshold (-40.0);
    for (int i = 0; i < 5000; ++i)
        gate.process (0.5);
    const double last = gate.getLastGain();
    EXPECT_GT (last, 0.99);

    gate.resetMemory();
    EXPECT_EQ (gate.getGain(), 0.0);
    EXPECT_EQ (gate.getLastGain(), last);
    EXPECT_EQ (gate.getAttackDetector().getMemory(), 0.0);
    // From gain 0 one attack step gives 0 + (1 - 0) k = k, so the first sample after the reset
    // comes out as 0.5 k.
    EXPECT_EQ (gate.process (0.5), 0.5 * gate.getAttackDetector().coefficient);
}

TEST (Gate, SampleRateAndTimesRecomputeTheCoefficients)
{
    Gate<double> gate;
    gate.setSampleRate (96000.0f);
    EXPECT_EQ (gate.getAttackDetector().coefficient, 1.0 - std::exp (-1000.0 / (96000.0 * 10.0)));
    EXPECT_EQ (gate.getReleaseDetector().coefficient, 1.0 - std::exp (-1000.0 / (96000.0 * 100.0)));
    gate.setRelease (20.0);
    EXPECT_EQ (gate.getRelease(), 20.0);
    EXPECT_EQ (gate.getReleaseDetector().coefficient, 1.0 - std::exp (-1000.0 / (96000.0 * 20.0)));
    gate.setAttack (0.0); // instant
    EXPECT_EQ (gate.getAttackDetector().coefficient, 1.0);

    // setAttackAndRelease goes through the virtual setters, attack first.
    struct Recording : Gate<double>
    {
        std::vector<std::string> calls;
        void setAttack (double ms) override
        {
            // std::to_string prints six decimals, hence "attack 2.000000" in the expected log.
            calls.push_back ("attack " + std::to_string (ms));
            Gate<double>::setAttack (ms);
        }
        void setRelease (double ms) override
        {
            calls.push_back ("release " + std::to_string (ms));
            Gate<double>::setRelease (ms);
        }
    } recording;
    recording.setAttackAndRelease (2.0, 30.0);
    EXPECT_EQ (recording.calls, (std::vector<std::string>{ "attack 2.000000", "release 30.000000" }));
    EXPECT_EQ (recording.getAttack(), 2.0);
    EXPECT_EQ (recording.getRelease(), 30.0);
}

TEST (Gate, BlockProcessingEqualsSamplesAndAllocatesNothing)
{
    Gate<double> a, b;
    a.setThreshold (-30.0);
    b.setThreshold (-30.0);
    std::vector<double> in (256), out (256);
    // -30 dB is about 0.0316: the first 128 samples swing up to 0.5 and open the gate, the rest
    // stay within 0.01 and let it close, so both coefficients are compared.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin (0.05 * static_cast<double> (i)) * (i < 128 ? 0.5 : 0.01);
    tessivar::test::AllocationScope scope;
    a.process (in.data(), out.data(), 256);
    // A length of 0 must leave the output of the first call as it is.
    a.process (in.data(), out.data(), 0);
    EXPECT_EQ (scope.count(), 0u);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[i], b.process (in[i]));
}

} // namespace GateTestFile
