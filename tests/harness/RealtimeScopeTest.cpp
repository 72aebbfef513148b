// Self-tests of the real-time scope: each kind of call it must see is counted, once, on the thread
// that opened the scope and only there. A test fails when the interposition of a kind breaks.

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// Everything below is local to this file (the test executables are built in batches).
namespace RealtimeScopeTestFile
{

using tessivar::test::RealtimeCounts;
using tessivar::test::RealtimeScope;

namespace
{
/** Everything the cases touch, made before any scope opens. */
struct Resources
{
    Resources()
    {
        pthread_mutex_init (&mutex, nullptr);
        pthread_rwlock_init (&rwlock, nullptr);
        pthread_cond_init (&condition, nullptr);
        sem_init (&semaphore, 0, 0);
        if (pipe (pipeEnds) != 0)
            std::abort();
    }

    ~Resources()
    {
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        sem_destroy (&semaphore);
        pthread_cond_destroy (&condition);
        pthread_rwlock_destroy (&rwlock);
        pthread_mutex_destroy (&mutex);
    }

    pthread_mutex_t mutex;
    pthread_rwlock_t rwlock;
    pthread_cond_t condition;
    sem_t semaphore;
    int pipeEnds[2];
    std::mutex standardMutex;
    char byte = 'x';
};

/** Where allocations are kept for a moment, so that the compiler cannot drop a pair of allocation
    and release. */
void* volatile kept = nullptr;

template <typename Pointer>
Pointer keep (Pointer pointer)
{
    kept = pointer;
    return static_cast<Pointer> (kept);
}

/** A deadline in the past: the timed waits return at once. */
timespec past()
{
    return timespec{ 1, 0 };
}

RealtimeCounts expected (std::size_t allocations, std::size_t frees, std::size_t locks, std::size_t systemCalls,
                         std::size_t semaphorePosts = 0)
{
    return { allocations, frees, locks, systemCalls, semaphorePosts };
}

/** What a case can be seen doing in this build. */
RealtimeCounts visible (RealtimeCounts counts, bool viaMalloc, bool viaFree)
{
    if (viaMalloc && !tessivar::test::countsMalloc())
        counts.allocations = 0;
    if (viaFree && !tessivar::test::countsFree())
        counts.frees = 0;
    if (!tessivar::test::countsLocks())
        counts.locks = 0;
    if (!tessivar::test::countsSystemCalls())
    {
        counts.systemCalls = 0;
        counts.semaphorePosts = 0;
    }
    return counts;
}
} // namespace

TEST (RealtimeScope, CountsEachKindOnceOnThisThread)
{
    Resources r;
    struct Case
    {
        const char* name;
        std::function<void()> run;
        RealtimeCounts counts;
        bool viaMalloc = false;
        bool viaFree = false;
    };
    const Case cases[] = {
        { "operator new", [] { delete keep (new int (1)); }, expected (1, 1, 0, 0) },
        { "operator new[]", [] { delete[] keep (new float[8]); }, expected (1, 1, 0, 0) },
        { "malloc and free", [] { std::free (keep (std::malloc (16))); }, expected (1, 1, 0, 0), true, true },
        { "calloc", [] { std::free (keep (std::calloc (2, 8))); }, expected (1, 1, 0, 0), true, true },
        { "realloc", [] { std::free (keep (std::realloc (nullptr, 8))); }, expected (1, 1, 0, 0), true, true },
        { "aligned_alloc", [] { std::free (keep (std::aligned_alloc (64, 64))); }, expected (1, 1, 0, 0), true, true },
        { "free of null", [] { std::free (nullptr); }, expected (0, 0, 0, 0) },
        { "pthread_mutex_lock",
          [&]
          {
              pthread_mutex_lock (&r.mutex);
              pthread_mutex_unlock (&r.mutex);
          },
          expected (0, 0, 1, 0) },
        { "pthread_mutex_trylock",
          [&]
          {
              if (pthread_mutex_trylock (&r.mutex) == 0)
                  pthread_mutex_unlock (&r.mutex);
          },
          expected (0, 0, 1, 0) },
        { "std::mutex", [&] { const std::lock_guard<std::mutex> lock (r.standardMutex); }, expected (0, 0, 1, 0) },
        { "pthread_rwlock_rdlock",
          [&]
          {
              pthread_rwlock_rdlock (&r.rwlock);
              pthread_rwlock_unlock (&r.rwlock);
          },
          expected (0, 0, 1, 0) },
        { "pthread_rwlock_wrlock",
          [&]
          {
              pthread_rwlock_wrlock (&r.rwlock);
              pthread_rwlock_unlock (&r.rwlock);
          },
          expected (0, 0, 1, 0) },
        { "pthread_rwlock_tryrdlock and trywrlock",
          [&]
          {
              if (pthread_rwlock_tryrdlock (&r.rwlock) == 0)
                  pthread_rwlock_unlock (&r.rwlock);
              if (pthread_rwlock_trywrlock (&r.rwlock) == 0)
                  pthread_rwlock_unlock (&r.rwlock);
          },
          expected (0, 0, 2, 0) },
        { "write and read",
          [&]
          {
              if (write (r.pipeEnds[1], &r.byte, 1) != 1 || read (r.pipeEnds[0], &r.byte, 1) != 1)
                  std::abort();
          },
          expected (0, 0, 0, 2) },
        { "syscall",
          []
          {
              if (syscall (SYS_gettid) <= 0)
                  std::abort();
          },
          expected (0, 0, 0, 1) },
        { "sem_post and sem_wait",
          [&]
          {
              sem_post (&r.semaphore);
              if (sem_wait (&r.semaphore) != 0)
                  std::abort();
          },
          expected (0, 0, 0, 1, 1) },
        { "pthread_cond_signal and broadcast",
          [&]
          {
              pthread_cond_signal (&r.condition);
              pthread_cond_broadcast (&r.condition);
          },
          expected (0, 0, 0, 2) },
        { "std::condition_variable::notify_one", [] { std::condition_variable().notify_one(); },
          expected (0, 0, 0, 1) },
        { "nanosleep and clock_nanosleep",
          []
          {
              const timespec zero{ 0, 0 };
              nanosleep (&zero, nullptr);
              clock_nanosleep (CLOCK_MONOTONIC, 0, &zero, nullptr);
          },
          expected (0, 0, 0, 2) },
        { "usleep", [] { usleep (0); }, expected (0, 0, 0, 1) },
        { "std::this_thread::sleep_for", [] { std::this_thread::sleep_for (std::chrono::nanoseconds (1)); },
          expected (0, 0, 0, 1) },
        { "sched_yield", [] { std::this_thread::yield(); }, expected (0, 0, 0, 1) },
        { "sem_timedwait",
          [&]
          {
              const timespec deadline = past();
              sem_timedwait (&r.semaphore, &deadline);
          },
          expected (0, 0, 0, 1) },
        { "pthread_cond_timedwait",
          [&]
          {
              pthread_mutex_lock (&r.mutex);
              const timespec deadline = past();
              pthread_cond_timedwait (&r.condition, &r.mutex, &deadline);
              pthread_mutex_unlock (&r.mutex);
          },
          expected (0, 0, 1, 1) },
        { "std::condition_variable::wait_for",
          [&]
          {
              std::unique_lock<std::mutex> lock (r.standardMutex);
              std::condition_variable condition;
              condition.wait_for (lock, std::chrono::nanoseconds (1));
          },
          expected (0, 0, 1, 1) },
        { "arithmetic",
          []
          {
              volatile int x = 2;
              x = x * 21;
          },
          expected (0, 0, 0, 0) },
    };

    for (const Case& c : cases)
    {
        RealtimeCounts seen;
        {
            RealtimeScope scope;
            c.run();
            seen = scope.counts();
        }
        EXPECT_EQ (seen, visible (c.counts, c.viaMalloc, c.viaFree)) << c.name << ": " << seen;
    }
}

// A wait that blocks until another thread signals: the wait is seen, however often it wakes.
TEST (RealtimeScope, CountsABlockingConditionWait)
{
    Resources r;
    bool ready = false;
    std::thread signaller (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            pthread_mutex_lock (&r.mutex);
            ready = true;
            pthread_cond_signal (&r.condition);
            pthread_mutex_unlock (&r.mutex);
        });

