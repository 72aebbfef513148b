#include "PingPongDelaySupport.h"

#include "AllocationCounter.h"
#include "StereoProcessingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

// Everything below is local to this file (the test executables are built in batches).
namespace FilteredPingPongDelayThreadsTestFile
{

using namespace tessivar::test;

/** The same sine on both sides, continuing from block to block of 128 samples. */
StereoProcessingThread::Fill sineBlock (double step)
{
    return [step] (int block, std::vector<double>& left, std::vector<double>& right)
    {
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.2 * std::sin (step * double (block * 128 + int (i)));
    };
}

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

// The message thread clears the delay's memory (a request, a "Status" switch-off, an immediate master bypass) while
// the audio thread processes: the clears are requests the audio thread performs, so nothing races. Afterwards, a
// request leaves the memory alone until the next block, which then starts from cleared memory: its output equals a
// fresh delay's.
TEST (FilteredPingPongDelayThreads, MemoryClearsFromAnotherThreadArePerformedAtTheNextBlock)
{
    using Mode = Vantor::AudioProcessor::ProcessingMode;
    const auto configure = [] (PingPongDelay& delay)
    {
        delay.setParameterValue (DelayParameter::delayTime, 0.003f); // 3.0 ms: 133 samples
        delay.setParameterValue (DelayParameter::feedback, 0.7f);
        delay.setParameterValue (DelayParameter::modulationDepth, 0.5f);
        delay.setParameterValue (DelayParameter::modulationRate, 0.5f);
    };
    auto delay = makeDelay();
    configure (*delay);
    StereoProcessingThread audio (*delay, 128, sineBlock (0.03));
    for (int change = 0; change < 3000; ++change)
    {
        switch (change % 4)
        {
        case 0:
            delay->requestMemoryReset();
            break;
        case 1:
            delay->setParameterValue (DelayParameter::status, 0.0f); // no spillover: bypass and a clear
            break;
        case 2:
            delay->setParameterValue (DelayParameter::status, 1.0f);
            delay->setMasterProcessingMode (Mode::Bypass, true); // a clear
            break;
        default:
            delay->setMasterProcessingMode (Mode::Normal, true);
            break;
        }
    }
    const RealtimeCounts audioCounts = audio.finish();
    EXPECT_TRUE (audioCounts.isClean()) << audioCounts;

    // Memory in the lines, then a request from another thread: nothing cleared yet.
    ASSERT_EQ (delay->getProcessingMode(), Mode::Normal);
    std::vector<double> impulse (256, 0.0);
    impulse[0] = 1.0;
    std::vector<double> left = impulse, right = impulse;
    delay->processStereo (left.data(), right.data(), left.data(), right.data(), 256);
    std::thread ([&] { delay->requestMemoryReset(); }).join();
    EXPECT_TRUE (delay->isMemoryResetPending());
    double held = 0.0;
    for (int i = 0; i < delay->getLine (0).getCapacity(); ++i)
        held += std::abs (delay->getLine (0).getBuffer()[i]);
    EXPECT_GT (held, 0.0);

    // The next block: the same output as a delay that never held anything.
    auto fresh = makeDelay();
    configure (*fresh);
    std::vector<double> input (300);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3 * std::cos (0.05 * double (i));
    std::vector<double> outL = input, outR = input, freshL = input, freshR = input;
    delay->processStereo (outL.data(), outR.data(), outL.data(), outR.data(), 300);
    fresh->processStereo (freshL.data(), freshR.data(), freshL.data(), freshR.data(), 300);
    EXPECT_FALSE (delay->isMemoryResetPending());
    EXPECT_EQ (outL, freshL);
    EXPECT_EQ (outR, freshR);
}

// The message thread sweeps the echo filters and the modulation while the audio thread processes: the audio thread
// takes the settings up at its block starts without allocating, locking or calling the system, and once both have
// stopped (and the memory is cleared) the delay sounds exactly like a fresh one set to the final values.
TEST (FilteredPingPongDelayThreads, FilterAndModulationSweepsReachTheAudioThread)
{
    const int swept[] = { DelayParameter::hpfFrequency, DelayParameter::lpfFrequency, DelayParameter::modulationRate,
                          DelayParameter::modulationType, DelayParameter::modulationDepth };
    const auto configure = [] (PingPongDelay& delay)
    {
        delay.setParameterValue (DelayParameter::delayTime, 0.002f);
        delay.setParameterValue (DelayParameter::feedback, 0.6f);
    };
    auto delay = makeDelay();
    configure (*delay);
    StereoProcessingThread audio (*delay, 128, sineBlock (0.07));
    std::mt19937 engine (21);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (int change = 0; change < 5000; ++change)
        delay->setParameterValue (swept[change % 5], value (engine));
    const RealtimeCounts audioCounts = audio.finish();
    EXPECT_TRUE (audioCounts.isClean()) << audioCounts;

    auto fresh = makeDelay();
    configure (*fresh);
    for (int index : swept)
        fresh->setParameterValue (index, delay->getParameterValue (index));
    for (int index : { 0, 2 })
        EXPECT_EQ (delay->getFilter (index).b0, fresh->getFilter (index).b0) << index;
    EXPECT_EQ (delay->getOscillator (1).increment, fresh->getOscillator (1).increment);
    EXPECT_EQ (delay->getOscillator (1).waveform, fresh->getOscillator (1).waveform);

    delay->resetMemory();
    std::vector<double> input (2000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3 * std::cos (0.05 * double (i)) + (i % 97 == 0 ? 0.5 : 0.0);
    const auto out = run (*delay, Route::stereo, input, input, 128);
    const auto expected = run (*fresh, Route::stereo, input, input, 128);
    EXPECT_EQ (out.left, expected.left);
    EXPECT_EQ (out.right, expected.right);

    // The final settings are heard: a delay left at the defaults sounds different.
    auto unswept = makeDelay();
    configure (*unswept);
    EXPECT_NE (run (*unswept, Route::stereo, input, input, 128).left, expected.left);
}

} // namespace FilteredPingPongDelayThreadsTestFile
