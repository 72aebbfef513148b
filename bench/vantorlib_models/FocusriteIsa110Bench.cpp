// Cost of the closing equaliser on the audio thread, per sample: in steady state, and with one section knob
// changed between blocks (each change is published and refactorized inside the next block, then crossfaded).
// Denormals are flushed as the application's processing call flushes them.

#include "VantorLib/models/FocusriteIsa110/FocusriteIsa110Simplified.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <cmath>
#include <vector>

namespace
{
class Equaliser : public VantorLib::FocusriteIsa110Simplified
{
public:
    using FocusriteIsa110Simplified::FocusriteIsa110Simplified;
    void set (int index, float value) { setParameterValue (index, value); }
};

std::vector<double> signal (int length)
{
    std::vector<double> x (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t> (i)] = 0.5 * std::sin (0.031 * i) + 0.2 * std::sin (0.57 * i);
    return x;
}

/** A setting away from the construction values, run until every publication is taken up and faded in. */
void setUp (Equaliser& eq, std::vector<double>& in, std::vector<double>& out)
{
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush to zero, denormals are zero
    const float knobs[] = { 1.0f, 0.4f, 0.8f, 0.6f, 0.7f, 0.4f, 0.3f, 0.4f, 0.7f, 0.5f, 0.6f, 0.3f, 0.5f };
    for (int i = 0; i < 13; ++i)
        eq.set (i, knobs[i]);
    for (int i = 0; i < 200; ++i)
        eq.processMono (in.data(), out.data(), static_cast<int> (in.size()));
}

void reportPerSample (benchmark::State& state, int block)
{
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations() * block),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EqualiserSteadyState (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));
    Equaliser eq (48000.0f);
    std::vector<double> in = signal (block), out (in.size());
    setUp (eq, in, out);
    for (auto _ : state)
    {
        eq.processMono (in.data(), out.data(), block);
        benchmark::DoNotOptimize (out.data());
    }
    reportPerSample (state, block);
}

/** Range(1): the section knob changed (1 hi-pass, 2 lo-pass, 4 high-shelf gain, 6 low-shelf gain). */
void BM_EqualiserKnobChangePerBlock (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));
    const int knob = static_cast<int> (state.range (1));
    Equaliser eq (48000.0f);
    std::vector<double> in = signal (block), out (in.size());
    setUp (eq, in, out);
    int turn = 0;
    for (auto _ : state)
    {
        // Two settings that differ in position (or pot) so that every change refactorizes.
        eq.set (knob, (turn++ & 1) != 0 ? 0.25f : 0.75f);
        eq.processMono (in.data(), out.data(), block);
        benchmark::DoNotOptimize (out.data());
    }
    reportPerSample (state, block);
}
} // namespace

BENCHMARK (BM_EqualiserSteadyState)->Arg (64)->Arg (512);
BENCHMARK (BM_EqualiserKnobChangePerBlock)
    ->Args ({ 512, 1 })
    ->Args ({ 512, 2 })
    ->Args ({ 512, 4 })
    ->Args ({ 512, 6 })
    ->Args ({ 64, 6 });
