#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Cabinet = Vantor::ZaridiVA4VIrurazaVazavevar;

// A grid the size of the built-in pack (7 radii, 2 sides, 3 x 3 distances and angles, 2048 samples)
// of decaying noise responses.
struct PackSizedGrid
{
    Cabinet::IRHandler handler;
    std::vector<std::vector<float>> responses;

    PackSizedGrid()
    {
        handler.radiusCount = 7;
        handler.angleCount = 2;
        handler.zCount = 3;
        handler.wCount = 3;
        handler.irLength = 2048;
        handler.irSampleRate = 44100.0f;
        handler.allocateGrid();
        std::mt19937 engine (1);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        responses.resize (static_cast<std::size_t> (handler.getSlotCount()));
        for (std::size_t s = 0; s < responses.size(); ++s)
        {
            responses[s].resize (2048);
            for (int i = 0; i < 2048; ++i)
                responses[s][static_cast<std::size_t> (i)] = dist (engine) * static_cast<float> (std::exp (-i / 300.0));
            handler.grid[s] = responses[s].data();
        }
    }
};

const PackSizedGrid& grid()
{
    static const PackSizedGrid instance;
    return instance;
}

// Successive microphone positions, all different.
void move (Cabinet& cabinet, std::int64_t step)
{
    const float t = static_cast<float> (step % 1000) / 1000.0f;
    cabinet.setNormalisedPosition (0.9f * std::cos (20.0f * t) * t, 0.9f * std::sin (20.0f * t) * t);
    cabinet.setZ (t);
    cabinet.setW (1.0f - t);
}

// Moves the microphone and waits for the new kernel's publication, once per iteration. Synchronous: one
// rendering on the calling thread (blend, post filters, resampling when the rate is not the pack's,
// partitioning, publication). Worker: the time from the request to the render thread's publication.
void renderAfterMove (benchmark::State& state, Cabinet::RenderMode mode)
{
    const auto rate = static_cast<float> (state.range (0));
    Cabinet cabinet (&grid().handler, rate, 400.0f, 0.0f, 0.0f, mode);
    cabinet.setBlockSize (256);
    std::int64_t step = 0;
    for (auto _ : state)
    {
        move (cabinet, ++step);
        cabinet.refreshState();
        cabinet.waitForPendingRender();
    }
}

void render (benchmark::State& state)
{
    renderAfterMove (state, Cabinet::RenderMode::synchronous);
}
void requestToPublication (benchmark::State& state)
{
    renderAfterMove (state, Cabinet::RenderMode::worker);
}

// Audio processing at a fixed position; "per_sample" is the figure to watch.
void process (benchmark::State& state)
{
    const auto rate = static_cast<float> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));
    Cabinet cabinet (&grid().handler, rate, 400.0f, 0.0f, 0.0f, Cabinet::RenderMode::synchronous);
    cabinet.setBlockSize (blockSize);
    move (cabinet, 345);
    cabinet.refreshState();
    std::vector<float> block (static_cast<std::size_t> (blockSize));
    std::mt19937 engine (2);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (auto _ : state)
    {
        for (auto& v : block)
            v = dist (engine) * 0.1f;
        cabinet.processMono (block.data(), block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (render)->Arg (44100)->Arg (48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (requestToPublication)->Arg (44100)->Arg (48000)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (process)->Args ({ 48000, 64 })->Args ({ 48000, 256 })->Unit (benchmark::kMicrosecond);
