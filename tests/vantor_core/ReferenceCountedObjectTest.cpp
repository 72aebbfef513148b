#include "vantor_core/misc/ReferenceCountedObject.h"
#include "vantor_core/text/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

struct Counters
{
    int zeroCalls = 0;
    int deletions = 0;
};

class Tracked : public Vantor::ReferenceCountedObject<Tracked>
{
public:
    explicit Tracked (Counters& c) : counters (c) {}
    ~Tracked() override { ++counters.deletions; }
    void onReferenceCountSetToZero() override
    {
        EXPECT_EQ (counters.deletions, counters.zeroCalls); // called before the object is deleted
        ++counters.zeroCalls;
    }

private:
    Counters& counters;
};

} // namespace

TEST (ReferenceCountedObject, LastReleaseDeletesOnce)
{
    Counters counters;
    auto* object = new Tracked (counters);
    EXPECT_EQ (object->getReferenceCount(), 0);

    Tracked::acquire (object);
    Tracked::acquire (object);
    EXPECT_EQ (object->getReferenceCount(), 2);

    Tracked::release (object);
    EXPECT_EQ (counters.zeroCalls, 0);
    EXPECT_EQ (counters.deletions, 0);
    EXPECT_EQ (object->getReferenceCount(), 1);

    Tracked::release (object);
    EXPECT_EQ (counters.zeroCalls, 1);
    EXPECT_EQ (counters.deletions, 1);

    Tracked::acquire (nullptr);
    Tracked::release (nullptr);
}

TEST (ReferenceCountedObject, RepointAcquiresBeforeReleasing)
{
    Counters counters;
    auto* first = new Tracked (counters);
    auto* second = new Tracked (counters);

    Tracked* holder = nullptr;
    Tracked::repoint (holder, first);
    EXPECT_EQ (first->getReferenceCount(), 1);
    Tracked::repoint (holder, first); // the same object: nothing
    EXPECT_EQ (first->getReferenceCount(), 1);

    Tracked::repoint (holder, second);
    EXPECT_EQ (counters.deletions, 1);
    EXPECT_EQ (second->getReferenceCount(), 1);

    Tracked::repoint (holder, nullptr);
    EXPECT_EQ (counters.deletions, 2);
    EXPECT_EQ (holder, nullptr);
}

TEST (ReferenceCountedObjectThreads, CountsStayExactAcrossThreads)
{
    Counters counters;
    auto* object = new Tracked (counters);
    Tracked::acquire (object);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [object]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    Tracked::acquire (object);
                    Tracked::release (object);
                }
            });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (object->getReferenceCount(), 1);
    EXPECT_EQ (counters.deletions, 0);
    Tracked::release (object);
    EXPECT_EQ (counters.deletions, 1);
}

// One string copied and dropped on several threads at once, the way the audio and message
// threads share names; the last copy to go frees the buffer (ThreadSanitizer watches this run).
TEST (StringThreads, CopiesOfOneStringAcrossThreads)
{
    auto* shared = new Vantor::String ("a name shared between threads");
    std::atomic<int> ready{ 0 };
    std::vector<std::thread> threads;
    std::vector<Vantor::String> kept (4);

    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                const Vantor::String mine (*shared);
                ++ready;
                while (ready.load() < 4)
                    std::this_thread::yield();
                for (int i = 0; i < 10000; ++i)
                {
                    Vantor::String copy (mine);
                    Vantor::String other;
                    other = copy;
                    EXPECT_EQ (other.length(), 29);
                }
                kept[size_t (t)] = mine;
            });

    while (ready.load() < 4)
        std::this_thread::yield();
    delete shared; // released while the threads still copy

    for (auto& thread : threads)
        thread.join();
    for (const auto& s : kept)
        EXPECT_STREQ (s.getCharPointer(), "a name shared between threads");
}

TEST (StringThreads, ConstantsAreSharedSafely)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            []
            {
                for (int i = 0; i < 10000; ++i)
                {
                    Vantor::String copy (Vantor::String::empty);
                    Vantor::String other (Vantor::String::null);
                    other = copy;
                    EXPECT_TRUE (other.isEmpty());
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE (Vantor::String::empty.isNull());
    EXPECT_STREQ (Vantor::String::empty.getCharPointer(), "");
}
