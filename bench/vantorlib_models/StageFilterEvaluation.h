#pragma once

// One coefficient evaluation of a knob-driven stage filter per iteration, reached through setParameter with
// alternating values on each knob in turn so that every call recomputes.

#include <benchmark/benchmark.h>

template <typename Filter>
void evaluateStageFilter (benchmark::State& state, Filter& filter)
{
    int knob = 0;
    float value = 0.3f;
    for (auto _ : state)
    {
        filter.setParameter (knob, value, true);
        benchmark::DoNotOptimize (filter.getAnalogDenominator()[0]);
        knob = (knob + 1) % Filter::numParameters;
        value = value < 0.5f ? 0.7f : 0.3f;
    }
}
