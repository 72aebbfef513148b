// Cost of the Purple Nightmare head: the wrapper's processMono at 176.4 kHz (44.1 kHz host, 4x) on blocks of 512
// samples (128 host frames), in ns per host frame ("per_frame" = block time / 128). Required: at most 5000 ns per
// frame in every head-mode case; goal: 2000 ns. Head-mode cases: lead voicing with the defaults and the DI at
// -6 dBFS peaks, the clean channel at -6 dBFS, crunch with the boost on and every knob at 1 at +12 dBFS; besides:
// the power amp alone, silence (head, lead) and a NaN block. "Stage/k" runs step k of the chain alone on the signal
// it sees in the lead case; "Blocks" reports p99 and maximum block times and the solvers' mean and maximum iterations
// and failures of each head-mode case; "SharpChange" a block that also applies one "Sharp" change on the audio thread;
// "Construction" the time and the heap bytes per instance.

#include "models/BrannochReravuZoduzirir.h"

#include "SyntheticGuitarDI.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Head = Vantor::BrannochReravuZoduzirir;

constexpr float hostRate = 44100.0f;
constexpr float rate = 176400.0f;
constexpr int block = 512;
constexpr int hostFrames = 128;

enum Case
{
    leadDefaults,
    cleanDefaults,
    crunchHot,
    powerAmpOnly,
    numCases
};

std::vector<double> di (double peak, double seconds = 10.0)
{
    return tessivar::test::syntheticGuitarDI ({ rate, seconds, 1, peak });
}

double peakOf (Case c)
{
    return c == crunchHot ? 3.981 : 0.5;
}

/** The head on the amp simulator's route (built at the host rate, then set to 4x) with the case's settings. */
std::unique_ptr<Head> head (Case c)
{
    auto w = std::make_unique<Head> (hostRate);
    w->setSampleRate (rate);
    if (c == cleanDefaults)
        w->setParameterValue (1, 0.0f);
    if (c == crunchHot)
    {
        for (int i = 2; i <= 24; ++i)
            w->setParameterValue (i, 1.0f);
        w->setParameterValue (12, 0.0f); // crunch
    }
    if (c == powerAmpOnly)
        w->setParameterValue (25, 1.0f);
    return w;
}

void perFrame (benchmark::State& state, double framesPerIteration)
{
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * framesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void flushDenormals()
{
    _mm_setcsr (_mm_getcsr() | 0x8040); // as the application's processing call does
}

void chain (benchmark::State& state, Case c)
{
    flushDenormals();
    auto w = head (c);
    const std::vector<double> x = di (peakOf (c));
    std::vector<double> buffer (block);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (x.begin() + static_cast<long> (position), block, buffer.begin());
        w->processMono (buffer.data(), buffer.data(), block);
        benchmark::DoNotOptimize (buffer.data());
        position = position + 2 * block > x.size() ? 0 : position + block;
    }
    perFrame (state, hostFrames);
}

void BM_Brannoch_LeadDIMinus6dBFS (benchmark::State& state)
{
    chain (state, leadDefaults);
}
void BM_Brannoch_CleanDIMinus6dBFS (benchmark::State& state)
{
    chain (state, cleanDefaults);
}
void BM_Brannoch_CrunchBoostAllKnobsAtOneDIPlus12dBFS (benchmark::State& state)
{
    chain (state, crunchHot);
}
void BM_Brannoch_PowerAmpOnlyDIMinus6dBFS (benchmark::State& state)
{
    chain (state, powerAmpOnly);
}

void constantBlocks (benchmark::State& state, double value)
{
    flushDenormals();
    auto w = head (leadDefaults);
    std::vector<double> buffer (block);
    for (auto _ : state)
    {
        std::fill (buffer.begin(), buffer.end(), value);
        w->processMono (buffer.data(), buffer.data(), block);
        benchmark::DoNotOptimize (buffer.data());
    }
    perFrame (state, hostFrames);
}

void BM_Brannoch_SilenceHeadLead (benchmark::State& state)
{
    constantBlocks (state, 0.0);
}
void BM_Brannoch_NaNBlock (benchmark::State& state)
{
    constantBlocks (state, std::numeric_limits<double>::quiet_NaN());
}

/** Step k of the chain alone (see BrannochReravuZoduzirir::processStep) on what it sees in the lead case: the
    boost on the DI (switched on), the input filter on the DI, the clean solvers and the lead core on the input
    filter's output, then each later step on its predecessor's output. */
