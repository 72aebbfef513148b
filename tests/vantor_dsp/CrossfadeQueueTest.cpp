#include "vantor_dsp/crossfade/CrossfadeQueue.h"
#include "vantor_dsp/crossfade/ProcessorCrossfader.h"

#include "CrossfadeTestObjects.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CrossfadeQueueTestFile
{

using Vantor::CrossfadeQueue;

TEST (CrossfadeQueue, AWriterThatFindsTheTokenTakenLeavesItsValuePending)
{
    CrossfadeQueue queue;
    queue.add (4);
    queue.add (4);
    ASSERT_EQ (queue.getSize(), 1);
    ASSERT_EQ (queue.find (3), nullptr);
    CrossfadeQueue::Entry& entry = *queue.find (4);
    EXPECT_EQ (entry.getNewestValue(), -1.0f);

    {
        auto holder = entry.tryWrite(); // another writer in the middle of its publication
        ASSERT_TRUE (holder);
        entry.write (0.5f); // returns at once
        entry.write (0.75f);
        EXPECT_EQ (entry.getNewestValue(), 0.75f);
        queue.publishPending(); // the block start cannot publish either
        EXPECT_FALSE (entry.hasNewPublication());
    }

    // The next block start publishes the newest value; it is adopted once.
    queue.publishPending();
    ASSERT_TRUE (entry.adoptLatest());
    EXPECT_EQ (entry.getCurrent().parameterIndex, 4);
    EXPECT_EQ (entry.getCurrent().value, 0.75f);
    queue.publishPending();
    EXPECT_FALSE (entry.adoptLatest());

    // With the token free a write publishes at once.
    entry.write (0.25f);
    EXPECT_TRUE (entry.hasNewPublication());
    ASSERT_TRUE (entry.adoptLatest());
    EXPECT_EQ (entry.getCurrent().value, 0.25f);
}

// Through the crossfader: a change whose writer found the token taken is faded to at the first
// block start after the token came free.
TEST (CrossfadeQueue, TheBlockStartPublishesWhatAWriterCouldNot)
{
    using Object = tessivar::test::LevelObject<float>;
    Vantor::ProcessorCrossfader<Object, float> crossfader (new Object(), new Object(), 1.0f, Vantor::linearScale);
    crossfader.addCrossfadedParameter (0);
    crossfader.setBlockSize (64);
    std::vector<float> block (64, 0.0f);
    {
        auto holder = crossfader.getQueue()[0].tryWrite();
        crossfader.setParameter (0, 2.0f);
        crossfader.process (block.data(), block.data(), 64);
        EXPECT_FALSE (crossfader.isCrossfading());
    }
    crossfader.process (block.data(), block.data(), 64);
    EXPECT_FALSE (crossfader.isCrossfading()); // 45 samples: faded and swapped within the block
    EXPECT_EQ (crossfader.getCurrentCopy().level, 2.0f);
    EXPECT_EQ (block[63], 2.0f);
}

} // namespace CrossfadeQueueTestFile
