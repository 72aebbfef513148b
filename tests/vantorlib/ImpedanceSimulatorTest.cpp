/*
 * Checks a mono processor built around one publicly accessible filter, using a bare copy of that
 * filter as the reference. The owner writes gain, output gain and wet amount straight into
 * sim.filter and then calls updateCoefficients, so the tests follow that order before they
 * process. Changing the rate redesigns the coefficients and keeps the state, while resetMemory
 * does the opposite. Nearly all comparisons are exact, because simulator and reference are
 * expected to run the same arithmetic on the same values.
 */
#include "VantorLib/filters/ImpedanceSimulator.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ImpedanceSimulatorTestFile
{

using VantorLib::ImpedanceSimulator;
using Filter = VantorLib::VicanekFilter<double>;

namespace
{
// The seed makes the samples repeatable. The tests compare results computed within the same run,
// so they don't depend on the particular values drawn.
std::vector<double> noise (int n, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> v (static_cast<std::size_t> (n));
    for (double& x : v)
        x = dist (engine);
    return v;
}

// Exact equality is intended: equal settings put through the same design code should give
// identical results. A NaN on either side makes this false, so a broken design can't pass as a
// match.
bool sameCoefficients (const Filter& a, const Filter& b)
{
    return a.a0 == b.a0 && a.a1 == b.a1 && a.a2 == b.a2 && a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2;
}

// Builds the expected filter without going through the simulator. The settings have to be in place
// before updateCoefficients, and the constants repeat those a new simulator starts with, so only
// the rate and the two gains vary.
Filter designed (float fs, float gain, float outputGain)
{
    Filter f;
    f.sampleRate = fs;
    f.kind = 3;
    f.frequency = 3200.0f;
    f.q = 0.9f;
    f.gain = gain;
    f.outputGain = outputGain;
    f.updateCoefficients();
    return f;
}
} // namespace

TEST (VantorLibImpedanceSimulator, StartsAsAUnityPeakingStageAt3200Hz)
{
    ImpedanceSimulator<double> sim (48000.0f);
    const Filter& f = sim.filter;
    EXPECT_EQ (f.kind, 3);
    EXPECT_EQ (f.frequency, 3200.0f);
    EXPECT_EQ (f.q, 0.9f);
    EXPECT_EQ (f.gain, 1.0f);
    EXPECT_EQ (f.outputGain, 1.0f);
    EXPECT_EQ (f.wet, 1.0f);
    EXPECT_EQ (f.sampleRate, 48000.0f);
    EXPECT_TRUE (sameCoefficients (f, designed (48000.0f, 1.0f, 1.0f)));
    EXPECT_NEAR (f.b0 + f.b1 + f.b2, 1.0 + f.a1 + f.a2, 1e-12); // gain 1 at DC
    EXPECT_EQ (sim.getNumInputChannels(), 1);
    EXPECT_EQ (sim.getNumOutputChannels(), 1);
}

// A new rate redesigns the filter for it; the gains the owner set and the state stay.
TEST (VantorLibImpedanceSimulator, RateChangeRedesignsAndKeepsTheState)
{
    ImpedanceSimulator<double> sim (44100.0f);
    // Both gains differ from the initial 1.0, so a redesign that fell back to the starting values
    // would fail the comparison below.
    sim.filter.gain = 0.01f;
    sim.filter.outputGain = 0.3f;
    sim.filter.updateCoefficients();
    // Noise first moves the state away from its starting values; on an unused filter, a state that
    // was wrongly cleared could not be told from one that was kept.
    auto in = noise (64, 3);
    std::vector<double> out (64);
    sim.processMono (in.data(), out.data(), 64);
    // This has to be a copy, because setSampleRate changes sim.filter itself.
    const Filter before = sim.filter;

    sim.setSampleRate (96000.0f);
    EXPECT_EQ (sim.filter.sampleRate, 96000.0f);
    EXPECT_TRUE (sameCoefficients (sim.filter, designed (96000.0f, 0.01f, 0.3f)));
    EXPECT_EQ (sim.filter.x1, before.x1);
    EXPECT_EQ (sim.filter.x2, before.x2);
    EXPECT_EQ (sim.filter.y1, before.y1);
    EXPECT_EQ (sim.filter.y2, before.y2);
}

// The block runs the filter's per-sample step with its wet amount, in place or not, in blocks of any size; the
// float entry point converts around the same step.
TEST (VantorLibImpedanceSimulator, ProcessesTheFilterOverTheBlock)
{
    auto in = noise (1000, 5);
    for (float wet : { 1.0f, 0.25f })
    {
        // Each way of calling gets its own simulator, since processing advances the filter's
        // state.
        ImpedanceSimulator<double> separate (44100.0f), inPlace (44100.0f), floats (44100.0f);
        for (auto* sim : { &separate, &inPlace, &floats })
        {
            sim->filter.gain = 0.2f;
            sim->filter.outputGain = 0.5f;
            sim->filter.wet = wet;
            sim->filter.updateCoefficients();
        }
        // The blocks of 382 and 500 samples below are longer than this, so the float path must
        // also cope with more samples than the block size it was given.
        floats.setBlockSize (100);
        // Taken after the design and before the first sample, so the reference starts with the
        // same coefficients, wet amount and state as the three simulators.
        Filter reference = separate.filter;

        std::vector<double> out (in.size()), work (in);
        std::vector<float> floatIn (in.begin(), in.end()), floatOut (in.size());
        int start = 0;
        // The sizes add up to 1000. State carries over from call to call, so the split must not be
        // audible in the output, and the block of 0 must leave the state alone.
        for (int n : { 0, 1, 17, 100, 382, 500 })
        {
            separate.processMono (in.data() + start, out.data() + start, n);
            inPlace.processMono (work.data() + start, work.data() + start, n);
            floats.processMono (floatIn.data() + start, floatOut.data() + start, n);
            start += n;
        }
        ASSERT_EQ (start, 1000);

        // The float run needs a reference of its own, because inputs rounded to float build up a
        // different state. It is copied before the loop advances the first reference. Only input
        // and output are rounded; the step between them runs in double.
        Filter floatReference = reference;
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const double expected = reference.processSample (in[i]);
            ASSERT_EQ (out[i], expected) << i;
            ASSERT_EQ (work[i], expected) << i;
            ASSERT_EQ (floatOut[i],
                       static_cast<float> (floatReference.processSample (static_cast<double> (floatIn[i]))))
                << i;
        }
    }
}

