/*
 * Checks the one-pole envelope step m + (x - m) * k, its peak variant and a holder of the largest
 * magnitude against worked numbers. The coefficient k comes from a sample rate and a time in
 * milliseconds, and a detector carries its memory m from one sample to the next, so the order of
 * calls within a test matters. Single-sample, block and rectifying forms are compared for exact
 * equality, and the peak variant is also driven through a reference to its envelope base.
 */
#include "vantor_dsp/dynamics/EnvelopeDetector.h"
#include "vantor_dsp/dynamics/PeakDetector.h"
#include "vantor_dsp/dynamics/PeakHolder.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace EnvelopeDetectorTestFile
{

using Vantor::EnvelopeDetector;
using Vantor::PeakDetector;
using Vantor::PeakHolder;

TEST (EnvelopeDetector, CoefficientsAt44100Hz)
{
    // The expected value is 1 - exp (-1000 / (rate * time)): 10 ms at 44100 Hz gives 1 - exp (-1 /
    // 441), about 0.002265.
    EXPECT_NEAR (EnvelopeDetector<double> (44100.0f, 10.0).coefficient, 0.0022650047, 5e-11);
    EXPECT_NEAR (EnvelopeDetector<double> (44100.0f, 100.0).coefficient, 0.00022673166, 5e-12);
    // The float instance computes in single precision throughout.
    const EnvelopeDetector<float> meter (44100.0f, 200.0f);
    EXPECT_FLOAT_EQ (meter.coefficient, 0.00011336803f);
    EXPECT_NEAR (meter.coefficient, 0.00011336803, 5e-12);
    // Just below 1 a float moves in steps of about 6e-8, so 1 - exp loses digits: the float result
    // is 1902 / 2^24, roughly 4.2e-9 under the double one.
    EXPECT_GT (std::fabs (meter.coefficient - (1.0 - std::exp (-1000.0 / (44100.0 * 200.0)))),
               4e-9); // not the double value

    // A rate change keeps the memory and recomputes the coefficient from the stored time.
    EnvelopeDetector<double> detector (44100.0f, 10.0);
    detector.setMemory (0.3);
    detector.time = 100.0;
    // The rate is the one already set, so this passes only if the coefficient is recomputed even
    // when the rate does not change.
    detector.setSampleRate (44100.0f);
    EXPECT_NEAR (detector.coefficient, 0.00022673166, 5e-12);
    detector.setSampleRate (88200.0f);
    EXPECT_NEAR (detector.coefficient, 1.0 - std::exp (-1000.0 / (88200.0 * 100.0)), 1e-18);
    EXPECT_EQ (detector.getMemory(), 0.3);
}

TEST (EnvelopeDetector, UnusableTimesGiveAnInstantFollower)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Put into the plain formula, -5 ms would give 1 - exp (1 / 220.5), about -0.0045, a step that
    // moves away from the input; these times must yield 1 instead.
    for (const double time : { 0.0, -0.0, -5.0, nan })
    {
        EXPECT_EQ (EnvelopeDetector<double> (44100.0f, time).coefficient, 1.0) << time;
        EXPECT_EQ (EnvelopeDetector<float> (44100.0f, static_cast<float> (time)).coefficient, 1.0f) << time;
    }
    EXPECT_EQ (EnvelopeDetector<double>::computeCoefficient (0.0f, 10.0), 1.0);
    EXPECT_EQ (EnvelopeDetector<double>::computeCoefficient (std::numeric_limits<float>::quiet_NaN(), 10.0), 1.0);
    EnvelopeDetector<double> instant (44100.0f, -1.0);
    // With k = 1 the step is 0 + (0.7 - 0) * 1, so the output is the input itself.
    EXPECT_EQ (instant.process (0.7), 0.7);
}

