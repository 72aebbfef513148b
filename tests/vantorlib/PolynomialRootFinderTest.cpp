#include "VantorLib/math/PolynomialRootFinder.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PolynomialRootFinderTestFile
{

namespace
{
using Finder = VantorLib::PolynomialRootFinder;
using Complex = std::complex<double>;

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
constexpr double untouched = 12345.0; // a value the finder never writes

struct Found
{
    int count = 0;
    std::vector<Complex> roots;       // the entries written, in order
    std::vector<double> raw;          // the whole output array, unwritten entries included
    std::vector<double> coefficients; // the coefficient array afterwards
};

Found solve (std::vector<double> c, int degree)
{
    Found found;
    found.raw.assign (2 * static_cast<size_t> (std::max (degree, 1)), untouched);
    found.count = Finder::findroot (c.data(), found.raw.data(), degree);
    for (int i = 0; i < found.count; ++i)
        found.roots.emplace_back (found.raw[2 * static_cast<size_t> (i)], found.raw[2 * static_cast<size_t> (i) + 1]);
    found.coefficients = c;
    return found;
}

Found solve (const std::vector<double>& c)
{
    return solve (c, static_cast<int> (c.size()) - 1);
}

std::unique_ptr<VantorLib::ComplexNumber<double>[]> solveWithFindRoots (std::vector<double> c, int degree)
{ return std::unique_ptr<VantorLib::ComplexNumber<double>[]> (Finder::findRoots (c.data(), degree)); }

/** The coefficients (ascending) of lead * prod (x - r). */
std::vector<double> fromRoots (const std::vector<Complex>& roots, double lead = 1.0)
{
    std::vector<Complex> c{ lead };
    for (const Complex r : roots)
    {
        std::vector<Complex> next (c.size() + 1, 0.0);
        for (size_t k = 0; k < c.size(); ++k)
        {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    std::vector<double> real;
    for (const Complex v : c)
        real.push_back (v.real());
    return real;
}

double nearestRelativeDistance (const std::vector<Complex>& found, Complex target)
{
    double best = infinity;
    for (const Complex f : found)
        best = std::min (best, std::abs (f - target) / std::abs (target));
    return best;
}
} // namespace

TEST (VantorLibPolynomialRootFinder, RootsAtZeroComeFirstAndAreNotDividedOut)
{
    const Found f = solve ({ 0, 0, 2, 3, 1 });
    ASSERT_EQ (f.count, 4);
    const std::vector<Complex> expected{ 0.0, 0.0, -1.0, -2.0 };
    EXPECT_EQ (f.roots, expected);
    EXPECT_EQ (f.coefficients, (std::vector<double>{ 0, 0, 2, 3, 1 }));
}

TEST (VantorLibPolynomialRootFinder, ClosedFormsWriteTheirRootsInTheirOrder)
{
    struct Case
    {
        std::vector<double> c;
        std::vector<Complex> expected;
    };
    const Case cases[] = {
        { { 1, 0, 1 }, { { 0, -1 }, { 0, 1 } } },   // 1 + x^2: -i first
        { { 2, 3, 1 }, { -1.0, -2.0 } },            // (c1 - sqrt D) h first
        { { 5, 2, 1 }, { { -1, -2 }, { -1, 2 } } }, // c1 h + i h sqrt (-D) first, h < 0
        { { 6, -5, 1 }, { 3.0, 2.0 } },             // roots 2 and 3
        { { 10, -11, 1 }, { 10.0, 1.0 } },          // the numerator of the pairing case
        { { 12, 7, 1 }, { -3.0, -4.0 } },           // and its denominator
        { { 3, 2 }, { -1.5 } },                     // degree 1
        { { 0, 4, 0, 0 }, { 0.0 } },                // zero top coefficients, then a root at zero
    };
    for (const auto& c : cases)
    {
        const Found f = solve (c.c);
        EXPECT_EQ (f.roots, c.expected) << "c0 = " << c.c[0] << ", c1 = " << c.c[1];
        EXPECT_EQ (f.coefficients, c.c) << "nothing is deflated at degree 2 or below";
    }
}

TEST (VantorLibPolynomialRootFinder, NothingToSolveWritesNothing)
{
    EXPECT_EQ (solveWithFindRoots ({ 5 }, 0), nullptr);

    const Found constant = solve ({ 5, 0, 0 });
    EXPECT_EQ (constant.count, 0);
    EXPECT_EQ (constant.raw, std::vector<double> (4, untouched));

    const auto roots = solveWithFindRoots ({ 5, 0, 0 }, 2);
    ASSERT_NE (roots, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (roots[i].re, 0.0);
        EXPECT_EQ (roots[i].im, 0.0);
    }

    for (const auto& zero : { std::vector<double>{ 0, 0, 0, 0 }, std::vector<double>{ 0 } })
        EXPECT_EQ (solve (zero).count, 0);
}

TEST (VantorLibPolynomialRootFinder, AZeroTopCoefficientLowersTheDegree)
{
    // 2 + 3x + x^2 + 0x^3: solved as the quadratic, the third entry left alone.
    const Found f = solve ({ 2, 3, 1, 0 });
    ASSERT_EQ (f.count, 2);
    EXPECT_EQ (f.roots, (std::vector<Complex>{ -1.0, -2.0 }));
    EXPECT_EQ (f.raw[4], untouched);
    EXPECT_EQ (f.raw[5], untouched);

    const auto roots = solveWithFindRoots ({ 2, 3, 1, 0 }, 3);
    EXPECT_EQ (roots[0].re, -1.0);
    EXPECT_EQ (roots[1].re, -2.0);
    EXPECT_EQ (roots[2].re, 0.0);
    EXPECT_EQ (roots[2].im, 0.0);

    // A NaN counts as not zero: the degree stays.
    EXPECT_EQ (Finder::trueDegree (std::vector<double>{ 1, 1, notANumber }.data(), 2), 2);
    EXPECT_EQ (Finder::trueDegree (std::vector<double>{ notANumber, 0, 0 }.data(), 2), 0);
}

TEST (VantorLibPolynomialRootFinder, SearchFindsTheRootsAndDeflatesInPlace)
{
    // (x - 1)(x - 2)(x - 3): 1 from the search at z = 0, then the quotient x^2 - 5x + 6 gives 3, then 2.
    const Found f = solve ({ -6, 11, -6, 1 });
    ASSERT_EQ (f.count, 3);
    const double expected[] = { 1, 3, 2 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (f.roots[static_cast<size_t> (i)].real(), expected[i], 1e-14);
        EXPECT_EQ (f.roots[static_cast<size_t> (i)].imag(), 0.0);
    }
    EXPECT_NEAR (f.coefficients[0], 0.0, 1e-14);
    EXPECT_DOUBLE_EQ (f.coefficients[1], 6.0);
    EXPECT_DOUBLE_EQ (f.coefficients[2], -5.0);
    EXPECT_EQ (f.coefficients[3], 1.0) << "the leading coefficient is never written";

    // 1 + x^3: p' and p'' vanish at z = 0, so the search restarts from a random real value. The order depends on
    // the restart values: compare as a set.
    const Found cube = solve ({ 1, 0, 0, 1 });
    ASSERT_EQ (cube.count, 3);
    const Complex cubeRoots[] = { -1.0, { 0.5, 0.8660254037844386 }, { 0.5, -0.8660254037844386 } };
    for (const Complex r : cubeRoots)
        EXPECT_LT (nearestRelativeDistance (cube.roots, r), 1e-12) << r;
}

TEST (VantorLibPolynomialRootFinder, ComplexRootsComeWithTheirConjugatesNext)
{
    // Two pairs and two real roots, with a root at zero ahead of them.
    const std::vector<Complex> roots{ { -3, 4 }, { -3, -4 }, -7.0, { -50, 20 }, { -50, -20 }, -1000.0, 0.0 };
    const Found f = solve (fromRoots (roots, 2.5));
    ASSERT_EQ (f.count, 7);
    EXPECT_EQ (f.roots[0], Complex (0.0));
    for (size_t i = 0; i < f.roots.size(); ++i)
    {
        if (f.roots[i].imag() == 0)
            continue;
        ASSERT_LT (i + 1, f.roots.size());
        EXPECT_EQ (f.roots[i + 1], std::conj (f.roots[i]));
        ++i;
    }
    for (const Complex r : roots)
    {
        if (r == 0.0)
            continue;
        EXPECT_LT (nearestRelativeDistance (f.roots, r), 1e-12) << r;
    }
}

TEST (VantorLibPolynomialRootFinder, BadInputEndsWithAShortCount)
{
    // NaN and infinite coefficients: the search spends its budget (1000 x degree steps) and stops.
    const std::vector<double> cases[] = {
        { 1, notANumber, 2, 3, 1 }, { notANumber, 1, 1, 1 },
        { 1, 1, infinity, 1 },      { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, notANumber },
        { -infinity, 1, 1, 1, 1 },
    };
    for (const auto& c : cases)
    {
        const int degree = static_cast<int> (c.size()) - 1;
        const Found f = solve (c);
        EXPECT_LT (f.count, degree) << "c[1] = " << c[1];

        const auto roots = solveWithFindRoots (c, degree);
        ASSERT_NE (roots, nullptr);
        for (int i = f.count; i < degree; ++i)
            EXPECT_TRUE (roots[i].re == 0.0 && roots[i].im == 0.0);
    }
}

TEST (VantorLibPolynomialRootFinder, ANegativeDegreeIsRefusedQuietly)
{
    // findRoots used to take the array new of a negative size; now every degree of 0 or less gives null.
    std::vector<double> c{ 1, 2, 3 };
    EXPECT_EQ (Finder::findRoots (c.data(), -1), nullptr);
    EXPECT_EQ (Finder::findRoots (c.data(), std::numeric_limits<int>::min()), nullptr);

    double roots[4] = { untouched, untouched, untouched, untouched };
    EXPECT_EQ (Finder::findroot (c.data(), roots, -3), 0);
    EXPECT_EQ (roots[0], untouched);
    EXPECT_EQ (c, (std::vector<double>{ 1, 2, 3 }));
}

TEST (VantorLibPolynomialRootFinder, HardPolynomialsGiveFiniteRootsAndTheFullCount)
{
    struct Case
    {
        const char* name;
        std::vector<double> c;
    };
    // Coefficients spanning 1e-43 .. 1e49 (roots 1e2 .. 1e15 under a leading 1e-43), clusters of near-equal roots,
    // and a multiple root.
    std::vector<Complex> spread;
    for (int i = 0; i < 10; ++i)
        spread.push_back (-std::pow (10.0, 2.0 + 13.0 * i / 9.0));
    const Case cases[] = {
        { "span", fromRoots (spread, 1e-43) },
        { "cluster", fromRoots ({ -1.0, -1.0001, -0.9999, -1.0002, { -1, 1e-4 }, { -1, -1e-4 } }) },
        { "fivefold", fromRoots ({ -2.0, -2.0, -2.0, -2.0, -2.0 }) },
        { "mixed", fromRoots ({ -1.0, -1.0, -1.0, -1e6, -1e6, { -3, 300 }, { -3, -300 } }, 7.0) },
    };
    for (const auto& c : cases)
    {
        const Found f = solve (c.c);
        EXPECT_EQ (f.count, static_cast<int> (c.c.size()) - 1) << c.name;
        for (const Complex r : f.roots)
            EXPECT_TRUE (std::isfinite (r.real()) && std::isfinite (r.imag())) << c.name;
    }
}

TEST (VantorLibPolynomialRootFinder, SameInputSameBitsOnAnyThread)
{
    // 1 + x^3 restarts from random values; a cluster spends many steps.
    const std::vector<double> inputs[] = {
        { 1, 0, 0, 1 },
        fromRoots ({ -1.0, -1.0001, -0.9999, -1.0002, -0.9998, { -1, 1e-4 }, { -1, -1e-4 } }),
        { 1, 0, 0, 0, 0, 0, 0, 1 },
    };
    for (const auto& input : inputs)
    {
        const Found first = solve (input);
        const Found second = solve (input);
        Found other;
        std::thread ([&] { other = solve (input); }).join();
        ASSERT_EQ (first.raw.size(), second.raw.size());
        EXPECT_EQ (std::memcmp (first.raw.data(), second.raw.data(), first.raw.size() * sizeof (double)), 0);
        EXPECT_EQ (std::memcmp (first.raw.data(), other.raw.data(), first.raw.size() * sizeof (double)), 0);
        EXPECT_EQ (std::memcmp (first.coefficients.data(), other.coefficients.data(), input.size() * sizeof (double)),
                   0);
    }
}

TEST (VantorLibPolynomialRootFinder, FindrootAllocatesNothing)
{
    std::vector<double> c = fromRoots (
        { -1.0, -20.0, { -3, 4 }, { -3, -4 }, -300.0, -4000.0, { -5e4, 6e4 }, { -5e4, -6e4 }, -7e5, -8e6 }, 3e-7);
    std::vector<double> roots (20, 0.0);
    std::vector<double> cube{ 1, 0, 0, 1 };
    double cubeRoots[6];
    int count = 0, cubeCount = 0;
    {
        tessivar::test::AllocationScope scope;
        count = Finder::findroot (c.data(), roots.data(), 10);
        cubeCount = Finder::findroot (cube.data(), cubeRoots, 3);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (count, 10);
    EXPECT_EQ (cubeCount, 3);
}

} // namespace PolynomialRootFinderTestFile
