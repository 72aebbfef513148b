// The mic-positioned cabinet model on the generated pack, stereo output: ns per sample idle and during a microphone
// crossfade (48 kHz, blocks 64 and 128), and the audio thread's worst block during a microphone sweep (renders on
// the cabinets' worker threads).

#include "BinaryResourcesIRs.h"

#include "models/NamespacedVantorRodivi4.h"
#include "vantor_core/zip/ZipFile.h"
#include "vantor_dsp/cabinet/Rodivi4CabinetHandler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace
{
double threadCpuMicros()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1e6 + static_cast<double> (t.tv_nsec) * 1e-3;
}

using P = Vantor::Rodivi4::Parameter;

const Vantor::Rodivi4CabinetHandler& pack()
{
    static const Vantor::Rodivi4CabinetHandler reader (Vantor::ZipFile (
        BinaryResourcesIRs::CabinetIRs_zip, static_cast<std::size_t> (BinaryResourcesIRs::CabinetIRs_zipSize)));
    return reader;
}

struct Setup
{
    std::unique_ptr<Vantor::Rodivi4> cabinet;
    std::vector<float> input, left, right;

    Setup (float rate, int block)
        : cabinet (std::make_unique<Vantor::Rodivi4> (pack().getHandler(), rate)),
          input (static_cast<std::size_t> (block)), left (input.size()), right (input.size())
    {
        cabinet->setBlockSize (block);
        std::mt19937 engine (1);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (auto& v : input)
            v = dist (engine);
    }

    void block()
    {
        cabinet->processMonoToStereo (input.data(), left.data(), right.data(), static_cast<int> (input.size()));
    }
};

void setRate (benchmark::State& state, int block)
{
    // Seconds per 1e9 samples, that is ns per sample.
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * block * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void idle (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (1));
    Setup s (static_cast<float> (state.range (0)), block);
    for (auto _ : state)
    {
        s.block();
        benchmark::DoNotOptimize (s.left.data());
    }
    setRate (state, block);
}

// A new position whenever the previous crossfade ended, so that every block runs both cores.
void fading (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (1));
    Setup s (static_cast<float> (state.range (0)), block);
    float x = 0.3f;
    for (auto _ : state)
    {
        if (!s.cabinet->getCrossfader().isCrossfading())
        {
            x = x == 0.3f ? 0.7f : 0.3f;
            s.cabinet->setParameterValue (P::x, x);
        }
        s.block();
        benchmark::DoNotOptimize (s.left.data());
    }
    setRate (state, block);
}

// The microphone moves a little every block for ten seconds of audio; the worst and the mean block time (wall clock;
// the worst also in the thread's CPU time, which leaves out preemption on a busy machine).
void sweep (benchmark::State& state)
{
    const float rate = static_cast<float> (state.range (0));
    const int block = 128;
    const int blocks = static_cast<int> (10.0f * rate / block);
    double worst = 0, worstCpu = 0, total = 0;
    long measured = 0;
    int rendersHere = 0;
    for (auto _ : state)
    {
        Setup s (rate, block);
        const int rendersBefore = Vantor::ZaridiVA4VIrurazaVazavevar::getRenderCountOnThisThread();
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMicros();
            s.cabinet->setParameterValue (P::x, static_cast<float> (b % 400) / 400.0f);
            s.block();
            const double us =
                std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            worst = std::max (worst, us);
            worstCpu = std::max (worstCpu, threadCpuMicros() - cpuStart);
            total += us;
            ++measured;
        }
        rendersHere += Vantor::ZaridiVA4VIrurazaVazavevar::getRenderCountOnThisThread() - rendersBefore;
    }
    state.counters["worstBlockUs"] = worst;
    state.counters["worstBlockCpuUs"] = worstCpu; // the same block without the time the thread was preempted
    state.counters["meanBlockUs"] = total / static_cast<double> (std::max (measured, 1L));
    state.counters["rendersOnAudioThread"] = rendersHere;
    state.counters["blockBudgetUs"] = 1e6 * block / rate;
}
} // namespace

BENCHMARK (idle)->Args ({ 48000, 64 })->Args ({ 48000, 128 })->Unit (benchmark::kMicrosecond);
BENCHMARK (fading)->Args ({ 48000, 64 })->Args ({ 48000, 128 })->Unit (benchmark::kMicrosecond);
BENCHMARK (sweep)->Arg (44100)->Arg (48000)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
