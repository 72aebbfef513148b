#pragma once

#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tessivar::test
{

/** Polynomial in ascending powers evaluated at x. */
inline std::complex<double> evaluatePolynomial (const double* coefficients, int degree, std::complex<double> x)
{
    std::complex<double> sum = 0.0;
    for (int i = degree; i >= 0; --i)
        sum = sum * x + coefficients[i];
    return sum;
}

/** The product of the polynomials (ascending powers). */
inline std::vector<double> multiplyPolynomials (const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> product (a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            product[i + j] += a[i] * b[j];
    return product;
}

/** A stable analog transfer function of the given order with poles and zeros in the audio band (the corner
    frequencies between lowestHz and highestHz), as denominator and numerator in ascending powers of s (order + 1
    coefficients each). Deterministic for a seed. */
struct AnalogFunction
{
    std::vector<double> denominator, numerator;

    static AnalogFunction random (int order, std::uint32_t seed, double lowestHz = 30.0, double highestHz = 12000.0)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> logHz (std::log (lowestHz), std::log (highestHz));
        std::uniform_real_distribution<double> q (0.3, 3.0);
        std::uniform_real_distribution<double> unit (-1.0, 1.0);

        auto section = [&] (int sectionOrder, bool stable)
        {
            const double w = 2.0 * std::numbers::pi * std::exp (logHz (generator));
            if (sectionOrder == 1)
                return std::vector<double>{ stable ? w : w * unit (generator), 1.0 };
            return std::vector<double>{ w * w, stable ? w / q (generator) : w * unit (generator) / q (generator), 1.0 };
        };

        AnalogFunction f{ { 1.0 }, { 1.0 } };
        for (int remaining = order; remaining > 0;)
        {
            const int sectionOrder = remaining >= 2 ? 2 : 1;
            f.denominator = multiplyPolynomials (f.denominator, section (sectionOrder, true));
            f.numerator = multiplyPolynomials (f.numerator, section (sectionOrder, false));
            remaining -= sectionOrder;
        }
        // Scale to a plausible circuit range: unit gain at DC for the denominator's constant term.
        const double scale = 1.0 / f.denominator[0];
        for (auto& c : f.denominator)
            c *= scale;
        for (auto& c : f.numerator)
            c *= scale * (0.5 + 0.5 * std::abs (unit (generator)));
        return f;
    }
};

} // namespace tessivar::test
