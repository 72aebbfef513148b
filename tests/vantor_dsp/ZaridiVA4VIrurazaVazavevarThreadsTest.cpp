#include "vantor_dsp/cabinet/ZaridiVA4VIrurazaVazavevar.h"

#include "RadialCabinetGrid.h"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace ZaridiVA4VIrurazaVazavevarThreadsTestFile
