#include "TestSupport.h"
#include "vantor_core/math/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using Vantor::ScaleType;
using Vantor::Math::Curves;

namespace
{
// Within a few units in the last place of the expected value.
bool closeInUlps (float actual, float expected)
{
    const float scale = std::max (std::fabs (expected), std::numeric_limits<float>::min());
    return std::fabs (actual - expected) <= 4.0f * std::numeric_limits<float>::epsilon() * scale;
}
} // namespace

// The curves the parameter ranges use, against a numpy model in single precision written from
// their formulas: the curve and its reverse agree with the model, the reverse undoes the curve for
// types 1 to 6 (within the error the reverse slope amplifies, up to the factor), types 5 and 6 with
// a break on an end or a factor of 0 stay linear, and type 7 gives step centres with the step
// count rounded half to even.
TEST (CurvesReference, CurvesMatchTheModelAndReverseUndoesThem)
{
    const auto result = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" +
                                                    std::string (TESSIVAR_TEST_DATA_DIR) + "/curves_reference.py'");
    ASSERT_EQ (result.exitCode, 0);

    std::istringstream lines (result.output);
    int type = 0, count = 0;
    double factor, breakValue, x, curve, reverse, roundTrip, tolerance;
    while (lines >> type >> factor >> breakValue >> x >> curve >> reverse >> roundTrip >> tolerance)
    {
        ++count;
        const auto t = static_cast<ScaleType> (type);
        const float f = static_cast<float> (factor), b = static_cast<float> (breakValue), fx = static_cast<float> (x);
        const float y = Curves::applyCurve (fx, t, f, b);
        const auto where = [&]
        {
            return "type " + std::to_string (type) + " f " + std::to_string (f) + " b " + std::to_string (b) + " x " +
                   std::to_string (fx);
        };

        ASSERT_TRUE (closeInUlps (y, static_cast<float> (curve))) << where() << ": " << y << " vs " << curve;
        const float back = Curves::applyReverseCurve (fx, t, f, b);
        ASSERT_TRUE (closeInUlps (back, static_cast<float> (reverse))) << where() << ": " << back << " vs " << reverse;
        ASSERT_EQ (Curves::linearizeFromCurve (fx, t, f, b), back) << where();

        if (tolerance >= 0.0)
            ASSERT_NEAR (Curves::applyReverseCurve (y, t, f, b), fx, tolerance) << where();
        else
            ASSERT_EQ (back, fx) << where() << ": no inverse, the reverse is the identity";
    }
    EXPECT_EQ (count, 7797) << "every case of the model was compared";
}

// Fewer than one step counts as one step (a factor of 0 used to divide by zero).
TEST (CurvesReference, SteppedCurveWithoutStepsIsOneStep)
{
    for (float f : { 0.0f, 0.4f, -2.0f })
        for (float x : { 0.0f, 0.3f, 1.0f })
        {
            const float y = Curves::applyCurve (x, Vantor::steppedScale, f, 0.0f);
            EXPECT_EQ (y, 0.5f) << f << " " << x;
        }
}
