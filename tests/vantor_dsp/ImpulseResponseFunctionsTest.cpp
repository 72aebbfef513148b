#include "vantor_dsp/ir/ImpulseResponseFunctions.h"

#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ImpulseResponseFunctionsTestFile
{

using Vantor::ImpulseResponseFunctions;

namespace
{
// |X[k]|, k = 0 .. n/2, by the definition of the DFT in double.
std::vector<double> magnitudeResponse (const std::vector<float>& x)
{
    const std::size_t n = x.size();
    std::vector<double> magnitudes (n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum;
        for (std::size_t j = 0; j < n; ++j)
            sum += double (x[j]) * std::polar (1.0, -2.0 * std::numbers::pi * double ((j * k) % n) / double (n));
        magnitudes[k] = std::abs (sum);
    }
    return magnitudes;
}

std::vector<float> decayingResponse (int n, unsigned seed, double decay)
{
    auto x = tessivar::test::noise (static_cast<std::size_t> (n), seed);
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t> (i)] *= static_cast<float> (std::exp (-i / decay));
    return x;
}

std::vector<float> scaled (std::vector<float> x, float factor)
{
    for (auto& v : x)
        v *= factor;
    return x;
}
} // namespace

// The filter's magnitude is |T| / |M| at every bin from 1 up and 0 at DC; with target = measured
// that is 1 everywhere but DC, so the taps sum to 0. Responses far below or above 1 in scale give
// the same result: the quotient is formed in double.
TEST (ImpulseResponseFunctions, CompensationHasTheQuotientOfTheMagnitudes)
{
    constexpr int n = 256;
    const auto measured = decayingResponse (n, 1, 20.0);
    const auto target = decayingResponse (n, 2, 30.0);

    struct Case
    {
        const char* name;
        std::vector<float> measured, target;
    };
    const Case cases[] = {
        { "target equals measured", measured, measured },
        { "tiny responses", scaled (measured, 1e-25f), scaled (measured, 1e-25f) },
        { "huge responses", scaled (measured, 1e25f), scaled (measured, 1e25f) },
        { "different responses", measured, target },
        { "different scales", scaled (measured, 1e-12f), scaled (target, 1e12f) },
    };
    for (const auto& c : cases)
    {
        std::vector<float> filter (n);
        ASSERT_TRUE (
            ImpulseResponseFunctions::compensateToMinimumPhase (filter.data(), c.measured.data(), c.target.data(), n))
            << c.name;
        const auto response = magnitudeResponse (filter);
        const auto m = magnitudeResponse (c.measured);
        const auto t = magnitudeResponse (c.target);
        double sum = 0;
        for (float tap : filter)
            sum += tap;
        const double peakGain = *std::max_element (response.begin(), response.end());
        EXPECT_NEAR (response[0], 0.0, 1e-6 * peakGain) << c.name;
        EXPECT_NEAR (sum, 0.0, 1e-6 * peakGain) << c.name;
        for (int k = 1; k <= n / 2; ++k)
        {
            const double expected = t[static_cast<std::size_t> (k)] / m[static_cast<std::size_t> (k)];
            EXPECT_NEAR (response[static_cast<std::size_t> (k)], expected, 1e-4 * expected) << c.name << ", bin " << k;
        }
    }
}

// A measured bin of exactly zero magnitude gets the gain of the floor, 192 dB below the measured
// peak, instead of an infinite one.
TEST (ImpulseResponseFunctions, ZeroMeasuredBinsAreFloored)
{
    constexpr int n = 64;
    std::vector<float> measured (n, 0.0f), target (n, 0.0f);
    measured[0] = measured[1] = 1.0f; // |M| = 2 cos (pi k / n): zero at n/2
    target[0] = 1.0f;

    std::vector<float> filter (n);
    ASSERT_TRUE (ImpulseResponseFunctions::compensateToMinimumPhase (filter.data(), measured.data(), target.data(), n));
    for (float tap : filter)
        ASSERT_TRUE (std::isfinite (tap));
    const auto response = magnitudeResponse (filter);
    const double floorGain = 1.0 / (2.0 * std::pow (10.0, -192.0 / 20.0));
    EXPECT_NEAR (response[n / 2], floorGain, 1e-2 * floorGain);
}

TEST (ImpulseResponseFunctions, RefusesWhatItCannotServe)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto withNaN = decayingResponse (64, 3, 10.0);
    withNaN[5] = nan;
    const auto good = decayingResponse (64, 4, 10.0);
    const std::vector<float> silent (64, 0.0f);

    struct Case
    {
        const char* name;
        const std::vector<float>* measured;
        const std::vector<float>* target;
        int n;
    };
    const Case cases[] = {
        { "all-zero measured", &silent, &good, 64 },
        { "all-zero target", &good, &silent, 64 },
        { "NaN in measured", &withNaN, &good, 64 },
        { "NaN in target", &good, &withNaN, 64 },
        { "n 2", &good, &good, 2 },
        { "n 3", &good, &good, 3 },
        { "n 48", &good, &good, 48 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> filter (65, 7.0f);
        EXPECT_FALSE (ImpulseResponseFunctions::compensateToMinimumPhase (filter.data(), c.measured->data(),
                                                                          c.target->data(), c.n))
            << c.name;
        for (int i = 0; i < c.n; ++i)
            ASSERT_EQ (filter[static_cast<std::size_t> (i)], 0.0f) << c.name;
        EXPECT_EQ (filter[static_cast<std::size_t> (c.n)], 7.0f) << c.name; // nothing beyond n samples
    }
}

} // namespace ImpulseResponseFunctionsTestFile
