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

/** True when malloc and friends are counted as well as operator new. */
bool countsMalloc() noexcept;

} // namespace tessivar::test
