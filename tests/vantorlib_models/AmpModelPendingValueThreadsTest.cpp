#include "VantorLib/models/common/PendingValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpModelPendingValueThreadsTestFile
{

namespace
{
/** A stand-in for a model's audio thread: applies the pending value at block start and writes it into every
    sample of the block. */
struct BlockLoop
{
    VantorLib::PendingValue<float> pending{ 0.0f };
    float applied = 0.0f;

    void process (float* out, int n)
    {
        pending.take (applied);
        for (int i = 0; i < n; ++i)
            out[i] = applied;
    }
};
} // namespace

TEST (AmpModelPendingValueThreads, AppliesOnlyWrittenValuesAndTheNewestAtTheNextBlock)
{
    BlockLoop loop;
    constexpr int writes = 20000;
    std::atomic<bool> done{ false };
    // The writer sets k / writes for k = 1 .. writes: every value is a multiple of 1 / writes in (0, 1].
    std::thread writer (
        [&]
        {
            for (int k = 1; k <= writes; ++k)
                loop.pending.set (static_cast<float> (k) / static_cast<float> (writes));
            done.store (true, std::memory_order_release);
        });

    std::vector<float> block (64);
    float last = 0.0f;
    bool sawOnlyWrittenValues = true, neverWentBack = true;
    while (!done.load (std::memory_order_acquire))
    {
        loop.process (block.data(), 64);
        const float v = block[0];
        const long k = std::lround (static_cast<double> (v) * writes);
        const bool written = k >= 1 && k <= writes && v == static_cast<float> (k) / static_cast<float> (writes);
        sawOnlyWrittenValues = sawOnlyWrittenValues && (v == 0.0f || written);
        neverWentBack = neverWentBack && v >= last;
        last = v;
    }
    writer.join();
    EXPECT_TRUE (sawOnlyWrittenValues);
    EXPECT_TRUE (neverWentBack);

    // After the writer: the next block starts with its last value.
    loop.process (block.data(), 64);
    EXPECT_EQ (block[0], 1.0f);

    // A value written between two blocks takes effect at the first sample of the second.
    std::thread between ([&] { loop.pending.set (0.5f); });
    between.join();
    loop.process (block.data(), 64);
    EXPECT_EQ (block[0], 0.5f);
    EXPECT_EQ (block[63], 0.5f);
}

} // namespace AmpModelPendingValueThreadsTestFile