    RealtimeCounts seen;
    {
        RealtimeScope scope;
        pthread_mutex_lock (&r.mutex);
        while (!ready)
            pthread_cond_wait (&r.condition, &r.mutex);
        pthread_mutex_unlock (&r.mutex);
        seen = scope.counts();
    }
    signaller.join();
    EXPECT_EQ (seen.locks, tessivar::test::countsLocks() ? 1u : 0u);
    EXPECT_GE (seen.systemCalls, tessivar::test::countsSystemCalls() ? 1u : 0u);
}

// Only the thread that opened the scope counts, and only while it is open.
TEST (RealtimeScope, OtherThreadsAndClosedScopesCountNothing)
{
    Resources r;
    const auto everything = [&]
    {
        delete keep (new int (2));
        std::free (keep (std::malloc (8)));
        pthread_mutex_lock (&r.mutex);
        pthread_mutex_unlock (&r.mutex);
        if (write (r.pipeEnds[1], &r.byte, 1) != 1 || read (r.pipeEnds[0], &r.byte, 1) != 1)
            std::abort();
        syscall (SYS_gettid);
    };

    RealtimeScope scope;
    std::thread other (everything);
    const RealtimeCounts afterSpawn = scope.counts(); // starting the thread may do any of them here
    other.join();
    const RealtimeCounts afterJoin = scope.counts();
    EXPECT_EQ (afterJoin.allocations, afterSpawn.allocations);
    EXPECT_EQ (afterJoin.locks, afterSpawn.locks);

    RealtimeCounts before;
    {
        RealtimeScope inner;
        before = inner.counts();
    }
    everything(); // the inner scope is closed, the outer one still counts
    EXPECT_TRUE (before.isClean());
    EXPECT_GT (scope.counts().allocations, afterJoin.allocations);
}

