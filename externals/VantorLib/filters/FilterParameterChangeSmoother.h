#pragma once

#include "VantorLib/core/AutoPointer.h"
#include "VantorLib/core/Vector.h"
#include "VantorLib/filters/BaseIIRFilter.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>

namespace VantorLib
{

/** Runs a parametric filter F sample by sample while moving its knobs towards new targets in small one-pole
    steps, recomputing the filter's coefficients at each step, so that a knob jump does not change the filter
    abruptly.

    A step moves every knob 1% of the way to its target (in single precision) and then recomputes the filter once;
    a run ends at the first step after which every knob lies within 0.001 of its target, and the knob keeps that
    smoothed value. Steps come on samples whose running count is a multiple of the interval
    max(1, floor(fs / 44100)), so a run lasts about the same time at every rate.

    The smoother presents the filter interface; its own sample-rate field keeps 44100 and every rate query goes
    to the filter. Nothing is allocated after construction. */
template <typename T, typename F>
class FilterParameterChangeSmoother : public BaseIIRFilter<T>
{
public:
    /** Takes the filter over (the source holder is left empty); its coefficients must already be set. The two
        floats are accepted for the call's shape only: the tolerance is always 0.001 and the step 0.01. */
    FilterParameterChangeSmoother (AutoPointer<F> filterToOwn, float, float)
        : BaseIIRFilter<T> (44100.0f), filter (filterToOwn.release())
    {
        assert (filter != nullptr);
        interval = intervalFor (filter->getSampleRate());
        targets.resize (filter->getNumParameters());
        for (int i = 0; i < targets.size(); ++i)
            targets[i] = filter->getParameter (i);
    }

    /** Deletes the filter through its virtual destructor. */
    ~FilterParameterChangeSmoother() override { delete filter; }

    /** Sets the target of one knob and starts (or redirects) a run. A value outside 0 .. 1 is clamped; a value
        that is not finite is ignored. */
    void setTargetValue (int index, float value)
    {
        assert (index >= 0 && index < targets.size());
        if (!std::isfinite (value))
            return;

        targets[index] = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        active = true;
    }

    float getTargetValue (int index) const
    {
        assert (index >= 0 && index < targets.size());
        return targets[index];
    }

    float getSampleRate() const override { return filter->getSampleRate(); }

    /** The filter takes the rate (re-transforming its coefficients at the knob values reached so far), and the
        interval follows its rate. A rate that is not finite and positive is ignored: the filter keeps its rate and
        coefficients (a negative rate would turn its poles unstable). */
    void setSampleRate (float newSampleRate) override
    {
        if (!(std::isfinite (newSampleRate) && newSampleRate > 0.0f))
            return;
        filter->setSampleRate (newSampleRate);
        interval = intervalFor (filter->getSampleRate());
    }

    /** Clears the filter's state; a run in progress goes on. */
    void resetMemory() override { filter->resetMemory(); }

    /** The smoothing step when one is due, then one sample through the filter. */
    T process (T input) override
    {
        if (active)
        {
            if (counter % static_cast<std::uint64_t> (interval) == 0)
                smooth();
            ++counter;
        }
        return filter->process (input);
    }

    /** Per sample through process (T), so smoothing advances inside blocks too. */
    void process (T* input, T* output, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = this->process (input[i]);
    }

    void getDigitalImpulseResponse (T* output, int numSamples, float sampleRate) const override
    {
        filter->getDigitalImpulseResponse (output, numSamples, sampleRate);
    }

    F* getFilter() const noexcept { return filter; }
    bool isSmoothing() const noexcept { return active; }
    int getInterval() const noexcept { return interval; }
    /** The samples processed while a run was active (the step clock). */
    std::uint64_t getCounter() const noexcept { return counter; }

    static constexpr float tolerance = 0.001f;
    static constexpr float step = 0.01f;

private:
    /** max(1, integer part of fs / 44100), the division in single precision; rates that are not finite or not
        positive give 1. */
    static int intervalFor (float sampleRate) noexcept
    {
        const float ratio = sampleRate / 44100.0f;
        if (!(ratio >= 1.0f))
            return 1;
        if (ratio >= 2147483648.0f)
            return INT_MAX;
        return static_cast<int> (ratio);
    }

    void smooth()
    {
        if (targets.size() == 0)
        {
            filter->onParameterValueChange();
            active = false;
            return;
        }

        bool arrived = true;
        for (int i = 0; i < targets.size(); ++i)
        {
            const float v = (1.0f - step) * filter->getParameter (i) + step * targets[i];
            filter->setParameter (i, v, false);
            if (arrived && std::fabs (v - targets[i]) > tolerance)
                arrived = false;
        }
        filter->onParameterValueChange();
        if (arrived)
            active = false;
    }

    F* filter;
    bool active = false;
    std::uint64_t counter = 0;
    int interval = 1;
    Vector<float> targets;
};

} // namespace VantorLib
