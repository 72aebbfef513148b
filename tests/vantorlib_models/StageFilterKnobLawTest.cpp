#include "VantorLib/models/StageFilterKnobLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below is local to this file (the test executables are built in batches).
namespace StageFilterKnobLawTestFile
{

namespace
{
using VantorLib::StageFilterKnobLaw;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double low = 0.004999999888241291;
constexpr double high = 0.9950000047683716;

struct LawCase
{
    float x;
    double audio;  // t of the audio taper (a = 5.5), widened
    double linear; // t of the linear law, widened
};

TEST (StageFilterKnobLawTest, MapsKnobValuesToClampedPotPositions)
{
    const LawCase cases[] = {
        { 0.0f, low, low },
        { 0.5f, 0.1538461595773697, 0.5 },
        { 1.0f, high, high },
        { nan, high, high },
        { -0.25f, low, low },
        { 1.1f, high, high }, // past 1, before the divisor turns negative
        { 1.3f, low, high },  // past 11/9: the divisor is negative
        { 2.0f, low, high },
        { 0.0268f, low, 0.026799999177455902 },
        { 0.9991f, high, 0.9950000047683716 },
        // Infinite knobs: the taper's quotient inf / inf is NaN, which the clamp sends to the upper bound.
        { std::numeric_limits<float>::infinity(), high, high },
        { -std::numeric_limits<float>::infinity(), high, low },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (static_cast<double> (StageFilterKnobLaw::audio (c.x)), c.audio) << c.x;
        EXPECT_EQ (static_cast<double> (StageFilterKnobLaw::linear (c.x)), c.linear) << c.x;
    }
}

TEST (StageFilterKnobLawTest, ClampEdgesOfTheAudioTaper)
{
    // The lowest knob values all give the lower bound; 0.0269 is the first printed value above it.
    EXPECT_EQ (StageFilterKnobLaw::audio (0.0268f), StageFilterKnobLaw::lowerBound);
    EXPECT_NEAR (StageFilterKnobLaw::audio (0.0269f), 0.005000976f, 1e-9f);
    EXPECT_GT (StageFilterKnobLaw::audio (0.0269f), StageFilterKnobLaw::lowerBound);
    EXPECT_EQ (StageFilterKnobLaw::audio (0.9991f), StageFilterKnobLaw::upperBound);
    EXPECT_NEAR (StageFilterKnobLaw::audio (0.999f), 0.99452f, 1e-5f);
    EXPECT_LT (StageFilterKnobLaw::audio (0.999f), StageFilterKnobLaw::upperBound);

    // A presence pot at 0: the (1 - t) leg of 10 kOhm.
    EXPECT_EQ ((1.0 - static_cast<double> (StageFilterKnobLaw::audio (0.0f))) * 10000.0, 9950.000001117587);

    // The steepest taper of the later models: a = 12.
    EXPECT_EQ (StageFilterKnobLaw::audio (0.5f, 12.0f), 0.5f / 6.5f);
    EXPECT_EQ (StageFilterKnobLaw::audio (nan, 12.0f), StageFilterKnobLaw::upperBound);
}

TEST (StageFilterKnobLawTest, EveryFloatInTheKnobRangeStaysWithinTheBounds)
{
    for (float x = -0.5f; x < 1.5f; x = std::nextafter (x, 2.0f) + 1e-6f)
    {
        const float a = StageFilterKnobLaw::audio (x);
        const float l = StageFilterKnobLaw::linear (x);
        ASSERT_TRUE (a >= StageFilterKnobLaw::lowerBound && a <= StageFilterKnobLaw::upperBound) << x;
        ASSERT_TRUE (l >= StageFilterKnobLaw::lowerBound && l <= StageFilterKnobLaw::upperBound) << x;
    }
}

} // namespace

} // namespace StageFilterKnobLawTestFile
