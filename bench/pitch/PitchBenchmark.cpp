#include "vantor_dsp/pitch/PitchAccumulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using Detector = Vantor::PitchDetector<double>;

// A plucked-string-like tone: a fundamental with decaying harmonics.
std::vector<double> testSignal (std::size_t n)
{
    std::vector<double> x (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double w = 2.0 * std::numbers::pi * 110.0 / 44100.0 * static_cast<double> (i);
        x[i] = 0.5 * std::sin (w) + 0.3 * std::sin (2.0 * w + 0.4) + 0.15 * std::sin (3.0 * w + 1.1);
    }
    return x;
}

// One update of the tuner: two 8192-point FFTs, the energies and the peak search, on 4096 samples.
void windowAnalysis (benchmark::State& state)
{
    Detector detector (4096, 44100.0f);
    const auto window = testSignal (4096);
    const auto algorithm = static_cast<Detector::Algorithm> (state.range (0));
    Detector::PitchInfo info;
    for (auto _ : state)
    {
        detector.detect (window.data(), algorithm, info);
        benchmark::DoNotOptimize (info);
    }
}

// What the audio thread pays per sample: blocks of 512 into the tuner's accumulator, updates included
// (one per 1024 samples).
void accumulationWithUpdates (benchmark::State& state)
{
    Vantor::PitchAccumulator<double> accumulator (Detector::firstStrongPeak, 4096, 44100.0f, 1024);
    const auto signal = testSignal (1 << 16);
    std::size_t position = 0;
    for (auto _ : state)
    {
        accumulator.accumulate (signal.data() + position, 512);
        position = (position + 512) % signal.size();
    }
    state.SetItemsProcessed (state.iterations() * 512);
}

// The windowing alone: an accumulator whose update does nothing.
class WindowOnly : public Vantor::BufferedAccumulator<double, double>
{
public:
    WindowOnly() : BufferedAccumulator (4096, 1024) {}
    void getCurrentValue (double& value) const override { value = last; }
    double last = 0.0;

protected:
    void update (const double* samples, int n) override { last = samples[n - 1]; }
};

void accumulationWindowOnly (benchmark::State& state)
{
    WindowOnly accumulator;
    const auto signal = testSignal (1 << 16);
    std::size_t position = 0;
    for (auto _ : state)
    {
        accumulator.accumulate (signal.data() + position, 512);
        position = (position + 512) % signal.size();
        benchmark::DoNotOptimize (accumulator.last);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

BENCHMARK (windowAnalysis)->Arg (2)->Arg (0)->Arg (3)->Unit (benchmark::kMicrosecond);
BENCHMARK (accumulationWithUpdates)->Unit (benchmark::kMicrosecond);
BENCHMARK (accumulationWindowOnly)->Unit (benchmark::kNanosecond);