// A NaN that reaches the filter stays in its state until a memory reset clears x1, x2, y1, y2; after the reset
// the simulator answers exactly like a fresh one.
TEST (VantorLibImpedanceSimulator, MemoryResetClearsANaN)
{
    ImpedanceSimulator<double> sim (44100.0f), fresh (44100.0f);
    for (auto* s : { &sim, &fresh })
    {
        s->filter.gain = 0.05f;
        s->filter.updateCoefficients();
    }

    // The NaN sits in the middle of the burst, so finite samples follow it within the same block
    // as well as in the next one.
    double burst[4] = { 0.5, std::numeric_limits<double>::quiet_NaN(), 0.25, -0.5 };
    sim.processMono (burst, burst, 4);
    EXPECT_TRUE (std::isnan (burst[1]));

    auto signal = noise (256, 9);
    std::vector<double> out (256), expected (256);
    // Even 256 finite samples don't flush the NaN out, which is why the owner needs the reset.
    sim.processMono (signal.data(), out.data(), 256);
    EXPECT_TRUE (std::isnan (out[255])) << "the state keeps the NaN without a reset";

    sim.resetMemory();
    EXPECT_EQ (sim.filter.x1, 0.0);
    EXPECT_EQ (sim.filter.x2, 0.0);
    EXPECT_EQ (sim.filter.y1, 0.0);
    EXPECT_EQ (sim.filter.y2, 0.0);
    EXPECT_TRUE (sameCoefficients (sim.filter, fresh.filter)) << "a reset keeps the design";

    // The other simulator has processed nothing until now. The comparison also fails if any NaN is
    // left, since a NaN is not equal to itself.
    sim.processMono (signal.data(), out.data(), 256);
    fresh.processMono (signal.data(), expected.data(), 256);
    EXPECT_EQ (out, expected);
}

TEST (VantorLibImpedanceSimulator, ProcessingAllocatesNothing)
{
    ImpedanceSimulator<double> sim (44100.0f);
    // Sizing and the test's own buffers come before the counting scope, so memory obtained for
    // them is not counted.
    sim.setBlockSize (256);
    auto in = noise (256, 1);
    std::vector<double> out (256);
    std::vector<float> floatBuffer (in.begin(), in.end());

    tessivar::test::AllocationScope scope;
    // The gain runs from 0.1 to 0.8 and the output gain from 1 down to 1/8, so redesigns between
    // blocks fall under the no-allocation rule too, along with both sample types and a short
    // in-place block.
    for (int block = 0; block < 8; ++block)
    {
        sim.filter.gain = 0.1f * static_cast<float> (block + 1);
        sim.filter.outputGain = 1.0f / static_cast<float> (block + 1);
        sim.filter.updateCoefficients();
        sim.processMono (in.data(), out.data(), 256);
        sim.processMono (floatBuffer.data(), floatBuffer.data(), 256);
        sim.processMono (out.data(), out.data(), 17);
    }
    sim.resetMemory();
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (out[0]));
}

} // namespace ImpedanceSimulatorTestFile
