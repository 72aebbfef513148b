// Nanoseconds per sample of the fuzz pedal at 176.4 kHz (default knobs): the circuit solver alone and the whole
// model, for silence, 0.3 V and 2 V 220 Hz sines and a +-8 V square. Counters: give-ups per second of audio, mean
// Newton iterations per sample and nanoseconds per Newton iteration.
//
// BM_FuzzSolver's second argument picks the side: 0 the solver as it was before its sparse solve and cached linear
// part (FuzzSolverBefore.h), 1 today's. Today's side also runs both over the whole signal once and reports how many
// samples took another iteration count ("iteration mismatches"), the largest output difference in volts
// ("max |diff|") and the sparse solve's fallbacks to the pivoting one per second of audio. BM_FuzzNaNBlock: a block
// of 512 samples that are not numbers through the solver, the whole model and the solver as it was (its time as a
// fraction of the block's period, iterations).
// BM_FuzzSquareBudget: the +-8 V square through the whole model in blocks at 176.4 kHz, with the share of blocks cut
// short by the per-block iteration budget.

#include "FuzzSolverBefore.h"
#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKII.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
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

/** The before side: the copy of the solver as it was, on the components of a model built at the rate. */
void runBefore (benchmark::State& state)
{
    const int kind = static_cast<int> (state.range (0));
    state.SetLabel (std::string (names[kind]) + ", before");
    auto model = std::make_unique<VantorLib::WayHugeSwollenPickleMKII> (rate);
    auto before = std::make_unique<FuzzSolverBeforeBench::FuzzSolverBefore> (*model);
    const std::vector<double> in = signal (kind);
    size_t position = 0;
    std::int64_t samples = 0, giveUps = 0;
    const std::uint64_t iterationsBefore = before->getTotalIterations();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (before->solveSample (in[position]));
        giveUps += before->lastSampleWasReset() && in[position] != 0.0 ? 1 : 0;
        ++samples;
        position = position + 1 == in.size() ? 0 : position + 1;
    }
    const double iterations = static_cast<double> (before->getTotalIterations() - iterationsBefore);
    state.SetItemsProcessed (samples);
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (samples) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/iteration"] =
        benchmark::Counter (iterations * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["iterations/sample"] = iterations / static_cast<double> (samples);
    state.counters["give-ups/s"] = static_cast<double> (giveUps) * rate / static_cast<double> (samples);
}

/** Both solvers from the reference state over the whole signal: samples with another iteration count, the largest
    output difference and today's fallbacks. */
void agreement (benchmark::State& state)
{
    const int kind = static_cast<int> (state.range (0));
    auto model = std::make_unique<VantorLib::WayHugeSwollenPickleMKII> (rate);
    auto before = std::make_unique<FuzzSolverBeforeBench::FuzzSolverBefore> (*model);
    const std::vector<double> in = signal (kind);
    const std::uint64_t fallbacks = model->getSolveFallbacks();
    double mismatches = 0.0, largest = 0.0;
    for (double vin : in)
    {
        const double a = before->solveSample (vin);
        const double b = model->solveSample (vin);
        mismatches += before->getLastIterationCount() != model->getLastIterationCount() ? 1.0 : 0.0;
        largest = std::max (largest, std::abs (a - b));
    }
    state.counters["iteration mismatches"] = mismatches;
    state.counters["max |diff|"] = largest;
    state.counters["fallbacks/s"] =
        static_cast<double> (model->getSolveFallbacks() - fallbacks) * rate / static_cast<double> (in.size());
}

void BM_FuzzSolver (benchmark::State& state)
{
    if (state.range (1) == 0)
    {
        runBefore (state);
        return;
    }
    agreement (state);
    run (state, false);
}
void BM_FuzzModel (benchmark::State& state)
{
    run (state, true);
}

/** A block of 512 samples that are not numbers: the solver alone (argument 0), the whole model (1; its input filter
    stays not-a-number after the first block, so every block is the worst case again) or the solver as it was before
    (2). Counters: Newton iterations per block and the block's time as a fraction of its period at 176.4 kHz. */
void BM_FuzzNaNBlock (benchmark::State& state)
{
    const int side = static_cast<int> (state.range (0));
    state.SetLabel (side == 0 ? "solver" : side == 1 ? "model" : "solver, before");
    auto model = std::make_unique<VantorLib::WayHugeSwollenPickleMKII> (rate);
    auto before = std::make_unique<FuzzSolverBeforeBench::FuzzSolverBefore> (*model);
    std::vector<double> in (512, std::numeric_limits<double>::quiet_NaN()), out (512);
    const std::uint64_t iterationsBefore = model->getTotalIterations() + before->getTotalIterations();
    for (auto _ : state)
    {
        if (side == 1)
        {
            model->processMono (in.data(), out.data(), 512);
            benchmark::DoNotOptimize (out.data());
        }
        else if (side == 0)
        {
            for (double vin : in)
                benchmark::DoNotOptimize (model->solveSample (vin));
        }
        else
        {
            for (double vin : in)
                benchmark::DoNotOptimize (before->solveSample (vin));
        }
    }
    const double blocks = static_cast<double> (state.iterations());
    state.counters["iterations/block"] =
        static_cast<double> (model->getTotalIterations() + before->getTotalIterations() - iterationsBefore) /
        std::max (blocks, 1.0);
    state.counters["load"] =
        benchmark::Counter (blocks * 512.0 / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The +-8 V square through the whole model in blocks of 64 or 512 (second argument), with the default Impedance
    (first argument 0: the input filter passes 0.28 of it) or Impedance 1 (1: all of it, and the solver gives up on
    about one sample in three after each edge): the share of blocks cut short by the iteration budget. */
void BM_FuzzSquareBudget (benchmark::State& state)
{
    const bool fullImpedance = state.range (0) != 0;
    const int blockSize = static_cast<int> (state.range (1));
    auto model = std::make_unique<VantorLib::WayHugeSwollenPickleMKII> (rate);
    if (fullImpedance)
        model->setParameterValue (1, 1.0f);
    const std::vector<double> in = signal (3);
    std::vector<double> out (static_cast<size_t> (blockSize));
    size_t position = 0;
    std::int64_t blocks = 0;
    const std::uint64_t cutBefore = model->getBudgetCutBlocks();
    const std::uint64_t iterationsBefore = model->getTotalIterations();
    for (auto _ : state)
    {
        model->processMono (const_cast<double*> (in.data()) + position, out.data(), blockSize);
        ++blocks;
        position += static_cast<size_t> (blockSize);
        if (position + static_cast<size_t> (blockSize) > in.size())
            position = 0;
    }
    const double cut = static_cast<double> (model->getBudgetCutBlocks() - cutBefore);
    const double count = static_cast<double> (std::max<std::int64_t> (blocks, 1));
    state.counters["cut share"] = cut / count;
    state.counters["blocks cut/s"] = cut * rate / (count * blockSize);
    state.counters["iterations/sample"] =
        static_cast<double> (model->getTotalIterations() - iterationsBefore) / (count * blockSize);
    state.counters["load"] =
        benchmark::Counter (count * blockSize / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_FuzzSolver)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });
BENCHMARK (BM_FuzzNaNBlock)->DenseRange (0, 2);
BENCHMARK (BM_FuzzSquareBudget)->ArgsProduct ({ { 0, 1 }, { 64, 512 } });
BENCHMARK (BM_FuzzModel)->DenseRange (0, 3);
