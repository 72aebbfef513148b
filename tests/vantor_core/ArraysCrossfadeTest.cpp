#include "vantor_core/containers/Arrays.h"
#include "vantor_core/math/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ArraysCrossfadeTestFile
{

using Vantor::Arrays;
using Vantor::ScaleType;

// The float blend follows the scale curves of the parameter ranges (factor 9, break 0.1) exactly;
// types outside 1 to 7 are linear.
TEST (ArraysCrossfade, FloatFactorsAreTheScaleCurvesWithFactor9AndBreak01)
{
    constexpr int count = 300;
    const float step = 1.0f / 250.0f; // runs past 1, where x is held
    for (int type : { 0, 1, 2, 3, 4, 5, 6, 7, 8, -1 })
    {
        SCOPED_TRACE (type);
        std::vector<float> values (count, 0.0f), other (count, 1.0f);
        Arrays::crossfade (values.data(), other.data(), count, step, static_cast<ScaleType> (type), 0.02f);
        float x = 0.02f;
        for (int i = 0; i < count; ++i)
        {
            x = std::min (x, 1.0f);
            ASSERT_EQ (values[static_cast<size_t> (i)],
                       Vantor::Math::Curves::applyCurve (x, static_cast<ScaleType> (type), 9.0f, 0.1f))
                << i;
            x += step;
        }
    }
}

TEST (ArraysCrossfade, BlendsInPlaceWithoutALowerClamp)
{
    // f * other + (1 - f) * values, linear: x = -0.5, 0, 0.5, 1, 1 (held).
    std::vector<double> values{ 2.0, 2.0, 2.0, 2.0, 2.0 }, other{ 4.0, 4.0, 4.0, 4.0, 4.0 };
    Arrays::crossfade (values.data(), other.data(), 5, 0.5, Vantor::linearScale, -0.5);
    EXPECT_EQ (values, (std::vector<double>{ 1.0, 2.0, 3.0, 4.0, 4.0 }));

    // Curve 7 holds nine steps: 1/18 on [0, 1/9), 17/18 at 1; a start beyond 1 is held at 1.
    std::vector<double> steps (3, 0.0), ones (3, 1.0);
    Arrays::crossfade (steps.data(), ones.data(), 2, 0.1, Vantor::steppedScale, 0.0);
    EXPECT_DOUBLE_EQ (steps[0], 1.0 / 18);
    EXPECT_DOUBLE_EQ (steps[1], 1.0 / 18);
    EXPECT_EQ (steps[2], 0.0);
    Arrays::crossfade (steps.data() + 2, ones.data(), 1, 0.1, Vantor::steppedScale, 3.0);
    EXPECT_DOUBLE_EQ (steps[2], 17.0 / 18);

    // Nothing for a count of 0 or less.
    std::vector<float> untouched{ 5.0f }, one{ 1.0f };
    Arrays::crossfade (untouched.data(), one.data(), 0, 1.0f, Vantor::bentScale, 1.0f);
    Arrays::crossfade (untouched.data(), one.data(), -4, 1.0f, Vantor::bentScale, 1.0f);
    EXPECT_EQ (untouched[0], 5.0f);
}

// The double instance uses the single-precision break value widened: the slope of curve 5 above
// the break and the divisor of curve 6 above it carry its rounding.
TEST (ArraysCrossfade, DoubleInstanceWidensTheSinglePrecisionBreakValue)
{
    std::vector<double> values (2, 0.0), other (2, 1.0);
    Arrays::crossfade (values.data(), other.data(), 2, 0.25, Vantor::breakPointScale, 0.75);
    EXPECT_EQ (values[0], 1.7999999970197678 * 0.25 + static_cast<double> (0.1f));
    EXPECT_EQ (values[1], 1.0);

    values.assign (2, 0.0);
    Arrays::crossfade (values.data(), other.data(), 1, 0.0, Vantor::inverseBreakPointScale, 0.5);
    EXPECT_DOUBLE_EQ (values[0], (0.5 * 0.5 + 0.5 - static_cast<double> (0.1f)) / 0.8999999985098839);
    EXPECT_NE (values[0], (0.5 * 0.5 + 0.4) / 0.9);
}

} // namespace ArraysCrossfadeTestFile
