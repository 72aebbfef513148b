#include "utils/ProfileImageCache.h"

#include "MessageLoopSupport.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace ProfileImageCacheThreadsTestFile
{
using tessivar::test::drainMessages;
using tessivar::test::FakeDownloadTask;
using tessivar::test::RecordingListener;
using Cache = juce::SharedResourcePointer<ProfileImageCache>;

TEST (ProfileImageCacheThreads, CompletionsRacingTheDestruction)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    RecordingListener listener; // outlives every cache
    for (int round = 0; round < 10; ++round)
    {
        std::promise<void> go;
        const std::shared_future<void> started = go.get_future().share();
        {
            Cache cache;
            cache->addActionListener (&listener);
            for (int i = 0; i < 8; ++i)
            {
                auto task = std::make_unique<FakeDownloadTask>();
                task->completeFromThread (*cache, i % 2 == 0, started);
                EXPECT_TRUE (cache->addPendingDownloadForTesting ("k" + std::to_string (i), std::move (task)));
            }
            go.set_value(); // the completions start while the cache is destroyed
        }
        // Removals posted before the destruction find no cache; broadcasts find no broadcaster.
        ASSERT_TRUE (drainMessages());
    }
    EXPECT_TRUE (listener.messages.empty()); // every broadcast was posted by a cache that is gone
}

} // namespace ProfileImageCacheThreadsTestFile
