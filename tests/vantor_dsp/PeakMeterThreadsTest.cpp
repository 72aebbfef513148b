#include "vantor_dsp/dynamics/PeakDetector.h"
#include "vantor_dsp/dynamics/PeakHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace PeakMeterThreadsTestFile
{

// The audio thread runs a level meter and the input peak holder while the message thread reads both
// and clears the holder, as the input-level view does. Every value read is one the audio thread
// could have written (within 0 .. 1 here); the sanitizer run checks the reads are race-free.
TEST (PeakMeterThreads, MeterReadsAndClearsFromAnotherThread)
{
    Vantor::PeakDetector<float> meter (44100.0f, 200.0f);
    Vantor::PeakHolder<float> holder;
    std::atomic<bool> done{ false };
    std::atomic<int> outOfRange{ 0 };

    std::thread reader (
        [&]
        {
            int reads = 0;
            while (!done.load() || reads < 1000)
            {
                const float level = meter.getMemory();
                const float peak = holder.getValue();
                if (!(level >= 0.0f && level <= 1.0f) || !(peak >= 0.0f && peak <= 1.0f))
                    outOfRange.fetch_add (1);
                if (++reads % 7 == 0)
                    holder.clear();
            }
        });

    std::vector<float> block (256);
    for (int b = 0; b < 2000; ++b)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = ((b * 31 + static_cast<int> (i)) % 101) / 100.0f * ((i % 2 != 0) ? -1.0f : 1.0f);
        meter.rectifyAndProcess (block.data(), static_cast<int> (block.size()));
        for (const float x : block)
            holder.hold (x);
    }
    done.store (true);
    reader.join();

    EXPECT_EQ (outOfRange.load(), 0);
    EXPECT_LE (meter.getMemory(), 1.0f);
}

} // namespace PeakMeterThreadsTestFile
