/*
 * Checks the curves that map a position in 0..1 to another, and the reverse that undoes them. A
 * table of worked rows pins the shapes, then the ends, the identity at factor 1 and the round trip
 * are checked over several factors, and last the stepped type gets unusable step counts and
 * positions.
 */
#include "VantorLib/core/Curves.h"

#include <gtest/gtest.h>

#include <cmath>

using VantorLib::ScaleType;
using VantorLib::Math::Curves;

namespace
{
struct CurveCase
{
    // An int, so that rows can also hold numbers outside 1 to 7, such as -1 and 8, which must
    // return x unchanged.
    int type;
    float f, b, x, expected;
};
} // namespace

TEST (VantorLibCurves, WorkedValues)
{
    // With f 9 and x 0.5, type 1 gives x / (f - (f - 1) x) = 0.5 / 5 = 0.1 and type 2 gives f x /
    // (1 + (f - 1) x) = 4.5 / 5 = 0.9. Type 5 joins (0, 0), (f, b) and (1, 1) by lines: 0.625
    // gives 0.75 + 0.25 * 0.375 / 0.75 = 0.875. Type 7 returns the centre of a step; 2.5 rounds to
    // 2 steps and 3.5 to 4, so halves go to the even count.
    const CurveCase cases[] = {
        { 1, 9.0f, 0.0f, 0.5f, 0.1f },       { 2, 9.0f, 0.0f, 0.5f, 0.9f },   { 3, 9.0f, 0.0f, 0.5f, 0.5f },
        { 4, 9.0f, 0.0f, 0.5f, 0.5f },       { 3, 0.3f, 0.0f, 0.5f, 0.5f },   { 4, 0.3f, 0.0f, 0.5f, 0.5f },
        { 3, 9.0f, 0.0f, 0.25f, 0.05f },     { 4, 9.0f, 0.0f, 0.25f, 0.45f }, { 5, 0.25f, 0.75f, 0.25f, 0.75f },
        { 5, 0.25f, 0.75f, 0.625f, 0.875f }, { 5, 2.0f, 0.25f, 0.5f, 0.25f }, { 6, 2.0f, 0.25f, 0.25f, 0.5f },
        { 5, 0.25f, 1.0f, 0.3f, 0.3f },      { 5, 0.0f, 0.75f, 0.3f, 0.3f },  { 6, 0.25f, 0.0f, 0.3f, 0.3f },
        { 7, 4.0f, 0.0f, 0.0f, 0.125f },     { 7, 4.0f, 0.0f, 0.3f, 0.375f }, { 7, 4.0f, 0.0f, 0.99f, 0.875f },
        { 7, 4.0f, 0.0f, 1.0f, 0.875f },     { 7, 2.5f, 0.0f, 0.6f, 0.75f },  { 7, 3.5f, 0.0f, 0.6f, 0.625f },
        { 0, 9.0f, 0.5f, 0.3f, 0.3f },       { 8, 9.0f, 0.5f, 0.3f, 0.3f },   { -1, 9.0f, 0.5f, 0.3f, 0.3f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (Curves::applyCurve (c.x, static_cast<ScaleType> (c.type), c.f, c.b), c.expected, 1.0e-6f)
            << "type " << c.type << " f " << c.f << " b " << c.b << " x " << c.x;
}

TEST (VantorLibCurves, EndsAndIdentity)
{
    for (int type = 1; type <= 4; ++type)
    {
        const auto t = static_cast<ScaleType> (type);
        for (float x : { 0.0f, 0.2f, 0.7f, 1.0f })
            EXPECT_EQ (Curves::applyCurve (x, t, 1.0f, 0.0f), x) << type;
        for (float f : { 0.2f, 3.0f, 9.0f })
        {
            EXPECT_EQ (Curves::applyCurve (0.0f, t, f, 0.0f), 0.0f) << type;
            EXPECT_FLOAT_EQ (Curves::applyCurve (1.0f, t, f, 0.0f), 1.0f) << type;
            EXPECT_EQ (Curves::applyReverseCurve (0.0f, t, f, 0.0f), 0.0f) << type;
            EXPECT_FLOAT_EQ (Curves::applyReverseCurve (1.0f, t, f, 0.0f), 1.0f) << type;
        }
    }
    for (int type = 5; type <= 6; ++type)
    {
        EXPECT_EQ (Curves::applyCurve (0.0f, static_cast<ScaleType> (type), 0.25f, 0.75f), 0.0f);
        EXPECT_FLOAT_EQ (Curves::applyCurve (1.0f, static_cast<ScaleType> (type), 0.25f, 0.75f), 1.0f);
    }
}

TEST (VantorLibCurves, ReverseInvertsTypesOneToSixAndLeavesTheRest)
{
    // The factors above 1 matter for types 5 and 6 too: there the bend sits at 1 / f, as the
    // worked rows with factor 2 show.
    const float factors[][2] = { { 9.0f, 0.1f }, { 0.25f, 0.75f }, { 3.0f, 0.3f } };
    for (int type = 1; type <= 6; ++type)
        for (const auto& fb : factors)
            for (int i = 0; i <= 20; ++i)
            {
                const float x = static_cast<float> (i) / 20.0f;
                const auto t = static_cast<ScaleType> (type);
                EXPECT_NEAR (Curves::applyReverseCurve (Curves::applyCurve (x, t, fb[0], fb[1]), t, fb[0], fb[1]), x,
                             2.0e-6f)
                    << "type " << type << " x " << x;
            }

    EXPECT_NEAR (Curves::applyReverseCurve (0.1f, VantorLib::bentScale, 9.0f, 0.0f), 0.5f, 1.0e-6f);
    // Type 7 sends a whole step to one centre, so no single position can be recovered and the
    // input comes back as it is.
    for (int type : { 0, 7, 8, 100 })
        EXPECT_EQ (Curves::applyReverseCurve (0.3f, static_cast<ScaleType> (type), 4.0f, 0.5f), 0.3f);
}

TEST (VantorLibCurves, StepsWithoutAStepOrOutsideTheSpanStayDefined)
{
    // A factor that rounds to no step leaves the position alone; positions off the span land in an end step.
    // Fewer than one step counts as one step: the middle of the range.
    EXPECT_EQ (Curves::applyCurve (0.3f, VantorLib::steppedScale, 0.0f, 0.0f), 0.5f);
    EXPECT_EQ (Curves::applyCurve (0.3f, VantorLib::steppedScale, 0.4f, 0.0f), 0.5f);
    EXPECT_EQ (Curves::applyCurve (0.3f, VantorLib::steppedScale, -3.0f, 0.0f), 0.5f);
    EXPECT_EQ (Curves::applyCurve (0.3f, VantorLib::steppedScale, NAN, 0.0f), 0.5f);
    EXPECT_EQ (Curves::applyCurve (-2.0f, VantorLib::steppedScale, 4.0f, 0.0f), 0.125f);
    EXPECT_EQ (Curves::applyCurve (7.0f, VantorLib::steppedScale, 4.0f, 0.0f), 0.875f);
    EXPECT_EQ (Curves::applyCurve (NAN, VantorLib::steppedScale, 4.0f, 0.0f), 0.125f);
}
