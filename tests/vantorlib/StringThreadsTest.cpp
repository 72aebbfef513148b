#include "VantorLib/core/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace StringThreadsTestFile
{

using VantorLib::String;

// Strings are immutable and their buffers' counts change atomically: copies may be taken, compared and dropped
// on any thread. Run under ThreadSanitizer by the test script.
TEST (VantorLibStringThreads, CopiesAcrossThreadsShareOneBuffer)
{
    const String shared ("Cabinet A \xC3\xA9");
    const String other ("Cabinet A \xC3\xA9");
    std::atomic<int> mismatches{ 0 };

    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back (
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    String copy (shared);
                    String assigned;
                    assigned = copy;
                    const String joined = assigned.concat (String::empty); // shares the buffer too
                    if (!(joined == other) || joined.getBuffer() != shared.getBuffer() ||
                        String::empty.getBuffer()->size (true) != 1)
                        mismatches.fetch_add (1);
                }
            });
    }
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (shared.getBuffer()->getReferenceCount(), 1);
}

TEST (VantorLibStringThreads, LastReleaseOnAnotherThreadFreesTheBuffer)
{
    for (int round = 0; round < 200; ++round)
    {
        auto* original = new String (String::valueOf (round, "%d") + String (" dB"));
        String a (*original), b (*original);

        std::thread first ([held = a]() mutable { held = String::null; });
        std::thread second ([held = b]() mutable { held = String::null; });
        a = String::null;
        b = String::null;
        delete original;
        first.join();
        second.join();
    }
    SUCCEED(); // leaks, double frees and races are reported by the sanitizers
}

} // namespace StringThreadsTestFile
