#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include "AllocationCounter.h"
#include "RadialCabinetGrid.h"

#include "vantor_core/misc/AudioThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ZaridiVA4VIrurazaVazavevarThreadsTestFile
{

using Cabinet = Vantor::ZaridiVA4VIrurazaVazavevar;

// The audio thread moves the microphone and processes while another thread installs post filters
// and designs matching filters; the worker renders. Nothing races, and the output stays finite.
TEST (ZaridiVA4VIrurazaVazavevarThreads, MovesFiltersAndDesignsAtOnce)
{
    const auto grid = tessivar::test::makeSmoothGrid (7, 2, 3, 3, 512);
    Cabinet cabinet (&grid->handler, 48000.0f, 400.0f, 0.0f, 0.0f, Cabinet::RenderMode::worker);
    cabinet.setBlockSize (128);

    std::atomic<bool> done{ false };
    std::thread designer (
        [&]
        {
            std::vector<float> filter (512, 0.0f);
            std::vector<float> target (grid->responses[5]);
            for (int i = 0; !done.load(); ++i)
            {
                if (i % 2 == 0)
                    cabinet.getPostProcessingFilterToMatchKernelAtNormalizedPosition (
                        filter.data(), target.data(), 512, 0.3f, -0.2f, 0.1f * static_cast<float> (i % 10), 0.5f);
                else
                    cabinet.setPostProcessingFilter (filter.data(), 512);
            }
        });

    std::vector<float> block (128);
    bool finite = true;
    for (int b = 0; b < 600; ++b)
    {
        const float t = static_cast<float> (b % 100) / 100.0f;
        cabinet.setNormalisedPosition (std::cos (6.0f * t) * t, std::sin (6.0f * t) * t);
        cabinet.setZ (t);
        cabinet.setW (1.0f - t);
        cabinet.refreshState();
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = (i % 64 == 0) ? 0.5f : 0.0f;
        cabinet.processMono (block.data(), block.data(), static_cast<int> (block.size()));
        for (float v : block)
            finite = finite && std::isfinite (v);
        if (b % 7 == 0)
            std::this_thread::yield();
    }
    done = true;
    designer.join();
    cabinet.waitForPendingRender();
    EXPECT_TRUE (finite);
}

// On the audio thread, moving the microphone posts the request and wakes the render thread: no allocation, lock or
// system call but the semaphore post of the wake-up, at most one per move. The render thread renders the newest
// request without anyone else waking it, and the audio thread soon plays the kernel of the last position.
TEST (ZaridiVA4VIrurazaVazavevarThreads, TheAudioThreadWakesTheRenderThreadWithASemaphorePostAlone)
{
    const auto grid = tessivar::test::makeSmoothGrid (7, 2, 3, 3, 512);
    Cabinet cabinet (&grid->handler, 48000.0f, 400.0f, 0.0f, 0.0f, Cabinet::RenderMode::worker);
    Cabinet reference (&grid->handler, 48000.0f, 400.0f, 0.0f, 0.0f, Cabinet::RenderMode::synchronous);
    cabinet.setBlockSize (128);
    reference.setBlockSize (128);
    const auto moveTo = [] (Cabinet& c, float t)
    {
        c.setNormalisedPosition (std::cos (5.0f * t) * t, std::sin (3.0f * t) * 0.7f);
        c.setZ (t);
        c.setW (1.0f - t);
        c.refreshState();
    };
    cabinet.waitForPendingRender();
    moveTo (reference, 299.0f / 300.0f);
    const auto expected = tessivar::test::playedKernel (reference);

    std::thread audio (
        [&]
        {
            const Vantor::AudioThread::Scope audioThread;
            std::vector<float> block (128);
            tessivar::test::RealtimeCounts counts;
            for (int b = 0; b < 300; ++b)
            {
                std::fill (block.begin(), block.end(), 0.1f);
                tessivar::test::RealtimeScope scope;
                moveTo (cabinet, static_cast<float> (b) / 300.0f);
                cabinet.processMono (block.data(), block.data(), 128);
                counts += scope.counts();
            }
            EXPECT_TRUE (counts.isClean()) << counts;
            EXPECT_LE (counts.semaphorePosts, 300u) << counts;
            if (tessivar::test::countsSystemCalls())
                EXPECT_GE (counts.semaphorePosts, 1u) << counts;

            const auto start = std::chrono::steady_clock::now();
            bool caughtUp = false;
            while (!caughtUp && std::chrono::steady_clock::now() - start < std::chrono::seconds (10))
            {
                caughtUp = tessivar::test::playedKernel (cabinet) == expected;
                if (!caughtUp)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            EXPECT_TRUE (caughtUp);
        });
    audio.join();
}

/** The threads of this process whose name is the render thread's. */
int renderThreadCount()
{
    int count = 0;
    if (DIR* folder = ::opendir ("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir (folder))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline (comm, name);
            count += name == Vantor::CabinetRenderWorker::threadName ? 1 : 0;
        }
        ::closedir (folder);
    }
    return count;
}

// Sixteen cabinets, as a processor holds them, and no microphone move: the render thread sleeps. Over one second it
// wakes a handful of times at most (none is asked for), and the process has one render thread.
TEST (ZaridiVA4VIrurazaVazavevarThreads, IdleCabinetsLeaveTheRenderThreadAsleep)
{
    const auto grid = tessivar::test::makeSmoothGrid (7, 2, 3, 3, 512);
    std::vector<std::unique_ptr<Cabinet>> cabinets;
    for (int i = 0; i < 16; ++i)
    {
        cabinets.push_back (
            std::make_unique<Cabinet> (&grid->handler, 48000.0f, 400.0f, 0.0f, 0.0f, Cabinet::RenderMode::worker));
        cabinets.back()->setBlockSize (128);
    }
    for (auto& cabinet : cabinets)
        cabinet->waitForPendingRender();
    EXPECT_EQ (renderThreadCount(), 1);

    Vantor::CabinetRenderWorker& worker = Vantor::CabinetRenderWorker::getInstance();
    const std::uint64_t before = worker.getWakeCount();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    EXPECT_LE (worker.getWakeCount() - before, 3u);

    // Asked again, it wakes and renders.
    cabinets[7]->setNormalisedPosition (0.3f, -0.4f);
    cabinets[7]->refreshState();
    cabinets[7]->waitForPendingRender();
    EXPECT_GT (worker.getWakeCount(), before);
    EXPECT_FALSE (cabinets[7]->hasPendingRender());
}

} // namespace ZaridiVA4VIrurazaVazavevarThreadsTestFile
