#include "core/AmpSimulator.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpSimulatorThreadsTestFile
{

// Another thread sweeps the parameters (model choices, statuses, the overdrive, the fuzz, every amp block) and the
// stomp-box switch while the audio thread processes: nothing allocated, locked or called into the system on the audio
// thread, finite output.
TEST (AmpSimulatorThreads, ParameterSweepWhileProcessing)
{
    AmpSimulator sim (44100.0f);
    sim.setSampleRate (88200.0f);
    std::atomic<bool> done{ false };
    std::thread sweeper (
        [&]
        {
            for (int turn = 0; !done.load(); ++turn)
            {
                for (int index = 0; index < AmpSimulator::numParameters && !done.load(); ++index)
                    sim.setParameterValue (index, static_cast<float> ((turn * 7 + index) % 11) / 10.0f);
                sim.setStompBoxesStatus (turn % 2 == 0);
            }
        });

    std::vector<double> block (64);
    bool finite = true;
    tessivar::test::RealtimeCounts counts;
    for (int b = 0; b < 400; ++b)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.3 * std::sin (0.01 * static_cast<double> (b * 64 + static_cast<int> (i)));
        tessivar::test::RealtimeScope scope;
        sim.processMono (block.data(), block.data(), static_cast<int> (block.size()));
        const auto c = scope.counts();
        counts.allocations += c.allocations;
        counts.frees += c.frees;
        counts.locks += c.locks;
        counts.systemCalls += c.systemCalls;
        for (double y : block)
            finite = finite && std::isfinite (y);
    }
    done = true;
    sweeper.join();
    EXPECT_TRUE (counts.isClean()) << counts;
    EXPECT_TRUE (finite);
}

} // namespace AmpSimulatorThreadsTestFile
