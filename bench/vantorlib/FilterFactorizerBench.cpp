// Cost of a factorizing wrapper at order 10 on the audio thread: the sample and the block entry with no crossfade
// running and during a crossfade, and one refactorization (take-up, root searches, sections, gain, hand-over).
// Denormals are flushed as the application's processing call flushes them.

#include "FilterFactorizerTestSupport.h"
#include "VantorLib/filters/FilterFactorizerWrapper.h"
#include "VantorLib/filters/ParametricIIRFilter.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <complex>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int order = 10;
using Filter =
    VantorLib::ParametricIIRFilter<double, order, 6, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;
using Wrapper = VantorLib::FilterFactorizerWrapper<double, Filter, order>;

void flushDenormals()
{
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush to zero, denormals are zero
}

/** Ascending coefficients of lead * prod (s - r) over N + 1 entries. */
std::vector<double> fromRoots (const std::vector<std::complex<double>>& roots, double lead)
{
    return factorizer_test::paddedTo (factorizer_test::fromRoots (roots, lead), order);
}

/** A tenth-order function like a reactive power-amp filter: poles and zeros from 30 Hz to 15 kHz (rad/s), the
    poles scaled by the given factor. Five second-order sections. */
std::vector<double> poles (double factor)
{
    std::vector<std::complex<double>> roots;
    for (const double hz : { 30.0, 180.0, 900.0, 4000.0, 15000.0 })
        for (const double side : { 1.0, -1.0 })
            roots.push_back (factor * std::polar (2.0 * 3.141592653589793 * hz, side * 2.3));
    return fromRoots (roots, 1.0);
}

std::vector<double> zeros()
{
    std::vector<std::complex<double>> roots;
    for (const double hz : { 10.0, 250.0, 2500.0, 9000.0 })
        for (const double side : { 1.0, -1.0 })
            roots.push_back (std::polar (2.0 * 3.141592653589793 * hz, side * 2.0));
    return fromRoots (roots, 3.0);
}

class GivenFilter : public Filter
{
public:
    GivenFilter (const std::vector<double>& numerator, const std::vector<double>& denominator) : Filter (48000.0f)
    {
        setAnalogCoefficients (denominator.data(), numerator.data());
    }
};

std::unique_ptr<Wrapper> makeWrapper()
{
    VantorLib::AutoPointer<Filter> filter (new GivenFilter (zeros(), poles (1.0)));
    return std::make_unique<Wrapper> (
        filter, Wrapper::RootsAssociationPolicy::FirstFreeAssociation, Wrapper::RootsSortingPolicy::AscendingMagnitude,
        Wrapper::FilterMemoryResetPolicy::CopyMemory, Wrapper::CrossfadePolicy::LinearCrossfade, 1000.0, false);
}

/** A wrapper in a crossfade that does not end while the benchmark runs. */
std::unique_ptr<Wrapper> makeCrossfadingWrapper()
{
    auto w = makeWrapper();
    w->setCrossfadeLength (std::numeric_limits<int>::max(), 48000.0f);
    const auto top = zeros(), bottom = poles (3.0);
    w->setCoefficients (top.data(), bottom.data());
    w->process (0.0);
    return w;
}

std::vector<double> noise (int count)
{
    std::vector<double> v (static_cast<size_t> (count));
    std::mt19937 generator (1);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    for (auto& x : v)
        x = uniform (generator);
    return v;
}

void perSample (benchmark::State& state, int samplesPerIteration, int sections)
{
    const double samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.counters["ns_per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_section_sample"] =
        benchmark::Counter (samples * sections, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The sample entry over 512 samples per iteration; range (0): 1 during a crossfade. */
void sampleEntry (benchmark::State& state)
{
    flushDenormals();
    auto w = state.range (0) != 0 ? makeCrossfadingWrapper() : makeWrapper();
    const auto input = noise (512);
    std::vector<double> output (input.size());
    for (auto _ : state)
    {
        for (size_t k = 0; k < input.size(); ++k)
            output[k] = w->process (input[k]);
        benchmark::ClobberMemory();
    }
    if (w->isCrossfading() != (state.range (0) != 0))
        state.SkipWithError ("crossfade state changed");
    perSample (state, 512, w->getActiveCount());
}
BENCHMARK (sampleEntry)->ArgName ("crossfading")->Arg (0)->Arg (1);

/** The block entry in place, blocks of range (0) samples; range (1): 1 during a crossfade. */
void blockEntry (benchmark::State& state)
{
    flushDenormals();
    const int size = static_cast<int> (state.range (0));
    auto w = state.range (1) != 0 ? makeCrossfadingWrapper() : makeWrapper();
    auto buffer = noise (size);
    for (auto _ : state)
    {
        w->process (buffer.data(), buffer.data(), size);
        benchmark::ClobberMemory();
    }
    if (w->isCrossfading() != (state.range (1) != 0))
        state.SkipWithError ("crossfade state changed");
    perSample (state, size, w->getActiveCount());
}
BENCHMARK (blockEntry)->ArgNames ({ "block", "crossfading" })->ArgsProduct ({ { 64, 512 }, { 0, 1 } });

/** One refactorization per iteration: a publication taken up by a one-sample call, alternating between two
    functions close enough to swap without a crossfade (the state is handed over). */
void refactorization (benchmark::State& state)
{
    flushDenormals();
    auto w = makeWrapper();
    const auto top = zeros(), near = poles (1.0), nearer = poles (1.0001);
    bool flip = false;
    double y = 0.0;
    for (auto _ : state)
    {
        w->setCoefficients (top.data(), flip ? near.data() : nearer.data());
        flip = !flip;
        y += w->process (0.25);
    }
    benchmark::DoNotOptimize (y);
    if (w->isCrossfading() || w->getActiveCount() != 5)
        state.SkipWithError ("the refactorization did not swap at once");
}
BENCHMARK (refactorization);

/** A publication holding a NaN, refused before any root search. */
void refusedPublication (benchmark::State& state)
{
    flushDenormals();
    auto w = makeWrapper();
    auto bottom = poles (1.0);
    bottom[3] = std::numeric_limits<double>::quiet_NaN();
    const auto top = zeros();
    double y = 0.0;
    for (auto _ : state)
    {
        w->setCoefficients (top.data(), bottom.data());
        y += w->process (0.25);
    }
    benchmark::DoNotOptimize (y);
}
BENCHMARK (refusedPublication);
} // namespace
