#include "VantorLib/audio/AmpSimulatorProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AmpSimulatorProcessorThreadsTestFile
{

namespace
{
/** Preamp × 3, power amp × 5, "Circuit Mode" as parameter 0. */
class FlippedAmp : public VantorLib::AmpSimulatorProcessor<double>
{
public:
    FlippedAmp() : VantorLib::AmpSimulatorProcessor<double> (44100.0f, 1) {}

    void setSpeakerLoad (const VantorLib::SpeakerReactiveLoad&) override {}

protected:
    void onParameterValueChange (int, float value) override { selectCircuit (value); }
    void onProcessPreamp (double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = 3.0 * in[i];
    }
    void onProcessPoweramp (double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = 5.0 * in[i];
    }
};
} // namespace

// The message thread turns "Circuit Mode" while the audio thread renders: every block runs one selection's path with
// that selection's gain (head 15 × 0.001, preamp 3 × 1, power amp 5 × 0.001 for an input of 1).
TEST (AmpSimulatorProcessorThreads, CircuitSelectionDuringARender)
{
    FlippedAmp amp;
    std::atomic<bool> done{ false };
    std::thread knob (
        [&]
        {
            const float values[] = { 0.1f, 0.5f, 0.9f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.4f };
            for (int turn = 0; !done.load(); ++turn)
                amp.setParameterValue (0, values[turn % 6]);
        });

    std::vector<double> block (64);
    int mixed = 0, unknown = 0;
    for (int b = 0; b < 20000; ++b)
    {
        std::fill (block.begin(), block.end(), 1.0);
        amp.processMono (block.data(), block.data(), 64);
        const double first = block[0];
        if (first != 15.0 * 0.001 && first != 3.0 && first != 5.0 * 0.001)
            ++unknown;
        for (double x : block)
            mixed += x != first ? 1 : 0;
    }
    done = true;
    knob.join();
    EXPECT_EQ (unknown, 0);
    EXPECT_EQ (mixed, 0);
}

} // namespace AmpSimulatorProcessorThreadsTestFile
