// Nanoseconds per sample of the fuzz pedal at 176.4 kHz (default knobs): the circuit solver alone and the whole
// model, for silence, 0.3 V and 2 V 220 Hz sines and a +-8 V square. Counters: give-ups per second of audio, mean
// Newton iterations per sample and nanoseconds per Newton iteration.

#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float rate = 176400.0f;
constexpr int length = 17640; // 0.1 s

std::vector<double> signal (int kind)
{
    std::vector<double> s (length, 0.0);
    for (int n = 0; n < length; ++n)
    {
        const double phase = std::sin (2.0 * 3.14159265358979323846 * 220.0 * n / rate);
        switch (kind)
        {
        case 1:
            s[n] = 0.3 * phase;
            break;
        case 2:
            s[n] = 2.0 * phase;
            break;
        case 3:
            s[n] = phase >= 0.0 ? 8.0 : -8.0;
            break;
        default:
            break;
        }
    }
    return s;
}

const char* const names[] = { "silence", "sine 0.3 V", "sine 2 V", "square 8 V" };

void run (benchmark::State& state, bool wholeModel)
{
    const int kind = static_cast<int> (state.range (0));
    state.SetLabel (names[kind]);
    auto model = std::make_unique<VantorLib::WayHugeSwollenPickleMKII> (rate);
    const std::vector<double> in = signal (kind);
    std::vector<double> out (512);
    size_t position = 0;
    std::int64_t samples = 0, giveUps = 0;
    const std::uint64_t iterationsBefore = model->getTotalIterations();
    for (auto _ : state)
    {
        if (wholeModel)
        {
            model->processMono (const_cast<double*> (in.data()) + position, out.data(), 512);
            samples += 512;
            position += 512;
            if (position + 512 > in.size())
                position = 0;
        }
        else
        {
            benchmark::DoNotOptimize (model->solveSample (in[position]));
            giveUps += model->lastSampleWasReset() && in[position] != 0.0 ? 1 : 0;
            ++samples;
            position = position + 1 == in.size() ? 0 : position + 1;
        }
    }
    const double iterations = static_cast<double> (model->getTotalIterations() - iterationsBefore);
    state.SetItemsProcessed (samples);
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (samples) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/iteration"] =
        benchmark::Counter (iterations * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["iterations/sample"] = iterations / static_cast<double> (samples);
    if (!wholeModel)
        state.counters["give-ups/s"] = static_cast<double> (giveUps) * rate / static_cast<double> (samples);
}

void BM_FuzzSolver (benchmark::State& state)
{
    run (state, false);
}
void BM_FuzzModel (benchmark::State& state)
{
    run (state, true);
}
} // namespace

BENCHMARK (BM_FuzzSolver)->DenseRange (0, 3);
BENCHMARK (BM_FuzzModel)->DenseRange (0, 3);
