#include "models/NamespacedVantorGuitarTuner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace GuitarTunerThreadsTestFile
{

using Vantor::GuitarTuner;

// The views poll the state on the message thread while the audio thread feeds the tuner: every
// reading is one whole result, its position and note those of its own pitch.
TEST (GuitarTunerThreads, StateReadWhileTheAudioThreadFeedsTheTuner)
{
    GuitarTuner tuner ("Guitar Tuner", 44100.0f);
    tuner.setParameterValue (GuitarTuner::Parameters::Status, 1.0f);

    std::atomic<bool> done{ false };
    std::atomic<int> readings{ 0 };
    std::atomic<int> strange{ 0 };
    std::thread view (
        [&]
        {
            while (!done.load())
            {
                GuitarTuner::State state;
                tuner.getCurrentState (state);
                const auto& analysis = tuner.getTuner();
                if (!std::isfinite (state.pitch) || state.pitch < 0.0 ||
                    state.position != analysis.getPosition (state.pitch) ||
                    state.note != analysis.getNote (state.pitch))
                    ++strange;
                ++readings;
            }
        });

    std::vector<double> block (512), out (512);
    long sample = 0;
    for (int round = 0; round < 6; ++round)
    {
        const double hz = round % 2 == 0 ? 441.0 : 300.0;
        for (int b = 0; b < 40; ++b)
        {
            for (auto& v : block)
                v = 0.5 * std::sin (2.0 * std::numbers::pi * hz / 44100.0 * static_cast<double> (sample++));
            tuner.processMono (block.data(), out.data(), 512);
        }
        if (round == 3)
            tuner.resetMemory();
    }
    // Leave the reader time for a few readings of the last result.
    while (readings.load() < 100)
        std::this_thread::yield();
    done = true;
    view.join();
    EXPECT_EQ (strange.load(), 0);
}

} // namespace GuitarTunerThreadsTestFile
