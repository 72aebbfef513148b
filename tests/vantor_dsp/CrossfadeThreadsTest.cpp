#include "vantor_dsp/crossfade/ProcessorCrossfader.h"
#include "vantor_dsp/processors/SpecializedAudioProcessorSplitterMerger.h"

#include "CrossfadeTestObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CrossfadeThreadsTestFile
{

using tessivar::test::AffineBranch;
using tessivar::test::LevelObject;

namespace
{
constexpr int writes = 20000;

/** Values of one writer appear in increasing order: the newest value wins, and an older value is
    never adopted after a newer one. Even values come from one writer, odd ones from the other. */
void expectEachWritersValuesInOrder (const std::vector<double>& received)
{
    double lastEven = 0.0, lastOdd = 0.0;
    for (double value : received)
    {
        ASSERT_GT (value, 0.0);
        ASSERT_EQ (value, static_cast<double> (static_cast<int> (value))) << "torn record";
        ASSERT_LE (value, 2.0 * writes + 1.0) << "torn record";
        double& last = static_cast<int> (value) % 2 == 0 ? lastEven : lastOdd;
        ASSERT_GT (value, last);
        last = value;
    }
}
} // namespace

// A message thread and the processing thread both write the same crossfaded parameter while the
// processing thread runs blocks; neither waits. Afterwards the last value written is faded to.
TEST (ProcessorCrossfaderThreads, ConcurrentWritersOfOneEntryEndOnTheLastValueWritten)
{
    using Object = LevelObject<double>;
    Vantor::ProcessorCrossfader<Object, double> crossfader (new Object(), new Object(), 2.0f, Vantor::linearScale);
    crossfader.addCrossfadedParameter (0);
    crossfader.setBlockSize (8); // a fade of ceil (2 ms * 44100 Hz) = 89 samples: 12 blocks
    crossfader.getCurrentCopy().received.reserve (2 * writes);
    crossfader.getSpareCopy().received.reserve (2 * writes);

    std::atomic<bool> messageDone{ false };
    std::thread message (
        [&]
        {
            for (int k = 1; k <= writes; ++k)
                crossfader.setParameter (0, static_cast<float> (2 * k)); // even
            messageDone = true;
        });

    std::thread audio (
        [&]
        {
            std::vector<double> block (8, 0.0);
            int k = 0; // the output grows with every block (it is fed back); only the levels matter
            for (int n = 0; !messageDone || k < writes; ++n)
            {
                crossfader.process (block.data(), block.data(), 8);
                if (n % 2 == 0 && k < writes)
                    crossfader.setParameter (0, static_cast<float> (2 * ++k + 1)); // odd
            }
        });
    message.join();
    audio.join();

    const double last = crossfader.getQueue()[0].getNewestValue();
    EXPECT_TRUE (last == 2.0 * writes || last == 2.0 * writes + 1.0) << last;

    // The running crossfade ends; the next block starts the one to the last value unless that
    // value is already heard.
    std::vector<double> block (8, 0.0);
    while (crossfader.isCrossfading())
        crossfader.process (block.data(), block.data(), 8);
    crossfader.process (block.data(), block.data(), 8);
    if (crossfader.isCrossfading())
    {
        EXPECT_EQ (crossfader.getSpareCopy().level, last);
    }
    while (crossfader.isCrossfading())
        crossfader.process (block.data(), block.data(), 8);
    EXPECT_EQ (crossfader.getCurrentCopy().level, last);
    EXPECT_EQ (crossfader.getSpareCopy().level, last);
    block.assign (8, 0.0);
    crossfader.process (block.data(), block.data(), 8);
    EXPECT_EQ (block[7], last);

    expectEachWritersValuesInOrder (crossfader.getCurrentCopy().received);
    expectEachWritersValuesInOrder (crossfader.getSpareCopy().received);
}

// A message thread and the processing thread both change the weights while blocks run; afterwards
// the selection belongs to the last weights written.
TEST (SplitterMergerThreads, ConcurrentWeightChangesEndOnTheLastWeights)
{
    AffineBranch branch0 (0.0f, 1.0f, 0.0f), branch1 (0.0f, 2.0f, 0.0f); // outputs 1 and 2
    Vantor::SpecializedAudioProcessorSplitterMerger<float, 2> splitter (2, 2, 44100.0f);
    splitter.setBranchProcessor (0, &branch0);
    splitter.setBranchProcessor (1, &branch1);
    splitter.setBlockSize (16);
    const float choices[] = { 0.0f, 0.25f, 0.5f, 1.0f, 0.0f };

    std::atomic<bool> messageDone{ false };
    std::thread message (
        [&]
        {
            for (int k = 0; k < writes; ++k)
                splitter.setBranchWeight (k % 2, choices[k % 5]);
            messageDone = true;
        });

    std::thread audio (
        [&]
        {
            std::vector<float> block (16, 0.0f);
            for (int k = 0; !messageDone || k < writes; ++k)
            {
                splitter.processMono (block.data(), block.data(), 16);
                splitter.setBranchWeight ((k / 2) % 2, choices[(k / 3) % 5]);
            }
        });
    message.join();
    audio.join();

    const float w0 = splitter.getBranchWeight (0), w1 = splitter.getBranchWeight (1);
    EXPECT_EQ (splitter.isSoloProcessing(), w0 == 0.0f || w1 == 0.0f);
    if (w0 == 0.0f && w1 != 0.0f)
    {
        EXPECT_EQ (splitter.getSoloBranch(), 1);
    }
    if (w1 == 0.0f && w0 != 0.0f)
    {
        EXPECT_EQ (splitter.getSoloBranch(), 0);
    }

    std::vector<float> block (16, 0.0f);
    splitter.processMono (block.data(), block.data(), 16);
    EXPECT_FLOAT_EQ (block[0], w0 * 1.0f + w1 * 2.0f) << w0 << ", " << w1;
}

} // namespace CrossfadeThreadsTestFile
