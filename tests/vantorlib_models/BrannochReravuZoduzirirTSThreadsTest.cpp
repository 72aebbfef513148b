// The TS boost processing on one thread while another sets all four of its parameters: the audio thread neither
// allocates nor locks nor calls the system, and every output stays finite. The ThreadSanitizer run checks the
// hand-over of Gain (pending value) and of Tone and Level (the factorizers' publications).

#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTS.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace BrannochReravuZoduzirirTSThreadsTestFile
{

TEST (BrannochReravuZoduzirirTSThreads, ProcessingStaysRealtimeWhileParametersChange)
{
    VantorLib::BrannochReravuZoduzirirTS boost;
    boost.setSampleRate (176400.0f);

    std::atomic<bool> done{ false };
    tessivar::test::RealtimeCounts seen;
    bool finite = true;
    std::thread audio (
        [&]
        {
            std::vector<double> block (512);
            tessivar::test::RealtimeScope scope;
            for (int b = 0; b < 600; ++b)
            {
                for (int i = 0; i < 512; ++i)
                    block[static_cast<size_t> (i)] = 1.5 * std::sin (0.01 * (b * 512 + i));
                boost.processMono (block.data(), block.data(), 512);
                for (const double v : block)
                    finite = finite && std::isfinite (v);
            }
            seen = scope.counts();
            done = true;
        });

    std::mt19937 random (59);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    while (!done)
        boost.setParameterValue (static_cast<int> (random() % 4), value (random));
    audio.join();

    EXPECT_TRUE (seen.isClean()) << seen;
    EXPECT_TRUE (finite);
}

} // namespace BrannochReravuZoduzirirTSThreadsTestFile
