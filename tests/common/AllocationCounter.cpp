// This file must not include the headers that declare the interposed lock and system-call
// functions (pthread.h, unistd.h, semaphore.h, nor the stream headers, which bring pthread.h): it
// defines them with opaque parameter types. The stream output of the counts lives in
// TestSupport.cpp.

#include "AllocationCounter.h"

#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <new>

// Under the sanitizers malloc and free belong to the sanitizer's allocator and cannot be replaced
// here; operator new and delete can. Locks and system calls are interposed in every build: the
// originals are found with dlsym (RTLD_NEXT), which under a sanitizer is its own interceptor.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSIVAR_COUNT_MALLOC 0
#else
#define TESSIVAR_COUNT_MALLOC 1
#endif
#define TESSIVAR_COUNT_LOCKS 1
#define TESSIVAR_COUNT_SYSTEM_CALLS 1

#if TESSIVAR_COUNT_MALLOC
// glibc's own entry points, so the C allocation functions can be counted too.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}
#endif

namespace
{
#if TESSIVAR_COUNT_MALLOC
inline void* rawMalloc (std::size_t size) noexcept
{
    return __libc_malloc (size);
}
inline void* rawAligned (std::size_t align, std::size_t size) noexcept
{
    return __libc_memalign (align, size);
}
#else
inline void* rawMalloc (std::size_t size) noexcept
{
    return std::malloc (size);
}
inline void* rawAligned (std::size_t align, std::size_t size) noexcept
{
    return std::aligned_alloc (align, size);
}
#endif

thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t frees = 0;
thread_local std::size_t locks = 0;
thread_local std::size_t systemCalls = 0;
thread_local std::size_t semaphorePosts = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

inline void noteFree (void* p) noexcept
{
    if (counting && p != nullptr)
        ++frees;
}

inline void noteLock() noexcept
{
    if (counting)
        ++locks;
}

inline void noteSystemCall() noexcept
{
    if (counting)
        ++systemCalls;
}

inline void noteSemaphorePost() noexcept
{
    if (counting)
        ++semaphorePosts;
}

/** The next definition of a C library function after this executable's own: the C library's, or
    a sanitizer's interceptor. Looked up once; the lookup itself locks only inside the C library. */
template <typename Function>
Function nextDefinition (Function& cache, const char* name) noexcept
{
    Function function = __atomic_load_n (&cache, __ATOMIC_ACQUIRE);
    if (function == nullptr)
    {
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        if (function == nullptr)
            std::abort();
        __atomic_store_n (&cache, function, __ATOMIC_RELEASE);
    }
    return function;
}

// Operator new calls left until the one that fails (0: none fails).
thread_local std::size_t failCountdown = 0;
thread_local bool failureInjected = false;

inline void failIfChosen()
{
    if (failCountdown != 0 && --failCountdown == 0)
    {
        failureInjected = true;
        throw std::bad_alloc();
    }
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    failIfChosen();
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (void* p = rawMalloc (size))
            return p;
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    failIfChosen();
    if (size == 0)
        size = 1;
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;
    for (;;)
    {
        if (void* p = rawAligned (align, rounded))
            return p;
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}
} // namespace

namespace tessivar::test
{
namespace
{
RealtimeCounts countsNow() noexcept
{
    return { allocations, frees, locks, systemCalls, semaphorePosts };
}
} // namespace

AllocationScope::AllocationScope() noexcept : start (allocations), wasCounting (counting)
{
    counting = true;
}

AllocationScope::~AllocationScope()
{
    counting = wasCounting;
}

std::size_t AllocationScope::count() const noexcept
{
    return allocations - start;
}

RealtimeScope::RealtimeScope() noexcept : start (countsNow()), wasCounting (counting)
{
    counting = true;
}

RealtimeScope::~RealtimeScope()
{
    counting = wasCounting;
}

RealtimeCounts RealtimeScope::counts() const noexcept
{
    const RealtimeCounts now = countsNow();
    return { now.allocations - start.allocations, now.frees - start.frees, now.locks - start.locks,
             now.systemCalls - start.systemCalls, now.semaphorePosts - start.semaphorePosts };
}

AllocationFailureScope::AllocationFailureScope (std::size_t failingAllocation) noexcept : savedCountdown (failCountdown)
{
    failCountdown = failingAllocation;
    failureInjected = false;
}

AllocationFailureScope::~AllocationFailureScope()
{
    failCountdown = savedCountdown;
}

bool AllocationFailureScope::hasFailed() const noexcept
{
    return failureInjected;
}

bool countsMalloc() noexcept
{
    return TESSIVAR_COUNT_MALLOC != 0;
}

bool countsFree() noexcept
{
    return TESSIVAR_COUNT_MALLOC != 0;
}

bool countsLocks() noexcept
{
    return TESSIVAR_COUNT_LOCKS != 0;
}

bool countsSystemCalls() noexcept
{
    return TESSIVAR_COUNT_SYSTEM_CALLS != 0;
}
} // namespace tessivar::test

// The replaceable global allocation functions.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow (size, a);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedOrThrow (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedOrThrow (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

// operator delete goes to free: where free is interposed it counts there, elsewhere here.
namespace
{
inline void deallocate (void* p) noexcept
{
#if TESSIVAR_COUNT_MALLOC
    std::free (p);
#else
    noteFree (p);
    std::free (p);
#endif
}
} // namespace

void operator delete (void* p) noexcept
{
    deallocate (p);
}
void operator delete[] (void* p) noexcept
{
    deallocate (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    deallocate (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    deallocate (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    deallocate (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    deallocate (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    deallocate (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    deallocate (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    deallocate (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    deallocate (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    deallocate (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    deallocate (p);
}

#if TESSIVAR_COUNT_MALLOC
extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // The obsolete aligned allocator; FFTW's fftw_malloc allocates through it.
    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }

    void free (void* p)
    {
        noteFree (p);
        __libc_free (p);
    }
}
#endif

// Locks and system calls. The parameter types are left opaque: only the C names matter to the
// linker, and this file includes none of the headers that declare them.
#define TESSIVAR_INTERPOSE(counter, result, name, parameters, arguments)                                               \
    extern "C" result name parameters                                                                                  \
    {                                                                                                                  \
        counter();                                                                                                     \
        static result (*next) parameters = nullptr;                                                                    \
        return nextDefinition (next, #name) arguments;                                                                 \
    }

#if TESSIVAR_COUNT_LOCKS
TESSIVAR_INTERPOSE (noteLock, int, pthread_mutex_lock, (void* m), (m))
TESSIVAR_INTERPOSE (noteLock, int, pthread_mutex_trylock, (void* m), (m))
TESSIVAR_INTERPOSE (noteLock, int, pthread_mutex_timedlock, (void* m, const void* t), (m, t))
TESSIVAR_INTERPOSE (noteLock, int, pthread_mutex_clocklock, (void* m, int c, const void* t), (m, c, t))
TESSIVAR_INTERPOSE (noteLock, int, pthread_rwlock_rdlock, (void* l), (l))
TESSIVAR_INTERPOSE (noteLock, int, pthread_rwlock_wrlock, (void* l), (l))
TESSIVAR_INTERPOSE (noteLock, int, pthread_rwlock_tryrdlock, (void* l), (l))
TESSIVAR_INTERPOSE (noteLock, int, pthread_rwlock_trywrlock, (void* l), (l))
TESSIVAR_INTERPOSE (noteLock, int, pthread_rwlock_timedrdlock, (void* l, const void* t), (l, t))
TESSIVAR_INTERPOSE (noteLock, int, pthread_rwlock_timedwrlock, (void* l, const void* t), (l, t))
#endif

#if TESSIVAR_COUNT_SYSTEM_CALLS
TESSIVAR_INTERPOSE (noteSystemCall, long, write, (int fd, const void* b, unsigned long n), (fd, b, n))
TESSIVAR_INTERPOSE (noteSystemCall, long, read, (int fd, void* b, unsigned long n), (fd, b, n))
TESSIVAR_INTERPOSE (noteSystemCall, int, sem_wait, (void* s), (s))
TESSIVAR_INTERPOSE (noteSystemCall, int, sem_timedwait, (void* s, const void* t), (s, t))
TESSIVAR_INTERPOSE (noteSystemCall, int, sem_clockwait, (void* s, int c, const void* t), (s, c, t))
TESSIVAR_INTERPOSE (noteSystemCall, int, pthread_cond_wait, (void* c, void* m), (c, m))
TESSIVAR_INTERPOSE (noteSystemCall, int, pthread_cond_timedwait, (void* c, void* m, const void* t), (c, m, t))
TESSIVAR_INTERPOSE (noteSystemCall, int, pthread_cond_clockwait, (void* c, void* m, int k, const void* t), (c, m, k, t))
// What wakes another thread or puts this one to sleep.
TESSIVAR_INTERPOSE (noteSystemCall, int, pthread_cond_signal, (void* c), (c))
TESSIVAR_INTERPOSE (noteSystemCall, int, pthread_cond_broadcast, (void* c), (c))
// Counted apart: the one system call the real-time paths are allowed (RealtimeCounts::semaphorePosts).
TESSIVAR_INTERPOSE (noteSemaphorePost, int, sem_post, (void* s), (s))
TESSIVAR_INTERPOSE (noteSystemCall, int, nanosleep, (const void* t, void* r), (t, r))
TESSIVAR_INTERPOSE (noteSystemCall, int, clock_nanosleep, (int c, int f, const void* t, void* r), (c, f, t, r))
TESSIVAR_INTERPOSE (noteSystemCall, int, usleep, (unsigned u), (u))
TESSIVAR_INTERPOSE (noteSystemCall, int, sched_yield, (), ())

// The generic system call: six argument registers are passed on whatever the caller gave, as the
// C library's own syscall does. Callers pass fewer, so the last reads may land in the caller's frame
// beyond its arguments; AddressSanitizer must not check them.
extern "C" __attribute__ ((no_sanitize ("address"))) long syscall (long number, ...)
{
    noteSystemCall();
    va_list list;
    va_start (list, number);
    long a[6];
    for (long& argument : a)
        argument = va_arg (list, long);
    va_end (list);
    static long (*next) (long, ...) = nullptr;
    return nextDefinition (next, "syscall") (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
#endif

#undef TESSIVAR_INTERPOSE
