#include "vantor_dsp/pitch/PitchDetector.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PitchDetectorTestFile
{

using Detector = Vantor::PitchDetector<double>;

namespace
{
constexpr double rate = 44100.0;
constexpr int windowSize = 4096;

std::vector<double> sine (double hz, double phase, int n = windowSize)
{
    std::vector<double> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] = std::sin (2.0 * std::numbers::pi * hz / rate * i + phase);
    return x;
}

double cents (double frequency, double hz)
{
    return 1200.0 * std::log2 (frequency * rate / hz);
}

Detector::PitchInfo detect (Detector& detector, const std::vector<double>& x, int algorithm)
{
    Detector::PitchInfo info;
    detector.detect (x.data(), static_cast<Detector::Algorithm> (algorithm), info);
    return info;
}
} // namespace

// From a bass's low B upwards: below about 220 Hz the autocorrelation's peak lies lags short of the period, so
// this is where reading the peak instead of the difference's valley shows. An octave off is folded away, as the
// tuner shows only the pitch class.
TEST (PitchDetector, SinesFrom30HzTo2kHzWithinPointFifteenCentAtAnyPhase)
{
    Detector detector (windowSize, static_cast<float> (rate));
    for (double hz = 30.0; hz <= 2000.0; hz *= 1.037)
        for (int p = 0; p < 8; ++p)
        {
            const auto info = detect (detector, sine (hz, p * std::numbers::pi / 4.0), 2);
            const double off = cents (info.frequency, hz);
            ASSERT_LE (std::abs (off - 1200.0 * std::round (off / 1200.0)), 0.15)
                << hz << " Hz, phase " << p << "π/4: " << info.frequency * rate << " Hz";
        }
}

TEST (PitchDetector, PeriodOfAHundredSamplesAndTheLowEString)
{
    Detector detector (windowSize, static_cast<float> (rate));
    const auto exact = detect (detector, sine (441.0, 0.0), 2);
    EXPECT_NEAR (exact.frequency, 0.01, 0.01 * 1e-4);
    EXPECT_NEAR (exact.clarity, 1.0, 1e-9);

    // 82.41 Hz with its second and third harmonics at 0.6 and 0.4, at phase 0 and wherever else a window may start
    // (octaves folded, as the tuner shows the pitch class).
    for (int p = 0; p < 8; ++p)
    {
        std::vector<double> string (windowSize);
        for (int i = 0; i < windowSize; ++i)
        {
            const double w = 2.0 * std::numbers::pi * 82.41 / rate * i + p * std::numbers::pi / 4.0;
            string[static_cast<std::size_t> (i)] = std::sin (w) + 0.6 * std::sin (2.0 * w) + 0.4 * std::sin (3.0 * w);
        }
        const auto low = detect (detector, string, 2);
        const double off = cents (low.frequency, 82.41);
        EXPECT_LE (std::abs (off - 1200.0 * std::round (off / 1200.0)), 0.05)
            << "phase " << p << "π/4: " << low.frequency * rate << " Hz";
        if (p == 0)
        {
            EXPECT_LE (std::abs (off), 0.05) << low.frequency * rate;
        }
        EXPECT_GT (low.clarity, 0.99);
    }
}

TEST (PitchDetector, CumulativeDifferenceWithinATenthOfACentFrom100HzTo1kHz)
{
    Detector detector (windowSize, static_cast<float> (rate));
    for (double hz = 100.0; hz <= 1000.0; hz *= 1.07)
        for (int p = 0; p < 4; ++p)
        {
            const auto info = detect (detector, sine (hz, p * std::numbers::pi / 2.0 + 0.3), 3);
            ASSERT_LE (std::abs (cents (info.frequency, hz)), 0.1) << hz << " Hz, phase " << p;
            EXPECT_GT (info.clarity, 0.9);
            EXPECT_LE (info.clarity, 1.0);
        }
}

// Algorithms 0 and 1 score every multiple of a sine's period alike: whichever they pick is a whole
// number of periods.
TEST (PitchDetector, CorrelationAlgorithmsReturnAWholeNumberOfPeriods)
{
    Detector detector (windowSize, static_cast<float> (rate));
    for (const double hz : { 150.3, 300.0, 441.0, 1000.0, 1733.0 })
        for (const int algorithm : { 0, 1 })
        {
            SCOPED_TRACE (::testing::Message() << hz << " Hz, algorithm " << algorithm);
            const double period = rate / hz;
            const double lag = 1.0 / detect (detector, sine (hz, 0.3), algorithm).frequency;
            const double periods = std::round (lag / period);
            EXPECT_GE (periods, 1.0);
            EXPECT_NEAR (lag, periods * period, 0.05);
        }
}

