#include "VantorLib/models/common/PendingValue.h"
#include "VantorLib/models/common/PositionReading.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpModelHelpersTestFile
{

using VantorLib::readClampedPosition;
using VantorLib::readPosition;

TEST (AmpModelPositionReading, MapsEveryFiniteInRangeValueAndRejectsTheRest)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value;
        int positions;
        std::optional<int> expected;
    };
    const Case cases[] = {
        // Three positions: trunc (3 v), 3 read as 2.
        { 0.0f, 3, 0 },
        { 0.33f, 3, 0 },
        { 0.34f, 3, 1 },
        { 0.66f, 3, 1 },
        { 0.67f, 3, 2 },
        { 1.0f, 3, 2 },
        { -0.5f, 3, -1 }, // truncated toward zero: -1.5 reads -1
        { -0.2f, 3, 0 },  // -0.6 truncates to 0
        { 2.0f, 3, 5 },   // 6 and above lose one: a caller accepting 0 .. 2 ignores it
        // Two positions.
        { 0.49f, 2, 0 },
        { 0.5f, 2, 1 },
        { 1.0f, 2, 1 },
        { 1.5f, 2, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.value << " of " << c.positions);
        EXPECT_EQ (readPosition (c.value, c.positions), c.expected);
    }
    // A product outside the int range, or not finite, is no position at all.
    EXPECT_EQ (readPosition (1.0e9f, 3), std::nullopt);
    EXPECT_EQ (readPosition (-1.0e9f, 3), std::nullopt);
    EXPECT_EQ (readPosition (inf, 3), std::nullopt);
    EXPECT_EQ (readPosition (-inf, 2), std::nullopt);
    EXPECT_EQ (readPosition (nan, 2), std::nullopt);
    // The last float below 2^31 still truncates; 2^31 itself does not.
    EXPECT_EQ (readPosition (2147483520.0f, 1), 2147483519);
    EXPECT_EQ (readPosition (2147483648.0f, 1), std::nullopt);
    EXPECT_EQ (readPosition (-2147483648.0f, 1), -2147483647 - 1);
}

TEST (AmpModelPositionReading, ClampedReadingAlwaysGivesAPositionExceptForNaN)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, int> cases[] = { { 0.0f, 0 },    { 0.49f, 0 },    { 0.5f, 1 },  { 1.0f, 1 },
                                            { 1.5f, 1 },    { 7.0f, 1 },     { -0.5f, 0 }, { -3.0f, 0 },
                                            { 1.0e30f, 1 }, { -1.0e30f, 0 }, { inf, 1 },   { -inf, 0 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (readClampedPosition (value, 2), expected) << value;
    EXPECT_EQ (readClampedPosition (std::numeric_limits<float>::quiet_NaN(), 2), std::nullopt);
}

TEST (AmpModelPendingValue, TakesTheNewestValueOncePerChange)
{
    VantorLib::PendingValue<float> pending (0.25f);
    float applied = -1.0f;
    EXPECT_FALSE (pending.take (applied));
    EXPECT_EQ (applied, -1.0f);
    EXPECT_EQ (pending.peek(), 0.25f);

    pending.set (0.5f);
    pending.set (0.75f); // the newest wins
    EXPECT_TRUE (pending.take (applied));
    EXPECT_EQ (applied, 0.75f);
    EXPECT_FALSE (pending.take (applied));

    pending.set (0.75f); // the same value again still counts as a change
    EXPECT_TRUE (pending.take (applied));
    EXPECT_EQ (applied, 0.75f);
}

} // namespace AmpModelHelpersTestFile
