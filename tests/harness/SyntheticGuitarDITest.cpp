// The synthetic guitar DI of the model tests: repeatable, at the requested peak, length and rate, different per
// seed, with the E2 and E5 strings sounding and with pauses of silence.

#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SyntheticGuitarDITestFile
{

namespace
{
using tessivar::test::syntheticGuitarDI;
using tessivar::test::SyntheticGuitarDISettings;

double largest (const std::vector<double>& x)
{
    double peak = 0.0;
    for (const double v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

/** Power of x at f Hz (Goertzel). */
double power (const std::vector<double>& x, double f, double rate)
{
    const double w = 2.0 * std::numbers::pi * f / rate;
    double s1 = 0.0, s2 = 0.0;
    for (const double v : x)
    {
        const double s = v + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2;
}

TEST (SyntheticGuitarDI, RepeatableAtTheRequestedPeakAndLength)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 176400.0, 192000.0 })
    {
        SyntheticGuitarDISettings settings;
        settings.sampleRate = rate;
        settings.seconds = 3.0;
        settings.peak = 0.8;
        const auto a = syntheticGuitarDI (settings);
        const auto b = syntheticGuitarDI (settings);
        ASSERT_EQ (a.size(), static_cast<size_t> (3.0 * rate));
        EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (double)), 0) << rate;
        EXPECT_NEAR (largest (a), 0.8, 1e-15) << rate;
        for (const double v : a)
            ASSERT_TRUE (std::isfinite (v) && (v == 0.0 || std::abs (v) > 1e-300));
    }
    SyntheticGuitarDISettings hot;
    hot.peak = std::pow (10.0, 12.0 / 20.0);
    hot.seconds = 2.0;
    EXPECT_NEAR (largest (syntheticGuitarDI (hot)), 3.981071705534972, 1e-12);
}

TEST (SyntheticGuitarDI, SeedsPlayDifferentPieces)
{
    SyntheticGuitarDISettings one, two;
    one.seconds = two.seconds = 5.0;
    two.seed = 2;
    const auto a = syntheticGuitarDI (one);
    const auto b = syntheticGuitarDI (two);
    double difference = 0.0;
    for (size_t n = 0; n < a.size(); ++n)
        difference = std::max (difference, std::abs (a[n] - b[n]));
    EXPECT_GT (difference, 0.1);
}

TEST (SyntheticGuitarDI, PlaysLowAndHighEAndPauses)
{
    SyntheticGuitarDISettings settings;
    settings.seconds = 40.0;
    settings.seed = 7;
    const auto x = syntheticGuitarDI (settings);
    const double rate = settings.sampleRate;

    // Frames whose strongest note (by the power at the fundamentals of E2 to E5) is the low E, and frames where it
    // is E5.
    constexpr size_t frame = 4096;
    int lowE = 0, highE = 0;
    for (size_t start = 0; start + frame <= x.size(); start += frame)
    {
        const std::vector<double> part (x.begin() + static_cast<long> (start),
                                        x.begin() + static_cast<long> (start + frame));
        int strongest = 40;
        double most = 0.0;
        for (int note = 40; note <= 76; ++note)
        {
            const double p = power (part, 440.0 * std::pow (2.0, (note - 69) / 12.0), rate);
            if (p > most)
            {
                most = p;
                strongest = note;
            }
        }
        lowE += strongest == 40;
        highE += strongest == 76;
    }
    EXPECT_GT (lowE, 0);
    EXPECT_GT (highE, 0);

    // Pauses: stretches of at least a quarter second below -100 dB of the peak.
    int pauses = 0;
    size_t quiet = 0;
    for (const double v : x)
    {
        quiet = std::abs (v) < 1e-5 * settings.peak ? quiet + 1 : 0;
        pauses += quiet == static_cast<size_t> (0.25 * rate);
    }
    EXPECT_GE (pauses, 3);
}

} // namespace

} // namespace SyntheticGuitarDITestFile
