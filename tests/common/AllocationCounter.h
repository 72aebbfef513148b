#pragma once

#include <cstddef>

namespace tessivar::test
{

/** Counts heap allocations made on the calling thread while a scope is open.

    The test binaries replace the global operator new family (and, outside the sanitizer
    builds, malloc, calloc, realloc, posix_memalign and aligned_alloc) with counting versions.
    Only allocations on the thread that opened the scope are counted, so a process path can be
    checked while other threads of the test runner go on allocating.

    @code
    tessivar::test::AllocationScope scope;
    processor.process (buffer);
    EXPECT_EQ (scope.count(), 0u);
    @endcode */
class AllocationScope
{
public:
    AllocationScope() noexcept;
    ~AllocationScope();

    AllocationScope (const AllocationScope&) = delete;
    AllocationScope& operator= (const AllocationScope&) = delete;

    /** Allocations made on this thread since the scope opened. */
    std::size_t count() const noexcept;

private:
    std::size_t start;
    bool wasCounting;
};

/** Makes one operator new on the calling thread fail while the scope is open: the n-th one
    (counting from 1) throws std::bad_alloc, or returns null in its nothrow form. Only the
    operator new family can be made to fail, in every build; for tests of the paths that handle
    an allocation failure.

    @code
    tessivar::test::AllocationFailureScope failSecond (2);
    EXPECT_EQ (reader.load (data), outOfMemory);
    EXPECT_TRUE (failSecond.hasFailed());
    @endcode */
class AllocationFailureScope
{
public:
    explicit AllocationFailureScope (std::size_t failingAllocation) noexcept;
    ~AllocationFailureScope();

    AllocationFailureScope (const AllocationFailureScope&) = delete;
    AllocationFailureScope& operator= (const AllocationFailureScope&) = delete;

    /** Whether the chosen allocation has been made to fail. */
    bool hasFailed() const noexcept;

private:
    std::size_t savedCountdown;
};

/** True when malloc and friends are counted as well as operator new. */
bool countsMalloc() noexcept;

} // namespace tessivar::test
