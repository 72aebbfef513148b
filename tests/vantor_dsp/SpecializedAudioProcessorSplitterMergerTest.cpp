/*
 * Runs a two-branch splitter over affine branches, whose outputs can be worked out by hand, and
 * compares its output, the branches that ran and the hook events they logged with the expected
 * ones. The fixture owns the branches and hands their addresses to the splitter, and blocks are
 * processed in place. State carries over between calls: the solo branch depends on earlier
 * weights, and call counters and event lists accumulate in the branches. The holder of the scratch
 * buffers is also tested alone, for its growth.
 */
#include "vantor_dsp/processors/SpecializedAudioProcessorSplitterMerger.h"

#include "CrossfadeTestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SpecializedAudioProcessorSplitterMergerTestFile
{

using tessivar::test::AffineBranch;
using Routing = Vantor::AudioProcessor::RoutingMode;
using Splitter = Vantor::SpecializedAudioProcessorSplitterMerger<float, 2>;

namespace
{
// NaN compares unequal even to itself, so rows expecting it are checked with std::isnan and not
// with an equality macro.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** A splitter over branch 0: 2x + 1 (latency 5) and branch 1: -x + 0.5 (latency 9). */
struct Fixture
{
    Fixture()
    {
        splitter.setBranchProcessor (0, &branch0);
        splitter.setBranchProcessor (1, &branch1);
    }

    // Input and output are the same buffer, so a splitter that wrote its output before the second
    // branch had read the input would give wrong values here.
    std::vector<float> runMono (float input, int n = 8)
    {
        std::vector<float> buffer (static_cast<size_t> (n), input);
        splitter.processMono (buffer.data(), buffer.data(), n);
        return buffer;
    }

    AffineBranch branch0{ 2.0f, 1.0f, 5.0f };
    AffineBranch branch1{ -1.0f, 0.5f, 9.0f };
    // Declared after the branches, so it is destroyed before them and its branch pointers stay
    // valid for its whole life.
    Splitter splitter{ 2, 2, 44100.0f };
};
} // namespace

// Weights set in order, each row after the previous one: which branches run, and the output.
TEST (SpecializedAudioProcessorSplitterMerger, WeightsSelectTheBranchesAndScaleTheirOutputs)
{
    // The rows share one splitter and cannot be reordered freely: with both weights zero, the solo
    // branch is the one left by the row before. Weights 0, 0 give solo branch 0 after 1, 0 but
    // solo branch 1 after 0, 1. Rows that are not solo also keep the last solo branch, which is
    // why the final row still expects 1.
    struct Row
    {
        float weight0, weight1;
        bool solo;
        int soloBranch;
        bool runs0, runs1;
        // With weights 0.25 and 0.75 the sum is 0.25 * 3 + 0.75 * -0.5 = 0.375.
        float output; // for input 1: branch 0 gives 3, branch 1 gives -0.5
    };
    const Row rows[] = {
        { 0.5f, 0.5f, false, 0, true, true, 1.25f }, // the mean
        { 1.0f, 0.0f, true, 0, true, false, 3.0f },  // branch 0 exactly
        { 0.0f, 0.0f, true, 0, true, false, 0.0f },  // silence, branch 0 still running
        { 0.0f, 1.0f, true, 1, false, true, -0.5f }, // branch 1 exactly
        { 0.0f, 0.0f, true, 1, false, true, 0.0f },  // silence, branch 1 still running
        { 0.3f, 0.0f, true, 0, true, false, 0.9f },  // 0.3 x branch 0
        { notANumber, 0.0f, true, 0, true, false, notANumber },
        { notANumber, 0.25f, false, 0, true, true, notANumber }, // a NaN weight is not zero: both run
        { -0.0f, 0.25f, true, 1, false, true, -0.125f },         // -0 is zero
        { 0.25f, 0.75f, false, 1, true, true, 0.375f },
    };

    Fixture f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "weights " << row.weight0 << ", " << row.weight1);
        f.splitter.setBranchWeight (0, row.weight0);
        f.splitter.setBranchWeight (1, row.weight1);
        EXPECT_EQ (f.splitter.isSoloProcessing(), row.solo);
        EXPECT_EQ (f.splitter.getSoloBranch(), row.soloBranch);

        // The counters run on over all rows, so only the difference across this one block tells
        // which branches ran.
        const int calls0 = f.branch0.processCalls, calls1 = f.branch1.processCalls;
        const auto out = f.runMono (1.0f);
        EXPECT_EQ (f.branch0.processCalls - calls0, row.runs0 ? 1 : 0);
        EXPECT_EQ (f.branch1.processCalls - calls1, row.runs1 ? 1 : 0);
        for (float v : out)
        {
            if (std::isnan (row.output))
                EXPECT_TRUE (std::isnan (v));
            else
                EXPECT_FLOAT_EQ (v, row.output);
        }
        EXPECT_EQ (f.splitter.getLatency(), 5.0f); // branch 0's, whatever runs
    }
}

