/*
 * Completes download tasks against the shared profile image cache, most of them fakes finished by
 * hand and two of them real downloads from a stub server, and checks what listeners and the
 * pending table see. A completion enters through the cache's finished(), often on another thread,
 * but its effects wait for the message loop: the key is broadcast on success, then the entry is
 * removed. Tests therefore register a listener, add a task, complete it, pump the loop on the test
 * thread and only then assert.
 */
#include "utils/ProfileImageCache.h"

#include "MessageLoopSupport.h"
#include "ServiceStub.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace ProfileImageCacheTestFile
{
using tessivar::test::drainMessages;
using tessivar::test::FakeDownloadTask;
using tessivar::test::pumpUntil;
using tessivar::test::RecordingListener;
using Cache = juce::SharedResourcePointer<ProfileImageCache>;

class ProfileImageCacheTest : public ::testing::Test
{
protected:
    /** A task held under the key, returned for the test to complete. */
    FakeDownloadTask& addTask (ProfileImageCache& cache, const std::string& key)
    {
        // The reference is taken before the move because the pointer is empty afterwards, while
        // the task keeps its address. It dangles once the cache removes the entry, so callers must
        // be done with it before they pump messages.
        auto task = std::make_unique<FakeDownloadTask>();
        auto& held = *task;
        EXPECT_TRUE (cache.addPendingDownloadForTesting (key, std::move (task)));
        return held;
    }

    // As a fixture member this exists before the test body starts and outlives its locals, so each
    // cache is created and destroyed while the message manager is there.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (ProfileImageCacheTest, CompletionForAnUnknownTaskChangesNothing)
{
    Cache cache;
    RecordingListener listener;
    cache->addActionListener (&listener);
    addTask (*cache, "held");
    FakeDownloadTask stranger;
    stranger.completeFromThread (*cache, true);
    // Joining first means finished() has returned, so anything it posted is queued ahead of the
    // message that drainMessages() waits for.
    stranger.join();
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (listener.messages.empty());
    EXPECT_TRUE (cache->hasPendingDownloadForTesting ("held"));
    EXPECT_EQ (cache->pendingDownloadCountForTesting(), 1u);
    EXPECT_EQ (cache->imageCountForTesting(), 0u);
    cache->removeActionListener (&listener);
}

TEST_F (ProfileImageCacheTest, SuccessReachesEveryListenerOnceBeforeTheRemoval)
{
    Cache cache;
    // The escapes end where they should because l and v are not hexadecimal digits.
    const std::string key = "user/\xc3\xa9l\xc3\xa8ve.png"; // UTF-8 bytes
    RecordingListener first, second;
    std::vector<bool> presentAtCallback;
    for (auto* listener : { &first, &second })
    {
        // Each callback notes whether the entry is still pending at that moment; two true values
        // prove that both listeners ran before the removal.
        listener->onMessage = [&] (const juce::String&)
        { presentAtCallback.push_back (cache->hasPendingDownloadForTesting (key)); };
        cache->addActionListener (listener);
    }
    auto& task = addTask (*cache, key);
    addTask (*cache, "other");
    task.completeFromThread (*cache, true);
    // The join has to come before the pumping, since the removal destroys the task this reference
    // points to.
    task.join();

    ASSERT_TRUE (pumpUntil ([&] { return !cache->hasPendingDownloadForTesting (key); }));
    // Another drain after the removal gives a duplicate broadcast the chance to arrive and fail
    // the comparisons below.
    ASSERT_TRUE (drainMessages());
    const juce::String expected = juce::String::fromUTF8 (key.data(), static_cast<int> (key.size()));
    EXPECT_EQ (first.messages, std::vector<juce::String>{ expected });
    EXPECT_EQ (second.messages, std::vector<juce::String>{ expected });
    EXPECT_EQ (presentAtCallback, (std::vector<bool>{ true, true }));
    EXPECT_TRUE (cache->hasPendingDownloadForTesting ("other"));

    // The listeners were declared after the cache and so are destroyed before it; they must be
    // unregistered while still alive.
    cache->removeActionListener (&first);
    cache->removeActionListener (&second);
}

TEST_F (ProfileImageCacheTest, FailureDeliversNothingAndStillRemoves)
{
    Cache cache;
    RecordingListener listener;
    cache->addActionListener (&listener);
    auto& task = addTask (*cache, "k");
    task.completeFromThread (*cache, false);
    task.join();
    // With no message to wait for, the empty pending table is the sign that the failure has been
    // handled.
    ASSERT_TRUE (pumpUntil ([&] { return cache->pendingDownloadCountForTesting() == 0; }));
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (listener.messages.empty());
    cache->removeActionListener (&listener);
}

TEST_F (ProfileImageCacheTest, SecondCompletionAfterTheRemovalIsIgnored)
{
    Cache cache;
    RecordingListener listener;
    cache->addActionListener (&listener);
    auto task = std::make_unique<FakeDownloadTask>();
    auto* raw = task.get();
    ASSERT_TRUE (cache->addPendingDownloadForTesting ("k", std::move (task)));
    EXPECT_FALSE (cache->addPendingDownloadForTesting ("k", std::make_unique<FakeDownloadTask>())); // key taken
    // Called straight from the test thread; the removal still needs the drain that follows.
    cache->finished (raw, true);
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (cache->pendingDownloadCountForTesting(), 0u);
    // raw is gone with its entry; only its address is passed again.
    cache->finished (raw, true);
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (listener.messages, std::vector<juce::String>{ "k" });
    cache->removeActionListener (&listener);
}

TEST_F (ProfileImageCacheTest, HoldersShareOneInstanceUntilTheLastIsReleased)
{
    {
        Cache a;
        Cache b;
        EXPECT_EQ (&*a, &*b);
        EXPECT_EQ (a.getReferenceCount(), 2);
        addTask (*a, "k");
        EXPECT_EQ (b->pendingDownloadCountForTesting(), 1u);
    }
    // The last holder left with the block above, taking the instance and its pending "k" along, so
    // this holder gets a new, empty one.
    Cache fresh;
    EXPECT_EQ (fresh.getReferenceCount(), 1);
    EXPECT_EQ (fresh->pendingDownloadCountForTesting(), 0u);
}

TEST_F (ProfileImageCacheTest, RealDownloadDeliversItsKey)
{
    tessivar::test::TemporaryHome home;
    const tessivar::test::ServiceStub stub;
    const tessivar::test::TemporaryFolder folder;
    // Declared after the stub and the folder, so the cache is destroyed before the server and the
    // target directory it uses.
    Cache cache;
    RecordingListener listener;
    cache->addActionListener (&listener);
    ASSERT_TRUE (cache->startDownloadForTesting ("a.png", juce::URL (stub.baseUrl() + "/img/a.png"),
                                                 juce::File (folder.file ("a.png"))));
    ASSERT_TRUE (pumpUntil ([&] { return cache->pendingDownloadCountForTesting() == 0; }));
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (listener.messages, std::vector<juce::String>{ "a.png" });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (folder.file ("a.png")).loadFileAsData (bytes));
    // Guards the comparison of the eight PNG signature bytes against reading past a short or empty
    // file.
    ASSERT_GT (bytes.getSize(), 8u);
    EXPECT_EQ (std::memcmp (bytes.getData(), "\x89PNG\r\n\x1a\n", 8), 0);
    ASSERT_EQ (stub.requests().size(), 1u);
    EXPECT_EQ (stub.requests()[0]["path"].toString(), "/img/a.png");
    cache->removeActionListener (&listener);
}

// A real download thread meets the destruction here. JUCE 7.0.5's download task reads its stream's state unlocked
// while its destructor cancels the stream, which ThreadSanitizer reports inside JUCE, so this runs in the normal and
// the AddressSanitizer builds only.
TEST_F (ProfileImageCacheTest, DestructionDuringADownloadReturnsAtOnce)
{
    tessivar::test::TemporaryHome home;
    const tessivar::test::ServiceStub stub;
    const tessivar::test::TemporaryFolder folder;
    RecordingListener listener;
    // The body is meant to trickle far longer than the two seconds allowed below, so a destructor
    // that waited for the whole download would fail the time check.
    stub.addSteps ("/img/slow.png", R"([{"status":200,"trickle_bps":50,"body_bytes":5000}])");

    // Holding the shared pointer on the heap lets the test pick the moment of release; as the only
    // holder, its reset destroys the cache itself.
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

    const auto start = std::chrono::steady_clock::now();
    cache.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
    // Runs what was posted before the destruction, which must cope with the cache being gone. The
    // listener needs no removal here because its broadcaster died first.
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (listener.messages.empty()); // neither the posted broadcast nor a completion reached anything
}

} // namespace ProfileImageCacheTestFile
