/*
 * Checks how the processor under test reacts when the host changes the sample rate or block size,
 * and when its memory is reset. The tests drive prepareToPlay, the two change hooks or
 * resetMemory, then read the effect back from the processor's own modules. Helpers gather the
 * modules that share one set of expectations, while the amp chains and equalisers follow rules of
 * their own and are checked apart. To tell a reset from no reset, noise first fills the
 * resamplers' filter memories, which are then copied out and compared.
 */
#include "ProcessorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace PluginProcessorLifecycleTestFile
{
using namespace processor_test;

/** Modules 1-9 and 12-13 of the hook order: the framework's setters reach them. */
std::vector<Vantor::AudioComponent*> plainModules (TessivarAudioProcessor& p)
{
    return { &p.tuner,         &p.noiseGateLeft,  &p.noiseGateRight, &p.preDelayLeft, &p.preDelayRight, &p.postDelay,
             &p.preReverbLeft, &p.preReverbRight, &p.postReverb,     &p.cabSimA,      &p.cabSimB };
}

std::vector<Vantor::PeakDetector<float>*> meters (TessivarAudioProcessor& p)
{
    return { &p.inputMeterLeft, &p.inputMeterRight, &p.outputMeterLeft, &p.outputMeterRight };
}

/** Every memory of a chain's resamplers. */
std::vector<double> resamplerMemories (const TessivarAudioProcessor::AmpChain& chain)
{
    // The walk has a fixed order: stage, upsampler before downsampler, channel, then entry. Two
    // results from a chain with the same stages can therefore be compared entry by entry.
    std::vector<double> values;
    for (int stage = 0; stage < chain.getNumStages(); ++stage)
        for (const Vantor::PolyphaseIIR2XResampler<double>* r :
             { static_cast<const Vantor::PolyphaseIIR2XResampler<double>*> (&chain.getUpsampler (stage)),
               static_cast<const Vantor::PolyphaseIIR2XResampler<double>*> (&chain.getDownsampler (stage)) })
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 2 * r->getNumCoefficients(); ++i)
                {
                    values.push_back (r->getXMemory (channel)[i]);
                    values.push_back (r->getYMemory (channel)[i]);
                }
    return values;
}

bool allZero (const std::vector<double>& values)
{
    // An empty list also counts as all zero, so the tests assert a non-zero memory before they
    // rely on a zero one. A NaN differs from 0.0 and gives false.
    for (double v : values)
        if (v != 0.0)
            return false;
    return true;
}

/** A stereo block of noise through both amp chains. */
void runNoiseThroughChains (TessivarAudioProcessor& p, int numSamples)
{
    // The fixed seed gives the same noise on each call, so a failure can be repeated.
    std::mt19937 generator (5);
    std::uniform_real_distribution<double> distribution (-0.5, 0.5);
    std::vector<double> left (static_cast<size_t> (numSamples)), right (left.size());
    for (auto* chain : { &p.ampChainA, &p.ampChainB })
    {
        // The chain writes its output over its input, so the second chain needs fresh noise rather
        // than the first chain's result.
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = distribution (generator);
            right[i] = distribution (generator);
        }
        chain->processStereo (left.data(), right.data(), left.data(), right.data(), numSamples);
    }
}