// Every routing runs the same routing of the branches and returns the weighted sum (Internal) or
// the scaled solo branch (Solo), also in place.
TEST (SpecializedAudioProcessorSplitterMerger, EveryRoutingSumsTheSameRoutingOfBothBranches)
{
    // 37 is no multiple of 4 or 8, so a loop working in such steps also has a remainder to handle.
    std::vector<float> inL (37), inR (37);
    for (int i = 0; i < 37; ++i)
    {
        inL[static_cast<size_t> (i)] = std::sin (0.3f * i);
        inR[static_cast<size_t> (i)] = std::cos (0.7f * i);
    }

    // The first pair runs both branches, the other two run one branch alone. The weights need not
    // add up to 1: a solo branch is scaled by 0.6 or by 1.5.
    for (const auto& [w0, w1] : { std::pair{ 0.25f, 0.75f }, std::pair{ 0.0f, 0.6f }, std::pair{ 1.5f, 0.0f } })
    {
        // Relies on the routing values being consecutive, with the two-input routings from Stereo
        // upwards.
        for (int routing = Routing::Mono; routing <= Routing::StereoToDualMono; ++routing)
        {
            SCOPED_TRACE (testing::Message() << "routing " << routing << ", weights " << w0 << ", " << w1);
            Fixture f;
            f.splitter.setBlockSize (37);
            f.splitter.setBranchWeight (0, w0);
            f.splitter.setBranchWeight (1, w1);

            // Computed from the untouched inputs, as the processed buffers are overwritten. At i =
            // 0 left is 0 and right is 1; with weights 0.25 and 0.75 the left output is 0.25 * 1 +
            // 0.75 * 0.5 = 0.625. The right output is -0.625 for a single input and 0.25 * 3 +
            // 0.75 * -0.5 = 0.375 for two.
            const auto expected = [&] (int channel, int i)
            {
                const float left = inL[static_cast<size_t> (i)], right = inR[static_cast<size_t> (i)];
                const bool twoInputs = routing >= Routing::Stereo;
                const auto branch = [&] (const AffineBranch& b)
                {
                    if (channel == 0)
                        return b.at (left);
                    // With one input the branch's right output is its negated left one, so swapped
                    // or duplicated channels show up.
                    return twoInputs ? b.at (right) : -b.at (left);
                };
                return w0 * branch (f.branch0) + w1 * branch (f.branch1);
            };

            std::vector<float> outL (37), outR (37), bufL = inL, bufR = inR;
            switch (routing)
            {
            case Routing::Mono:
                f.splitter.processMono (bufL.data(), bufL.data(), 37);
                break;
            case Routing::MonoToDualMono:
                // The right buffer is output only here. It still holds the right input, which must
                // be overwritten and not mixed in.
                f.splitter.processMonoToDualMono (bufL.data(), bufL.data(), bufR.data(), 37);
                break;
            case Routing::MonoToStereo:
                f.splitter.processMonoToStereo (bufL.data(), bufL.data(), bufR.data(), 37);
                break;
            case Routing::Stereo:
                f.splitter.processStereo (bufL.data(), bufR.data(), bufL.data(), bufR.data(), 37);
                break;
            default:
                f.splitter.processStereoToDualMono (bufL.data(), bufR.data(), bufL.data(), bufR.data(), 37);
                break;
            }
            for (int i = 0; i < 37; ++i)
            {
                ASSERT_NEAR (bufL[static_cast<size_t> (i)], expected (0, i), 1e-6f) << i;
                // The mono routing has no right output to compare.
                if (routing != Routing::Mono)
                {
                    ASSERT_NEAR (bufR[static_cast<size_t> (i)], expected (1, i), 1e-6f) << i;
                }
            }
        }
    }
}

TEST (SpecializedAudioProcessorSplitterMerger, HooksReachBothBranchesAndBlockSizesGrowTheScratch)
{
    Fixture f;
    // The capacity before any block size has been set.
    EXPECT_EQ (f.splitter.getScratch().getCapacity(), 512);
    f.splitter.setSampleRate (48000.0f);
    f.splitter.setBlockSize (1000);
    f.splitter.setBpm (90.0f);
    f.splitter.resetMemory();
    EXPECT_EQ (f.splitter.getScratch().getCapacity(), 1000);
    EXPECT_EQ (f.splitter.getScratch().getBlockSize(), 1000);
    // Comparing the whole list checks the order of the events and that each call arrived once.
    for (AffineBranch* branch : { &f.branch0, &f.branch1 })
        EXPECT_EQ (branch->events, (std::vector<std::string>{ "rate 48000", "block 1000", "bpm 90", "reset" }));

    // A block within the grown scratch, in place.
    const auto out = f.runMono (2.0f, 1000);
    // No weights were set, so both start at 0.5. Input 2 gives 5 and -1.5, hence 2.5 - 0.75 =
    // 1.75.
    for (float v : out)
        ASSERT_FLOAT_EQ (v, 0.5f * 5.0f + 0.5f * -1.5f);
}

