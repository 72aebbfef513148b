#include "vantor_core/text/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace StringThreadsTestFile
{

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

} // namespace StringThreadsTestFile
