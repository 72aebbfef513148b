// Every amp model (AmpModelRows.h): processMono allocates, frees, locks and calls the system for nothing while
// another thread sweeps every parameter through the wrapper; under ThreadSanitizer the same run is race-free.

#include "AmpModelRows.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpModelPropertiesThreadsTestFile
{

TEST (AmpModelPropertiesThreads, ParameterSweepWhileProcessing)
{
    for (const auto& row : tessivar::test::ampModelRows())
    {
        SCOPED_TRACE (row.name);
        auto wrapper = row.make (row.nativeRate);
        const int count = wrapper->getNumParameters();
        std::atomic<bool> done{ false };
        std::thread sweeper (
            [&]
            {
                for (int turn = 0; !done.load(); ++turn)
                    for (int i = 0; i < count; ++i)
                        wrapper->setParameterValue (i, static_cast<float> ((turn + i) % 11) / 10.0f);
            });

        std::vector<double> block (512);
        tessivar::test::RealtimeCounts seen;
        for (int b = 0; b < 200; ++b)
        {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = 0.5 * std::sin (0.01 * static_cast<double> (b * 512 + static_cast<int> (i)));
            tessivar::test::RealtimeScope scope;
            wrapper->processMono (block.data(), block.data(), 512);
            const auto c = scope.counts();
            seen.allocations += c.allocations;
            seen.frees += c.frees;
            seen.locks += c.locks;
            seen.systemCalls += c.systemCalls;
        }
        done = true;
        sweeper.join();
        EXPECT_TRUE (seen.isClean()) << seen;
    }
}

} // namespace AmpModelPropertiesThreadsTestFile
