#include "TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SpecializedAudioProcessorTestFile
{

using tessivar::test::ConvertingProcessor;
using Mode = Vantor::AudioProcessor::ProcessingMode;

namespace
{
std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = uniform (random);
    return v;
}
} // namespace

TEST (SpecializedAudioProcessor, BuffersArePowersOfTwoAndNeverShrink)
{
    const struct
    {
        int blockSize, bufferSize;
    } cases[] = { { 1, 1 }, { 100, 128 }, { 512, 512 }, { 513, 1024 }, { 1025, 2048 } };
    for (const auto& c : cases)
    {
        ConvertingProcessor<double> p (2, 2, 48000.0f);
        EXPECT_EQ (p.getCastedBuffersSize(), 0);
        EXPECT_EQ (p.getCastedInputBuffer (0), nullptr);
        p.setBlockSize (c.blockSize);
        EXPECT_EQ (p.getCastedBuffersSize(), c.bufferSize) << c.blockSize;
        EXPECT_EQ (p.getBlockSize(), c.blockSize);
    }

    ConvertingProcessor<float> p (1, 2, 48000.0f);
    p.setBlockSize (100);
    EXPECT_EQ (p.getCastedBuffersSize(), 128);
    for (int channel = 0; channel < 2; ++channel)
    {
        ASSERT_NE (p.getCastedOutputBuffer (channel), nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p.getCastedOutputBuffer (channel)) % 16, 0u);
    }
    EXPECT_EQ (p.getCastedInputBuffer (1), nullptr) << "one input slot only";
    p.getCastedInputBuffer (0)[5] = 1.0f;

    p.setBlockSize (64);
    EXPECT_EQ (p.getBlockSize(), 64);
    EXPECT_EQ (p.getCastedBuffersSize(), 128);
    EXPECT_EQ (p.getCastedInputBuffer (0)[5], 1.0f);

    p.setBlockSize (300);
    EXPECT_EQ (p.getCastedBuffersSize(), 512);
    EXPECT_EQ (p.getCastedInputBuffer (0)[5], 0.0f) << "grown buffers start zeroed";

    p.clearRecords();
    p.setBlockSize (0);
    p.setBlockSize (-5);
    EXPECT_TRUE (p.events.empty());
    EXPECT_EQ (p.getBlockSize(), 300);
    EXPECT_EQ (p.getCastedBuffersSize(), 512);

    // The buffers grow before the request hook, also for a refused size.
    p.refusedBlockSize = 2000;
    p.setBlockSize (2000);
    EXPECT_EQ (p.getBlockSize(), 300);
    EXPECT_EQ (p.getCastedBuffersSize(), 2048);
    EXPECT_TRUE (p.events.empty());
}

TEST (SpecializedAudioProcessor, ChannelHooksGrowTheSlotsAndLaterBlockSizesRegrowThem)
{
    ConvertingProcessor<double> p (1, 1, 48000.0f);
    p.onNumInputChannelsChange (3); // no buffers yet: the new slots stay empty
    EXPECT_EQ (p.getNumCastedInputBuffers(), 3);
    EXPECT_EQ (p.getCastedInputBuffer (2), nullptr);

    p.setBlockSize (64);
    p.onNumOutputChannelsChange (2);
    p.onNumOutputChannelsChange (1); // never shrinks
    EXPECT_EQ (p.getNumCastedOutputBuffers(), 2);
    ASSERT_NE (p.getCastedOutputBuffer (1), nullptr);

    // Every slot follows a larger block size, also the slots the hooks added.
    p.setBlockSize (1000);
    for (int channel = 0; channel < 3; ++channel)
    {
        double* buffer = p.getCastedInputBuffer (channel);
        ASSERT_NE (buffer, nullptr);
        buffer[1023] = 1.0; // within the buffer: the sanitizer run checks the bound
    }
    p.getCastedOutputBuffer (1)[1023] = 1.0;
}

TEST (SpecializedAudioProcessor, DoubleProcessorFedFloatsRunsItsDoubleHandlers)
{
    ConvertingProcessor<double> p (2, 2, 48000.0f);
    p.setBlockSize (256);
    p.gain = 1.0 / 3.0;
    auto inL = noise (200, 1), inR = noise (200, 2);
    std::vector<float> outL (200), outR (200);

    p.processStereo (inL.data(), inR.data(), outL.data(), outR.data(), 200);
    for (int i = 0; i < 200; ++i)
    {
        // The gain is applied in double precision, then rounded once to float.
        ASSERT_EQ (outL[i], static_cast<float> (static_cast<double> (inL[i]) / 3.0)) << i;
        ASSERT_EQ (outR[i], static_cast<float> (static_cast<double> (inR[i]) / 3.0)) << i;
    }

    p.setProcessingMode (Mode::Bypass);
    p.processStereo (inL.data(), inR.data(), outL.data(), outR.data(), 200);
    EXPECT_EQ (outL, inL);
    EXPECT_EQ (outR, inR);

    p.setProcessingMode (Mode::Mute);
    p.processStereo (inL.data(), inR.data(), outL.data(), outR.data(), 200);
    EXPECT_EQ (outL, std::vector<float> (200, 0.0f));
    EXPECT_EQ (outR, std::vector<float> (200, 0.0f));
}

