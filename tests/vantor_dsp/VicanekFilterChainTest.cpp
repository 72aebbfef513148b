/*
 * Checks that a chain of filter stages behaves as the stages would if run one after the other,
 * each with its own state and wet amount. Reproducible noise goes through freshly built chains,
 * and the outputs are compared sample for sample, mostly with exact equality. Because the stages
 * carry state from call to call, a chain that has processed audio can't serve as a fresh
 * reference, so the comparisons build one chain for each way of processing.
 */
#include "vantor_dsp/filters/VicanekFilter.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace VicanekFilterChainTestFile
{

using Filter = Vantor::VicanekFilter<double>;

namespace
{
// The coefficients are derived from the fields, so updateCoefficients has to come after the
// assignments; without it the stage would keep its undesigned coefficients.
Filter stage (int kind, float hz, float q, float gain, float wet = 1.0f)
{
    Filter filter;
    filter.sampleRate = 48000.0f;
    filter.kind = kind;
    filter.frequency = hz;
    filter.q = q;
    filter.gain = gain;
    filter.wet = wet;
    filter.updateCoefficients();
    return filter;
}

// The fixed seed makes a failure repeatable. Values lie from -1 up to, but not including, 1.
std::vector<double> noise (int n, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> x (static_cast<std::size_t> (n));
    for (auto& v : x)
        v = dist (engine);
    return x;
}

// Peaking boost, high-pass, peaking cut mixed at 70 %, then low-pass. The partly wet stage
// matters: a chain that mixed once at its end, and not per stage, would give a different result.
Filter::Chain voicingChain()
{
    Filter::Chain chain;
    chain.stages.add (stage (3, 120, 0.8f, 1.6f));
    chain.stages.add (stage (1, 40, 0.70710677f, 1));
    chain.stages.add (stage (3, 2500, 2.0f, 0.5f, 0.7f));
    chain.stages.add (stage (0, 9000, 0.9f, 1));
    return chain;
}
} // namespace

TEST (VicanekFilterChain, StagesRunInOrderEachWithItsWetAmount)
{
    auto input = noise (2000, 1);
    auto chain = voicingChain();

    // The reference: each stage over the whole block, one after the other.
    std::vector<double> expected (input);
    // Working on copies leaves the chain's own state at zero for the run below. Whole-block and
    // sample-by-sample order must agree exactly, because a stage depends on nothing but its own
    // input sequence and state.
    for (int s = 0; s < chain.stages.getSize(); ++s)
    {
        Filter copy = chain.stages[s];
        for (auto& v : expected)
            v = copy.processSample (v);
    }

    std::vector<double> output (input.size(), 0.0);
    chain.process (input.data(), output.data(), static_cast<int> (input.size()));
    EXPECT_EQ (output, expected);
}

TEST (VicanekFilterChain, BlockSizeAndInPlaceDoNotChangeTheResult)
{
    auto input = noise (1024, 2);
    auto whole = voicingChain();
    auto single = voicingChain();
    auto inPlace = voicingChain();

    // c starts as a copy of the input because it is both source and destination of the in-place
    // run.
    std::vector<double> a (input.size()), b (input.size()), c (input);
    // Two calls of 512 samples cover the 1024, so the second half comes out right only if the
    // state carries over from the first call.
    whole.process (input.data(), a.data(), 512);
    whole.process (input.data() + 512, a.data() + 512, 512);
    for (std::size_t i = 0; i < input.size(); ++i)
        single.process (input.data() + i, b.data() + i, 1);
    inPlace.process (c.data(), c.data(), static_cast<int> (c.size()));
    EXPECT_EQ (a, b);
    EXPECT_EQ (a, c);
}

TEST (VicanekFilterChain, WetAmountsOfOneStage)
{
    auto input = noise (500, 3);
    Filter::Chain filtered, half, dry;
    filtered.stages.add (stage (0, 1500, 0.70710677f, 1));
    half.stages.add (stage (0, 1500, 0.70710677f, 1, 0.5f));
    dry.stages.add (stage (0, 1500, 0.70710677f, 1, 0.0f));

    std::vector<double> full (input.size()), mixed (input.size()), unchanged (input.size());
    double* in = input.data();
    filtered.process (in, full.data(), 500);
    half.process (in, mixed.data(), 500);
    dry.process (in, unchanged.data(), 500);
    // With wet 0.5 the output is the mean of dry and filtered: input 0.4 and filtered 0.2 give
    // 0.3. The tolerance leaves room for rounding in the last bits.
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (mixed[i], 0.5 * (input[i] + full[i]), 1e-15);
    EXPECT_EQ (unchanged, input);      // exactly the dry signal
    EXPECT_NE (dry.stages[0].y1, 0.0); // while the state advanced
}

TEST (VicanekFilterChain, NothingToProcessLeavesTheOutputAlone)
{
    auto chain = voicingChain();
    std::vector<double> input (8, 1.0), output (8, -3.0);
    chain.process (input.data(), output.data(), 0);
    chain.process (input.data(), output.data(), -5);
    EXPECT_EQ (output, std::vector<double> (8, -3.0));
    // The input is all ones, so a single processed sample would have left 1 in the first stage's
    // input history.
    EXPECT_EQ (chain.stages[0].x1, 0.0);

    // A chain without stages passes the block through.
    Filter::Chain empty;
    empty.process (input.data(), output.data(), 8);
    EXPECT_EQ (output, input);
}

TEST (VicanekFilterChain, ProcessingAllocatesNothing)
{
    auto chain = voicingChain();
    auto block = noise (512, 4);
    tessivar::test::AllocationScope scope;
    // Each pass filters the previous pass's output in place, so the block goes through the chain
    // eight times. A NaN arising in the recursive state would persist and reach the last sample
    // checked below.
    for (int i = 0; i < 8; ++i)
        chain.process (block.data(), block.data(), 512);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_TRUE (std::isfinite (block[511]));
}

} // namespace VicanekFilterChainTestFile
