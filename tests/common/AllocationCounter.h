#pragma once

#include <cstddef>
#include <iosfwd>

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

/** What a real-time path must never do, as counted on one thread. */
struct RealtimeCounts
{
    /** operator new and, where countsMalloc(), malloc, calloc, realloc and the aligned allocators. */
    std::size_t allocations = 0;
    /** operator delete (every build) and, where countsFree(), free itself. */
    std::size_t frees = 0;
    /** Where countsLocks(): pthread_mutex_lock, pthread_mutex_trylock, the timed mutex locks and
        the pthread_rwlock read and write locks (plain, try and timed). std::mutex and JUCE's
        critical sections lock through these. */
    std::size_t locks = 0;
    /** Where countsSystemCalls(): write, read, syscall (the futex waits and wakes of the C++
        library go through it), sem_wait and its timed forms, pthread_cond_wait and its timed forms,
        pthread_cond_signal and pthread_cond_broadcast, nanosleep, clock_nanosleep, usleep and
        sched_yield: whatever wakes another thread or puts this one to sleep. */
    std::size_t systemCalls = 0;
    /** Where countsSystemCalls(): sem_post, counted apart. The allowance of the real-time paths: a
        semaphore post that wakes a worker (the cabinets' render thread) is the one system call an
        audio thread may make, so isClean() does not look at it. */
    std::size_t semaphorePosts = 0;

    /** Nothing of the four; semaphore posts are allowed. */
    bool isClean() const noexcept { return allocations == 0 && frees == 0 && locks == 0 && systemCalls == 0; }

    bool operator== (const RealtimeCounts&) const = default;

    /** Adds another window's counts, kind by kind. */
    RealtimeCounts& operator+= (const RealtimeCounts& other) noexcept
    {
        allocations += other.allocations;
        frees += other.frees;
        locks += other.locks;
        systemCalls += other.systemCalls;
        semaphorePosts += other.semaphorePosts;
        return *this;
    }
};

/** Prints "allocations a, frees f, locks l, system calls s, semaphore posts p". */
std::ostream& operator<< (std::ostream& stream, const RealtimeCounts& counts);

/** Counts, on the calling thread while it is open, everything a real-time path must not do:
    allocations, frees, locks and system calls (RealtimeCounts says which calls count).

    The counting functions replace the C library's by symbol interposition in the test binaries;
    a call counts only when it is made on the thread that opened the scope and while the scope is
    open, so the internal locks of other threads (the C library's own, the test runner's) never
    show. The release build counts every kind; the sanitizer builds count what their runtimes leave
    to interposition (countsMalloc, countsFree, countsLocks, countsSystemCalls).

    @code
    std::thread audio ([&] {
        tessivar::test::RealtimeScope scope;
        application.processBlock (buffer, midi);
        seen = scope.counts();
    });
    audio.join();
    EXPECT_TRUE (seen.isClean()) << seen;
    @endcode */
class RealtimeScope
{
public:
    RealtimeScope() noexcept;
    ~RealtimeScope();

    RealtimeScope (const RealtimeScope&) = delete;
    RealtimeScope& operator= (const RealtimeScope&) = delete;

    /** What this thread did since the scope opened. */
    RealtimeCounts counts() const noexcept;

private:
    RealtimeCounts start;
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

/** True when free itself is counted (operator delete always is). */
bool countsFree() noexcept;

/** True when the pthread locks are counted. */
bool countsLocks() noexcept;

/** True when the system calls of RealtimeCounts are counted. */
bool countsSystemCalls() noexcept;

} // namespace tessivar::test
