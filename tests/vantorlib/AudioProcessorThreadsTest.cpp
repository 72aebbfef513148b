// Parameter, mode and routing changes on one thread while another processes.

#include "VantorLib/audio/ProgrammableSpecializedAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioProcessorThreadsTestFile
{

using namespace VantorLib;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

namespace
{
/** Gain 1, 2, 3 or 4 from parameter 1 (rounded); "Status" (parameter 0) switches between normal and bypass. */
class Stage : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    Stage() : ProgrammableSpecializedAudioProcessor<double> (2, 2, 48000.0f, "Stage", 2)
    {
        // Status starts at 1, which is normal mode, and Gain starts at 0, the lower end of its
        // range, which is gain 1.
        registerParameter (0, "Status", 1.0f, Range<float>());
        registerParameter (1, "Gain", 0.0f, Range<float> (1.0f, 4.0f));
        reloadProgram();
    }

protected:
    void onParameterValueChange (int index, float) override
    {
        // Runs on the thread that sets the parameter, so it may overlap a process call; the gain
        // is therefore handed over through an atomic.
        if (index == 0)
            setProcessingMode (getParameterValue (0) >= 0.5f ? Mode::Normal : Mode::Bypass);
        else
            gain.store (std::round (getParameterValueInRange (1)), std::memory_order_relaxed);
    }

    void onProcessMono (double* in, double* out, int n) override
    {
        // Read once per call: reading it per sample could mix two gains within a block, which
        // blockFactor would report as NaN.
        const double g = gain.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            out[i] = g * in[i];
    }

    void onProcessStereo (double* in1, double* in2, double* out1, double* out2, int n) override
    {
        // Each channel loads the gain separately, so a change in between can give the channels
        // different factors. Only the output of processMono is checked below.
        onProcessMono (in1, out1, n);
        onProcessMono (in2, out2, n);
    }

private:
    std::atomic<double> gain{ 1.0 };
};

/** The factor that maps in onto out in every sample, or NaN when the block is not one coherent scaling. */
float blockFactor (const std::vector<float>& in, const std::vector<float>& out)
{
    // in[0] must not be zero.
    const float factor = out[0] / in[0];
    for (size_t i = 0; i < in.size(); ++i)
        if (out[i] != factor * in[i])
            return NAN;
    return factor;
}
} // namespace

TEST (VantorLibAudioProcessorThreads, ChangesWhileProcessingKeepEveryBlockCoherent)
{
    Stage stage;
    stage.setBlockSize (64);

    std::atomic<bool> done{ false };
    std::atomic<int> incoherent{ 0 };
    std::atomic<int> blocks{ 0 };

    std::thread audio (
        [&]
        {
            std::vector<float> in (64), left (64), right (64);
            // Multiples of 0.25 up to 63.25 stay exact in float when scaled by up to 4, so
            // blockFactor can compare without a tolerance.
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = 0.25f + static_cast<float> (i);
            std::vector<float> in2 (in);
            float* ins[] = { in.data(), in2.data() };
            float* outs[] = { left.data(), right.data() };
            // At least 200 blocks run even if the other thread finishes its changes early.
            while (!done.load() || blocks.load() < 200)
            {
                stage.processMono (in.data(), left.data(), 64);
                const float f = blockFactor (in, left);
                // 0 comes from the master mute, 1 from bypass or gain 1, and 2 to 4 from the gain.
                // NaN equals none of them and is counted as incoherent.
                if (!(f == 0.0f || f == 1.0f || f == 2.0f || f == 3.0f || f == 4.0f))
                    incoherent.fetch_add (1);

                stage.processMultichannel (ins, outs, 2, 2, 64);
                blocks.fetch_add (1);
            }
        });

    // The changes repeat every 4, 14, 11, 5 and 3 steps, so the full combination recurs only after
    // 4620, beyond the 2000 steps made here.
    for (int i = 0; i < 2000; ++i)
    {
        stage.setParameterValue (1, static_cast<float> (i % 4) / 3.0f);
        stage.setParameterValue (0, (i / 7) % 2 == 0 ? 1.0f : 0.0f);
        stage.setMasterProcessingMode (i % 11 == 0 ? Mode::Mute : Mode::Normal, true);
        stage.setRoutingMode (static_cast<Routing::Value> (i % 5));
        stage.setBpm (100.0f + static_cast<float> (i % 3));
        (void)stage.getLatency();
        (void)stage.getParameterValue (1);
    }
    done.store (true);
    // The thread uses stage and the counters by reference, so it has to end before they are read
    // or destroyed.
    audio.join();

    EXPECT_EQ (incoherent.load(), 0);
    EXPECT_GE (blocks.load(), 200);
}

TEST (VantorLibAudioProcessorThreads, ParameterValuesFromTwoThreads)
{
    // A MIDI-bound change on the audio thread and an edit on the message thread may meet.
    ProgrammableComponent component ("Pedal", 4);
    std::atomic<bool> go{ false };

    auto writer = [&] (float value)
    {
        // Holds both threads until go is set, so that their writes overlap instead of running one
        // after the other.
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 5000; ++i)
        {
            // Each thread writes one parameter while reading its neighbour, so reads also meet
            // writes of the other thread.
            component.setParameterValue (i % 4, value);
            (void)component.getParameterValue ((i + 1) % 4);
            (void)component.getProgram().isModified();
        }
    };

    std::thread a (writer, 0.25f), b (writer, 0.75f);
    go.store (true);
    a.join();
    b.join();

    for (int i = 0; i < 4; ++i)
    {
        // Either thread may have written last, separately for each parameter, but any value other
        // than these two would mean a torn or lost write.
        const float v = component.getParameterValue (i);
        EXPECT_TRUE (v == 0.25f || v == 0.75f) << v;
    }
    EXPECT_TRUE (component.getProgram().isModified());
}

} // namespace AudioProcessorThreadsTestFile
