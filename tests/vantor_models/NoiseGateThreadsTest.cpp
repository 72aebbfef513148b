#include "models/NamespacedVantorNoiseGate.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace NoiseGateThreadsTestFile
{

using Vantor::NoiseGate;

// The message thread moves "Threshold" while the audio thread gates: the threshold reaches the audio thread as an
// atomic value, nothing is allocated, locked or asked of the system there, and once both stop the gate runs exactly
// as a gate set up with the final threshold alone.
TEST (NoiseGateThreads, ThresholdMovesWhileTheAudioThreadGates)
{
    NoiseGate gate ("Gate L", 44100.0f);
    gate.setBlockSize (256);
    gate.reloadProgram();

    std::atomic<bool> started{ false }, stop{ false };
    tessivar::test::RealtimeCounts audioCounts;
    std::thread audio (
        [&]
        {
            std::vector<double> block (256);
            started = true;
            for (int b = 0; !stop || b < 100; ++b)
            {
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = 0.01 * std::sin (0.02 * double (b * 256 + int (i)));
                tessivar::test::RealtimeScope scope;
                gate.processMono (block.data(), block.data(), 256);
                audioCounts += scope.counts();
            }
        });

    while (!started)
        std::this_thread::yield();
    for (int change = 0; change < 5000; ++change)
        gate.setParameterValue (NoiseGate::Parameter::threshold, static_cast<float> (change % 101) / 100.0f);
    stop = true;
    audio.join();
    EXPECT_TRUE (audioCounts.isClean()) << audioCounts;

    const float last = static_cast<float> (4999 % 101) / 100.0f;
    const double db = static_cast<double> (gate.getParameterValueInRange (NoiseGate::Parameter::threshold));
    EXPECT_EQ (gate.getGate().getThreshold(), db);
    EXPECT_EQ (gate.getGate().getLinearThreshold(), std::pow (10.0, db * 0.05));

    NoiseGate fresh ("Gate L", 44100.0f);
    fresh.setBlockSize (256);
    fresh.reloadProgram();
    fresh.setParameterValue (NoiseGate::Parameter::threshold, last);
    gate.resetMemory();
    std::vector<double> a (256), b (256);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = b[i] = 0.02 * std::sin (0.07 * double (i));
    gate.processMono (a.data(), a.data(), 256);
    fresh.processMono (b.data(), b.data(), 256);
    EXPECT_EQ (a, b);
}

} // namespace NoiseGateThreadsTestFile
