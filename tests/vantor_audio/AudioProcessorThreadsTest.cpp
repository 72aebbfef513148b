#include "TestProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace AudioProcessorThreadsTestFile
{

using Mode = Vantor::AudioProcessor::ProcessingMode;
using Routing = Vantor::AudioProcessor::RoutingMode;

namespace
{
// What one block may sound like: normal (2 x input), bypass or a tail of a silent processor
// (the input), mute or post-mute (silence).
bool isOneWholeOutcome (const std::vector<float>& block, float input)
{
    const float first = block.front();
    if (first != 2.0f * input && first != input && first != 0.0f)
        return false;
    for (float x : block)
        if (x != first)
            return false;
    return true;
}
} // namespace

// The message thread switches modes and routings while the audio thread processes long blocks in
// chunks and transitions end inside them. Every block must be processed wholly by one handler
// selection; the sanitizer run checks the hand-over itself.
TEST (AudioProcessorThreads, ModeChangesNeverMixHandlersWithinABlock)
{
    tessivar::test::ConvertingProcessor<double> p (2, 2, 48000.0f);
    p.recording = false;
    p.setBlockSize (64);
    p.setRoutingMode (Routing::Stereo);

    std::atomic<bool> done{ false };
    std::atomic<int> mixedBlocks{ 0 };

    std::thread audio (
        [&]
        {
            const float input = 0.25f;
            std::vector<float> inL (1000, input), inR (1000, input), outL (1000), outR (1000);
            float* ins[] = { inL.data(), inR.data() };
            float* outs[] = { outL.data(), outR.data() };
            for (int block = 0; block < 3000; ++block)
            {
                if (block % 2 == 0)
                    p.processStereo (inL.data(), inR.data(), outL.data(), outR.data(), 1000);
                else
                    p.processMultichannel (ins, outs, 2, 2, 1000);
                if (!isOneWholeOutcome (outL, input) || !isOneWholeOutcome (outR, input))
                    ++mixedBlocks;
            }
            done = true;
        });

    std::mt19937 random (7);
    std::uniform_int_distribution<int> mode (Mode::Normal, Mode::TemporaryTail);
    while (!done)
    {
        switch (random() % 4)
        {
        case 0:
            p.setProcessingMode (static_cast<Mode::Value> (mode (random)));
            break;
        case 1:
            p.setMasterProcessingMode (random() % 3 == 0 ? Mode::Bypass : Mode::Normal, true);
            break;
        case 2:
            p.setRoutingMode (random() % 5 == 0 ? static_cast<Routing::Value> (9) : Routing::Stereo);
            break;
        default:
            p.setTemporaryProcessingModeSettings (static_cast<float> (random() % 30),
                                                  static_cast<Mode::Value> (mode (random)), random() % 2 == 0);
            break;
        }
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_EQ (mixedBlocks.load(), 0);

    // The published modes and handlers still agree.
    p.setMasterProcessingMode (Mode::Normal, true);
    p.setProcessingMode (Mode::Bypass);
    p.setProcessingMode (Mode::Normal);
    p.setRoutingMode (Routing::Stereo);
    std::vector<float> in (16, 0.25f), out (16);
    p.processStereo (in.data(), in.data(), out.data(), out.data(), 16);
    EXPECT_EQ (out, std::vector<float> (16, 0.5f));
}

} // namespace AudioProcessorThreadsTestFile
