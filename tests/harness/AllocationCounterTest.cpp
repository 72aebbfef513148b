/*
 * Checks that an AllocationScope counts the allocations of the thread that opened it, from its
 * construction up to the call of count(), and leaves other threads out. Operator new is expected
 * to count in every build, whereas the C allocators are expected to count only where
 * countsMalloc() says they can be seen. Each test opens its own scope first, so no count carries
 * over from one test to the next.
 */
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AllocationCounterTestFile
{

using tessivar::test::AllocationScope;

TEST (AllocationCounter, CountsOperatorNewOnThisThread)
{
    AllocationScope scope;
    auto p = std::make_unique<int> (3);
    std::vector<float> v (100);
    EXPECT_EQ (scope.count(), 2u);
}

TEST (AllocationCounter, CountsMallocWhereItCan)
{
    AllocationScope scope;
    // The volatile pointer keeps the compiler from dropping the otherwise unused pair of malloc
    // and free.
    void* volatile p = std::malloc (64);
    std::free (p);
    EXPECT_EQ (scope.count(), tessivar::test::countsMalloc() ? 1u : 0u);
}

TEST (AllocationCounter, CountsTheAlignedCAllocators)
{
    AllocationScope scope;
    void* volatile a = std::aligned_alloc (64, 128);
    void* b = nullptr;
    EXPECT_EQ (posix_memalign (&b, 32, 96), 0);
    void* volatile c = memalign (16, 48);
    std::free (a);
    std::free (b);
    std::free (c);
    EXPECT_EQ (scope.count(), tessivar::test::countsMalloc() ? 3u : 0u);
}

TEST (AllocationCounter, IgnoresOtherThreadsAndNothingIsNothing)
{
    AllocationScope scope;
    int x = 0;
    for (int i = 0; i < 100; ++i)
        x += i;
    EXPECT_EQ (x, 4950);
    EXPECT_EQ (scope.count(), 0u);

    std::size_t inside = 0;
    std::thread t (
        [&inside]
        {
            auto p = std::make_unique<double> (1.0);
            inside = p ? 1 : 0;
        });
    const auto afterSpawn = scope.count(); // spawning the thread may allocate here
    t.join();
    EXPECT_EQ (inside, 1u);
    EXPECT_EQ (scope.count(), afterSpawn);
}

} // namespace AllocationCounterTestFile
