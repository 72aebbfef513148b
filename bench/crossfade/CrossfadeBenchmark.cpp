/*
 * Times two ways of mixing signals: the crossfade routine called directly on two arrays, and a
 * two-branch splitter that filters its input twice and sums the results by weight. Both fill their
 * buffers with seeded noise before the timed loop and end in the same helper, which turns the run
 * into a cost per sample. The crossfade carries its position from block to block, the splitter its
 * filter states.
 */
#include "vantor_core/containers/Arrays.h"
#include "vantor_dsp/processors/SpecializedAudioProcessorSplitterMerger.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
void setPerSample (benchmark::State& state, int samplesPerIteration)
{
    // Must be the total over all iterations, because kIsRate divides it by the elapsed time and
    // kInvert flips the quotient.
    const auto samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.SetItemsProcessed (static_cast<std::int64_t> (samples));
    // Seconds per sample, printed with an SI prefix (1.2n = 1.2 ns).
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One block of 512 samples blended per iteration, along the curve given as the argument.
template <typename T>
void blend (benchmark::State& state)
{
    constexpr int n = 512;
    const auto curve = static_cast<Vantor::ScaleType> (state.range (0));
    std::mt19937 engine (3);
    std::uniform_real_distribution<T> dist (T (-1), T (1));
    std::vector<T> values (n), other (n);
    for (int i = 0; i < n; ++i)
    {
        values[static_cast<size_t> (i)] = dist (engine);
        other[static_cast<size_t> (i)] = dist (engine);
    }
    const T step = T (1) / T (22050);
    int position = 0;
    for (auto _ : state)
    {
        Vantor::Arrays::crossfade (values.data(), other.data(), n, step, curve, static_cast<T> (position) * step);
        // Wrapping keeps the start of each block below 1 on the curve: after 43 blocks position is
        // 22016, and the next value is 22528 % 22050 = 478.
        position = (position + n) % 22050;
        benchmark::DoNotOptimize (values.data());
        benchmark::ClobberMemory();
    }
    setPerSample (state, n);
}

/** A branch with a little work per sample: a one-pole low-pass. */
class OnePole : public Vantor::SpecializedAudioProcessor<float>
{
public:
    explicit OnePole (float coefficient) : Vantor::SpecializedAudioProcessor<float> (2, 2, 48000.0f), a (coefficient) {}

protected:
    using Vantor::SpecializedAudioProcessor<float>::onProcessMono;
    void onProcessMono (float* in, float* out, int n) override
    {
        // Each output moves the fraction a from the last output towards the input: with a = 0.1, a
        // constant 1 from rest gives 0.1, then 0.19. The input is read before the output is
        // written, so in and out may be the same buffer.
        for (int i = 0; i < n; ++i)
            out[i] = state += a * (in[i] - state);
    }

private:
    float a;
    float state = 0.0f;
};

// The splitter with both weights non-zero (both branches, the weighted sum), one mono block per iteration.
void splitterInternal (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    OnePole branch0 (0.1f), branch1 (0.3f);
    Vantor::SpecializedAudioProcessorSplitterMerger<float, 2> splitter (2, 2, 48000.0f);
    // The splitter gets plain addresses, so the branches are declared before it and destroyed
    // after it.
    splitter.setBranchProcessor (0, &branch0);
    splitter.setBranchProcessor (1, &branch1);
    splitter.setBlockSize (n);
    splitter.setBranchWeight (0, 0.4f);
    splitter.setBranchWeight (1, 0.6f);

    std::vector<float> buffer (static_cast<size_t> (n));
    std::mt19937 engine (4);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (auto& v : buffer)
        v = dist (engine);
    for (auto _ : state)
    {
        splitter.processMono (buffer.data(), buffer.data(), n);
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }
    setPerSample (state, n);
}
} // namespace

BENCHMARK_TEMPLATE (blend, float)->Arg (0)->Arg (1)->Arg (5);
BENCHMARK_TEMPLATE (blend, double)->Arg (0)->Arg (1)->Arg (5);
BENCHMARK (splitterInternal)->Arg (64)->Arg (512);
