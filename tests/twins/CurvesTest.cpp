#include "TestSupport.h"
#include "TwinLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace CurvesTestFile
{

namespace
{
struct CurveCase
{
    int type;
    float f, b, x, expected;
};

// Within a few units in the last place of the expected value.
bool closeInUlps (float actual, float expected)
{
    const float scale = std::max (std::fabs (expected), std::numeric_limits<float>::min());
    return std::fabs (actual - expected) <= 4.0f * std::numeric_limits<float>::epsilon() * scale;
}

template <typename Library>
class CurvesTwins : public ::testing::Test
{
protected:
    using Curves = typename Library::Curves;
    using ScaleType = typename Library::ScaleType;

    static ScaleType type (int value) { return static_cast<ScaleType> (value); }
    static float curve (float x, int t, float f, float b) { return Curves::applyCurve (x, type (t), f, b); }
    static float reverse (float x, int t, float f, float b) { return Curves::applyReverseCurve (x, type (t), f, b); }
};
TYPED_TEST_SUITE (CurvesTwins, tessivar::test::TwinLibraries, tessivar::test::TwinNames);

TYPED_TEST (CurvesTwins, KnownValues)
{
    const CurveCase cases[] = {
        { 1, 9.0f, 0.0f, 0.5f, 0.1f }, // T1 (0.5) = 1 / (f + 1)
        { 2, 9.0f, 0.0f, 0.5f, 0.9f }, // T2 (0.5) = f / (f + 1)
        { 3, 9.0f, 0.0f, 0.5f, 0.5f },       { 4, 9.0f, 0.0f, 0.5f, 0.5f },   { 3, 0.2f, 0.0f, 0.5f, 0.5f },
        { 3, 0.3f, 0.0f, 0.5f, 0.5f },       { 4, 0.3f, 0.0f, 0.5f, 0.5f },   { 4, 3.0f, 0.0f, 0.5f, 0.5f },
        { 3, 9.0f, 0.0f, 0.25f, 0.05f },                                    // 0.5 T1 (0.5)
        { 3, 9.0f, 0.0f, 0.75f, 0.95f },                                    // 0.5 (1 + T2 (0.5))
        { 4, 9.0f, 0.0f, 0.25f, 0.45f },                                    // 0.5 T2 (0.5)
        { 4, 9.0f, 0.0f, 0.75f, 0.55f },                                    // 0.5 (1 + T1 (0.5))
        { 5, 0.25f, 0.75f, 0.25f, 0.75f },                                  // break at h = f = 0.25
        { 5, 0.25f, 0.75f, 0.625f, 0.875f }, { 5, 2.0f, 0.8f, 0.5f, 0.8f }, // f >= 1 puts the break at 0.5
        { 5, 2.0f, 0.8f, 0.25f, 0.4f },      { 5, 2.0f, 0.25f, 0.5f, 0.25f }, { 6, 2.0f, 0.25f, 0.25f, 0.5f },
        { 6, 0.25f, 0.75f, 0.75f, 0.25f },                                   // break at (b, h)
        { 6, 0.25f, 0.75f, 0.875f, 0.625f }, { 5, 0.25f, 1.0f, 0.3f, 0.3f }, // degenerate: b = 1
        { 5, 0.0f, 0.5f, 0.3f, 0.3f },                                       // degenerate: h = 0
        { 5, 0.0f, 0.75f, 0.3f, 0.3f },      { 6, 0.25f, 0.0f, 0.3f, 0.3f }, // degenerate: b = 0
        { 7, 4.0f, 0.0f, 0.0f, 0.125f },     { 7, 4.0f, 0.0f, 0.3f, 0.375f }, { 7, 4.0f, 0.0f, 0.99f, 0.875f },
        { 7, 4.0f, 0.0f, 1.0f, 0.875f },     { 7, 2.5f, 0.0f, 0.6f, 0.75f }, // 2.5 rounds to 2 steps
        { 7, 3.5f, 0.0f, 0.6f, 0.625f },                                     // 3.5 rounds to 4 steps
        { 7, 3.4f, 0.0f, 0.5f, 0.5f },                                       // 3 steps
        { 0, 9.0f, 0.5f, 0.3f, 0.3f },       { 8, 9.0f, 0.5f, 0.3f, 0.3f },   { -1, 9.0f, 0.5f, 0.3f, 0.3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (this->curve (c.x, c.type, c.f, c.b), c.expected, 1e-6f)
            << "type " << c.type << " f " << c.f << " b " << c.b << " x " << c.x;

    EXPECT_NEAR (this->reverse (0.1f, 1, 9.0f, 0.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (this->reverse (0.9f, 2, 9.0f, 0.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (this->reverse (0.875f, 5, 0.25f, 0.75f), 0.625f, 1e-6f);
}

TYPED_TEST (CurvesTwins, EndPointsAndIdentityFactor)
{
    for (int t = 1; t <= 4; ++t)
    {
        for (float x : { 0.0f, 0.2f, 0.5f, 0.7f, 0.77f, 1.0f })
            EXPECT_EQ (this->curve (x, t, 1.0f, 0.0f), x) << t;
        for (float f : { 0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 3.0f, 9.0f, 100.0f })
        {
            EXPECT_EQ (this->curve (0.0f, t, f, 0.0f), 0.0f) << t << " " << f;
            EXPECT_FLOAT_EQ (this->curve (1.0f, t, f, 0.0f), 1.0f) << t << " " << f;
            EXPECT_EQ (this->reverse (0.0f, t, f, 0.0f), 0.0f) << t << " " << f;
            EXPECT_FLOAT_EQ (this->reverse (1.0f, t, f, 0.0f), 1.0f) << t << " " << f;
        }
    }
    const float segmentFactors[][2] = { { 0.25f, 0.75f }, { 0.3f, 0.6f } };
    for (int t = 5; t <= 6; ++t)
        for (const auto& fb : segmentFactors)
        {
            EXPECT_EQ (this->curve (0.0f, t, fb[0], fb[1]), 0.0f) << t;
            EXPECT_FLOAT_EQ (this->curve (1.0f, t, fb[0], fb[1]), 1.0f) << t;
        }
}

TYPED_TEST (CurvesTwins, ReverseUndoesTypesOneToSixAndLeavesTheRest)
{
    const float factors[][2] = { { 9.0f, 0.0f }, { 9.0f, 0.1f },   { 0.3f, 0.0f }, { 2.0f, 0.1f },
                                 { 3.0f, 0.3f }, { 0.25f, 0.75f }, { 0.6f, 0.2f } };
    for (int t = 1; t <= 6; ++t)
        for (const auto& fb : factors)
            for (int i = 0; i <= 20; ++i)
            {
                const float x = static_cast<float> (i) / 20.0f;
                const float y = this->curve (x, t, fb[0], fb[1]);
                EXPECT_NEAR (this->reverse (y, t, fb[0], fb[1]), x, 2e-6f)
                    << "type " << t << " f " << fb[0] << " b " << fb[1] << " x " << x;
            }

    // Type 7 has no inverse; other types are linear.
    for (int t : { 0, 7, 8, 100 })
        EXPECT_EQ (this->reverse (0.3f, t, 4.0f, 0.5f), 0.3f) << t;
}

// A step count below one, NaN factors and positions outside 0..1 do not crash and stay within the steps.
TYPED_TEST (CurvesTwins, QuantisationWithoutStepsOrOutsideTheRange)
{
    // Fewer than one step counts as one step: the middle of the range (a factor of 0 used to divide by zero).
    for (float f : { 0.0f, 0.4f, -2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
        for (float x : { 0.0f, 0.3f, 1.0f })
            EXPECT_EQ (this->curve (x, 7, f, 0.0f), 0.5f) << f << " " << x;

    EXPECT_FLOAT_EQ (this->curve (0.3f, 7, 0.5f, 0.0f), 0.5f);  // 0.5 rounds to 0
    EXPECT_FLOAT_EQ (this->curve (0.3f, 7, 1.5f, 0.0f), 0.25f); // 1.5 rounds to 2
    EXPECT_EQ (this->curve (-0.5f, 7, 4.0f, 0.0f), 0.125f);
    EXPECT_EQ (this->curve (-2.0f, 7, 4.0f, 0.0f), 0.125f);
    EXPECT_EQ (this->curve (3.0f, 7, 4.0f, 0.0f), 0.875f);
    EXPECT_EQ (this->curve (7.0f, 7, 4.0f, 0.0f), 0.875f);
    EXPECT_TRUE (std::isfinite (this->curve (0.7f, 7, 1e30f, 0.0f)));
}

// The curves against a numpy model in single precision written from their formulas: the curve and its reverse agree
// with the model, the reverse undoes the curve for types 1 to 6 (within the error the reverse slope amplifies, up to
// the factor), types 5 and 6 with a break on an end or a factor of 0 stay linear, and type 7 gives step centres with
// the step count rounded half to even.
TYPED_TEST (CurvesTwins, CurvesMatchTheModelAndReverseUndoesThem)
{
    const auto result = tessivar::test::runCommand (tessivar::test::pythonExecutable() + " '" +
                                                    std::string (TESSIVAR_TEST_DATA_DIR) + "/curves_reference.py'");
    ASSERT_EQ (result.exitCode, 0);

    std::istringstream lines (result.output);
    int t = 0, count = 0;
    double factor, breakValue, x, expectedCurve, expectedReverse, roundTrip, tolerance;
    while (lines >> t >> factor >> breakValue >> x >> expectedCurve >> expectedReverse >> roundTrip >> tolerance)
    {
        ++count;
        const float f = static_cast<float> (factor), b = static_cast<float> (breakValue), fx = static_cast<float> (x);
        const float y = this->curve (fx, t, f, b);
        const auto where = [&]
        {
            return "type " + std::to_string (t) + " f " + std::to_string (f) + " b " + std::to_string (b) + " x " +
                   std::to_string (fx);
        };

        ASSERT_TRUE (closeInUlps (y, static_cast<float> (expectedCurve)))
            << where() << ": " << y << " vs " << expectedCurve;
        const float back = this->reverse (fx, t, f, b);
        ASSERT_TRUE (closeInUlps (back, static_cast<float> (expectedReverse)))
            << where() << ": " << back << " vs " << expectedReverse;
        if constexpr (TypeParam::hasLinearize)
        {
            ASSERT_EQ (TypeParam::Curves::linearizeFromCurve (fx, this->type (t), f, b), back) << where();
        }

        if (tolerance >= 0.0)
            ASSERT_NEAR (this->reverse (y, t, f, b), fx, tolerance) << where();
        else
            ASSERT_EQ (back, fx) << where() << ": no inverse, the reverse is the identity";
    }
    EXPECT_EQ (count, 7797) << "every case of the model was compared";
}

//==============================================================================
// The DSP module only: the linearisation the MIDI mapping calls.
TEST (Curves, LinearizeEqualsReverseForEveryType)
{
    using Vantor::Math::Curves;
    for (int t = -1; t <= 9; ++t)
        for (float f : { 0.0f, 0.25f, 4.0f, 9.0f })
            for (float b : { 0.0f, 0.1f, 0.75f })
                for (int i = 0; i <= 16; ++i)
                {
                    const float x = static_cast<float> (i) / 16.0f;
                    const auto type = static_cast<Vantor::ScaleType> (t);
                    const float reverse = Curves::applyReverseCurve (x, type, f, b);
                    const float linear = Curves::linearizeFromCurve (x, type, f, b);
                    EXPECT_TRUE (reverse == linear || (std::isnan (reverse) && std::isnan (linear)))
                        << t << " " << f << " " << b << " " << x;
                }
    // Type 7 has no inverse; the MIDI mapping calls the linear type with zero factors: the identity.
    EXPECT_EQ (Curves::applyReverseCurve (0.3f, Vantor::steppedScale, 4.0f, 0.0f), 0.3f);
    EXPECT_EQ (Curves::linearizeFromCurve (0.37f, Vantor::linearScale, 0.0f, 0.0f), 0.37f);
}

// The circuit library only: a NaN position lands in the first step (the DSP module's copy passes NaN through).
TEST (VantorLibCurves, NaNPositionLandsInTheFirstStep)
{
    EXPECT_EQ (VantorLib::Math::Curves::applyCurve (NAN, VantorLib::steppedScale, 4.0f, 0.0f), 0.125f);
}

} // namespace

} // namespace CurvesTestFile
