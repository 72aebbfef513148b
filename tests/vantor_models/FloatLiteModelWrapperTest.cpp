/*
 * Checks the adapter that lets a model working in doubles process float blocks, using a fake model
 * that counts its calls, records block sizes and by default doubles its input. Every test builds
 * its own wrapper, so counters start fresh. Samples pass through conversion buffers whose capacity
 * decides how a long block is cut, so announcing a larger size before processing changes the calls
 * the model sees. The tests read the float output, the fake's counters and the buffers themselves.
 */
#include "models/FloatLiteModelWrapper.h"

#include "AllocationCounter.h"
#include "FakeLiteModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FloatLiteModelWrapperTestFile
{

using tessivar::test::FakeLiteModel;

namespace
{
using FakeModel = FakeLiteModel<13>;

using FakeEqualiser = Vantor::FloatLiteModelWrapper<FakeModel, 13>;

// The fixed seed repeats the same samples on each run. Values stay within -1 to 1, where doubling
// a float is exact, so the tests can compare with equality instead of a tolerance.
std::vector<float> randomBlock (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> block (static_cast<size_t> (n));
    for (auto& x : block)
        x = sample (random);
    return block;
}
} // namespace

TEST (FloatLiteModelWrapper, ConversionBuffersStartAt512AndOnlyGrow)
{
    FakeEqualiser eq (44100.0f);
    // Held by reference, so the checks after each setBlockSize read the wrapper's current state.
    const auto& buffers = eq.getConversionBuffers();
    EXPECT_EQ (buffers.getCapacity(), 512);
    EXPECT_EQ (buffers.getBlockSize(), 512);
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffers.getBuffer (b)[i], 0.0) << b << " " << i;

    eq.setBlockSize (1024);
    EXPECT_EQ (buffers.getCapacity(), 1024);
    EXPECT_EQ (buffers.getBlockSize(), 1024);
    // The smaller size changes only the block size: capacity stays at 1024, so going back up to
    // 1024 needs no new memory.
    eq.setBlockSize (256);
    EXPECT_EQ (buffers.getCapacity(), 1024);
    EXPECT_EQ (buffers.getBlockSize(), 256);
    EXPECT_EQ (eq.getBlockSize(), 256);
    // Neither announcement is passed on: the model learns a block's length only from the process
    // call.
    EXPECT_EQ (eq.getModel().blockSizeCalls.load(), 0);
}

TEST (FloatLiteModelWrapper, FloatToDoubleAndBackIsLossless)
{
    FakeEqualiser eq (44100.0f);
    // Unity gain leaves the two conversions as the only thing that could alter a sample.
    eq.getModel().gain = 1.0;
    const float specials[] = { 0.0f,
                               -0.0f,
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(),
                               1.0f / 3.0f };
    auto in = randomBlock (512, 7);
    std::memcpy (in.data(), specials, sizeof (specials));
    std::vector<float> out (512);
    eq.processMono (in.data(), out.data(), 512);
    // Compares bytes because -0.0f == 0.0f, so an equality check would miss a lost sign.
    EXPECT_EQ (std::memcmp (in.data(), out.data(), 512 * sizeof (float)), 0);

    // Through a model that doubles, in place.
    eq.getModel().gain = 2.0;
    auto block = in;
    eq.processMono (block.data(), block.data(), 300);
    // Doubling the largest floats overflows, so at indices 4 and 5 both sides are an infinity of
    // the same sign.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (block[i], 2.0f * in[i]) << i;
    // Sample 300 is the first one past the count and must keep its input value.
    EXPECT_EQ (block[300], in[300]);
}

// Counts of 0 and -5 arrive at the model unchanged, one call each, while the output keeps its -3
// fill.
TEST (FloatLiteModelWrapper, EmptyBlocksStillReachTheModel)
{
    FakeEqualiser eq (44100.0f);
    std::vector<float> in (4, 1.0f), out (4, -3.0f);
    eq.processMono (in.data(), out.data(), 0);
    eq.processMono (in.data(), out.data(), -5);
    const auto& model = eq.getModel();
    ASSERT_EQ (model.processCalls.load(), 2);
    EXPECT_EQ (model.blockSizes[0], 0);
    EXPECT_EQ (model.blockSizes[1], -5);
    EXPECT_EQ (out, std::vector<float> (4, -3.0f));
}

