/*
 * Pins down the curve functions that map a position in 0..1 to a scaled position, with a curve
 * type, a factor f and a second value b. A table of hand-computed values fixes the forward
 * direction; the other tests check properties over grids of types, factors and positions: fixed
 * end points, the reverse undoing the curve, and linearizeFromCurve agreeing with
 * applyReverseCurve. Types 1 to 6 can be reversed, type 7 quantises and cannot, and type numbers
 * outside that range act as the identity in the table.
 */
#include "vantor_core/math/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Vantor::ScaleType;
using Vantor::Math::Curves;

namespace
{
// Lets the tests loop over plain numbers, including ones such as -1 and 9 that lie outside the
// curve types 1 to 7.
ScaleType type (int value)
{
    return static_cast<ScaleType> (value);
}

// One row of the table: applyCurve (x, type, f, b) has to give expected.
struct CurveCase
{
    int type;
    float f, b, x, expected;
};
} // namespace

TEST (Curves, KnownValues)
{
    // Types 5 and 6 join two straight segments at a break. For type 5 with the break at (0.25,
    // 0.75), x = 0.625 is halfway from 0.25 to 1, so the result is halfway from 0.75 to 1: 0.875.
    // Type 7 returns the middle of a step: with 4 steps x = 0.3 falls into step 1, giving 1.5 / 4
    // = 0.375, and x = 1 stays in the last step, 3.5 / 4 = 0.875. Step counts halfway between two
    // integers go to the even one, as the rows for 2.5 and 3.5 show.
    const CurveCase cases[] = {
        { 1, 9.0f, 0.0f, 0.5f, 0.1f }, // T1 (0.5) = 1 / (f + 1)
        { 2, 9.0f, 0.0f, 0.5f, 0.9f }, // T2 (0.5) = f / (f + 1)
        { 3, 9.0f, 0.0f, 0.5f, 0.5f },       { 4, 9.0f, 0.0f, 0.5f, 0.5f },   { 3, 0.2f, 0.0f, 0.5f, 0.5f },
        { 4, 3.0f, 0.0f, 0.5f, 0.5f },       { 3, 9.0f, 0.0f, 0.25f, 0.05f }, // 0.5 T1 (0.5)
        { 3, 9.0f, 0.0f, 0.75f, 0.95f },                                      // 0.5 (1 + T2 (0.5))
        { 4, 9.0f, 0.0f, 0.25f, 0.45f },                                      // 0.5 T2 (0.5)
        { 4, 9.0f, 0.0f, 0.75f, 0.55f },                                      // 0.5 (1 + T1 (0.5))
        { 5, 0.25f, 0.75f, 0.25f, 0.75f },                                    // break at h = f = 0.25
        { 5, 0.25f, 0.75f, 0.625f, 0.875f },                                  //
        { 5, 2.0f, 0.8f, 0.5f, 0.8f },                                        // f >= 1 puts the break at 0.5
        { 5, 2.0f, 0.8f, 0.25f, 0.4f },                                       //
        { 6, 0.25f, 0.75f, 0.75f, 0.25f },                                    // break at (b, h)
        { 6, 0.25f, 0.75f, 0.875f, 0.625f },                                  //
        { 5, 0.25f, 1.0f, 0.3f, 0.3f },                                       // degenerate: b = 1
        { 5, 0.0f, 0.5f, 0.3f, 0.3f },                                        // degenerate: h = 0
        { 6, 0.25f, 0.0f, 0.3f, 0.3f },                                       // degenerate: b = 0
        { 7, 4.0f, 0.0f, 0.0f, 0.125f },     { 7, 4.0f, 0.0f, 0.3f, 0.375f }, { 7, 4.0f, 0.0f, 0.99f, 0.875f },
        { 7, 4.0f, 0.0f, 1.0f, 0.875f },     { 7, 2.5f, 0.0f, 0.6f, 0.75f }, // 2.5 rounds to 2 steps
        { 7, 3.5f, 0.0f, 0.6f, 0.625f },                                     // 3.5 rounds to 4 steps
        { 7, 3.4f, 0.0f, 0.5f, 0.5f },                                       // 3 steps
        { 0, 9.0f, 0.5f, 0.3f, 0.3f },       { 8, 9.0f, 0.5f, 0.3f, 0.3f },   { -1, 9.0f, 0.5f, 0.3f, 0.3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (Curves::applyCurve (c.x, type (c.type), c.f, c.b), c.expected, 1e-6f)
            << "type " << c.type << " f " << c.f << " b " << c.b << " x " << c.x;

    // Three rows of the table read backwards: the expected value goes in and the position has to
    // come out.
    EXPECT_NEAR (Curves::applyReverseCurve (0.1f, Vantor::bentScale, 9.0f, 0.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (Curves::applyReverseCurve (0.9f, Vantor::inverseBentScale, 9.0f, 0.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (Curves::applyReverseCurve (0.875f, Vantor::breakPointScale, 0.25f, 0.75f), 0.625f, 1e-6f);
}

TEST (Curves, EndPointsAndIdentityFactor)
{
    for (int t = 1; t <= 4; ++t)
    {
        // Factors on both sides of 1, because the curve bends the other way there and the end
        // points must hold for both.
        for (float f : { 0.1f, 0.5f, 1.0f, 2.0f, 9.0f, 100.0f })
        {
            EXPECT_FLOAT_EQ (Curves::applyCurve (0.0f, type (t), f, 0.0f), 0.0f) << t << " " << f;
            EXPECT_FLOAT_EQ (Curves::applyCurve (1.0f, type (t), f, 0.0f), 1.0f) << t << " " << f;
            EXPECT_FLOAT_EQ (Curves::applyReverseCurve (1.0f, type (t), f, 0.0f), 1.0f) << t << " " << f;
        }
        // A factor of 1 turns the four bent types into the identity.
        for (float x : { 0.0f, 0.2f, 0.5f, 0.77f, 1.0f })
            EXPECT_FLOAT_EQ (Curves::applyCurve (x, type (t), 1.0f, 0.0f), x) << t;
    }
    for (int t = 5; t <= 6; ++t)
    {
        EXPECT_FLOAT_EQ (Curves::applyCurve (0.0f, type (t), 0.3f, 0.6f), 0.0f);
        EXPECT_FLOAT_EQ (Curves::applyCurve (1.0f, type (t), 0.3f, 0.6f), 1.0f);
    }
}

TEST (Curves, ReverseUndoesTheCurveForTypesOneToSix)
{
    // The pairs with b = 0 matter for types 5 and 6: a break at height 0 would flatten a whole
    // segment, and no inverse could recover x from it. Such breaks therefore have to fall back to
    // a curve that can be reversed.
    const float factors[][2] = { { 9.0f, 0.0f }, { 0.3f, 0.0f }, { 2.0f, 0.1f }, { 0.25f, 0.75f }, { 0.6f, 0.2f } };
    for (int t = 1; t <= 6; ++t)
        for (const auto& fb : factors)
            for (int i = 0; i <= 20; ++i)
            {
                const float x = static_cast<float> (i) / 20.0f;
                const float y = Curves::applyCurve (x, type (t), fb[0], fb[1]);
                // The tolerance leaves room for the rounding of two passes in float.
                EXPECT_NEAR (Curves::applyReverseCurve (y, type (t), fb[0], fb[1]), x, 2e-6f)
                    << "type " << t << " f " << fb[0] << " b " << fb[1] << " x " << x;
            }
}

TEST (Curves, LinearizeEqualsReverseForEveryType)
{
    // Goes one beyond type 7 on both sides and further, so that unknown types have to agree as
    // well.
    for (int t = -1; t <= 9; ++t)
        for (float f : { 0.0f, 0.25f, 4.0f, 9.0f })
            for (float b : { 0.0f, 0.1f, 0.75f })
                for (int i = 0; i <= 16; ++i)
                {
                    const float x = static_cast<float> (i) / 16.0f;
                    const float reverse = Curves::applyReverseCurve (x, type (t), f, b);
                    const float linear = Curves::linearizeFromCurve (x, type (t), f, b);
                    // The two results must be identical, not just close. NaN never equals itself,
                    // so a pair of NaNs needs its own check to count as agreement.
                    EXPECT_TRUE (reverse == linear || (std::isnan (reverse) && std::isnan (linear)))
                        << t << " " << f << " " << b << " " << x;
                }
    // Type 7 has no inverse; the MIDI mapping calls the linear type with zero factors: the identity.
    EXPECT_EQ (Curves::applyReverseCurve (0.3f, Vantor::steppedScale, 4.0f, 0.0f), 0.3f);
    EXPECT_EQ (Curves::linearizeFromCurve (0.37f, Vantor::linearScale, 0.0f, 0.0f), 0.37f);
}

// A step count below one, NaN factors and positions outside 0..1 do not crash and stay within the steps.
TEST (Curves, QuantisationWithoutStepsOrOutsideTheRange)
{
    // Fewer than one step counts as one step: the middle of the range.
    EXPECT_EQ (Curves::applyCurve (0.3f, Vantor::steppedScale, 0.0f, 0.0f), 0.5f);
    // 0.4 rounds to 0 steps, which is raised to 1; the middle of that single step is 0.5.
    EXPECT_EQ (Curves::applyCurve (0.3f, Vantor::steppedScale, 0.4f, 0.0f), 0.5f);
    EXPECT_EQ (Curves::applyCurve (0.3f, Vantor::steppedScale, -3.0f, 0.0f), 0.5f);
    // NaN makes every ordered comparison false, so it can slip past a plain "less than one" check;
    // it too has to end as one step.
    EXPECT_EQ (Curves::applyCurve (0.3f, Vantor::steppedScale, std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (Curves::applyCurve (0.3f, Vantor::steppedScale, 0.5f, 0.0f), 0.5f);  // 0.5 rounds to 0
    EXPECT_FLOAT_EQ (Curves::applyCurve (0.3f, Vantor::steppedScale, 1.5f, 0.0f), 0.25f); // 1.5 rounds to 2
    // A position below the range lands in the first of four steps, 0.5 / 4 = 0.125, and the next
    // line expects one above it in the last step, 3.5 / 4 = 0.875.
    EXPECT_FLOAT_EQ (Curves::applyCurve (-0.5f, Vantor::steppedScale, 4.0f, 0.0f), 0.125f);
    EXPECT_FLOAT_EQ (Curves::applyCurve (3.0f, Vantor::steppedScale, 4.0f, 0.0f), 0.875f);
    // 1e30 steps do not fit into a 64-bit integer, so only a finite result is asked for here, not
    // a particular value.
    EXPECT_TRUE (std::isfinite (Curves::applyCurve (0.7f, Vantor::steppedScale, 1e30f, 0.0f)));
}
