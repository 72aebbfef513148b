/*
 * Hammers the count of one shared object from four threads and checks that no update is lost and
 * no deletion comes early.
 */
#include "ReferenceCountedTestObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ReferenceCountedObjectThreadsTestFile
{

using tessivar::test::ReleaseCounts;
using Tracked = tessivar::test::ReleaseTrackedObject;

TEST (ReferenceCountedObjectThreads, CountsStayExactAcrossThreads)
{
    ReleaseCounts counters;
    auto* object = new Tracked (counters);
    // This reference is held through the whole race, so the count inside the loops cannot fall to
    // zero and delete the object under another thread.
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

    // Read after the joins, when 80000 acquire and release pairs must have cancelled out.
    EXPECT_EQ (object->getReferenceCount(), 1);
    EXPECT_EQ (counters.deletions, 0);
    Tracked::release (object);
    EXPECT_EQ (counters.deletions, 1);
}

} // namespace ReferenceCountedObjectThreadsTestFile