void BM_Brannoch_Stage (benchmark::State& state)
{
    flushDenormals();
    const int step = static_cast<int> (state.range (0));
    const std::vector<double> x = di (0.5, 2.0);
    std::vector<double> seen (x);
    {
        auto capture = head (leadDefaults);
        auto& model = capture->getModel();
        const int predecessors[] = { -1, -1, 1, 1, 3, 4, 5, 6, 7, 8 };
        std::vector<int> chainSteps;
        for (int k = predecessors[step]; k >= 1; k = predecessors[k])
            chainSteps.insert (chainSteps.begin(), k);
        for (int k : chainSteps)
            for (size_t p = 0; p < seen.size(); p += block)
                model.processStep (k, seen.data() + p, static_cast<int> (std::min<size_t> (block, seen.size() - p)));
    }
    auto w = head (leadDefaults);
    w->setParameterValue (2, 1.0f);
    auto& model = w->getModel();
    std::vector<double> buffer (block);
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (seen.begin() + static_cast<long> (position), block, buffer.begin());
        model.processStep (step, buffer.data(), block);
        benchmark::DoNotOptimize (buffer.data());
        position = position + 2 * block > seen.size() ? 0 : position + block;
    }
    perFrame (state, hostFrames);
}

/** Per head-mode case over 10 s: p99 and maximum block times (us), the solvers' mean and maximum iterations per
    solve and the failures. */
void BM_Brannoch_Blocks (benchmark::State& state)
{
    flushDenormals();
    const char* names[] = { "lead", "clean", "crunch" };
    for (auto _ : state)
    {
        for (int c = leadDefaults; c <= crunchHot; ++c)
        {
            auto w = head (static_cast<Case> (c));
            auto& model = w->getModel();
            const std::vector<double> x = di (peakOf (static_cast<Case> (c)));
            std::vector<double> buffer (block), times;
            std::int64_t solves = 0, iterations = 0;
            int worst = 0;
            for (size_t p = 0; p + block <= x.size(); p += block)
            {
                std::copy_n (x.begin() + static_cast<long> (p), block, buffer.begin());
                const auto start = std::chrono::steady_clock::now();
                w->processMono (buffer.data(), buffer.data(), block);
                times.push_back (
                    std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
                const auto counts = model.takeSolverCounts();
                solves += counts.solves;
                iterations += counts.iterations;
                worst = std::max (worst, counts.worst);
            }
            std::sort (times.begin(), times.end());
            const std::string prefix = names[c];
            state.counters[prefix + "_p99_us"] = times[times.size() * 99 / 100];
            state.counters[prefix + "_max_us"] = times.back();
            state.counters[prefix + "_iter_mean"] =
                solves > 0 ? static_cast<double> (iterations) / static_cast<double> (solves) : 0.0;
            state.counters[prefix + "_iter_max"] = worst;
            state.counters[prefix + "_failures"] =
                static_cast<double> (model.cleanCore1Diagnostics().failures + model.cleanCore2Diagnostics().failures +
                                     model.leadCoreDiagnostics().failures);
        }
    }
}

/** One 128-frame block that also applies a "Sharp" change on the audio thread, as a MIDI binding does (both
    reactive coefficient functions, then the take-up and the start of the fade). */
void BM_Brannoch_SharpChange (benchmark::State& state)
{
    flushDenormals();
    auto w = head (leadDefaults);
    const std::vector<double> x = di (0.5);
    std::vector<double> buffer (block);
    size_t position = 0;
    int turn = 0;
    for (auto _ : state)
    {
        std::copy_n (x.begin() + static_cast<long> (position), block, buffer.begin());
        w->setParameterValue (22, (turn++ % 2) == 0 ? 0.6f : 0.4f);
        w->processMono (buffer.data(), buffer.data(), block);
        benchmark::DoNotOptimize (buffer.data());
        position = position + 2 * block > x.size() ? 0 : position + block;
    }
}

void BM_Brannoch_Construction (benchmark::State& state)
{
    double bytes = 0.0;
    for (auto _ : state)
    {
        const struct mallinfo2 before = mallinfo2();
        auto w = std::make_unique<Head> (hostRate);
        w->setSampleRate (rate);
        const struct mallinfo2 after = mallinfo2();
        bytes = static_cast<double> ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
        benchmark::DoNotOptimize (w.get());
    }
    state.counters["bytes"] = bytes;
}
} // namespace

BENCHMARK (BM_Brannoch_LeadDIMinus6dBFS);
BENCHMARK (BM_Brannoch_CleanDIMinus6dBFS);
BENCHMARK (BM_Brannoch_CrunchBoostAllKnobsAtOneDIPlus12dBFS);
BENCHMARK (BM_Brannoch_PowerAmpOnlyDIMinus6dBFS);
BENCHMARK (BM_Brannoch_SilenceHeadLead);
BENCHMARK (BM_Brannoch_NaNBlock);
BENCHMARK (BM_Brannoch_Stage)->DenseRange (0, VantorLib::BrannochReravuZoduzirir::numChainSteps - 1);
BENCHMARK (BM_Brannoch_Blocks)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Brannoch_SharpChange)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Brannoch_Construction)->Unit (benchmark::kMillisecond);
