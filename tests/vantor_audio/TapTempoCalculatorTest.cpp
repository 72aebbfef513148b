#include "vantor_audio/tempo/TapTempoCalculator.h"
#include "vantor_audio/tempo/MonotonicClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace TapTempoCalculatorTestFile
{

using Vantor::TapTempoCalculator;

TEST (TapTempoCalculator, NewCalculatorHasNoRate)
{
    TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    EXPECT_EQ (calculator.getTapRateMillis(), -1.0);
    EXPECT_EQ (calculator.getBpm(), 2.0);
}

TEST (TapTempoCalculator, ARateNeedsAFullSeriesAfterCreation)
{
    TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    EXPECT_FALSE (calculator.tapAsync (10000)); // still reaches back to the zeroed times
    EXPECT_FALSE (calculator.tapAsync (10500));
    EXPECT_EQ (calculator.getTapRateMillis(), -1.0);
    EXPECT_TRUE (calculator.tapAsync (11000));
    EXPECT_EQ (calculator.getTapRateMillis(), 500.0);
    EXPECT_EQ (calculator.getBpm(), 120.0);
}

TEST (TapTempoCalculator, TempoIsSixtyThousandOverTheIntervalWithinTheBounds)
{
    const struct
    {
        long long interval;
        bool accepted;
        double rate, bpm;
    } cases[] = {
        { 500, true, 500.0, 120.0 },  { 100, true, 100.0, 600.0 }, { 50, true, 50.0, 960.0 }, // 1200 clamped
        { 3000, true, 3000.0, 20.0 }, { 3001, false, -1.0, 2.0 },  { 1, true, 1.0, 960.0 },
        { 29999, false, -1.0, 2.0 },
    };
    for (const auto& c : cases)
    {
        TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
        const long long start = 100000;
        bool last = false;
        for (int i = 0; i < 3; ++i)
            last = calculator.tapAsync (start + i * c.interval);
        EXPECT_EQ (last, c.accepted) << c.interval;
        EXPECT_EQ (calculator.getTapRateMillis(), c.rate) << c.interval;
        EXPECT_EQ (calculator.getBpm(), c.bpm) << c.interval;
    }
}

TEST (TapTempoCalculator, ALongPauseKeepsTheRateUntilTwoGoodIntervals)
{
    TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    calculator.tapAsync (1000);
    calculator.tapAsync (1500);
    EXPECT_TRUE (calculator.tapAsync (2000));
    EXPECT_EQ (calculator.getBpm(), 120.0);

    EXPECT_FALSE (calculator.tapAsync (5500)); // 3500 > 3000
    EXPECT_EQ (calculator.getTapRateMillis(), 500.0);
    EXPECT_FALSE (calculator.tapAsync (6500)); // the 3500 interval is still in the series
    EXPECT_EQ (calculator.getTapRateMillis(), 500.0);
    EXPECT_TRUE (calculator.tapAsync (7500));
    EXPECT_EQ (calculator.getTapRateMillis(), 1000.0);
    EXPECT_EQ (calculator.getBpm(), 60.0);
}

TEST (TapTempoCalculator, UnevenTapsAverageTheIntervals)
{
    TapTempoCalculator calculator (4, 3000, 2.0, 960.0);
    for (long long t : { 10000LL, 10400LL, 11000LL })
        EXPECT_FALSE (calculator.tapAsync (t));
    EXPECT_TRUE (calculator.tapAsync (11500)); // (11500 - 10000) / 3
    EXPECT_EQ (calculator.getTapRateMillis(), 500.0);
}

TEST (TapTempoCalculator, TapsThatDoNotMoveForwardAreNotRecorded)
{
    TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    calculator.tapAsync (1000);
    calculator.tapAsync (1500);
    EXPECT_TRUE (calculator.tapAsync (2000));

    // A repeated or earlier time would give an interval of 0 or less and a tempo far outside
    // what was tapped; it is dropped and the series goes on from the last good tap.
    EXPECT_FALSE (calculator.tapAsync (2000));
    EXPECT_FALSE (calculator.tapAsync (1200));
    EXPECT_EQ (calculator.getTapRateMillis(), 500.0);
    EXPECT_TRUE (calculator.tapAsync (2250)); // intervals 250 and 500
    EXPECT_EQ (calculator.getTapRateMillis(), 375.0);
}

TEST (TapTempoCalculator, AHistoryOfFewerThanTwoTapsIsTwo)
{
    TapTempoCalculator calculator (1, 3000, 2.0, 960.0);
    EXPECT_EQ (calculator.getHistorySize(), 2);
    calculator.tapAsync (1000);
    EXPECT_TRUE (calculator.tapAsync (1250));
    EXPECT_EQ (calculator.getBpm(), 240.0);
}

TEST (TapTempoCalculator, TapReadsTheMonotonicClock)
{
    TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    const long long before = Vantor::MonotonicClock::getMilliseconds();
    // Far from the zeros the history starts with, however recently the machine booted: the first two taps of a fresh
    // calculator never give a tempo.
    EXPECT_GE (before, 1'000'000'000);
    EXPECT_FALSE (calculator.tap());
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_FALSE (calculator.tap());
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_TRUE (calculator.tap());
    const long long after = Vantor::MonotonicClock::getMilliseconds();
    EXPECT_GE (calculator.getTapRateMillis(), 29.0);
    EXPECT_LE (calculator.getTapRateMillis(), static_cast<double> (after - before) / 2.0 + 1.0);
}

} // namespace TapTempoCalculatorTestFile
