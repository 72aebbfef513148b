#include "utils/ProfileImageCache.h"

#include "MessageLoopSupport.h"
#include "ServiceStub.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace ProfileImageCacheThreadsTestFile
{
using tessivar::test::drainMessages;
using tessivar::test::FakeDownloadTask;
using tessivar::test::RecordingListener;
using Cache = juce::SharedResourcePointer<ProfileImageCache>;
using Clock = std::chrono::steady_clock;

TEST (ProfileImageCacheThreads, CompletionsRacingTheDestruction)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    RecordingListener listener; // outlives every cache
    for (int round = 0; round < 20; ++round)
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
                ASSERT_TRUE (cache->addPendingDownloadForTesting ("k" + std::to_string (i), std::move (task)));
            }
            go.set_value(); // the completions start while the cache is destroyed
        }
        // Removals posted before the destruction find no cache; broadcasts find no broadcaster.
        ASSERT_TRUE (drainMessages());
    }
    EXPECT_TRUE (listener.messages.empty()); // every broadcast was posted by a cache that is gone
}

TEST (ProfileImageCacheThreads, DestructionDuringADownloadReturnsAtOnce)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    tessivar::test::TemporaryHome home;
    const tessivar::test::ServiceStub stub;
    const tessivar::test::TemporaryFolder folder;
    RecordingListener listener;
    stub.addSteps ("/img/slow.png", R"([{"status":200,"trickle_bps":50,"body_bytes":5000}])");

    auto cache = std::make_unique<Cache>();
    (*cache)->addActionListener (&listener);
    // A finished task whose removal is posted now and runs after the destruction.
    auto done = std::make_unique<FakeDownloadTask>();
    auto* doneTask = done.get();
    ASSERT_TRUE ((*cache)->addPendingDownloadForTesting ("done", std::move (done)));
    (*cache)->finished (doneTask, true);
    // A real download, its headers in, its body trickling.
    ASSERT_TRUE ((*cache)->startDownloadForTesting ("slow", juce::URL (stub.baseUrl() + "/img/slow.png"),
                                                    juce::File (folder.file ("slow.png"))));

    const auto start = Clock::now();
    cache.reset();
    EXPECT_LT (Clock::now() - start, std::chrono::seconds (2));
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (listener.messages.empty()); // neither the posted broadcast nor a completion reached anything
}

} // namespace ProfileImageCacheThreadsTestFile
