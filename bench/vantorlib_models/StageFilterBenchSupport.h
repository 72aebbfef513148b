#pragma once

// The stage-filter benchmarks' loop: one coefficient evaluation per iteration (knob law, coefficients, bilinear
// transform), the knobs set in turn with alternating values so that every call recomputes.

#include <benchmark/benchmark.h>

namespace tessivar::bench
{

template <typename Filter>
void evaluateStageFilter (benchmark::State& state, Filter& filter)
{
    int knob = 0;
    float value = 0.3f;
    for (auto _ : state)
    {
        filter.setParameter (knob, value, true);
        benchmark::DoNotOptimize (filter.getDigitalNumerator()[1]);
        knob = (knob + 1) % Filter::numParameters;
        value = value < 0.5f ? 0.7f : 0.3f;
    }
}

} // namespace tessivar::bench