TEST (SpecializedAudioProcessor, FloatProcessorFedDoublesRoundsToTheNearestFloat)
{
    ConvertingProcessor<float> p (1, 1, 48000.0f);
    p.setBlockSize (16);
    p.gain = 1.0;

    const double oneUlp = std::ldexp (1.0, -23);
    std::vector<double> in = {
        0.1,                                       // not a float: nearest is 0.100000001490116...
        1.0 + oneUlp * 0.25,                       // rounds down to 1
        1.0 + oneUlp * 0.75,                       // rounds up to 1 + ulp
        -1.0 - oneUlp * 0.75,                      // the same below zero
        1.0e39,                                    // beyond the float range: infinity
        std::numeric_limits<double>::denorm_min(), // underflows to zero
        0.5,
    };
    std::vector<double> out (in.size());
    p.processMono (in.data(), out.data(), static_cast<int> (in.size()));

    EXPECT_EQ (out[0], static_cast<double> (0.1f));
    EXPECT_EQ (out[1], 1.0);
    EXPECT_EQ (out[2], 1.0 + oneUlp);
    EXPECT_EQ (out[3], -1.0 - oneUlp);
    EXPECT_EQ (out[4], std::numeric_limits<double>::infinity());
    EXPECT_EQ (out[5], 0.0);
    EXPECT_EQ (out[6], 0.5) << "float values come back exactly";
}

TEST (SpecializedAudioProcessor, MonoToStereoUsesInputSlotZeroAndOutputSlotsZeroAndOne)
{
    ConvertingProcessor<double> p (1, 2, 48000.0f);
    p.setBlockSize (8);
    std::vector<float> in = { 1, 2, 3, 4, 5, 6, 7, 8 }, outL (8), outR (8);
    p.processMonoToStereo (in.data(), outL.data(), outR.data(), 8);
    EXPECT_EQ (outL, (std::vector<float>{ 2, 4, 6, 8, 10, 12, 14, 16 }));
    EXPECT_EQ (outR, outL);
    EXPECT_EQ (p.getCastedInputBuffer (0)[7], 8.0);
    EXPECT_EQ (p.getCastedOutputBuffer (0)[7], 16.0);
    EXPECT_EQ (p.getCastedOutputBuffer (1)[7], 16.0);
}

// Blocks longer than the conversion buffers are processed in chunks of the buffer size: the result
// equals one pass through large buffers, in place or not.
TEST (SpecializedAudioProcessor, LongBlocksAreProcessedInChunks)
{
    auto inL = noise (1000, 3), inR = noise (1000, 4);

    ConvertingProcessor<double> reference (2, 2, 48000.0f);
    reference.setBlockSize (1000);
    std::vector<float> refL (1000), refR (1000);
    reference.processStereo (inL.data(), inR.data(), refL.data(), refR.data(), 1000);

    for (int blockSize : { 1, 17, 64 })
    {
        ConvertingProcessor<double> p (2, 2, 48000.0f);
        p.setBlockSize (blockSize);
        auto l = inL, r = inR;
        p.processStereo (l.data(), r.data(), l.data(), r.data(), 1000);
        EXPECT_EQ (l, refL) << blockSize;
        EXPECT_EQ (r, refR) << blockSize;
    }
}

TEST (SpecializedAudioProcessor, WithoutBuffersTheOutputIsSilence)
{
    ConvertingProcessor<float> p (1, 1, 48000.0f);
    std::vector<double> in (32, 0.5), outL (32, 1.0), outR (32, 1.0);
    p.processMono (in.data(), outL.data(), 32);
    EXPECT_EQ (outL, std::vector<double> (32, 0.0));

    // Two-channel routings on a processor with one slot each way: silence as well.
    p.setBlockSize (32);
    outL.assign (32, 1.0);
    p.processStereo (in.data(), in.data(), outL.data(), outR.data(), 32);
    EXPECT_EQ (outL, std::vector<double> (32, 0.0));
    EXPECT_EQ (outR, std::vector<double> (32, 0.0));
    EXPECT_TRUE (p.calls.empty());
}

// A transition that ends inside a caller's block does not switch handlers within that block: every
// chunk of the block runs in the tail, and the next block uses the new mode.
TEST (SpecializedAudioProcessor, TransitionEndingInsideABlockKeepsItsHandlersForTheBlock)
{
    ConvertingProcessor<double> p (1, 1, 48000.0f);
    p.setBlockSize (64);
    p.offset = 0.25;
    p.setTemporaryProcessingModeSettings (2.0f, Mode::Mute, true); // 96 samples
    p.setProcessingMode (Mode::TemporaryTail);

    std::vector<float> in (1000, 0.5f), out (1000);
    p.processMono (in.data(), out.data(), 1000);
    EXPECT_EQ (out, std::vector<float> (1000, 0.75f));
    EXPECT_EQ (p.getProcessingMode(), Mode::Mute);

    p.processMono (in.data(), out.data(), 1000);
    EXPECT_EQ (out, std::vector<float> (1000, 0.0f));
}

TEST (SpecializedAudioProcessor, MultichannelEntryOfTheOtherTypeConverts)
{
    ConvertingProcessor<double> p (2, 2, 48000.0f);
    p.setBlockSize (16);
    p.setRoutingMode (Vantor::AudioProcessor::RoutingMode::Stereo);
    std::vector<float> inL (16, 0.5f), inR (16, 0.25f), outL (16), outR (16);
    float* ins[] = { inL.data(), inR.data() };
    float* outs[] = { outL.data(), outR.data() };
    p.processMultichannel (ins, outs, 2, 2, 16);
    EXPECT_EQ (outL, std::vector<float> (16, 1.0f));
    EXPECT_EQ (outR, std::vector<float> (16, 0.5f));
    EXPECT_EQ (p.calls.size(), 1u);
}

TEST (SpecializedAudioProcessor, DestroyedThroughTheBasePointerOnce)
{
    std::unique_ptr<Vantor::AudioProcessor> p = std::make_unique<ConvertingProcessor<float>> (2, 2, 44100.0f);
    p->setBlockSize (512);
    p.reset(); // the sanitizer run checks that the buffers are freed once
}

} // namespace SpecializedAudioProcessorTestFile
