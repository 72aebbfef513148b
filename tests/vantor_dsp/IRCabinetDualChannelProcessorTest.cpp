/*
 * Checks which channel each routing of the dual processor uses and how the pan scales its outputs.
 * The two channels get different gains and neutral filters, so each output is a plain multiple of
 * an input and the factor tells which channel produced it. A second test checks that a channel's
 * own mode survives the routing and that rate and block size set on the owner reach both channels.
 */
#include "vantor_dsp/cabinet/IRCabinetDualChannelProcessor.h"

#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace IRCabinetDualChannelProcessorTestFile
{

using Vantor::IRCabinetDualChannelProcessor;
using Vantor::IRCabinetProcessor;

namespace
{
// Channel 1 doubles, channel 2 triples (input gains, filters off, the dirac kernels).
void makeDistinguishable (IRCabinetDualChannelProcessor& processor)
{
    processor.setBlockSize (64);
    processor.getChannel1().setInputGain (2.0f);
    processor.getChannel2().setInputGain (3.0f);
    processor.forBothChannels (
        [] (IRCabinetProcessor& channel)
        {
            // Wet 0 bypasses the filters, which leaves the gains as the only change to the signal.
            channel.setHighPass (IRCabinetProcessor::initialHighPassFrequency, 0.0f);
            channel.setLowPass (IRCabinetProcessor::initialLowPassFrequency, 0.0f);
        });
}
} // namespace

// Each routing runs its channels as described, with the pan gains where the routing is stereo.
TEST (IRCabinetDualChannelProcessor, RoutingsAndPan)
{
    const auto x = tessivar::test::noise (64, 30);
    const auto y = tessivar::test::noise (64, 31);
    // Away from 0.5, so that swapped pan gains would show: the left gain is 1 - 0.25 = 0.75, the
    // right gain 0.25.
    const float pan = 0.25f;

    struct Case
    {
        const char* name;
        float leftFromX, rightFromX, rightFromY;
    };
    // Mono to stereo expects 2 x 0.25 = 0.5 on the right; 0.75 would mean that channel 2 had run
    // instead of channel 1.
    const Case cases[] = {
        { "mono to stereo", 2.0f * (1.0f - pan), 2.0f * pan, 0.0f },
        { "mono to dual mono", 2.0f, 2.0f, 0.0f },
        { "stereo", 2.0f * (1.0f - pan), 0.0f, 3.0f * pan },
        { "stereo to dual mono", 2.0f, 0.0f, 3.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        IRCabinetDualChannelProcessor processor (48000.0f);
        makeDistinguishable (processor);
        processor.setPan (pan);
        // Buffers are processed in place. In the mono routings left is both input and output, so
        // the right output must not be derived from samples already overwritten, and the noise in
        // right must vanish.
        std::vector<float> left = x, right = y;
        // A std::string, since comparing the char pointers with == would compare addresses.
        const std::string name = c.name;
        if (name == "mono to stereo")
            processor.processMonoToStereo (left.data(), left.data(), right.data(), 64);
        else if (name == "mono to dual mono")
            processor.processMonoToDualMono (left.data(), left.data(), right.data(), 64);
        else if (name == "stereo")
            processor.processStereo (left.data(), right.data(), left.data(), right.data(), 64);
        else
            processor.processStereoToDualMono (left.data(), right.data(), left.data(), right.data(), 64);
        for (std::size_t i = 0; i < 64; ++i)
        {
            ASSERT_NEAR (left[i], c.leftFromX * x[i], 1e-5f) << i;
            ASSERT_NEAR (right[i], c.rightFromX * x[i] + c.rightFromY * y[i], 1e-5f) << i;
        }
    }

    IRCabinetDualChannelProcessor mono (48000.0f);
    makeDistinguishable (mono);
    std::vector<float> out = x;
    mono.processMono (out.data(), out.data(), 64);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_NEAR (out[i], 2.0f * x[i], 1e-5f);
}

// Each channel runs through its public entry: its own mode applies; rate, block size and resets
// reach both channels.
TEST (IRCabinetDualChannelProcessor, ChannelsKeepTheirModesAndFollowTheOwner)
{
    IRCabinetDualChannelProcessor processor (44100.0f);
    EXPECT_EQ (processor.getPan(), 0.0f);
    EXPECT_EQ (processor.getChannel1().getSampleRate(), 44100.0f);
    makeDistinguishable (processor);
    processor.getChannel2().setProcessingMode (Vantor::AudioProcessor::ProcessingMode::Mute);
    // The right gain equals the pan, which starts at 0. Without this line the right output would
    // be silent anyway and the check of the mute would prove nothing.
    processor.setPan (0.5f);

    std::vector<float> left = tessivar::test::noise (64, 32), right = tessivar::test::noise (64, 33);
    processor.processStereo (left.data(), right.data(), left.data(), right.data(), 64);
    for (float v : right)
        EXPECT_EQ (v, 0.0f);

    processor.setSampleRate (96000.0f);
    processor.setBlockSize (300);
    processor.forBothChannels (
        [] (IRCabinetProcessor& channel)
        {
            // Runs once for each channel, so a setter that reached just one of them would fail
            // here.
            EXPECT_EQ (channel.getSampleRate(), 96000.0f);
            EXPECT_EQ (channel.getBlockSize(), 300);
        });
}

} // namespace IRCabinetDualChannelProcessorTestFile
