// Cost of the fuzz pedal's tone and volume filter's coefficient function, which runs on every knob change: the knob
// laws, the analog denominator and numerator, the order-6 bilinear transform and the (empty) listener list. "per_call"
// is one knob change, setParameter (knob, value, true), with the knob and value changing from call to call.

#include "VantorLib/models/WayHugeSwollenPickleMKII/WayHugeSwollenPickleMKIIToneVolumeFilter.h"

#include <benchmark/benchmark.h>

namespace
{
using ToneFilter = VantorLib::WayHugeSwollenPickleMKIIToneVolumeFilter;

void knobChange (benchmark::State& state)
{
    ToneFilter filter (48000.0f);
    int step = 0;
    for (auto _ : state)
    {
        filter.setParameter (step & 3, static_cast<float> (step % 101) * 0.01f, true);
        benchmark::DoNotOptimize (filter.getDigitalNumerator()[6]);
        ++step;
    }
    state.counters["per_call"] = benchmark::Counter (static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The transform alone: a sample-rate change re-transforms the analog coefficients held.
void rateChange (benchmark::State& state)
{
    ToneFilter filter (48000.0f);
    bool high = false;
    for (auto _ : state)
    {
        filter.setSampleRate (high ? 96000.0f : 48000.0f);
        benchmark::DoNotOptimize (filter.getDigitalNumerator()[6]);
        high = !high;
    }
    state.counters["per_call"] = benchmark::Counter (static_cast<double> (state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (knobChange);
BENCHMARK (rateChange);
