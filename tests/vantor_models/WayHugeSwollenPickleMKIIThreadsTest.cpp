#include "models/WayHugeSwollenPickleMKII.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace WayHugeSwollenPickleMKIIThreadsTestFile
{

// Another thread sweeps the nine knobs while the audio thread processes and changes tone knobs between blocks: no
// allocation on the audio thread, finite output, and every circuit knob change reaches the components.
TEST (FuzzPedalThreads, KnobSweepWhileProcessing)
{
    Vantor::WayHugeSwollenPickleMKII wrapper (176400.0f);
    auto& model = wrapper.getModel();
    std::atomic<bool> done{ false };
    std::thread sweeper (
        [&]
        {
            for (int turn = 0; !done.load(); ++turn)
                for (int knob = 0; knob < 9; ++knob)
                    wrapper.setParameterValue (knob,
                                               knob == 0 ? 1.0f : static_cast<float> ((turn + knob) % 11) / 10.0f);
        });

    std::vector<double> block (128);
    bool finite = true;
    std::size_t allocations = 0;
    for (int b = 0; b < 300; ++b)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.5 * std::sin (0.02 * static_cast<double> (b * 128 + static_cast<int> (i)));
        tessivar::test::AllocationScope scope;
        wrapper.setParameterValue (5 + b % 4, static_cast<float> (b % 7) / 6.0f);
        wrapper.processMono (block.data(), block.data(), 128);
        allocations += scope.count();
        for (double y : block)
            finite = finite && std::isfinite (y);
    }
    done = true;
    sweeper.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (finite);

    wrapper.setParameterValue (3, 1.0f);
    wrapper.processMono (block.data(), block.data(), 16);
    EXPECT_EQ (model.getComponents()[15], 1.0);
}

} // namespace WayHugeSwollenPickleMKIIThreadsTestFile
