#include "vantor_dsp/convolution/FFTConvolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// A decaying noise response, like a cabinet's.
std::vector<float> cabinetLikeKernel (int length)
{
    std::mt19937 engine (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> kernel (static_cast<std::size_t> (length));
    for (int i = 0; i < length; ++i)
        kernel[static_cast<std::size_t> (i)] = dist (engine) * static_cast<float> (std::exp (-i / 400.0));
    return kernel;
}

// One host block per iteration, in place; the counter "per_sample" (seconds per sample) is the figure to watch.
void convolveBlocks (benchmark::State& state)
{
    const int kernelLength = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    const auto kernel = cabinetLikeKernel (kernelLength);

    Vantor::FFTConvolver convolver;
    convolver.setKernelAndBlockSize (kernel.data(), kernelLength, blockSize, 0.0f);

    std::vector<float> buffer (static_cast<std::size_t> (blockSize));
    std::mt19937 engine (2);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (auto& v : buffer)
        v = dist (engine);

    for (auto _ : state)
    {
        convolver.process (buffer.data(), buffer.data(), blockSize);
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
        for (auto& v : buffer) // keep the signal bounded
            v *= 0.01f;
    }

    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<std::int64_t> (samples));
    // Seconds per sample, printed with an SI prefix (29.5n = 29.5 ns).
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// The reference case: 2048 taps at block 128. Then other host blocks and kernel lengths.
BENCHMARK (convolveBlocks)
    ->Args ({ 2048, 128 })
    ->Args ({ 2048, 1 })
    ->Args ({ 2048, 32 })
    ->Args ({ 2048, 64 })
    ->Args ({ 2048, 256 })
    ->Args ({ 2048, 512 })
    ->Args ({ 2048, 1024 })
    ->Args ({ 20000, 128 })
    ->Args ({ 20000, 512 })
    ->Args ({ 22050, 128 });