TEST_F (ConstructedProcessorTest, RateHookChoosesThePowerOfTwoFactorAndRatesEveryModule)
{
    // For 32000 Hz, 176400 / 32000 is 5.51, which goes up to 6 and then to 8. For 8000 Hz, 22.05
    // goes up to 23 and then 32, and the cap brings it to 8. Above 176400 Hz the quotient is below
    // 1 and the factor is 1.
    struct Case
    {
        float rate;
        int factor;
    };
    // ceil (4 * 44100 / rate), raised to a power of two and capped at 8.
    const Case cases[] = { { 8000.0f, 8 },   { 22050.0f, 8 },  { 32000.0f, 8 }, { 44100.0f, 4 },
                           { 48000.0f, 4 },  { 64000.0f, 4 },  { 88200.0f, 2 }, { 96000.0f, 2 },
                           { 176400.0f, 1 }, { 192000.0f, 1 }, { 384000.0f, 1 } };

    TessivarAudioProcessor& p = *processor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.rate);
        p.prepareToPlay (c.rate, 512);
        for (TessivarAudioProcessor::AmpChain* chain : { &p.ampChainA, &p.ampChainB })
        {
            EXPECT_EQ (chain->getOversamplingFactor(), c.factor);
            EXPECT_EQ (chain->getSampleRate(), c.rate);
            for (int channel = 0; channel < 2; ++channel)
            {
                // The hosted processors see the oversampled stream: at 48000 Hz with factor 4 they
                // run at 192000 Hz with blocks of 2048 samples.
                EXPECT_EQ (chain->getHostedProcessor (channel)->getSampleRate(),
                           c.rate * static_cast<float> (c.factor));
                EXPECT_EQ (chain->getHostedProcessor (channel)->getBlockSize(), 512 * c.factor);
            }
        }
        for (Vantor::AudioComponent* module : plainModules (p))
            EXPECT_EQ (module->getSampleRate(), c.rate);
        EXPECT_EQ (p.equalizerLeft.getSampleRate(), c.rate);
        EXPECT_EQ (p.equalizerRight.getSampleRate(), c.rate);
        EXPECT_EQ (p.equalizerLeft.getModel().getSampleRate(), c.rate);
        // The meters keep a 200 ms release at the new rate.
        for (Vantor::PeakDetector<float>* meter : meters (p))
        {
            EXPECT_EQ (meter->getSampleRate(), c.rate);
            // At 48000 Hz, 200 ms are 9600 samples, so this is 1 - exp (-1 / 9600), about
            // 0.000104. EXPECT_EQ compares exactly, so a change in the order or types of this
            // float expression can break the match.
            EXPECT_EQ (meter->getCoefficient(), 1.0f - std::exp (-1000.0f / (c.rate * 200.0f)));
        }
    }
}

TEST_F (ConstructedProcessorTest, UnusableRatesAreIgnored)
{
    TessivarAudioProcessor& p = *processor;
    p.prepareToPlay (48000.0, 256);
    for (float rate :
         { 0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (rate);
        // The hook is called directly, and each value must leave the 48000 Hz from above in place,
        // with its factor of 4 (3.675 rounded up).
        p.onSampleRateChange (rate);
        EXPECT_EQ (p.ampChainA.getOversamplingFactor(), 4);
        EXPECT_EQ (p.ampChainB.getHostedProcessor (1)->getSampleRate(), 192000.0f);
        for (Vantor::AudioComponent* module : plainModules (p))
            EXPECT_EQ (module->getSampleRate(), 48000.0f);
        EXPECT_EQ (p.equalizerRight.getSampleRate(), 48000.0f);
        EXPECT_EQ (p.inputMeterLeft.getSampleRate(), 48000.0f);
    }
}

TEST_F (ConstructedProcessorTest, AFactorChangeResetsTheChainsResamplersARepeatedPrepareDoesNot)
{
    TessivarAudioProcessor& p = *processor;
    p.prepareToPlay (48000.0, 256);
    runNoiseThroughChains (p, 256);
    const std::vector<double> memoryA = resamplerMemories (p.ampChainA);
    const std::vector<double> memoryB = resamplerMemories (p.ampChainB);
    ASSERT_FALSE (allZero (memoryA));
    ASSERT_FALSE (allZero (memoryB));

    // The same rate and size again: the modules' setters return at once, but the equalisers take both hooks.
    p.equalizerLeft.getModel().setSampleRate (12345.0f);
    // 12345 Hz is a marker: it would still be in the models after the second prepare if the
    // equalisers skipped an unchanged rate.
    p.equalizerRight.getModel().setSampleRate (12345.0f);
    p.prepareToPlay (48000.0, 256);
    // Equal memories show that the chains were not reset, since a reset would leave zeros.
    EXPECT_EQ (resamplerMemories (p.ampChainA), memoryA);
    EXPECT_EQ (resamplerMemories (p.ampChainB), memoryB);
    EXPECT_EQ (p.equalizerLeft.getModel().getSampleRate(), 48000.0f);
    EXPECT_EQ (p.equalizerRight.getModel().getSampleRate(), 48000.0f);

    // 176400 / 96000 is 1.84, which gives factor 2, so the hosted rate is 192000 Hz both before
    // and after. The factor itself has changed, and that must clear the resamplers.
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.ampChainA.getOversamplingFactor(), 2);
    EXPECT_EQ (p.ampChainB.getHostedProcessor (0)->getSampleRate(), 192000.0f);
    EXPECT_TRUE (allZero (resamplerMemories (p.ampChainA)));
    EXPECT_TRUE (allZero (resamplerMemories (p.ampChainB)));
}

