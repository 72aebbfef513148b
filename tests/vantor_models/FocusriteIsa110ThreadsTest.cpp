#include "models/FocusriteIsa110.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace FocusriteIsa110ThreadsTestFile
{

// The equaliser processes while the message thread sweeps all thirteen parameters and the audio thread itself
// changes section knobs between blocks (MIDI), so that both writers meet on the factorizer wrappers' tokens.
TEST (FocusriteIsa110Threads, ProcessingAllocatesNothingWhileBothThreadsChangeParameters)
{
    Vantor::FocusriteIsa110 equaliser (48000.0f);
    equaliser.setBlockSize (256);
    std::vector<float> block (256);

    std::atomic<bool> done{ false };
    std::thread sweeper (
        [&]
        {
            for (int turn = 0; !done.load (std::memory_order_relaxed); ++turn)
                for (int index = 0; index < 13; ++index)
                    equaliser.setParameterValue (index,
                                                 index == 0 ? 1.0f : static_cast<float> ((turn + index) % 11) / 10.0f);
        });

    std::size_t allocations = 0;
    bool finite = true;
    for (int b = 0; b < 3000; ++b)
    {
        for (int i = 0; i < 256; ++i)
            block[static_cast<size_t> (i)] = std::sin (0.05f * static_cast<float> (b * 256 + i));
        tessivar::test::AllocationScope scope;
        equaliser.processMono (block.data(), block.data(), 256);
        equaliser.setParameterValue (1 + b % 6, static_cast<float> (b % 6) / 5.0f);
        allocations += scope.count();
        for (const float v : block)
            finite = finite && std::isfinite (v);
    }
    done = true;
    sweeper.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (finite);
}

} // namespace FocusriteIsa110ThreadsTestFile
