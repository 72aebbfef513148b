/* The real-time soak's timer of the application's JACK process callback, preloaded into the application
   (LD_PRELOAD) by bench/realtime-soak.sh; never part of the application.

   JUCE looks up the JACK functions with dlsym on its own handle of libjack, so this library answers dlsym: the
   process callback the application registers is wrapped in one that reads the monotonic clock around it. The
   callback keeps the largest duration, the sum of the durations and the count of cycles in atomics; a thread of this
   library appends every 250 ms a line "<wall-clock seconds> <largest callback time in microseconds since the last
   line> <cycles> <their total time in microseconds>" to the file named by TESSIVAR_SOAK_TIMING. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*ProcessCallback) (uint32_t frames, void* argument);
typedef int (*SetProcessCallback) (void* client, ProcessCallback callback, void* argument);

static SetProcessCallback realSetProcessCallback;
static ProcessCallback applicationCallback;
static atomic_uint_fast64_t largestNanoseconds;
static atomic_uint_fast64_t cycles;
static atomic_uint_fast64_t totalNanoseconds;
static pthread_t writer;
static atomic_int writerStarted;

static uint64_t nanosecondsOf (clockid_t clock)
{
    struct timespec now;
    clock_gettime (clock, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

static int timedProcess (uint32_t frames, void* argument)
{
    const uint64_t start = nanosecondsOf (CLOCK_MONOTONIC);
    const int result = applicationCallback (frames, argument);
    const uint64_t duration = nanosecondsOf (CLOCK_MONOTONIC) - start;
    uint_fast64_t largest = atomic_load_explicit (&largestNanoseconds, memory_order_relaxed);
    while (duration > largest && !atomic_compare_exchange_weak_explicit (&largestNanoseconds, &largest, duration,
                                                                         memory_order_relaxed, memory_order_relaxed))
    {
    }
    atomic_fetch_add_explicit (&cycles, 1, memory_order_relaxed);
    atomic_fetch_add_explicit (&totalNanoseconds, duration, memory_order_relaxed);
    return result;
}

static void* writeTimings (void* unused)
{
    (void)unused;
    const char* path = getenv ("TESSIVAR_SOAK_TIMING");
    FILE* file = path != NULL ? fopen (path, "a") : NULL;
    if (file == NULL)
        return NULL;
    for (;;)
    {
        const struct timespec interval = { 0, 250000000 };
        nanosleep (&interval, NULL);
        const uint64_t largest = atomic_exchange_explicit (&largestNanoseconds, 0, memory_order_relaxed);
        const uint64_t count = atomic_exchange_explicit (&cycles, 0, memory_order_relaxed);
        const uint64_t total = atomic_exchange_explicit (&totalNanoseconds, 0, memory_order_relaxed);
        fprintf (file, "%.3f %.1f %llu %.1f\n", (double)nanosecondsOf (CLOCK_REALTIME) * 1e-9, (double)largest * 1e-3,
                 (unsigned long long)count, (double)total * 1e-3);
        fflush (file);
    }
    return NULL;
}

static int setTimedProcessCallback (void* client, ProcessCallback callback, void* argument)
{
    applicationCallback = callback;
    int expected = 0;
    if (atomic_compare_exchange_strong (&writerStarted, &expected, 1))
        pthread_create (&writer, NULL, writeTimings, NULL);
    return realSetProcessCallback (client, timedProcess, argument);
}

void* dlsym (void* handle, const char* name)
{
    static void* (*realDlsym) (void*, const char*);
    if (realDlsym == NULL)
    {
        realDlsym = (void* (*)(void*, const char*))dlvsym (RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (realDlsym == NULL)
            realDlsym = (void* (*)(void*, const char*))dlvsym (RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        if (realDlsym == NULL)
            abort();
    }
    void* found = realDlsym (handle, name);
    if (found != NULL && strcmp (name, "jack_set_process_callback") == 0)
    {
        realSetProcessCallback = (SetProcessCallback)found;
        return (void*)setTimedProcessCallback;
    }
    return found;
}