TEST_F (ConstructedProcessorTest, BlockSizesReachTheModulesAndTheBuffersOnlyGrow)
{
    TessivarAudioProcessor& p = *processor;
    p.prepareToPlay (44100.0, 4096);
    // The order of the rows matters. The capacity starts at 4096, rises with 8192 and stays there
    // for smaller sizes. The row before size 0 has to be 4096, because moduleSize falls back to
    // that number as the last size the modules took.
    const std::pair<int, int> sizesAndCapacities[] = { { 1, 4096 }, { 8192, 8192 }, { 4096, 8192 }, { 0, 8192 } };
    for (const auto& [size, capacity] : sizesAndCapacities)
    {
        SCOPED_TRACE (size);
        p.onBlockSizeChange (size);
        // Sizes below 1 do not reach modules 1-13; they keep the last size.
        const int moduleSize = size >= 1 ? size : 4096;
        for (Vantor::AudioComponent* module : plainModules (p))
            EXPECT_EQ (module->getBlockSize(), moduleSize);
        EXPECT_EQ (p.ampChainA.getBlockSize(), moduleSize);
        // The factor at 44100 Hz is 4, so a block of 8192 becomes 32768 here.
        EXPECT_EQ (p.ampChainB.getHostedProcessor (1)->getBlockSize(), moduleSize * 4);
        // The equalisers and the mixer buffers take any size.
        EXPECT_EQ (p.equalizerLeft.getBlockSize(), size);
        EXPECT_EQ (p.equalizerRight.getBlockSize(), size);
        EXPECT_EQ (p.mixerBuffers.getBlockSize(), size);
        EXPECT_EQ (p.mixerBuffers.getCapacity(), capacity);
        EXPECT_GE (p.equalizerLeft.getConversionBuffers().getCapacity(), std::max (size, 512));
    }
}

TEST_F (ConstructedProcessorTest, MemoryResetClearsPeaksAndMetersAndKeepsSettings)
{
    TessivarAudioProcessor& p = *processor;
    p.prepareToPlay (48000.0, 256);
    p.getParameters()[5]->setValueNotifyingHost (0.75f);
    // Each kind of memory first gets a non-zero value; otherwise the zeros expected after the
    // reset would prove nothing.
    p.inputPeakHolder.hold (0.7f);
    for (Vantor::PeakDetector<float>* meter : meters (p))
        meter->setMemory (0.5f);
    runNoiseThroughChains (p, 256);
    ASSERT_FALSE (allZero (resamplerMemories (p.ampChainA)));

    p.resetMemory();

    EXPECT_EQ (p.inputPeakHolder.getValue(), 0.0f);
    for (Vantor::PeakDetector<float>* meter : meters (p))
        EXPECT_EQ (meter->getMemory(), 0.0f);
    EXPECT_TRUE (allZero (resamplerMemories (p.ampChainA)));
    EXPECT_TRUE (allZero (resamplerMemories (p.ampChainB)));
    EXPECT_EQ (p.ampChainA.getOversamplingFactor(), 4);
    EXPECT_EQ (p.ampChainB.getOversamplingFactor(), 4);
    // The setting must survive in two places, the host's parameter and the current program.
    EXPECT_EQ (p.getParameters()[5]->getValue(), 0.75f);
    EXPECT_EQ (p.findCurrentProgram()->getParameterValue (5), 0.75f);
    EXPECT_EQ (p.inputGain.load(), 2.0f);
    EXPECT_EQ (p.routingMode.load(), 0);
}

} // namespace PluginProcessorLifecycleTestFile
