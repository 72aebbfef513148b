#include "models/NamespacedVantorNoiseGate.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
void noiseGate (benchmark::State& state)
{
    constexpr int blockSize = 512;
    Vantor::NoiseGate gate ("Noise Gate", 44100.0f);
    gate.setBlockSize (blockSize);
    gate.reloadProgram();

    // Noise whose level crosses the threshold (-54 dB) from block half to block half.
    std::mt19937 generator (2);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> input (blockSize), output (blockSize);
    for (int i = 0; i < blockSize; ++i)
        input[static_cast<size_t> (i)] = uniform (generator) * (i < blockSize / 2 ? 0.1 : 0.001);

    for (auto _ : state)
    {
        gate.processMono (input.data(), output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
    }
    // Items are base-rate mono samples: 1e9 / items_per_second is the time per sample in ns.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (noiseGate);