TEST (EnvelopeDetector, ConstantInputRisesExponentially)
{
    EnvelopeDetector<double> detector (44100.0f, 10.0);
    const double k = detector.coefficient;
    EXPECT_EQ (detector.process (1.0), k);
    double m = k;
    for (int n = 2; n <= 441; ++n)
        m = detector.process (1.0);
    // After n steps from zero the memory is 1 - (1 - k)^n. Here 441 samples are 10 ms, one time
    // constant, hence 1 - 1/e = 0.632.
    EXPECT_NEAR (m, 1.0 - std::pow (1.0 - k, 441.0), 1e-12);
    EXPECT_NEAR (m, 0.632, 5e-4);

    // Falls the same way; the block forms and the rectifying forms use the same step.
    std::vector<double> in (10, -2.0), out (10);
    // Three detectors with equal settings start from zero, one for each calling form, so that no
    // form sees memory left by another.
    EnvelopeDetector<double> a (44100.0f, 1.0), b (44100.0f, 1.0), c (44100.0f, 1.0);
    a.rectifyAndProcess (in.data(), out.data(), 10);
    b.rectifyAndProcess (in.data(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (c.rectifyAndProcess (-2.0), out[static_cast<size_t> (i)]);
    EXPECT_EQ (b.getMemory(), out.back());
    a.resetMemory();
    EXPECT_EQ (a.getMemory(), 0.0);
}

TEST (PeakDetector, InstantAttackAndSmoothedDecay)
{
    PeakDetector<float> peak (44100.0f, 200.0f);
    const float k = peak.coefficient;
    peak.setMemory (0.2f);
    EXPECT_EQ (peak.process (0.5f), 0.5f);
    // 0.1 is below the memory of 0.5, so the value decays by 0.4 * k to about 0.49995.
    EXPECT_EQ (peak.process (0.1f), 0.5f + (0.1f - 0.5f) * k);

    PeakDetector<float> fresh (44100.0f, 200.0f);
    EXPECT_EQ (fresh.rectifyAndProcess (-0.8f), 0.8f);

    // The two-argument form compares with and updates the caller's memory only.
    fresh.setMemory (0.9f);
    // The detector's own memory is 0.9 and the caller's 0.1. Only a comparison with the caller's
    // makes 0.5 an attack.
    float external = 0.1f;
    EXPECT_EQ (fresh.process (0.5f, external), 0.5f);
    EXPECT_EQ (external, 0.5f);
    EXPECT_EQ (fresh.process (0.2f, external), 0.5f + (0.2f - 0.5f) * k);
    EXPECT_EQ (fresh.getMemory(), 0.9f);

    // A NaN does not compare greater: it takes the smoothing branch.
    PeakDetector<float> poisoned (44100.0f, 200.0f);
    poisoned.setMemory (0.5f);
    EXPECT_TRUE (std::isnan (poisoned.process (std::numeric_limits<float>::quiet_NaN())));

    // The block forms through a reference to the envelope base still follow the peak law.
    PeakDetector<float> meter (44100.0f, 200.0f);
    EnvelopeDetector<float>& base = meter;
    std::vector<float> in{ 0.1f, -0.9f, 0.3f }, out (3);
    base.rectifyAndProcess (in.data(), out.data(), 3);
    // The plain envelope law would move only a fraction k of the way to 0.9; reaching it in one
    // sample shows the peak step at work.
    EXPECT_EQ (out[1], 0.9f);
    EXPECT_EQ (out[2], 0.9f + (0.3f - 0.9f) * k);
    // Saved before the next call overwrites out; it is also the memory the detector holds at that
    // point.
    const float m = out[2];
    base.process (in.data(), out.data(), 3);
    EXPECT_EQ (out[0], m + (0.1f - m) * k);
    EXPECT_EQ (out[1], out[0] + (-0.9f - out[0]) * k); // no rectifying here: -0.9 decays the memory
}

TEST (EnvelopeAndPeakDetector, SettingTheMemoryToTheInputHoldsIt)
{
    EnvelopeDetector<double> envelope (44100.0f, 10.0);
    envelope.setMemory (0.7);
    // The difference x - m is zero, so the result is exact whatever the coefficient.
    EXPECT_EQ (envelope.process (0.7), 0.7);
    PeakDetector<float> peak (44100.0f, 200.0f);
    peak.setMemory (0.7f);
    EXPECT_EQ (peak.process (0.7f), 0.7f);
}

TEST (PeakHolder, HoldsTheLargestMagnitudeUntilCleared)
{
    PeakHolder<float> holder;
    EXPECT_EQ (holder.getValue(), 0.0f);
    for (const float x : { -0.3f, 0.2f, 0.25f })
        holder.hold (x);
    EXPECT_EQ (holder.getValue(), 0.3f);
    holder.clear();
    EXPECT_EQ (holder.getValue(), 0.0f);
    // Smaller than the 0.3 held before, so it can show up only if clear really dropped the old
    // maximum.
    holder.hold (-0.05f);
    EXPECT_EQ (holder.getValue(), 0.05f);
}

TEST (EnvelopeAndPeakDetector, ProcessingAllocatesNothing)
{
    EnvelopeDetector<double> envelope (44100.0f, 10.0);
    PeakDetector<float> peak (44100.0f, 200.0f);
    PeakHolder<float> holder;
    // The buffers are built before the counting scope opens because the vectors themselves
    // allocate.
    std::vector<double> d (64, -0.5), dOut (64);
    std::vector<float> f (64, 0.25f), fOut (64);
    tessivar::test::AllocationScope scope;
    envelope.process (d.data(), dOut.data(), 64);
    envelope.rectifyAndProcess (d.data(), dOut.data(), 64);
    peak.rectifyAndProcess (f.data(), fOut.data(), 64);
    peak.rectifyAndProcess (f.data(), 64);
    for (const float x : f)
        holder.hold (x);
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace EnvelopeDetectorTestFile
