#include "vantor_dsp/ir/SpectrumFunctions.h"
#include "vantor_dsp/fft/OouraFFTProcessor.h"

#include "ReferenceFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SpectrumFunctionsTestFile
{

using Vantor::SpectrumFunctions;

namespace
{
// A resonance at bin 40 (Q 3) over a small floor: a plausible cabinet-like magnitude response.
std::vector<float> resonantMagnitudes (int n)
{
    std::vector<float> magnitudes (static_cast<std::size_t> (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
    {
        const double x = k / 40.0;
        magnitudes[static_cast<std::size_t> (k)] =
            static_cast<float> (1.0 / std::sqrt ((1 - x * x) * (1 - x * x) + (x / 3) * (x / 3)) + 0.05);
    }
    return magnitudes;
}

// The magnitudes as an interleaved spectrum: real parts, zero imaginary parts.
std::vector<float> asSpectrum (const std::vector<float>& magnitudes)
{
    std::vector<float> spectrum (2 * magnitudes.size(), 0.0f);
    for (std::size_t k = 0; k < magnitudes.size(); ++k)
        spectrum[2 * k] = magnitudes[k];
    return spectrum;
}

// Bin k of an interleaved spectrum in the usual sign convention.
std::complex<double> binOf (const std::vector<float>& spectrum, int k)
{
    return { spectrum[2 * static_cast<std::size_t> (k)], -spectrum[2 * static_cast<std::size_t> (k) + 1] };
}

std::vector<double> referencePhase (const std::vector<float>& magnitudes, float floorDb)
{
    tessivar::test::TemporaryFolder folder;
    tessivar::test::writeFloats (folder.file ("magnitudes.f32"), magnitudes);
    EXPECT_TRUE (tessivar::test::runReferenceScript (
        "minimum_phase_reference.py",
        { folder.file ("magnitudes.f32"), std::to_string (floorDb), folder.file ("phase.f64") }));
    return tessivar::test::readDoubles (folder.file ("phase.f64"));
}
} // namespace

// Magnitudes kept for k >= 1, DC removed, and the phase of numpy's textbook folded cepstrum, for
// sizes from 4 up.
TEST (SpectrumFunctions, KeepsTheMagnitudesWithTheMinimumPhase)
{
    for (int n : { 4, 16, 256, 1024 })
    {
        const auto magnitudes = resonantMagnitudes (n);
        const auto spectrum = asSpectrum (magnitudes);
        std::vector<float> output (spectrum.size());
        ASSERT_TRUE (SpectrumFunctions::convertToMinimumPhase (output.data(), spectrum.data(), n, 192.0f)) << n;

        const auto phase = referencePhase (magnitudes, 192.0f);
        ASSERT_EQ (phase.size(), magnitudes.size());
        EXPECT_EQ (output[0], 0.0f);
        EXPECT_EQ (output[1], 0.0f);
        for (int k = 1; k <= n / 2; ++k)
        {
            const auto bin = binOf (output, k);
            const double magnitude = magnitudes[static_cast<std::size_t> (k)];
            EXPECT_NEAR (std::abs (bin), magnitude, 1e-5 * magnitude) << "n " << n << ", bin " << k;
            EXPECT_NEAR (std::abs (bin - std::polar (magnitude, phase[static_cast<std::size_t> (k)])), 0.0,
                         2e-5 * magnitude + 1e-6)
                << "n " << n << ", bin " << k;
        }
    }
}

// The minimum-phase filter holds its energy at the front: the linear-phase filter of the same
// magnitudes holds almost none there.
TEST (SpectrumFunctions, MinimumPhaseFrontLoadsTheEnergy)
{
    constexpr int n = 1024;
    const auto magnitudes = resonantMagnitudes (n);
    std::vector<float> spectrum (n + 2);
    ASSERT_TRUE (SpectrumFunctions::convertToMinimumPhase (spectrum.data(), asSpectrum (magnitudes).data(), n, 192.0f));

    auto frontShare = [] (const std::vector<float>& taps)
    {
        double front = 0, total = 0;
        for (std::size_t i = 0; i < taps.size(); ++i)
        {
            total += double (taps[i]) * taps[i];
            if (i < taps.size() / 16)
                front += double (taps[i]) * taps[i];
        }
        return front / total;
    };

    Vantor::OouraFFTProcessor fft (n);
    std::vector<float> minimumPhase (n);
    fft.ifft (minimumPhase.data(), spectrum.data());

    // The same magnitudes (without DC) delayed by n/2: phase -pi k.
    auto linear = asSpectrum (magnitudes);
    linear[0] = 0.0f;
    for (int k = 1; k <= n / 2; k += 2)
        linear[2 * static_cast<std::size_t> (k)] = -linear[2 * static_cast<std::size_t> (k)];
    std::vector<float> linearPhase (n);
    fft.ifft (linearPhase.data(), linear.data());

    EXPECT_GT (frontShare (minimumPhase), 0.95);
    EXPECT_LT (frontShare (linearPhase), 0.01);
}

// Bins far below the floor keep their own magnitude but shape the phase as if they sat exactly at
// the floor.
TEST (SpectrumFunctions, FloorShapesOnlyThePhase)
{
    constexpr int n = 256;
    auto magnitudes = resonantMagnitudes (n);
    float peak = 0;
    for (float m : magnitudes)
        peak = std::max (peak, m);
    magnitudes[100] = peak * 1e-12f; // 240 dB down
    magnitudes[101] = 0.0f;

    std::vector<float> output (n + 2);
    ASSERT_TRUE (SpectrumFunctions::convertToMinimumPhase (output.data(), asSpectrum (magnitudes).data(), n, 192.0f));
    EXPECT_NEAR (std::abs (binOf (output, 100)), magnitudes[100], 1e-5 * magnitudes[100]);
    EXPECT_EQ (std::abs (binOf (output, 101)), 0.0);

    auto raised = magnitudes;
    const float floor = std::pow (10.0f, (20.0f * std::log10 (peak) - 192.0f) * 0.05f);
    raised[100] = raised[101] = floor;
    std::vector<float> raisedOutput (n + 2);
    ASSERT_TRUE (SpectrumFunctions::convertToMinimumPhase (raisedOutput.data(), asSpectrum (raised).data(), n, 192.0f));
    for (int k = 1; k <= n / 2; ++k)
    {
        if (k == 100 || k == 101)
            continue;
        EXPECT_NEAR (std::abs (binOf (output, k) - binOf (raisedOutput, k)), 0.0, 1e-6 * peak) << k;
    }

    const auto phase = referencePhase (magnitudes, 192.0f);
    const double angle = std::arg (binOf (output, 100));
    EXPECT_NEAR (std::remainder (angle - phase[100], 2 * M_PI), 0.0, 1e-3);
}

TEST (SpectrumFunctions, RefusesWhatItCannotServe)
{
    struct Case
    {
        const char* name;
        int n;
        float fill; // every bin's real part
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "n 1", 1, 1.0f },
        { "n 2", 2, 1.0f },
        { "n 3", 3, 1.0f },
        { "n 6", 6, 1.0f },
        { "n 100", 100, 1.0f },
        { "n 131072", 131072, 1.0f },
        { "all zero", 64, 0.0f },
        { "not a number", 64, nan },
        { "infinite", 64, std::numeric_limits<float>::infinity() },
    };
    for (const auto& c : cases)
    {
        std::vector<float> spectrum (static_cast<std::size_t> (c.n + 2), 0.0f);
        for (std::size_t i = 0; i < spectrum.size(); i += 2)
            spectrum[i] = c.fill;
        std::vector<float> output (spectrum.size() + 1, 7.0f);
        EXPECT_FALSE (SpectrumFunctions::convertToMinimumPhase (output.data(), spectrum.data(), c.n, 192.0f)) << c.name;
        for (std::size_t i = 0; i + 1 < output.size(); ++i)
            ASSERT_EQ (output[i], 0.0f) << c.name << ", slot " << i;
        EXPECT_EQ (output.back(), 7.0f) << c.name; // nothing beyond the n + 2 values
    }

    std::vector<float> untouched (4, 7.0f);
    EXPECT_FALSE (SpectrumFunctions::convertToMinimumPhase (untouched.data(), untouched.data(), 0, 192.0f));
    EXPECT_FALSE (SpectrumFunctions::convertToMinimumPhase (untouched.data(), untouched.data(), -8, 192.0f));
    EXPECT_EQ (untouched, std::vector<float> (4, 7.0f));
}

} // namespace SpectrumFunctionsTestFile