// A branch attached later catches up with the rate, block size and tempo, each only when set.
TEST (SpecializedAudioProcessorSplitterMerger, AttachedBranchesGetTheRateBlockSizeAndTempoThatAreSet)
{
    {
        Splitter splitter (2, 2, 0.0f);
        splitter.setBpm (-10.0f);
        AffineBranch branch (1.0f, 0.0f, 0.0f);
        splitter.setBranchProcessor (0, &branch);
        EXPECT_TRUE (branch.events.empty()); // rate 0, no block size yet, tempo below 0
        EXPECT_EQ (splitter.getBranchProcessor (0), &branch);
    }
    {
        Splitter splitter (2, 2, 96000.0f);
        splitter.setBlockSize (64);
        splitter.setBpm (140.0f);
        AffineBranch branch (1.0f, 0.0f, 0.0f);
        splitter.setBranchProcessor (1, &branch);
        // Attaching replays the settings in a fixed order: rate, block size, tempo.
        EXPECT_EQ (branch.events, (std::vector<std::string>{ "rate 96000", "block 64", "bpm 140" }));
        splitter.setBranchProcessor (2, &branch); // no such branch
        EXPECT_EQ (splitter.getBranchProcessor (2), nullptr);
    }
}

// Bad input: a missing branch gives silence; NaN samples pass through; blocks beyond the scratch
// are processed in pieces.
TEST (SpecializedAudioProcessorSplitterMerger, MissingBranchesNaNSamplesAndLongBlocks)
{
    {
        AffineBranch branch (1.0f, 1.0f, 0.0f);
        Splitter splitter (2, 2, 44100.0f);
        // Branch 1 stays missing. Branch 0 alone would give 2 for input 1, or 1 after its weight
        // of 0.5, yet silence is expected.
        splitter.setBranchProcessor (0, &branch);
        std::vector<float> buffer (16, 1.0f);
        splitter.processMono (buffer.data(), buffer.data(), 16);
        EXPECT_EQ (buffer, std::vector<float> (16, 0.0f));
        // Leaves branch 0 as the only one with a weight. The output must still be silent, although
        // the branch that is missing would not be needed.
        splitter.setBranchWeight (1, 0.0f);
        // The previous call overwrote the input with zeros, so it has to be filled again.
        buffer.assign (16, 1.0f);
        splitter.processMono (buffer.data(), buffer.data(), 16);
        EXPECT_EQ (buffer, std::vector<float> (16, 0.0f));
        EXPECT_EQ (splitter.getLatency(), 0.0f);
        Splitter empty (2, 2, 44100.0f);
        // The latency is read from branch 0; without one it is 0.
        EXPECT_EQ (empty.getLatency(), 0.0f);
    }

    Fixture f;
    EXPECT_TRUE (std::isnan (f.runMono (notANumber)[3]));
    const auto longBlock = f.runMono (1.0f, 1300); // scratch of 512: three pieces
    // One call for the NaN block, then three for 512 + 512 + 276 = 1300 samples.
    EXPECT_EQ (f.branch0.processCalls, 4);
    for (float v : longBlock)
        ASSERT_FLOAT_EQ (v, 1.25f);
}

TEST (TemporaryBufferHolder, GrowsOnlyAndKeepsItsContents)
{
    Vantor::TemporaryBufferHolder<float, 3> holder;
    EXPECT_EQ (holder.getBlockSize(), 512);
    EXPECT_EQ (holder.getCapacity(), 512);
    for (int b = 0; b < 3; ++b)
    {
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (holder.getBuffer (b)[i], 0.0f);
        // Each buffer gets its own range of values, 0 to 511, 1000 to 1511 and 2000 to 2511, so
        // contents that are swapped or shifted while growing are detected.
        for (int i = 0; i < 512; ++i)
            holder.getBuffer (b)[i] = static_cast<float> (b * 1000 + i);
    }

    holder.setBlockSize (100); // smaller: only the block size
    EXPECT_EQ (holder.getBlockSize(), 100);
    EXPECT_EQ (holder.getCapacity(), 512);

    // Growing must carry the old 512 samples of each buffer over to the larger storage.
    holder.setBlockSize (4096);
    EXPECT_EQ (holder.getBlockSize(), 4096);
    EXPECT_EQ (holder.getCapacity(), 4096);
    for (int b = 0; b < 3; ++b)
    {
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (holder.getBuffer (b)[i], static_cast<float> (b * 1000 + i));
        holder.getBuffer (b)[4095] = 1.0f; // the whole capacity is usable
    }

    // The block size is stored as given, even when negative; the capacity does not shrink.
    holder.setBlockSize (-1);
    EXPECT_EQ (holder.getBlockSize(), -1);
    EXPECT_EQ (holder.getCapacity(), 4096);

    // The constructor argument replaces the default capacity of 512.
    Vantor::TemporaryBufferHolder<double, 2> small (16);
    EXPECT_EQ (small.getCapacity(), 16);
    EXPECT_EQ (small.getBuffer (1)[15], 0.0);
}

} // namespace SpecializedAudioProcessorSplitterMergerTestFile
