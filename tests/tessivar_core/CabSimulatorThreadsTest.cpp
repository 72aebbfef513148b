#include "core/CabSimulator.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CabSimulatorThreadsTestFile
{

// Another thread sweeps the parameters (the microphones X, Y, Z and W, the model switches, the cut filters, resonance,
// phase, level, the balance) while the audio thread processes stereo and mono blocks: nothing allocated, freed or
// locked on the audio thread (microphone moves render on the engines' worker; the audio thread only adopts the kernels
// and redesigns the cut filters), finite output. The audio thread may wake the worker (an atomic notify) when the
// engine's crossfader hands a queued move to its idle core.
TEST (CabSimulatorThreads, ParameterSweepWhileProcessing)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        CabSimulator sim (44100.0f);
        sim.setSampleRate (rate);
        sim.setBlockSize (128);
        std::atomic<bool> done{ false };
        std::thread sweeper (
            [&]
            {
                for (int turn = 0; !done.load(); ++turn)
                    for (int index = 0; index < CabSimulator::Parameter::count && !done.load(); ++index)
                    {
                        sim.setParameterValue (index, static_cast<float> ((turn * 5 + index) % 11) / 10.0f);
                        std::this_thread::yield();
                    }
            });

        std::vector<float> left (128), right (128);
        bool finite = true;
        tessivar::test::RealtimeCounts counts;
        for (int b = 0; b < 300; ++b)
        {
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = 0.3f * std::sin (0.01f * static_cast<float> (b * 128 + static_cast<int> (i)));
                right[i] = -left[i];
            }
            tessivar::test::RealtimeScope scope;
            if (b % 3 == 2)
                sim.processMono (left.data(), left.data(), 128);
            else
                sim.processStereo (left.data(), right.data(), left.data(), right.data(), 128);
            const auto c = scope.counts();
            counts.allocations += c.allocations;
            counts.frees += c.frees;
            counts.locks += c.locks;
            counts.systemCalls += c.systemCalls;
            for (size_t i = 0; i < left.size(); ++i)
                finite = finite && std::isfinite (left[i]) && std::isfinite (right[i]);
        }
        done = true;
        sweeper.join();
        EXPECT_EQ (counts.allocations, 0u) << counts;
        EXPECT_EQ (counts.frees, 0u) << counts;
        EXPECT_EQ (counts.locks, 0u) << counts;
        EXPECT_TRUE (finite);
        for (int cabinet = 0; cabinet < 2; ++cabinet)
            for (int channel = 0; channel < 2; ++channel)
                sim.getEngine (cabinet, channel).waitForPendingRender();
    }
}

} // namespace CabSimulatorThreadsTestFile
