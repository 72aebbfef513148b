// The properties every amp model keeps, one row per model (AmpModelRows.h): hot renders stay finite and bounded,
// the output does not depend on the block sizes, silence decays, a NaN burst is cured by a memory reset, the rate
// hook and the reset leave nothing behind, the golden render holds, and the gain knob adds distortion.
//
// The golden renders live in tests/data/amp_models/<model>.f32 (float32, little endian). Run the suite with
// TESSIVAR_UPDATE_GOLDEN=1 to rewrite them; it prints the largest change.

#include "AmpModelRows.h"

#include "AllocationCounter.h"
#include "HarmonicDistortion.h"
#include "SyntheticGuitarDI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpModelPropertiesTestFile
{

using tessivar::test::AmpModelRow;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double longSeconds = 2.0; // the sanitizer builds run short renders of the same
constexpr double mixSeconds = 2.0;
constexpr double determinismSeconds = 2.0;
#else
constexpr double longSeconds = 60.0;
constexpr double mixSeconds = 10.0;
constexpr double determinismSeconds = 10.0;
#endif

using Wrapper = AmpModelRow::Wrapper;

std::vector<double> guitar (const AmpModelRow& row, double seconds, double peak, std::uint64_t seed = 1)
{
    return tessivar::test::syntheticGuitarDI ({ row.nativeRate, seconds, seed, peak });
}

/** The wrapper with the amp simulator's fixed settings. */
std::unique_ptr<Wrapper> build (const AmpModelRow& row, float rate)
{
    auto w = row.make (rate);
    for (const auto& [index, value] : row.fixedSettings)
        w->setParameterValue (index, value);
    return w;
}

void render (Wrapper& w, std::vector<double>& buffer, int block = 512)
{
    for (size_t p = 0; p < buffer.size(); p += static_cast<size_t> (block))
        w.processMono (buffer.data() + p, buffer.data() + p,
                       static_cast<int> (std::min (buffer.size() - p, static_cast<size_t> (block))));
}

/** 200 ms of silence through each chain, so that any construction hand-over is taken up, and its crossfade done
    (the longest, a reactive power amp's, lasts 150 ms), before a comparison. */
void warmUp (const AmpModelRow& row, Wrapper& w, float rate)
{
    std::vector<double> silence (static_cast<size_t> (std::ceil (0.2 * rate)), 0.0);
    if (row.channelIndex < 0)
    {
        render (w, silence);
        return;
    }
    for (float channel : { 0.0f, 1.0f })
    {
        std::vector<double> s (silence);
        w.setParameterValue (row.channelIndex, channel);
        render (w, s);
    }
    for (const auto& [index, value] : row.fixedSettings)
        w.setParameterValue (index, value);
}

struct Summary
{
    bool finite = true;
    double peak = 0.0;
};

Summary summarise (const std::vector<double>& y)
{
    Summary s;
    for (double v : y)
    {
        s.finite = s.finite && std::isfinite (v);
        s.peak = std::max (s.peak, std::abs (v));
    }
    return s;
}

bool identical (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
}

/** Total harmonic distortion of a 1 kHz sine of the given amplitude, measured over 0.2 s after 0.3 s. */
double thdAt1kHz (const AmpModelRow& row, float gain, double amplitude)
{
    auto w = build (row, row.nativeRate);
    w->setParameterValue (row.gainIndex, gain);
    const size_t settle = static_cast<size_t> (0.3 * row.nativeRate), window = 882 * 40; // 200 periods at 176.4 kHz
    std::vector<double> y = tessivar::test::sineSamples (amplitude, 1000.0, row.nativeRate, settle + window);
    render (*w, y);
    return tessivar::test::totalHarmonicDistortion (y, settle, window, 1000.0, row.nativeRate);
}

std::string goldenPath (const AmpModelRow& row)
{
    return std::string (TESSIVAR_SOURCE_DIR) + "/tests/data/amp_models/" + row.name + ".f32";
}

class AmpModelProperties : public testing::TestWithParam<AmpModelRow>
{
};
} // namespace

