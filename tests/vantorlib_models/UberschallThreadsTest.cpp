#include "VantorLib/models/Uberschall/Uberschall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace UberschallThreadsTestFile
{

// "Clean Gain" and "Clean Bass" written from another thread while the clean chain runs: after every block the clean
// first interstage filter holds the coefficients of one evaluation at its present knobs, never a mixture, and the
// knobs are values that were written. Under ThreadSanitizer the run is race-free.
TEST (UberschallThreads, CleanKnobWritesRaceProcessing)
{
    constexpr float rate = 48000.0f;
    VantorLib::Uberschall model (rate);
    VantorLib::UberschallInterstage12Clean reference (rate, model.getTriodeStage (1).getOutputImpedance());
    std::atomic<bool> done{ false };
    std::thread writer (
        [&]
        {
            for (int turn = 0; !done.load(); ++turn)
            {
                model.setParameterValue (2, static_cast<float> (turn % 11) / 10.0f);
                model.setParameterValue (3, static_cast<float> ((turn * 7) % 11) / 10.0f);
            }
        });

    std::vector<double> block (64);
    int mismatches = 0, foreign = 0;
    for (int b = 0; b < 2000; ++b)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.2 * std::sin (0.03 * static_cast<double> (b * 64 + static_cast<int> (i)));
        model.processMono (block.data(), block.data(), 64);

        const auto& filter = model.getInterstage12Clean();
        for (int k = 0; k < 2; ++k)
        {
            const float v = filter.getParameter (k);
            bool written = false;
            for (int n = 0; n <= 10; ++n)
                written = written || v == static_cast<float> (n) / 10.0f;
            foreign += written ? 0 : 1;
            reference.setParameter (k, v, true);
        }
        mismatches +=
            std::memcmp (filter.getDigitalNumerator(), reference.getDigitalNumerator(), 8 * sizeof (double)) != 0 ||
                    std::memcmp (filter.getDigitalDenominator(), reference.getDigitalDenominator(),
                                 8 * sizeof (double)) != 0
                ? 1
                : 0;
    }
    done = true;
    writer.join();
    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (foreign, 0);
}

} // namespace UberschallThreadsTestFile