// A block within the buffers runs as one model block; a larger one (a block size nobody announced) runs in pieces of
// the capacity instead of writing past the buffers.
TEST (FloatLiteModelWrapper, BlocksLargerThanTheBuffersRunInPieces)
{
    struct Case
    {
        // An announced size of 0 means setBlockSize is not called, which leaves the initial
        // capacity of 512.
        int announced, block;
        std::vector<int> modelBlocks;
    };
    // Full pieces come first and the remainder last: 1300 gives 512 + 512 + 276, and 2049 at
    // capacity 1024 ends with a piece of one sample.
    const Case cases[] = {
        { 0, 512, { 512 } },         { 0, 1300, { 512, 512, 276 } },
        { 1024, 1024, { 1024 } },    { 1024, 2049, { 1024, 1024, 1 } },
        { 256, 1000, { 512, 488 } }, // a smaller announcement keeps the capacity
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.block);
        FakeEqualiser eq (44100.0f);
        if (c.announced > 0)
            eq.setBlockSize (c.announced);
        const auto in = randomBlock (c.block, 3);
        // One extra element holding 99 shows whether the last piece writes past the block.
        std::vector<float> out (static_cast<size_t> (c.block) + 1, 99.0f);
        auto copy = in;
        eq.processMono (copy.data(), out.data(), c.block);
        for (int i = 0; i < c.block; ++i)
            ASSERT_EQ (out[i], 2.0f * in[i]) << i;
        EXPECT_EQ (out[c.block], 99.0f);

        const auto& model = eq.getModel();
        EXPECT_EQ (std::vector<int> (model.blockSizes, model.blockSizes + model.processCalls.load()), c.modelBlocks);
    }
}

TEST (FloatLiteModelWrapper, ForwardsAndBypassesLikeTheDoubleWrappers)
{
    FakeEqualiser eq (44100.0f);
    auto& model = eq.getModel();
    eq.setSampleRate (48000.0f);
    EXPECT_EQ (model.getSampleRate(), 48000.0f);
    EXPECT_EQ (model.rateCalls.load(), 1);
    eq.setParameterValue (12, 0.75f);
    EXPECT_EQ (model.getParameterValue (12), 0.75f);
    EXPECT_EQ (eq.getParameterRecord (12)->index, -1);
    // Parameters run from 0 to 12, so 13 and -1 lie just outside and must not add to this count.
    const int calls = model.parameterCalls.load();
    eq.setParameterValue (13, 0.75f);
    eq.setParameterValue (-1, 0.75f);
    EXPECT_EQ (model.parameterCalls.load(), calls);
    eq.resetMemory();
    EXPECT_EQ (model.resetCalls.load(), 1);

    std::vector<float> in{ 0.5f, -0.25f }, out (2);
    // Below 0.5, parameter 0 switches the wrapper to copying its input, and the model is not
    // called at all.
    eq.setParameterValue (0, 0.49f);
    eq.processMono (in.data(), out.data(), 2);
    EXPECT_EQ (out, in);
    EXPECT_EQ (model.processCalls.load(), 0);
    // Switched on again first, so that only master mode 11 can cause the next bypass.
    eq.setParameterValue (0, 0.5f);
    eq.setMasterProcessingMode (11);
    eq.processMono (in.data(), out.data(), 2);
    EXPECT_EQ (out, in);
    EXPECT_EQ (model.processCalls.load(), 0);
    eq.setMasterProcessingMode (10);
    eq.processMono (in.data(), out.data(), 2);
    EXPECT_EQ (out, (std::vector<float>{ 1.0f, -0.5f }));

    // Both stereo routes leave the outputs alone, which the fill of 5 makes visible.
    std::vector<float> left (2, 5.0f), right (2, 5.0f);
    eq.processMonoToStereo (in.data(), left.data(), right.data(), 2);
    eq.processStereo (in.data(), in.data(), left.data(), right.data(), 2);
    EXPECT_EQ (left, std::vector<float> (2, 5.0f));
    EXPECT_EQ (right, std::vector<float> (2, 5.0f));
}

TEST (FloatLiteModelWrapper, ConversionDoesNotAllocate)
{
    FakeEqualiser eq (44100.0f);
    eq.setBlockSize (2048);
    auto in = randomBlock (5000, 11);
    std::vector<float> out (5000);
    // Opened after the wrapper, its buffers and the vectors have been set up, so only processing
    // and the mode change are counted.
    tessivar::test::AllocationScope scope;
    // 5000 exceeds the announced 2048, so the path that cuts blocks into pieces is covered too,
    // both into a second buffer and in place.
    for (int n : { 1, 17, 512, 2047, 2048, 5000 })
    {
        eq.processMono (in.data(), out.data(), n);
        eq.processMono (out.data(), out.data(), n);
    }
    eq.setMasterProcessingMode (11);
    eq.processMono (in.data(), out.data(), 2048);
    EXPECT_EQ (scope.count(), 0u);
}

} // namespace FloatLiteModelWrapperTestFile
