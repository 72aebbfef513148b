#include "VantorLib/models/DiezelVH4/DiezelVH4.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace DiezelVH4GlideThreadsTestFile
{

using VantorLib::DiezelVH4;

TEST (DiezelVH4GlideThreads, EveryGlideEndsAtTheLastTargetWrittenForIt)
{
    DiezelVH4 model (44100.0f);
    std::atomic<bool> done{ false };
    float last[3] = { 0.5f, 0.0f, 0.5f }; // the writer's own, read after the join
    const int indices[3] = { 2, 3, 8 };

    // The message thread writes targets to the three glides as fast as it can, the last ones a known set.
    std::thread writer (
        [&]
        {
            std::mt19937 random (11);
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            for (int k = 0; k < 30000; ++k)
            {
                const int g = k % 3;
                last[g] = value (random);
                model.setParameterValue (indices[g], last[g]);
            }
            done.store (true, std::memory_order_release);
        });

    // The audio thread processes both channels in turn meanwhile.
    std::vector<double> block (64, 0.0);
    int channel = 0;
    while (!done.load (std::memory_order_acquire))
    {
        model.setParameterValue (1, static_cast<float> (channel));
        model.processMono (block.data(), block.data(), 64);
        channel = 1 - channel;
        std::fill (block.begin(), block.end(), 0.0);
    }
    writer.join();

    // Enough samples on each channel for any glide to arrive (a run from 0 to 1 takes about 690 steps).
    std::vector<double> tail (2048, 0.0);
    for (float c : { 0.0f, 1.0f })
    {
        model.setParameterValue (1, c);
        model.processMono (tail.data(), tail.data(), 2048);
    }
    EXPECT_NEAR (model.getInterstage12Channel2().getFilter()->getParameter (0), last[0], 0.001f);
    EXPECT_NEAR (model.getInterstage23Channel2().getFilter()->getParameter (0), last[1], 0.001f);
    EXPECT_NEAR (model.getInterstage12Channel3().getFilter()->getParameter (0), last[2], 0.001f);
    EXPECT_FALSE (model.getInterstage12Channel2().isSmoothing());
    EXPECT_FALSE (model.getInterstage23Channel2().isSmoothing());
    EXPECT_FALSE (model.getInterstage12Channel3().isSmoothing());
}

} // namespace DiezelVH4GlideThreadsTestFile