// The allocation scope keeps counting inside a real-time scope and the other way round.
TEST (RealtimeScope, NestsWithTheAllocationScope)
{
    RealtimeScope outer;
    {
        tessivar::test::AllocationScope inner;
        auto p = std::make_unique<int> (4);
        EXPECT_EQ (inner.count(), 1u);
    }
    auto q = std::make_unique<int> (5);
    EXPECT_EQ (outer.counts().allocations, 2u);
    EXPECT_EQ (outer.counts().frees, 1u);
}

// A semaphore post is the one system call a real-time path may make: counted apart, and clean.
TEST (RealtimeScope, AllowsASemaphorePost)
{
    EXPECT_TRUE ((RealtimeCounts{ 0, 0, 0, 0, 3 }.isClean()));
    EXPECT_FALSE ((RealtimeCounts{ 0, 0, 0, 1, 0 }.isClean()));
}

TEST (RealtimeScope, PrintsItsCounts)
{
    std::ostringstream text;
    text << RealtimeCounts{ 1, 2, 3, 4, 5 };
    EXPECT_EQ (text.str(), "allocations 1, frees 2, locks 3, system calls 4, semaphore posts 5");
}

// The release build sees every kind; only the sanitizer builds may leave malloc and free to their
// own runtimes.
TEST (RealtimeScope, TheReleaseBuildCountsEveryKind)
{
    EXPECT_TRUE (tessivar::test::countsLocks());
    EXPECT_TRUE (tessivar::test::countsSystemCalls());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "malloc and free belong to the sanitizer here; operator new and delete are counted";
#else
    EXPECT_TRUE (tessivar::test::countsMalloc());
    EXPECT_TRUE (tessivar::test::countsFree());
#endif
}

} // namespace RealtimeScopeTestFile
