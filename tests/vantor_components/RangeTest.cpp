/*
 * Checks the conversion between plain values and knob positions from 0 to 1 in both directions,
 * and the ranges the continuous builder makes for a given scale type. Each range is written as
 * minimum, maximum, scale, factor, break value and two flags, and the results are compared with
 * fixed numbers.
 */
#include "vantor_components/parameters/Range.h"
#include "vantor_components/parameters/ParameterDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Everything below is local to this file (the test executables are built in batches).
namespace RangeTestFile
{

using Vantor::ParameterDescriptor;
using Vantor::Range;

TEST (Range, PlainToNormalisedTestsTheMaximumFirst)
{
    // The value 10010 lies halfway, since (10010 - 20) / (20000 - 20) = 0.5, and values outside
    // the limits clamp to 0 or 1.
    const Range<float> frequency{ 20.0f, 20000.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    const struct
    {
        float plain, normalised;
    } cases[] = { { 20000.0f, 1.0f }, { 30000.0f, 1.0f }, { 20.0f, 0.0f }, { 10.0f, 0.0f }, { 10010.0f, 0.5f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (frequency.convertTo0to1 (c.plain), c.normalised) << c.plain;

    // The span is zero here, so 5 has to be caught by the maximum comparison before the minimum
    // one could answer 0 or the span be used as a divisor.
    const Range<float> point{ 5.0f, 5.0f, Vantor::linearScale, 0.0f, 0.0f, true, true };
    EXPECT_EQ (point.convertTo0to1 (5.0f), 1.0f);
    EXPECT_EQ (point.convertTo0to1 (4.0f), 0.0f);
    EXPECT_EQ (point.convertFrom0to1 (0.3f), 5.0f);
    // NaN fails both limit comparisons and must come out as NaN, not as a valid position.
    EXPECT_TRUE (std::isnan (frequency.convertTo0to1 (std::numeric_limits<float>::quiet_NaN())));
}

TEST (Range, NormalisedToPlainFollowsTheCurve)
{
    // Bent by 9: the middle of the knob is a tenth of the span.
    const Range<float> bent{ 0.0f, 100.0f, Vantor::bentScale, 9.0f, 0.0f, true, true };
    EXPECT_NEAR (bent.convertFrom0to1 (0.5f), 10.0f, 1e-4f);
    EXPECT_NEAR (bent.convertTo0to1 (10.0f), 0.5f, 1e-6f);
    EXPECT_EQ (bent.convertFrom0to1 (0.0f), 0.0f);
    EXPECT_EQ (bent.convertFrom0to1 (1.0f), 100.0f);

    // Four steps between -2 and 2: the centres of the steps.
    const Range<float> stepped{ -2.0f, 2.0f, Vantor::steppedScale, 4.0f, 0.0f, true, true };
    // Each step is 1 wide, so 0.1 falls in -2 to -1 with centre -1.5. Position 1 must stay in the
    // last step and not open a fifth.
    EXPECT_FLOAT_EQ (stepped.convertFrom0to1 (0.1f), -1.5f);
    EXPECT_FLOAT_EQ (stepped.convertFrom0to1 (1.0f), 1.5f);

    EXPECT_EQ ((Range<float>{}), (Range<float>{ 0.0f, 1.0f, Vantor::linearScale, 0.0f, 0.0f, true, true }));
}

TEST (Range, BuilderDefaultsPerScaleType)
{
    // The type is an int so that values such as -1 can be cast in; those must get zeros for factor
    // and break value.
    const struct
    {
        int type;
        float factor, breakValue;
    } cases[] = { { 0, 0.0f, 0.0f }, { 1, 9.0f, 0.0f }, { 2, 9.0f, 0.0f }, { 3, 9.0f, 0.0f }, { 4, 9.0f, 0.0f },
                  { 5, 0.5f, 0.1f }, { 6, 0.5f, 0.1f }, { 7, 0.0f, 0.0f }, { 8, 0.0f, 0.0f }, { -1, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        const auto d =
            ParameterDescriptor::Builder::continuous (-60.0f, 6.0f, static_cast<Vantor::ScaleType> (c.type), "dB", 1);
        EXPECT_EQ (d.range, (Range<float>{ -60.0f, 6.0f, static_cast<Vantor::ScaleType> (c.type), c.factor,
                                           c.breakValue, true, true }))
            << "type " << c.type;
        EXPECT_EQ (d.kind, 1);
        EXPECT_EQ (d.decimals, 1);
        EXPECT_EQ (d.unit, Vantor::String ("dB"));
        EXPECT_EQ (d.texts.getSize(), 0);
        EXPECT_EQ (d.flags, 0u);
        EXPECT_TRUE (d.externalName.isEmpty());
        EXPECT_FALSE (static_cast<bool> (d.valueToText));
    }
}

} // namespace RangeTestFile
