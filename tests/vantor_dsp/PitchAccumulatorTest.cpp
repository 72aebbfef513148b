#include "vantor_dsp/pitch/PitchAccumulator.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PitchAccumulatorTestFile
{

namespace
{
using Detector = Vantor::PitchDetector<double>;
using Accumulator = Vantor::PitchAccumulator<double>;

constexpr double rate = 44100.0;

std::vector<double> sine (double hz, int n, int start = 0)
{
    std::vector<double> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = 0.5 * std::sin (2.0 * std::numbers::pi * hz / rate * (start + i));
    return x;
}

/** Records the window of every update; the samples fed are their own indices 1, 2, 3 … */
class RecordingAccumulator : public Vantor::BufferedAccumulator<double, double>
{
public:
    using BufferedAccumulator::BufferedAccumulator;

    std::vector<std::vector<double>> windows;

    void getCurrentValue (double& value) const override { value = static_cast<double> (windows.size()); }

    void feed (int count, int blockSize)
    {
        std::vector<double> block;
        for (int done = 0; done < count;)
        {
            const int n = std::min (blockSize, count - done);
            block.clear();
            for (int i = 0; i < n; ++i)
                block.push_back (static_cast<double> (++fed));
            accumulate (block.data(), n);
            done += n;
        }
    }

    long fed = 0;

protected:
    void update (const double* samples, int n) override { windows.emplace_back (samples, samples + n); }
};

/** The window every update must see: the latest S sample indices, the unfilled start as zeros. */
std::vector<double> expectedWindow (long end, int size)
{
    std::vector<double> window;
    for (long i = end - size + 1; i <= end; ++i)
        window.push_back (i > 0 ? static_cast<double> (i) : 0.0);
    return window;
}
} // namespace

TEST (BufferedAccumulator, FirstUpdateWhenTheWindowFillsThenOnePerHop)
{
    RecordingAccumulator accumulator (4096, 1024);
    for (int block = 1; block <= 8; ++block)
    {
        accumulator.feed (512, 512);
        EXPECT_EQ (accumulator.windows.size(), block < 8 ? 0u : 1u) << "block " << block;
        EXPECT_EQ (accumulator.getNumAccumulatedSamples(), block < 8 ? 0 : 4096);
    }
    accumulator.feed (1024, 512);
    accumulator.feed (1024, 512);
    ASSERT_EQ (accumulator.windows.size(), 3u);
    EXPECT_EQ (accumulator.getNumAccumulatedSamples(), 3 * 1024 + 4096 - 1024);
    EXPECT_EQ (accumulator.getNumSamplesUsed(), 3 * 4096);
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_EQ (accumulator.windows[j], expectedWindow (4096 + 1024 * static_cast<long> (j), 4096)) << j;

    accumulator.reset();
    EXPECT_EQ (accumulator.getNumAccumulatedSamples(), 0);
    EXPECT_EQ (accumulator.getNumSamplesUsed(), 0);
    accumulator.feed (4095, 4095);
    EXPECT_EQ (accumulator.windows.size(), 3u);
    accumulator.feed (1, 1);
    ASSERT_EQ (accumulator.windows.size(), 4u);
    // A fresh window after the reset: nothing of the samples before it.
    EXPECT_EQ (accumulator.windows.back(), expectedWindow (accumulator.fed, 4096));
}

// However the stream is cut into blocks (one sample, odd sizes, blocks spanning several hops), the
// updates fall on the same hop boundaries and see the same windows.
TEST (BufferedAccumulator, BlocksAreSplitAtEveryHopBoundary)
{
    struct Case
    {
        int size, hop, block;
    };
    for (const Case c : { Case{ 4096, 1024, 1 }, Case{ 4096, 1024, 777 }, Case{ 4096, 1024, 5000 },
                          Case{ 4096, 1024, 20000 }, Case{ 64, 0, 100 }, Case{ 16, 40, 7 }, Case{ 16, -3, 9 } })
    {
        SCOPED_TRACE (::testing::Message() << c.size << "/" << c.hop << " in blocks of " << c.block);
        RecordingAccumulator accumulator (c.size, c.hop);
        const int hop = c.hop > 0 ? c.hop : c.size;
        accumulator.feed (30000, c.block);
        const long expectedUpdates = (30000 - c.size) / hop + 1;
        ASSERT_EQ (static_cast<long> (accumulator.windows.size()), expectedUpdates);
        for (std::size_t j = 0; j < accumulator.windows.size(); ++j)
            ASSERT_EQ (accumulator.windows[j], expectedWindow (c.size + hop * static_cast<long> (j), c.size)) << j;
        EXPECT_EQ (accumulator.getHopSize(), hop);
    }
}

TEST (PitchAccumulator, ReportsTheLatestPitchAndZeroAfterReset)
{
    Accumulator accumulator (Detector::firstStrongPeak, 4096, static_cast<float> (rate), 1024);
    double value = -1.0;
    accumulator.getCurrentValue (value);
    EXPECT_EQ (value, 0.0);

    const auto tone = sine (441.0, 8192);
    accumulator.accumulate (tone.data(), 8192);
    EXPECT_EQ (accumulator.getNumUpdates(), 5);
    accumulator.getCurrentValue (value);
    EXPECT_NEAR (value, 0.01, 1e-6);

    accumulator.reset();
    accumulator.getCurrentValue (value);
    EXPECT_EQ (value, 0.0);
    EXPECT_EQ (accumulator.getNumAccumulatedSamples(), 0);
    accumulator.accumulate (tone.data(), 4095);
    EXPECT_EQ (accumulator.getCurrentValue(), 0.0);
    accumulator.accumulate (tone.data(), 1);
    EXPECT_NEAR (accumulator.getCurrentValue(), 0.01, 1e-6);
}

// A window of digital silence reads 0, not the fallback lag of N/2; a constant still reads that lag.
TEST (PitchAccumulator, SilenceReadsZeroButAConstantDoesNot)
{
    Accumulator accumulator (Detector::firstStrongPeak, 4096, static_cast<float> (rate), 1024);
    const auto tone = sine (441.0, 8192);
    accumulator.accumulate (tone.data(), 8192);
    const double pitch = accumulator.getCurrentValue();

    // The window still holds part of the tone for three more updates.
    const std::vector<double> silence (1024, 0.0);
    for (int update = 1; update <= 3; ++update)
    {
        accumulator.accumulate (silence.data(), 1024);
        EXPECT_GT (accumulator.getCurrentValue(), 0.0) << update;
    }
    accumulator.accumulate (silence.data(), 1024);
    EXPECT_EQ (accumulator.getCurrentValue(), 0.0);
    EXPECT_NE (pitch, 0.0);

    // The lag N/2, give or take the refinement of flat differences.
    const std::vector<double> dc (4096, 0.3);
    accumulator.accumulate (dc.data(), 4096);
    EXPECT_NEAR (1.0 / accumulator.getCurrentValue(), 2048.0, 1.0);
    EXPECT_NEAR (accumulator.getCurrentValue() * rate, 21.5, 0.05);

    // A subnormal-level signal is silence as well.
    const std::vector<double> tiny (4096, 1e-30);
    accumulator.accumulate (tiny.data(), 4096);
    EXPECT_EQ (accumulator.getCurrentValue(), 0.0);
}

// Samples that are not finite never reach the current value: it keeps the last pitch until they
// have left the window.
TEST (PitchAccumulator, NonFiniteSamplesKeepTheLastPitch)
{
    for (const double bad :
         { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e200 })
    {
        SCOPED_TRACE (bad);
        Accumulator accumulator (Detector::firstStrongPeak, 4096, static_cast<float> (rate), 1024);
        const auto first = sine (441.0, 8192);
        accumulator.accumulate (first.data(), 8192);
        const double pitch = accumulator.getCurrentValue();

        auto burst = sine (300.0, 1024, 8192);
        burst[100] = bad;
        burst[101] = -bad;
        accumulator.accumulate (burst.data(), 1024);
        for (int hop = 1; hop < 4; ++hop)
        {
            const auto clean = sine (300.0, 1024, 8192 + 1024 * hop);
            accumulator.accumulate (clean.data(), 1024);
            EXPECT_EQ (accumulator.getCurrentValue(), pitch) << hop;
        }
        // The burst has left the window.
        const auto clean = sine (300.0, 1024, 8192 + 4096);
        accumulator.accumulate (clean.data(), 1024);
        EXPECT_NEAR (accumulator.getCurrentValue() * rate, 300.0, 0.01);

        accumulator.accumulate (burst.data(), 1024);
        accumulator.reset();
        EXPECT_EQ (accumulator.getCurrentValue(), 0.0);
    }
}

TEST (PitchAccumulator, UnusableWindowSizesReadZero)
{
    const auto tone = sine (441.0, 20000);
    for (const int size : { 0, -4, 3, 6, 65536 })
    {
        SCOPED_TRACE (size);
        Accumulator accumulator (Detector::firstStrongPeak, size, static_cast<float> (rate), 0);
        accumulator.accumulate (tone.data(), 20000);
        EXPECT_EQ (accumulator.getCurrentValue(), 0.0);
    }
}

TEST (PitchAccumulator, AccumulateAllocatesNothing)
{
    Accumulator accumulator (Detector::firstStrongPeak, 4096, static_cast<float> (rate), 1024);
    const auto tone = sine (441.0, 20000);
    const std::vector<double> silence (5000, 0.0);
    tessivar::test::AllocationScope scope;
    accumulator.accumulate (tone.data(), 20000);
    accumulator.accumulate (silence.data(), 5000);
    const auto updates = accumulator.getNumUpdates();
    accumulator.reset();
    accumulator.accumulate (tone.data(), 512);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_EQ (updates, (25000 - 4096) / 1024 + 1);
}

} // namespace PitchAccumulatorTestFile