// Silence and a constant never turn the autocorrelation negative: the lag falls back to N/2.
TEST (PitchDetector, SilenceAndAConstantGiveHalfTheWindow)
{
    Detector detector (windowSize, static_cast<float> (rate));
    const std::vector<double> silence (windowSize, 0.0);
    for (const int algorithm : { 0, 1, 2, 7, -1 })
    {
        SCOPED_TRACE (algorithm);
        const auto quiet = detect (detector, silence, algorithm);
        EXPECT_EQ (quiet.frequency, 1.0 / (windowSize / 2));
        EXPECT_EQ (quiet.clarity, 0.0);
        // The differences of a constant are flat but for rounding noise, which the refinement may
        // follow by less than one lag.
        for (const double level : { 0.25, -0.3, 1e-3 })
            EXPECT_NEAR (1.0 / detect (detector, std::vector<double> (windowSize, level), algorithm).frequency,
                         windowSize / 2, 1.0)
                << level;
    }
}

// Values outside 0-3 are the tuner's algorithm.
TEST (PitchDetector, UndefinedAlgorithmsBehaveAsAlgorithm2)
{
    Detector detector (windowSize, static_cast<float> (rate));
    for (const double hz : { 113.25, 220.5, 700.0 })
    {
        const auto x = sine (hz, std::numbers::pi / 2.0);
        const auto expected = detect (detector, x, 2);
        for (const int algorithm : { 4, 99, -3 })
        {
            const auto info = detect (detector, x, algorithm);
            EXPECT_EQ (info.frequency, expected.frequency);
            EXPECT_EQ (info.clarity, expected.clarity);
        }
    }
}

TEST (PitchDetector, RefusesWindowsThatAreNotPowersOfTwoFrom4To32768)
{
    for (const int n : { -8, 0, 1, 2, 3, 6, 100, 4095, 65536 })
    {
        SCOPED_TRACE (n);
        Detector detector (n, static_cast<float> (rate));
        EXPECT_FALSE (detector.isUsable());
        const std::vector<double> x (static_cast<std::size_t> (std::max (n, 1)), 0.5);
        Detector::PitchInfo info{ 7.0, 7.0 };
        detector.detect (x.data(), Detector::firstStrongPeak, info);
        EXPECT_EQ (info.frequency, 0.0);
        EXPECT_EQ (info.clarity, 0.0);
    }
    for (const int n : { 4, 8, 32768 })
        EXPECT_TRUE (Detector (n, static_cast<float> (rate)).isUsable()) << n;
}

// The smallest windows read the energies two lags past N/2 and the autocorrelation up to N/2 + 1: with
// the sanitizers on, this is where an access past the buffers would show.
TEST (PitchDetector, SmallWindowsStayInsideTheirBuffers)
{
    std::mt19937 engine (5);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    for (const int n : { 4, 8, 16 })
    {
        Detector detector (n, static_cast<float> (rate));
        for (int trial = 0; trial < 50; ++trial)
        {
            std::vector<double> x (static_cast<std::size_t> (n));
            for (auto& v : x)
                v = trial % 5 == 0 ? 0.0 : uniform (engine);
            for (const int algorithm : { 0, 1, 2, 3 })
            {
                const auto info = detect (detector, x, algorithm);
                EXPECT_GE (info.clarity, 0.0);
                EXPECT_LE (info.clarity, 1.0);
                EXPECT_TRUE (std::isfinite (info.frequency));
                // The chosen lag lies in 1 .. N/2 and the refinement moves it by less than one.
                if (algorithm != 3)
                {
                    EXPECT_GT (info.frequency, 1.0 / (n / 2 + 1));
                }
            }
        }
    }
}

TEST (PitchDetector, DetectAllocatesNothing)
{
    Detector detector (windowSize, static_cast<float> (rate));
    const auto x = sine (441.0, 0.0);
    Detector::PitchInfo info;
    tessivar::test::AllocationScope scope;
    for (const int algorithm : { 0, 1, 2, 3 })
        detector.detect (x.data(), static_cast<Detector::Algorithm> (algorithm), info);
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace PitchDetectorTestFile
