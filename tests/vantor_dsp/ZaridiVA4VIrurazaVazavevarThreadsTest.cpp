#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include "AllocationCounter.h"
#include "RadialCabinetGrid.h"

#include "vantor_core/misc/AudioThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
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

// On the audio thread, moving the microphone only posts the request: no allocation, lock or system call (no wake-up
// of the render thread). The render thread finds the newest request by itself, without anyone waking it, and the
// audio thread soon plays the kernel of the last position.
TEST (ZaridiVA4VIrurazaVazavevarThreads, TheAudioThreadPostsWithoutWakingAndTheWorkerFindsTheRequest)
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

            // Nobody wakes the render thread now: it must look for the request itself.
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

} // namespace ZaridiVA4VIrurazaVazavevarThreadsTestFile
