/*
 * Times the IIR filters in three situations: one call per sample, one call per block, and a
 * parameter smoother that keeps changing the filter while it runs. The first two build a filter of
 * a compile-time order from analog coefficients multiplied together section by section; the third
 * uses a stage that derives its own coefficients from a parameter. All three run over the same
 * 512-sample two-tone block, made before the loop, and report their work in samples.
 */
#include "VantorLib/filters/FilterInstances.h"
#include "VantorLib/filters/FilterParameterChangeSmoother.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
template <int N>
using Filter = VantorLib::IIRFilter<double, N, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;

constexpr int blockSize = 512;

// A cascade of second-order low-pass sections (and one first-order one for odd orders) with corners spread over the
// audio band, in ascending powers of s.
template <int N>
void setCascade (Filter<N>& filter)
{
    std::vector<double> den{ 1.0 }, num{ 1.0 };
    // Multiplies two polynomials held as coefficient lists in ascending powers: { 1, 2 } times {
    // 3, 4 } gives { 3, 10, 8 }. The degrees add up, so the finished product has N + 1
    // coefficients.
    auto multiply = [] (const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> p (a.size() + b.size() - 1, 0.0);
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < b.size(); ++j)
                p[i + j] += a[i] * b[j];
        return p;
    };
    // The corners lie 1500 Hz apart: order 10 uses 300, 1800, 3300, 4800 and 6300 Hz. Order 5 uses
    // 300 and 1800 Hz, and the first-order section below adds 5000 Hz.
    for (int k = 0; k < N / 2; ++k)
    {
        const double w = 2.0 * std::numbers::pi * (300.0 + 1500.0 * k);
        den = multiply (den, { w * w, w / 0.8, 1.0 });
        // The zeros pad the numerator to the length of the denominator, since the filter gets two
        // bare pointers and no lengths.
        num = multiply (num, { w * w, 0.0, 0.0 });
    }
    if (N % 2 == 1)
    {
        den = multiply (den, { 2.0 * std::numbers::pi * 5000.0, 1.0 });
        num = multiply (num, { 2.0 * std::numbers::pi * 5000.0, 0.0 });
    }
    for (double& c : num)
        c /= den[0];
    for (double& c : den)
        c /= den[0];
    filter.setAnalogCoefficients (den.data(), num.data());
}

std::vector<double> testSignal()
{
    std::vector<double> x (blockSize);
    for (int i = 0; i < blockSize; ++i)
        x[static_cast<size_t> (i)] = std::sin (0.05 * i) + 0.25 * std::sin (0.31 * i);
    return x;
}

// One virtual process (double) call per sample, as the models' per-sample loops do.
template <int N>
void perSample (benchmark::State& state)
{
    Filter<N> filter (48000.0f);
    setCascade (filter);
    VantorLib::BaseIIRFilter<double>& base = filter;
    const auto input = testSignal();
    for (auto _ : state)
    {
        // Summing the outputs makes each one count towards a value the compiler must keep, so no
        // call can be dropped.
        double sum = 0.0;
        for (const double x : input)
            sum += base.process (x);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// process (in, out, n) over blocks of 512 samples.
template <int N>
void blocks (benchmark::State& state)
{
    Filter<N> filter (48000.0f);
    setCascade (filter);
    const auto input = testSignal();
    std::vector<double> output (blockSize);
    for (auto _ : state)
    {
        filter.process (const_cast<double*> (input.data()), output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// The smoother over an order-4 stage while it smooths: a coefficient recomputation on every sample.
struct Stage : VantorLib::ParametricIIRFilter<double, 4, 1, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>
{
    // The call computes the first coefficients. Inside this constructor it resolves to the
    // override below, as the base part is already built.
    Stage() : ParametricIIRFilter (44100.0f) { onParameterValueChange(); }

    void onParameterValueChange() override
    {
        // Parameter 0 moves the corner linearly, from 200 Hz at 0 to 8200 Hz at 1.
        const double w = 2.0 * std::numbers::pi * (200.0 + 8000.0 * getParameter (0));
        const double a[3] = { 1.0, 1.0 / (0.7 * w), 1.0 / (w * w) };
        for (int i = 0; i <= 4; ++i)
            analogDenominator[i] = analogNumerator[i] = 0.0;
        // Squares the second-order polynomial to get order 4: { 1, p, q } becomes { 1, 2p, p * p +
        // 2q, 2pq, q * q }. The sums accumulate, which is why the array is cleared first.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                analogDenominator[i + j] += a[i] * a[j];
        analogNumerator[0] = 1.0;
        // Comes last, once both analog arrays are complete.
        updateCoefficients();
    }
};

void smoothing (benchmark::State& state)
{
    VantorLib::AutoPointer<Stage> stage (new Stage());
    VantorLib::FilterParameterChangeSmoother<double, Stage> smoother (stage, 0.001f, 0.01f);
    const auto input = testSignal();
    std::vector<double> output (blockSize);
    float target = 1.0f;
    for (auto _ : state)
    {
        // When a ramp has ended, the target flips between 0 and 1 to start another. The test runs
        // once per block, so a ramp ending inside a block leaves the rest of that block without
        // smoothing.
        if (!smoother.isSmoothing())
        {
            target = 1.0f - target;
            smoother.setTargetValue (0, target);
        }
        smoother.process (const_cast<double*> (input.data()), output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK_TEMPLATE (perSample, 2);
BENCHMARK_TEMPLATE (perSample, 3);
BENCHMARK_TEMPLATE (perSample, 4);
BENCHMARK_TEMPLATE (perSample, 5);
BENCHMARK_TEMPLATE (perSample, 6);
BENCHMARK_TEMPLATE (perSample, 7);
BENCHMARK_TEMPLATE (perSample, 8);
BENCHMARK_TEMPLATE (perSample, 9);
BENCHMARK_TEMPLATE (perSample, 10);
BENCHMARK_TEMPLATE (blocks, 2);
BENCHMARK_TEMPLATE (blocks, 4);
BENCHMARK_TEMPLATE (blocks, 6);
BENCHMARK_TEMPLATE (blocks, 8);
BENCHMARK_TEMPLATE (blocks, 10);
BENCHMARK (smoothing);
