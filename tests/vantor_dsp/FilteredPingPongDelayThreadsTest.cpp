#include "PingPongDelaySupport.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace FilteredPingPongDelayThreadsTestFile
{

using namespace tessivar::test;

// The message thread changes "Delay Time", "Delay Tempo" and "BPM Sync" while the audio thread
// processes and changes the tempo. Neither thread allocates, and once both have stopped the next
// block runs at the delay that the final settings ask for.
TEST (FilteredPingPongDelayThreads, DelayChangesFromBothThreads)
{
    auto delay = makeDelay();
    delay->setParameterValue (DelayParameter::feedback, 0.7f);
    std::atomic<bool> started{ false }, stop{ false };
    std::atomic<size_t> audioAllocations{ 0 };
    float lastBpm = 120.0f;

    std::thread audio (
        [&]
        {
            std::vector<double> left (256, 0.1), right (256, -0.1);
            std::mt19937 engine (11);
            std::uniform_real_distribution<float> tempo (40.0f, 240.0f);
            AllocationScope scope;
            started = true;
            for (int block = 0; !stop || block < 200; ++block)
            {
                if (block % 3 == 0)
                {
                    lastBpm = tempo (engine);
                    delay->setBpm (lastBpm);
                }
                delay->processStereo (left.data(), right.data(), left.data(), right.data(), 256);
            }
            audioAllocations = scope.count();
        });

    while (!started)
        std::this_thread::yield();
    std::mt19937 engine (12);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    size_t messageAllocations = 0;
    {
        AllocationScope scope;
        for (int change = 0; change < 3000; ++change)
        {
            switch (change % 3)
            {
            case 0:
                delay->setParameterValue (DelayParameter::delayTime, value (engine));
                break;
            case 1:
                delay->setParameterValue (DelayParameter::delayTempo, value (engine));
                break;
            default:
                delay->setParameterValue (DelayParameter::bpmSync, value (engine));
                break;
            }
        }
        messageAllocations = scope.count();
    }
    stop = true;
    audio.join();
    EXPECT_EQ (messageAllocations, 0u);
    EXPECT_EQ (audioAllocations.load(), 0u);

    // The delay the final settings give, on a delay that was set up without any concurrency.
    auto expected = makeDelay();
    expected->setBpm (lastBpm);
    for (int index : { DelayParameter::delayTime, DelayParameter::delayTempo, DelayParameter::bpmSync })
        expected->setParameterValue (index, delay->getParameterValue (index));
    EXPECT_EQ (delay->getRequestedDelay(), expected->getRequestedDelay());

    std::vector<double> block (64, 0.0);
    delay->processMono (block.data(), block.data(), 64);
    EXPECT_EQ (delay->getLine (0).getDelay(), expected->getRequestedDelay());
    EXPECT_EQ (delay->getLine (1).getDelay(), expected->getRequestedDelay());
}

} // namespace FilteredPingPongDelayThreadsTestFile
