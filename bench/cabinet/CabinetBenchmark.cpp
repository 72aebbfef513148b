#include "vantor_dsp/cabinet/Daziv.h"
#include "vantor_dsp/cabinet/IRCabinetProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
// A decaying noise response, like a cabinet's or a small room's.
std::vector<float> decayingKernel (int length, double decaySamples)
{
    std::mt19937 engine (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> kernel (static_cast<std::size_t> (length));
    for (int i = 0; i < length; ++i)
        kernel[static_cast<std::size_t> (i)] = dist (engine) * static_cast<float> (std::exp (-i / decaySamples));
    return kernel;
}

std::vector<float> noiseBlock (int n)
{
    std::mt19937 engine (2);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> block (static_cast<std::size_t> (n));
    for (auto& v : block)
        v = dist (engine);
    return block;
}

// One host block per iteration, in place; "per_sample" (seconds per sample) is the figure to watch.
// The signal decays block by block, so the run would spend most of its time on subnormal numbers;
// the audio thread flushes them (it processes with flush-to-zero and denormals-are-zero set), and
// so does the measurement.
template <typename Process>
void measure (benchmark::State& state, int blockSize, Process&& process)
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush to zero, denormals are zero
#endif
    auto block = noiseBlock (blockSize);
    for (auto _ : state)
    {
        process (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
        for (auto& v : block) // keep the signal bounded
            v *= 0.01f;
    }
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<std::int64_t> (samples));
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole cabinet chain: resonance, a 2 ms distance delay, input gain, convolution, both filters, level.
void irCabinetChain (benchmark::State& state)
{
    const auto rate = static_cast<float> (state.range (0));
    const int taps = static_cast<int> (state.range (1));
    const int blockSize = static_cast<int> (state.range (2));

    Vantor::IRCabinetProcessor cabinet (rate);
    cabinet.setBlockSize (blockSize);
    const auto kernel = decayingKernel (taps, taps / 6.0);
    cabinet.setKernel (kernel.data(), taps);
    cabinet.setResonanceAmount (0.5f);
    cabinet.setDelayInMillis (2.0f);
    cabinet.setInputGain (0.8f);
    cabinet.setLevel (0.9f);
    cabinet.setHighPass (80.0f, 1.0f);

    measure (state, blockSize, [&cabinet] (float* block, int n) { cabinet.processMono (block, block, n); });
}

// The user impulse-response convolver in its Full mono processing with a 0.5 s response (22050 taps
// at 44.1 kHz), installed on the slot's channel as a file load would.
void userIRConvolver (benchmark::State& state)
{
    const int taps = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));

    Vantor::Daziv convolver ("Convolver", 44100.0f);
    convolver.setBlockSize (blockSize);
    convolver.reloadProgram();
    const auto kernel = decayingKernel (taps, taps / 6.0);
    convolver.getSlot().getChannel1().setKernel (kernel.data(), taps);

    measure (state, blockSize, [&convolver] (float* block, int n) { convolver.processMono (block, block, n); });
}
} // namespace

BENCHMARK (irCabinetChain)
    ->Args ({ 48000, 2230, 128 })
    ->Args ({ 48000, 2230, 64 })
    ->Args ({ 48000, 2230, 512 })
    ->Args ({ 44100, 2048, 128 });

BENCHMARK (userIRConvolver)->Args ({ 22050, 128 })->Args ({ 22050, 512 });
