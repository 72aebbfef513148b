#include "VantorLib/filters/FilterParameterChangeSmoother.h"
#include "VantorLib/filters/ParametricIIRFilter.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FilterParameterChangeSmootherTestFile
{

namespace
{
using Base = VantorLib::ParametricIIRFilter<double, 4, 1, VantorLib::TDFII, VantorLib::ZTransformMethod::bilinear>;

// A fourth-order stage whose knob moves the corner of two cascaded low-pass pairs; it counts its coefficient
// recomputations and the sample on which each happened.
struct Stage : Base
{
    explicit Stage (float rate, float knob = 0.5f, bool* deleted = nullptr) : Base (rate), deleted (deleted)
    {
        parameters[0] = knob;
        onParameterValueChange();
        recomputations.clear();
    }

    ~Stage() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    void onParameterValueChange() override
    {
        recomputations.push_back (samples);
        const double w = 2.0 * std::numbers::pi * (200.0 + 8000.0 * getParameter (0));
        const double q = 0.7;
        // (s^2 + w/q s + w^2)^2 over w^4
        const double a[3] = { w * w, w / q, 1.0 };
        for (int i = 0; i <= 4; ++i)
        {
            analogDenominator[i] = 0.0;
            analogNumerator[i] = 0.0;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                analogDenominator[i + j] += a[i] * a[j];
        analogNumerator[0] = w * w * w * w;
        updateCoefficients();
    }

    double process (double x) override
    {
        ++samples;
        return Base::process (x);
    }
    using Base::process;

    std::vector<std::int64_t> recomputations;
    std::int64_t samples = 0;
    bool* deleted;
};

using Smoother = VantorLib::FilterParameterChangeSmoother<double, Stage>;

Smoother makeSmoother (float rate, float knob)
{
    VantorLib::AutoPointer<Stage> stage (new Stage (rate, knob));
    return Smoother (stage, 0.5f, 0.5f); // the floats do not matter
}

// Runs until the run ends (or a limit) and returns the number of samples processed.
int runUntilArrived (Smoother& smoother, int limit = 100000)
{
    int n = 0;
    while (smoother.isSmoothing() && n < limit)
    {
        smoother.process (0.0);
        ++n;
    }
    return n;
}

TEST (VantorLibFilterParameterChangeSmoother, TakesTheFilterOverAndDeletesIt)
{
    bool deleted = false;
    {
        VantorLib::AutoPointer<Stage> stage (new Stage (44100.0f, 0.25f, &deleted));
        Stage* raw = stage.get();
        Smoother smoother (stage, 0.001f, 0.01f);
        EXPECT_EQ (stage.get(), nullptr);
        EXPECT_EQ (smoother.getFilter(), raw);
        EXPECT_EQ (smoother.getTargetValue (0), 0.25f);
        EXPECT_FALSE (smoother.isSmoothing());
        EXPECT_FALSE (deleted);
    }
    EXPECT_TRUE (deleted);
}

// A run ends at the first step after which the knob is within 0.001 of its target; the knob keeps that value.
TEST (VantorLibFilterParameterChangeSmoother, StepCountsAndEndValues)
{
    struct Case
    {
        float from, to;
        size_t steps;
        float end;
    };
    for (const Case c : { Case{ 0.0f, 1.0f, 688, 0.999007f }, Case{ 1.0f, 0.0f, 688, 0.000993f },
                          Case{ 0.5f, 0.6f, 459, 0.599007f }, Case{ 0.5f, 0.5f, 1, 0.5f } })
    {
        auto smoother = makeSmoother (44100.0f, c.from);
        Stage& stage = *smoother.getFilter();
        smoother.setTargetValue (0, c.to);
        EXPECT_TRUE (smoother.isSmoothing());
        EXPECT_TRUE (stage.recomputations.empty()); // nothing until the next sample

        const int samples = runUntilArrived (smoother);
        EXPECT_EQ (static_cast<size_t> (samples), c.steps) << c.from << " -> " << c.to;
        EXPECT_EQ (stage.recomputations.size(), c.steps);
        EXPECT_NEAR (stage.getParameter (0), c.end, 5e-7) << c.from << " -> " << c.to;
        EXPECT_NE (stage.getParameter (0), c.to == c.from ? -1.0f : c.to); // never snapped to the target

        runUntilArrived (smoother, 100);
        smoother.process (0.0);
        EXPECT_EQ (stage.recomputations.size(), c.steps); // idle again
    }
}

// Steps come on samples whose running count is a multiple of max(1, floor(fs / 44100)).
TEST (VantorLibFilterParameterChangeSmoother, IntervalFollowsTheRate)
{
    struct Case
    {
        float rate;
        int interval;
    };
    for (const Case c : { Case{ 22050.0f, 1 }, Case{ 44100.0f, 1 }, Case{ 48000.0f, 1 }, Case{ 88200.0f, 2 },
                          Case{ 96000.0f, 2 }, Case{ 176400.0f, 4 }, Case{ 192000.0f, 4 } })
    {
        auto smoother = makeSmoother (c.rate, 0.0f);
        EXPECT_EQ (smoother.getInterval(), c.interval) << c.rate;
    }

    auto smoother = makeSmoother (96000.0f, 0.0f);
    Stage& stage = *smoother.getFilter();
    smoother.setTargetValue (0, 1.0f);
    for (int i = 0; i < 7; ++i)
        smoother.process (0.0);
    // Zero-based samples 0, 2, 4, 6 (a step runs before its sample is counted by the stage).
    EXPECT_EQ (stage.recomputations, (std::vector<std::int64_t>{ 0, 2, 4, 6 }));
    EXPECT_EQ (runUntilArrived (smoother) + 7, 2 * 688 - 1);
}

// The counter keeps counting across runs: a new run's first step waits for the next multiple of the interval.
TEST (VantorLibFilterParameterChangeSmoother, CounterIsNeverReset)
{
    auto smoother = makeSmoother (96000.0f, 0.5f);
    Stage& stage = *smoother.getFilter();
    smoother.setTargetValue (0, 0.5f); // arrives after one step; the counter is then 1
    smoother.process (0.0);
    EXPECT_FALSE (smoother.isSmoothing());
    ASSERT_EQ (stage.recomputations.size(), 1u);

    smoother.setTargetValue (0, 0.9f);
    smoother.process (0.0); // counter 1: no step
    EXPECT_EQ (stage.recomputations.size(), 1u);
    smoother.process (0.0); // counter 2: step
    EXPECT_EQ (stage.recomputations.size(), 2u);
}

TEST (VantorLibFilterParameterChangeSmoother, TargetChangeDuringARunMovesTheGoal)
{
    auto smoother = makeSmoother (44100.0f, 0.0f);
    smoother.setTargetValue (0, 1.0f);
    for (int i = 0; i < 100; ++i)
        smoother.process (0.0);
    const float reached = smoother.getFilter()->getParameter (0);
    smoother.setTargetValue (0, 0.0f);
    smoother.process (0.0);
    EXPECT_FLOAT_EQ (smoother.getFilter()->getParameter (0), 0.99f * reached);
    runUntilArrived (smoother);
    EXPECT_LE (smoother.getFilter()->getParameter (0), 0.001f);
}

TEST (VantorLibFilterParameterChangeSmoother, ResetDuringARunClearsTheStateAndTheRunGoesOn)
{
    auto smoother = makeSmoother (44100.0f, 0.0f);
    Stage& stage = *smoother.getFilter();
    smoother.setTargetValue (0, 1.0f);
    for (int i = 0; i < 100; ++i)
        smoother.process (1.0);

    smoother.resetMemory();
    EXPECT_TRUE (smoother.isSmoothing());
    const double y = smoother.process (1.0); // step 101, then b0 from the zero state
    EXPECT_EQ (y, stage.getDigitalNumerator()[0]);
    EXPECT_EQ (runUntilArrived (smoother) + 101, 688);
}

// After a rate change the filter's coefficients are those of the new rate at the knob reached so far.
TEST (VantorLibFilterParameterChangeSmoother, SampleRateGoesToTheFilter)
{
    auto smoother = makeSmoother (44100.0f, 0.0f);
    smoother.setTargetValue (0, 1.0f);
    for (int i = 0; i < 50; ++i)
        smoother.process (0.0);

    smoother.setSampleRate (192000.0f);
    EXPECT_EQ (smoother.getSampleRate(), 192000.0f);
    EXPECT_EQ (smoother.getInterval(), 4);
    const VantorLib::BaseIIRFilter<double>& asFilter = smoother;
    EXPECT_EQ (asFilter.getSampleRate(), 192000.0f);
    EXPECT_EQ (smoother.VantorLib::BaseIIRFilter<double>::getSampleRate(), 44100.0f); // its own field stays

    const Stage& stage = *smoother.getFilter();
    Stage reference (192000.0f, stage.getParameter (0));
    for (int i = 0; i <= 4; ++i)
    {
        EXPECT_EQ (stage.getDigitalDenominator()[i], reference.getDigitalDenominator()[i]);
        EXPECT_EQ (stage.getDigitalNumerator()[i], reference.getDigitalNumerator()[i]);
    }

    std::vector<double> fromSmoother (32), fromReference (32);
    smoother.getDigitalImpulseResponse (fromSmoother.data(), 32, 48000.0f);
    reference.getDigitalImpulseResponse (fromReference.data(), 32, 48000.0f);
    EXPECT_EQ (fromSmoother, fromReference);
}

// Block processing smooths per sample, like per-sample calls.
TEST (VantorLibFilterParameterChangeSmoother, BlocksSmoothPerSample)
{
    auto perSample = makeSmoother (96000.0f, 0.1f);
    auto blocks = makeSmoother (96000.0f, 0.1f);
    perSample.setTargetValue (0, 0.8f);
    blocks.setTargetValue (0, 0.8f);

    std::vector<double> input (1500), expected (1500);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.01 * static_cast<double> (i));
    for (size_t i = 0; i < input.size(); ++i)
        expected[i] = perSample.process (input[i]);

    std::vector<double> output (input);
    size_t position = 0;
    for (const int size : { 1, 63, 512, 0, 924 })
    {
        blocks.process (output.data() + position, output.data() + position, size);
        position += static_cast<size_t> (size);
    }
    EXPECT_EQ (output, expected);
}

// Targets that are not finite are ignored; the others are clamped to the knob range.
TEST (VantorLibFilterParameterChangeSmoother, TargetsOutsideTheKnobRange)
{
    auto smoother = makeSmoother (44100.0f, 0.5f);
    smoother.setTargetValue (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (smoother.isSmoothing());
    smoother.setTargetValue (0, std::numeric_limits<float>::infinity());
    EXPECT_EQ (smoother.getTargetValue (0), 0.5f);
    smoother.process (0.0);
    EXPECT_EQ (smoother.getFilter()->recomputations.size(), 0u);

    smoother.setTargetValue (0, 7.0f);
    EXPECT_EQ (smoother.getTargetValue (0), 1.0f);
    runUntilArrived (smoother);
    EXPECT_TRUE (std::isfinite (smoother.getFilter()->getParameter (0)));
    EXPECT_NEAR (smoother.getFilter()->getParameter (0), 1.0f, 0.001f);

    smoother.setTargetValue (0, -3.0f);
    EXPECT_EQ (smoother.getTargetValue (0), 0.0f);
}

// Rates that are not finite and positive leave the filter's rate, and with it its coefficients and the interval.
TEST (VantorLibFilterParameterChangeSmoother, RatesThatAreNotPositiveAreIgnored)
{
    auto smoother = makeSmoother (192000.0f, 0.5f);
    for (float rate :
         { 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        smoother.setSampleRate (rate);
        EXPECT_EQ (smoother.getSampleRate(), 192000.0f) << rate;
        EXPECT_EQ (smoother.getInterval(), 4) << rate;
    }
}

TEST (VantorLibFilterParameterChangeSmoother, ProcessingAllocatesNothing)
{
    auto smoother = makeSmoother (44100.0f, 0.0f);
    smoother.getFilter()->recomputations.reserve (2000);
    std::vector<double> buffer (700, 0.5);
    std::vector<double> response (64);

    tessivar::test::AllocationScope scope;
    smoother.setTargetValue (0, 1.0f);
    smoother.process (buffer.data(), buffer.data(), 700);
    smoother.setSampleRate (96000.0f);
    smoother.resetMemory();
    smoother.getDigitalImpulseResponse (response.data(), 64, 44100.0f);
    EXPECT_EQ (scope.count(), 0u);
}

TEST (VantorLibVector, ResizeKeepsValuesAndAlignment)
{
    VantorLib::Vector<float> v;
    EXPECT_EQ (v.size(), 0);
    v.resize (1);
    ASSERT_EQ (v.size(), 1);
    EXPECT_EQ (v[0], 0.0f);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (v.getData()) % 16, 0u);

    v[0] = 0.75f;
    float* const block = v.getData();
    v.resize (1);
    EXPECT_EQ (v.getData(), block);
    EXPECT_EQ (v[0], 0.75f);

    v.resize (5);
    ASSERT_EQ (v.size(), 5);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (v.getData()) % 16, 0u);
    EXPECT_EQ (v[0], 0.75f);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ (v[i], 0.0f);

    v.resize (0);
    EXPECT_EQ (v.size(), 0);
    EXPECT_EQ (v.getData(), nullptr);
}

} // namespace

} // namespace FilterParameterChangeSmootherTestFile
