// Cost of the filter factorizer's foundations: one root search of a polynomial of degree 3 to 10 (the factorizer
// runs two per refactorization on the audio thread), the second-order section's gain query, and the per-sample cost
// of the three cascade sections.

#include "VantorLib/filters/TBilinearFilterExtended.h"
#include "VantorLib/filters/TBiquadraticFilter.h"
#include "VantorLib/filters/TZeroOrderFilter.h"
#include "VantorLib/math/PolynomialRootFinder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
/** Ascending coefficients of a polynomial of the given degree with real roots and left-half-plane pairs whose
    magnitudes spread from 10 to 10^(1 + decades), like the tone-stack and power-amp functions (rad/s). */
std::vector<double> spreadPolynomial (int degree, double decades)
{
    std::vector<std::complex<double>> roots;
    for (int i = 0; roots.size() < static_cast<size_t> (degree); ++i)
    {
        const double magnitude = 10.0 * std::pow (10.0, decades * i / std::max (1, degree - 1));
        if (i % 3 == 1 && roots.size() + 2 <= static_cast<size_t> (degree))
        {
            roots.push_back (std::polar (magnitude, 2.2));
            roots.push_back (std::polar (magnitude, -2.2));
        }
        else
        {
            roots.push_back (-magnitude);
        }
    }
    std::vector<std::complex<double>> c{ 1.0 };
    for (const auto r : roots)
    {
        std::vector<std::complex<double>> next (c.size() + 1, 0.0);
        for (size_t k = 0; k < c.size(); ++k)
        {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    std::vector<double> real;
    for (const auto v : c)
        real.push_back (v.real() * 1e-12);
    return real;
}

/** findroot at degree state.range (0), roots over five decades; the coefficients are copied back before each call
    (the search works in place), which the figure includes. */
void findroot (benchmark::State& state)
{
    const int degree = static_cast<int> (state.range (0));
    const std::vector<double> polynomial = spreadPolynomial (degree, 5.0);
    std::vector<double> work (polynomial.size()), roots (2 * polynomial.size());
    int count = 0;
    for (auto _ : state)
    {
        work = polynomial;
        count = VantorLib::PolynomialRootFinder::findroot (work.data(), roots.data(), degree);
        benchmark::DoNotOptimize (roots.data());
    }
    if (count != degree)
        state.SkipWithError ("roots missing");
}
BENCHMARK (findroot)->DenseRange (3, 10);

/** findroot at degree 10 with roots from 1e2 to 1e15 rad/s (a reactive power-amp filter). */
void findrootWidelySpread (benchmark::State& state)
{
    std::vector<double> polynomial = spreadPolynomial (10, 13.0);
    for (auto& c : polynomial)
        c *= 1e-30;
    std::vector<double> work (polynomial.size()), roots (2 * polynomial.size());
    int count = 0;
    for (auto _ : state)
    {
        work = polynomial;
        count = VantorLib::PolynomialRootFinder::findroot (work.data(), roots.data(), 10);
        benchmark::DoNotOptimize (roots.data());
    }
    if (count != 10)
        state.SkipWithError ("roots missing");
}
BENCHMARK (findrootWidelySpread);

/** The second-order section's gain query with a quadratic numerator: two closed-form root solves. */
void biquadGain (benchmark::State& state)
{
    VantorLib::TBiquadraticFilter<double> biquad;
    const double numerator[] = { 1e8, 2e3, 1 }, denominator[] = { 4e8, 3e4, 1 };
    for (int i = 0; i < 3; ++i)
    {
        biquad.analogNumerator[i] = numerator[i];
        biquad.analogDenominator[i] = denominator[i];
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (biquad.getGain());
}
BENCHMARK (biquadGain);

/** A section's block process over 512 samples of noise, in place; the figure per sample is ns_per_sample. */
template <typename Section>
void sectionProcess (benchmark::State& state)
{
    Section section;
    const double b[] = { 0.2, 0.3, -0.1 }, a[] = { 1.0, -1.2, 0.5 };
    for (int i = 0; i <= section.order; ++i)
    {
        section.digitalNumerator[i] = b[i];
        section.digitalDenominator[i] = a[i];
    }
    constexpr int blockSize = 512;
    std::vector<double> buffer (blockSize);
    std::mt19937 generator (1);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    for (auto& x : buffer)
        x = uniform (generator);
    for (auto _ : state)
    {
        section.process (buffer.data(), buffer.data(), blockSize);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations() * blockSize),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (sectionProcess<VantorLib::TZeroOrderFilter<double>>);
BENCHMARK (sectionProcess<VantorLib::TBilinearFilterExtended<double>>);
BENCHMARK (sectionProcess<VantorLib::TBiquadraticFilter<double>>);
} // namespace
