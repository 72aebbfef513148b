#include "vantor_dsp/overdrive/SoftClipper.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything below is local to this file (the test executables are built in batches).
namespace SoftClipperTestFile
{

using Vantor::SoftClipper;

namespace
{
SoftClipper symmetric (double knee, double saturation)
{
    SoftClipper c;
    c.setPositiveKnee (knee);
    c.setNegativeKnee (knee);
    c.setPositiveSaturation (saturation);
    c.setNegativeSaturation (saturation);
    return c;
}
} // namespace

TEST (SoftClipper, SettersKeepTheDerivedValuesInStep)
{
    SoftClipper c = symmetric (0.85, 0.22);
    EXPECT_DOUBLE_EQ (c.negativeSaturation, -0.22);
    EXPECT_DOUBLE_EQ (c.positiveKneeSquared, 0.7225);
    EXPECT_DOUBLE_EQ (c.positiveKneeTerm, -0.7);
    EXPECT_DOUBLE_EQ (c.negativeKneeSquared, 0.7225);
    EXPECT_DOUBLE_EQ (c.negativeKneeTerm, -0.7);
    EXPECT_DOUBLE_EQ (c.positiveSaturationInverse, 1.0 / 0.22);
    EXPECT_DOUBLE_EQ (c.negativeSaturationInverse, -1.0 / 0.22);
    EXPECT_DOUBLE_EQ (c.upperThreshold, 0.187);
    EXPECT_DOUBLE_EQ (c.lowerThreshold, -0.187);

    c.setNegativeSaturation (0.5);
    c.setNegativeKnee (0.25);
    EXPECT_DOUBLE_EQ (c.lowerThreshold, -0.125);
    EXPECT_DOUBLE_EQ (c.negativeKneeTerm, 0.5);
    EXPECT_DOUBLE_EQ (c.upperThreshold, 0.187); // the other half is untouched
}

// The pedal's input clipper voicing: saturation 0.22, knee 0.85.
TEST (SoftClipper, MapsThePedalsVoicing)
{
    const SoftClipper c = symmetric (0.85, 0.22);
    EXPECT_EQ (c.clip (0.1), 0.1);
    EXPECT_NEAR (c.clip (1.0), 0.21871, 5e-6);
    EXPECT_NEAR (c.clip (-100.0), -0.21999, 5e-6);
    EXPECT_EQ (c.clip (0.0), 0.0);
}

// Value and slope are continuous at both thresholds, the curve is monotonic and never passes the saturation, for
// asymmetric halves, a scale and an offset (knees 0 and 1 below).
TEST (SoftClipper, IsContinuousMonotonicAndBoundedForEveryKnee)
{
    for (double knee : { 0.05, 0.25, 0.5, 0.85, 0.95 })
    {
        SCOPED_TRACE (knee);
        SoftClipper c;
        c.setPositiveKnee (knee);
        c.setNegativeKnee (1.0 - knee);
        c.setPositiveSaturation (0.8);
        c.setNegativeSaturation (0.3);
        c.scale = 1.5;
        c.offset = 0.01;

        for (double threshold : { c.upperThreshold, c.lowerThreshold })
        {
            const double h = 1e-7;
            EXPECT_NEAR (c.clip (threshold + h), c.clip (threshold - h), 3.1 * h);
            const double slopeBelow = (c.clip (threshold - h) - c.clip (threshold - 2 * h)) / h;
            const double slopeAbove = (c.clip (threshold + 2 * h) - c.clip (threshold + h)) / h;
            EXPECT_NEAR (slopeBelow, slopeAbove, 1e-4);
        }

        double previous = c.clip (-1e6);
        for (double u = -20.0; u <= 20.0; u += 1e-3)
        {
            const double y = c.clip (u);
            ASSERT_GE (y, previous - 1e-15) << u; // a hard clip may wobble by a rounding step
            ASSERT_LT (y, 1.5 * 0.8 + 0.01) << u;
            ASSERT_GT (y, -1.5 * 0.3 + 0.01) << u;
            previous = y;
        }
        EXPECT_NEAR (c.clip (1e9), 1.5 * 0.8 + 0.01, 1e-6);
        EXPECT_NEAR (c.clip (-1e9), -1.5 * 0.3 + 0.01, 1e-6);
    }
}

TEST (SoftClipper, KneeOneIsAHardClipAndKneeZeroTheRationalCurve)
{
    const SoftClipper hard = symmetric (1.0, 0.5);
    for (double u : { 0.25, 0.5, 0.5000001, 0.7, 3.0, 1e6 })
    {
        EXPECT_NEAR (hard.clip (u), std::min (u, 0.5), 1e-12) << u;
        EXPECT_NEAR (hard.clip (-u), -std::min (u, 0.5), 1e-12) << u;
    }

    // Right above the threshold the curve stays at the saturation, for every saturation the pedal can set.
    for (double saturation = 0.005; saturation <= 2.995; saturation += 0.001)
    {
        const SoftClipper c = symmetric (1.0, saturation);
        double u = saturation;
        for (int step = 0; step < 64; ++step)
        {
            u = std::nextafter (u, 10.0);
            ASSERT_NEAR (c.clip (u), saturation, 1e-15) << saturation << " " << u;
            ASSERT_NEAR (c.clip (-u), -saturation, 1e-15) << saturation << " " << u;
        }
    }

    const SoftClipper soft = symmetric (0.0, 0.5);
    for (double u : { 1e-3, 0.1, 0.5, 2.0, 100.0 })
    {
        EXPECT_NEAR (soft.clip (u), 0.5 * u / (0.5 + u), 1e-15) << u;
        EXPECT_NEAR (soft.clip (-u), -0.5 * u / (0.5 + u), 1e-15) << u;
    }
}

TEST (SoftClipper, NaNPassesThrough)
{
    EXPECT_TRUE (std::isnan (symmetric (0.85, 0.22).clip (std::nan (""))));
}

} // namespace SoftClipperTestFile
