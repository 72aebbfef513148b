#pragma once

// Output arrays for the bilinear transform tests, and the check of a digital image against its analog original.

#include "AnalogFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace tessivar::test
{

/** The value the output arrays start with, so that entries a transform did not write show. */
constexpr double sentinel = 123.25;

/** Digital denominator and numerator of room 17 (the largest capacity plus one), filled with the sentinel. */
struct DigitalFunction
{
    std::vector<double> denominator = std::vector<double> (17, sentinel);
    std::vector<double> numerator = std::vector<double> (17, sentinel);
};

/** The digital response at the angular frequency w against the analog one at 2 fs tan (w / 2), relative to the peak
    of the response. Expanded polynomials grow ill-conditioned with the order, so this holds to near double
    precision for the low orders only; the coefficients of every order are checked against exact rational
    arithmetic by the probe's reference checks. */
inline void expectMatchesAnalog (const AnalogFunction& analog, const DigitalFunction& digital, int order, float fs,
                                 double tolerance)
{
    const double K = static_cast<double> (fs + fs);
    double worst = 0.0, peak = 0.0;
    for (double w = 0.001; w < 3.1; w *= 1.3)
    {
        const std::complex<double> s (0.0, K * std::tan (w / 2.0));
        const auto ha = evaluatePolynomial (analog.numerator.data(), order, s) /
                        evaluatePolynomial (analog.denominator.data(), order, s);
        const std::complex<double> zInverse = std::polar (1.0, -w);
        auto a = evaluatePolynomial (digital.denominator.data(), order, zInverse);
        a += 1.0 - digital.denominator[0]; // the digital a0 is taken as exactly 1
        const auto hd = evaluatePolynomial (digital.numerator.data(), order, zInverse) / a;
        worst = std::max (worst, std::abs (hd - ha));
        peak = std::max (peak, std::abs (ha));
    }
    EXPECT_LT (worst / peak, tolerance) << "order " << order << " at " << fs << " Hz";
}

} // namespace tessivar::test
