#include "VantorLib/audio/ProgrammableSpecializedAudioProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SpecializedAudioProcessorTestFile
{

using namespace VantorLib;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

namespace
{
/** A double processor that doubles its input and logs its double hooks' block sizes. */
class Doubler : public SpecializedAudioProcessor<double>
{
public:
    Doubler (int numInputs = 1, int numOutputs = 1) : SpecializedAudioProcessor<double> (numInputs, numOutputs, 1000.0f)
    {
    }

    std::vector<int> sizes;
    std::vector<std::string> log;

    using BaseSpecializedAudioProcessor<double>::onNumInputChannelsChange;
    using BaseSpecializedAudioProcessor<double>::onNumOutputChannelsChange;

protected:
    void onBlockSizeChange (int size) override { log.push_back ("block " + std::to_string (size)); }
    void onBlockSizeChange (int oldSize, int size) override
    {
        log.push_back ("block " + std::to_string (oldSize) + " to " + std::to_string (size));
    }
    void onProcessMono (double* in, double* out, int n) override
    {
        sizes.push_back (n);
        for (int i = 0; i < n; ++i)
            out[i] = 2.0 * in[i];
    }
    void onProcessStereo (double* in1, double* in2, double* out1, double* out2, int n) override
    {
        sizes.push_back (n);
        for (int i = 0; i < n; ++i)
        {
            out1[i] = 2.0 * in1[i];
            out2[i] = 3.0 * in2[i];
        }
    }
};

bool isZero (const double* buffer, int n)
{
    for (int i = 0; i < n; ++i)
        if (buffer[i] != 0.0)
            return false;
    return true;
}

bool isAligned (const void* p)
{
    return reinterpret_cast<std::uintptr_t> (p) % 16 == 0;
}
} // namespace

TEST (VantorLibSpecializedAudioProcessor, BuffersGrowToPowersOfTwoAndNeverShrink)
{
    Doubler p;
    EXPECT_EQ (p.getBufferCapacity(), 0);
    EXPECT_EQ (p.getNumInputBufferSlots(), 1);
    EXPECT_EQ (p.getInputBuffer (0), nullptr);

    p.setBlockSize (100);
    EXPECT_EQ (p.getBufferCapacity(), 128);
    EXPECT_EQ (p.getBlockSize(), 100);
    EXPECT_EQ (p.log, (std::vector<std::string>{ "block 100", "block 0 to 100" }));
    const double* in128 = p.getInputBuffer (0);
    const double* out128 = p.getOutputBuffer (0);
    ASSERT_NE (in128, nullptr);
    EXPECT_TRUE (isAligned (in128));
    EXPECT_TRUE (isAligned (out128));
    EXPECT_TRUE (isZero (in128, 128));
    EXPECT_TRUE (isZero (out128, 128));

    p.log.clear();
    p.setBlockSize (120);
    EXPECT_EQ (p.getBufferCapacity(), 128);
    EXPECT_EQ (p.getInputBuffer (0), in128);
    EXPECT_EQ (p.log, (std::vector<std::string>{ "block 120", "block 100 to 120" }));

    p.setBlockSize (129);
    EXPECT_EQ (p.getBufferCapacity(), 256);
    EXPECT_TRUE (isZero (p.getInputBuffer (0), 256));

    p.log.clear();
    p.setBlockSize (0);
    p.setBlockSize (-4);
    p.setBlockSize (16);
    EXPECT_EQ (p.getBufferCapacity(), 256);
    EXPECT_EQ (p.getBlockSize(), 16);
    EXPECT_EQ (p.log, (std::vector<std::string>{ "block 16", "block 129 to 16" }));

    // Growing comes before the equality test and the request.
    struct Refusing : Doubler
    {
        Result onBlockSizeChangeRequested (int) override { return Result::KO; }
    } refusing;
    refusing.setBlockSize (600);
    EXPECT_EQ (refusing.getBufferCapacity(), 1024);
    EXPECT_EQ (refusing.getBlockSize(), 0);
}

TEST (VantorLibSpecializedAudioProcessor, ChannelSlotsGrowWithTheCapacity)
{
    Doubler p;
    p.onNumInputChannelsChange (2); // no capacity yet: an empty slot
    EXPECT_EQ (p.getNumInputBufferSlots(), 2);
    EXPECT_EQ (p.getInputBuffer (1), nullptr);

    p.setBlockSize (200);
    ASSERT_NE (p.getInputBuffer (1), nullptr); // every slot follows the capacity
    EXPECT_TRUE (isZero (p.getInputBuffer (1), 256));

    p.onNumOutputChannelsChange (3);
    EXPECT_EQ (p.getNumOutputBufferSlots(), 3);
    EXPECT_TRUE (isAligned (p.getOutputBuffer (2)));
    EXPECT_TRUE (isZero (p.getOutputBuffer (2), 256));

    const double* slot1 = p.getInputBuffer (1);
    p.onNumInputChannelsChange (1);
    p.onNumInputChannelsChange (2);
    EXPECT_EQ (p.getNumInputBufferSlots(), 2);
    EXPECT_EQ (p.getInputBuffer (1), slot1);
    EXPECT_EQ (p.getInputBuffer (2), nullptr);
}

TEST (VantorLibSpecializedAudioProcessor, FloatBlocksRunTheDoubleHandlerOfTheCurrentMode)
{
    Doubler p;
    p.setBlockSize (64);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> in (64), out (64);
    for (auto& x : in)
        x = uniform (random);

    p.processMono (in.data(), out.data(), 64);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ (out[i], 2.0f * in[i]);

    // float → double → float is lossless, and in-place works.
    p.setProcessingMode (Mode::Bypass);
    p.processMono (in.data(), out.data(), 64);
    EXPECT_EQ (out, in);
    in[0] = 1.0e-40f; // a denormal survives too
    std::vector<float> same (in);
    p.processMono (same.data(), same.data(), 64);
    EXPECT_EQ (same, in);

    p.setProcessingMode (Mode::Mute);
    p.processMono (in.data(), out.data(), 64);
    EXPECT_EQ (out, std::vector<float> (64, 0.0f));

    // 0 samples still reach the double handler.
    p.setProcessingMode (Mode::Normal);
    p.sizes.clear();
    p.processMono (in.data(), out.data(), 0);
    EXPECT_EQ (p.sizes, std::vector<int>{ 0 });
}

TEST (VantorLibSpecializedAudioProcessor, LongBlocksAreProcessedInChunksAndNoCapacityGivesSilence)
{
    Doubler p;
    std::vector<float> in (300), out (300, 9.0f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float> (i);

    p.processMono (in.data(), out.data(), 300); // no block size yet
    EXPECT_EQ (out, std::vector<float> (300, 0.0f));
    EXPECT_TRUE (p.sizes.empty());

    p.setBlockSize (100);
    p.processMono (in.data(), out.data(), 300);
    EXPECT_EQ (p.sizes, (std::vector<int>{ 128, 128, 44 }));
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[i], 2.0f * in[i]) << i;

    // In place over several chunks, with a temporary post-mute that ends at a chunk boundary.
    Doubler t;
    t.setBlockSize (100);
    t.setTemporaryProcessingModeSettings (128.0f, Mode::Normal, true); // 128 samples at 1 kHz
    t.setProcessingMode (Mode::TemporaryPostMute);
    std::vector<float> buffer (in);
    t.processMono (buffer.data(), buffer.data(), 300);
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ (buffer[i], i < 128 ? 0.0f : 2.0f * in[i]) << i;
}

TEST (VantorLibSpecializedAudioProcessor, RoutingsThatNeedMissingBuffersAreSilent)
{
    Doubler mono (1, 1);
    mono.setBlockSize (8);
    float a[8] = { 1, 2, 3, 4, 5, 6, 7, 8 }, b[8] = { 1, 1, 1, 1, 1, 1, 1, 1 }, o1[8], o2[8];
    std::fill (o1, o1 + 8, 5.0f);
    std::fill (o2, o2 + 8, 5.0f);
    mono.processStereo (a, b, o1, o2, 8);
    mono.processMonoToStereo (a, o1, o2, 8);
    EXPECT_TRUE (std::all_of (o1, o1 + 8, [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (o2, o2 + 8, [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (mono.sizes.empty());

    Doubler stereo (2, 2);
    stereo.setBlockSize (8);
    stereo.processStereo (a, b, o1, o2, 8);
    EXPECT_EQ (o1[7], 16.0f);
    EXPECT_EQ (o2[7], 3.0f);
    stereo.processMonoToDualMono (a, o1, o2, 8); // the default: mono hook, then a copy
    EXPECT_EQ (o2[3], 8.0f);

    // The multichannel float entry reaches the converting entry points.
    float* ins[] = { a, b };
    float* outs[] = { o1, o2 };
    stereo.setRoutingMode (Routing::Stereo);
    std::fill (o2, o2 + 8, 0.0f);
    stereo.processMultichannel (ins, outs, 2, 2, 8);
    EXPECT_EQ (o2[0], 3.0f);
}

TEST (VantorLibSpecializedAudioProcessor, ProcessingAllocatesNothing)
{
    Doubler p (2, 2);
    p.sizes.reserve (1024);
    p.setBlockSize (64);
    std::vector<float> a (200, 0.5f), b (200, 0.25f), o1 (200), o2 (200);
    float* ins[] = { a.data(), b.data() };
    float* outs[] = { o1.data(), o2.data() };

    tessivar::test::AllocationScope scope;
    for (Mode::Value mode : { Mode::Normal, Mode::Bypass, Mode::Mute, Mode::TemporaryPostMute, Mode::TemporaryTail })
    {
        p.setProcessingMode (mode);
        p.processMono (a.data(), o1.data(), 200);
        p.processMonoToDualMono (a.data(), o1.data(), o2.data(), 200);
        p.processMonoToStereo (a.data(), o1.data(), o2.data(), 200);
        p.processStereo (a.data(), b.data(), o1.data(), o2.data(), 200);
        p.processStereoToDualMono (a.data(), b.data(), o1.data(), o2.data(), 200);
        for (int routing = 0; routing <= 4; ++routing)
        {
            p.setRoutingMode (static_cast<Routing::Value> (routing));
            p.processMultichannel (ins, outs, 2, 2, 200);
        }
    }
    EXPECT_EQ (scope.count(), 0u);
}

namespace
{
/** A boost with a gain parameter in dB, as a circuit model's stage would be. */
class Boost : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    Boost() : ProgrammableSpecializedAudioProcessor<double> (1, 1, 48000.0f, "Boost", 2)
    {
        registerParameter (0, "Status", 1.0f, Range<float>());
        registerParameter (1, "Gain", 0.5f, Range<float> (-20.0f, 20.0f));
        reloadProgram();
    }

    double gain = 0.0;

protected:
    void onParameterValueChange (int index, float) override
    {
        if (index == 0)
            setProcessingMode (getParameterValue (0) >= 0.5f ? Mode::Normal : Mode::Bypass);
        else if (index == 1)
            gain = std::pow (10.0, getParameterValueInRange (1) * 0.05);
    }
    void onProcessMono (double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }
};
} // namespace

TEST (VantorLibProgrammableSpecializedAudioProcessor, ParametersDriveTheProcessing)
{
    Boost boost;
    EXPECT_EQ (boost.gain, 1.0); // the reload applied the defaults
    EXPECT_EQ (std::string (boost.getName().toUTF8()), "Boost");
    EXPECT_EQ (boost.getNumInputChannels(), 1);
    boost.setBlockSize (32);

    float in[4] = { 0.5f, -0.25f, 1.0f, 0.0f }, out[4];
    EXPECT_TRUE (boost.setParameterValueInRange (1, 20.0f));
    boost.processMono (in, out, 4);
    EXPECT_FLOAT_EQ (out[0], 5.0f);
    EXPECT_FLOAT_EQ (out[1], -2.5f);

    boost.setParameterValue (0, 0.0f); // "Status" off: bypass
    boost.processMono (in, out, 4);
    EXPECT_EQ (out[0], 0.5f);

    boost.resetToPrototypeProgram();
    EXPECT_EQ (boost.getProcessingMode(), Mode::Normal);
    boost.processMono (in, out, 4);
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_TRUE (boost.getProgram().isModified());

    tessivar::test::AllocationScope scope;
    boost.setParameterValue (1, 0.75f);
    boost.processMono (in, out, 4);
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_FLOAT_EQ (out[0], 0.5f * std::pow (10.0f, 0.5f));
}

} // namespace SpecializedAudioProcessorTestFile