TEST_P (AmpModelProperties, HotRendersStayFiniteAndBounded)
{
    const AmpModelRow& row = GetParam();
    const int numParameters = row.make (row.nativeRate)->getNumParameters();
    struct Setting
    {
        std::string label;
        std::vector<float> values; // empty: the defaults with the fixed settings
        double seconds;
    };
    std::vector<Setting> settings = {
        { "all 0", std::vector<float> (static_cast<size_t> (numParameters), 0.0f), longSeconds },
        { "all 1", std::vector<float> (static_cast<size_t> (numParameters), 1.0f), longSeconds },
        { "defaults", {}, mixSeconds }
    };
    std::mt19937 random (5150);
    for (int mix = 0; mix < 4; ++mix)
    {
        Setting s{ "mix " + std::to_string (mix), {}, mixSeconds };
        for (int i = 0; i < numParameters; ++i)
            s.values.push_back (static_cast<float> (random() % 2));
        settings.push_back (s);
    }
    const std::vector<double> hot = guitar (row, longSeconds, 3.981);
    for (const Setting& s : settings)
    {
        auto w = build (row, row.nativeRate);
        for (int i = 1; i < static_cast<int> (s.values.size()); ++i) // "Status" (index 0) stays on
            if (i != row.heldSelectorIndex)
                w->setParameterValue (i, s.values[static_cast<size_t> (i)]);
        std::vector<double> y (hot.begin(), hot.begin() + static_cast<long> (s.seconds * row.nativeRate));
        render (*w, y);
        const Summary summary = summarise (y);
        EXPECT_TRUE (summary.finite) << s.label;
        EXPECT_LE (summary.peak, row.outputBound) << s.label;
    }
}

TEST_P (AmpModelProperties, OutputDoesNotDependOnTheBlockSizes)
{
    const AmpModelRow& row = GetParam();
    auto a = build (row, row.nativeRate), b = build (row, row.nativeRate);
    for (int i = 1; i < a->getNumParameters(); ++i)
    {
        if (i == row.heldSelectorIndex)
            continue;
        a->setParameterValue (i, 1.0f);
        b->setParameterValue (i, 1.0f);
    }
    std::vector<double> x = guitar (row, determinismSeconds, 3.981), y (x);
    render (*a, x, 128);
    std::mt19937 random (42);
    for (size_t p = 0; p < y.size();)
    {
        const size_t n = std::min (y.size() - p, static_cast<size_t> (1 + random() % 4096));
        b->processMono (y.data() + p, y.data() + p, static_cast<int> (n));
        p += n;
    }
    EXPECT_TRUE (identical (x, y));
}

TEST_P (AmpModelProperties, SilenceAfterConstructionDecays)
{
    const AmpModelRow& row = GetParam();
    auto w = row.make (row.nativeRate);
    std::vector<double> y (static_cast<size_t> (2.0 * row.nativeRate), 0.0);
    render (*w, y);
    EXPECT_TRUE (summarise (y).finite);
    const std::vector<double> tail (y.end() - static_cast<long> (0.5 * row.nativeRate), y.end());
    EXPECT_LT (summarise (tail).peak, 1e-5 * row.outputBound / 2.0);
}

TEST_P (AmpModelProperties, EmptyBlocksSeparateBuffersAndIndicesOutsideTheModel)
{
    const AmpModelRow& row = GetParam();
    auto a = build (row, row.nativeRate), b = build (row, row.nativeRate);
    const int count = a->getNumParameters();

    // Blocks of 0 (or fewer) samples write nothing; indices -1 and count change nothing.
    double sentinel[2] = { 123.0, 456.0 };
    a->processMono (sentinel, sentinel, 0);
    a->processMono (sentinel, sentinel, -5);
    EXPECT_EQ (sentinel[0], 123.0);
    EXPECT_EQ (sentinel[1], 456.0);
    a->setParameterValue (-1, 0.9f);
    a->setParameterValue (count, 0.9f);

    // A separate output buffer gives what processing in place gives.
    std::vector<double> input = guitar (row, 0.1, 1.0);
    std::vector<double> separate (input.size()), inPlace (input);
    for (size_t p = 0; p < input.size(); p += 512)
    {
        const int n = static_cast<int> (std::min<size_t> (512, input.size() - p));
        a->processMono (input.data() + p, separate.data() + p, n);
    }
    render (*b, inPlace);
    EXPECT_TRUE (identical (separate, inPlace));
}

TEST_P (AmpModelProperties, ANaNBurstIsCuredByAMemoryReset)
{
    const AmpModelRow& row = GetParam();
    auto burnt = build (row, row.nativeRate), clean = build (row, row.nativeRate);
    warmUp (row, *burnt, row.nativeRate);
    warmUp (row, *clean, row.nativeRate);
    row.takeNewtonCounts (*burnt);
    row.takeNewtonCounts (*clean);

    std::vector<double> nan (512, std::numeric_limits<double>::quiet_NaN()), silence (512, 0.0);
    burnt->processMono (nan.data(), nan.data(), 512);
    clean->processMono (silence.data(), silence.data(), 512);
    const auto burntCounts = row.takeNewtonCounts (*burnt), cleanCounts = row.takeNewtonCounts (*clean);
    EXPECT_FALSE (std::isfinite (nan[511]));
    EXPECT_LE (burntCounts.iterations, cleanCounts.iterations);
    EXPECT_LE (burntCounts.worst, cleanCounts.worst);

    // The reset as the signal chain's guard makes it, on the audio thread: nothing allocated.
    tessivar::test::AllocationScope scope;
    burnt->resetMemory();
    clean->resetMemory();
    EXPECT_EQ (scope.count(), 0u);

    std::vector<double> a = guitar (row, 0.5, 0.5), b (a);
    render (*burnt, a);
    render (*clean, b);
    EXPECT_TRUE (identical (a, b));
    EXPECT_TRUE (summarise (a).finite);
}

TEST_P (AmpModelProperties, RateHookAndResetLeaveNothingBehind)
{
    const AmpModelRow& row = GetParam();
    // Re-rate: A built at 176.4 kHz and moved to 192 kHz, B built at 192 kHz.
    {
        auto a = build (row, 176400.0f), b = build (row, 192000.0f);
        a->setSampleRate (192000.0f);
        warmUp (row, *a, 192000.0f);
        warmUp (row, *b, 192000.0f);
        a->resetMemory();
        b->resetMemory();
        std::vector<double> x = tessivar::test::syntheticGuitarDI ({ 192000.0, 0.5, 3, 1.0 }), y (x);
        render (*a, x);
        render (*b, y);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max (worst, std::abs (x[i] - y[i]));
        EXPECT_LE (worst, 1e-12 * row.outputBound);
    }
    // Reset: A rendered 1 s of DI, B only the warm-up.
    {
        auto a = build (row, row.nativeRate), b = build (row, row.nativeRate);
        warmUp (row, *a, row.nativeRate);
        warmUp (row, *b, row.nativeRate);
        std::vector<double> second = guitar (row, 1.0, 1.0, 7);
        render (*a, second);
        a->resetMemory();
        b->resetMemory();
        std::vector<double> x = guitar (row, 0.5, 1.0), y (x);
        render (*a, x);
        render (*b, y);
        EXPECT_TRUE (identical (x, y));
    }
}

TEST_P (AmpModelProperties, GoldenRender)
{
    const AmpModelRow& row = GetParam();
    auto w = build (row, row.nativeRate);
    std::vector<double> y = guitar (row, 0.5, 0.5); // -6 dBFS peaks
    render (*w, y);

    const std::string path = goldenPath (row);
    std::vector<float> golden;
    {
        std::ifstream file (path, std::ios::binary);
        if (file)
        {
            golden.resize (y.size());
            file.read (reinterpret_cast<char*> (golden.data()), static_cast<std::streamsize> (golden.size() * 4));
            if (file.gcount() != static_cast<std::streamsize> (golden.size() * 4))
                golden.clear();
        }
    }
    double largest = golden.empty() ? std::numeric_limits<double>::infinity() : 0.0;
    for (size_t i = 0; i < golden.size(); ++i)
        largest = std::max (largest, std::abs (y[i] - static_cast<double> (golden[i])));

    if (const char* update = std::getenv ("TESSIVAR_UPDATE_GOLDEN"); update != nullptr && std::string (update) == "1")
    {
        std::vector<float> out (y.begin(), y.end());
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (out.data()), static_cast<std::streamsize> (out.size() * 4));
        ASSERT_TRUE (file.good()) << "cannot write " << path;
        std::printf ("%s: golden render rewritten, largest change %.3e (output bound %.4f)\n", row.name.c_str(),
                     largest, row.outputBound);
        return;
    }
    ASSERT_FALSE (golden.empty()) << path << " is missing or short; run with TESSIVAR_UPDATE_GOLDEN=1 to write it";
    EXPECT_LE (largest, 1e-6 * row.outputBound) << "largest difference from " << path;
}

TEST_P (AmpModelProperties, GainKnobAddsDistortion)
{
    const AmpModelRow& row = GetParam();
    double level = 0.1;
    double low = thdAt1kHz (row, 0.0f, level);
    while (low >= 0.01 && level > 1e-6)
    {
        level /= 2.0;
        low = thdAt1kHz (row, 0.0f, level);
    }
    ASSERT_LT (low, 0.01) << "no level below 0.1 V gives under 1 % THD with the gain at 0";
    const double high = thdAt1kHz (row, 1.0f, level);
    EXPECT_GE (20.0 * std::log10 (high / low), 10.0)
        << "THD " << low << " at gain 0, " << high << " at gain 1, " << level << " V";
}

INSTANTIATE_TEST_SUITE_P (EveryModel, AmpModelProperties, testing::ValuesIn (tessivar::test::ampModelRows()),
                          [] (const testing::TestParamInfo<AmpModelRow>& info) { return info.param.name; });

} // namespace AmpModelPropertiesTestFile
