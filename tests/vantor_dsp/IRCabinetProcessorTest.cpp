#include "vantor_dsp/cabinet/IRCabinetProcessor.h"

#include "AllocationCounter.h"
#include "ReferenceFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace IRCabinetProcessorTestFile
{

using tessivar::test::largestDifference;
using tessivar::test::peakOf;
using Vantor::FFTConvolver;
using Vantor::IRCabinetProcessor;

namespace
{
// Processes the whole signal in calls of the given lengths (cycled), in place.
std::vector<float> runInCalls (IRCabinetProcessor& processor, std::vector<float> signal, const std::vector<int>& calls)
{
    std::size_t position = 0;
    for (std::size_t call = 0; position < signal.size(); ++call)
    {
        const int length = std::min (calls[call % calls.size()], static_cast<int> (signal.size() - position));
        processor.processMono (signal.data() + position, signal.data() + position, length);
        position += static_cast<std::size_t> (length);
    }
    return signal;
}

std::vector<float> run (IRCabinetProcessor& processor, const std::vector<float>& signal, int block = 128)
{
    return runInCalls (processor, signal, { block });
}

// A decaying noise response whose last taps fall below 1e-6, so the trim matters.
std::vector<float> cabinetKernel (int length, unsigned seed)
{
    auto kernel = tessivar::test::noise (static_cast<std::size_t> (length), seed);
    for (int i = 0; i < length; ++i)
        kernel[static_cast<std::size_t> (i)] *= static_cast<float> (std::exp (-i / 150.0));
    return kernel;
}

// The filters off (wet 0): the chain is delay, gain, convolution and level.
void switchFiltersOff (IRCabinetProcessor& processor)
{
    processor.setHighPass (IRCabinetProcessor::initialHighPassFrequency, 0.0f);
    processor.setLowPass (IRCabinetProcessor::initialLowPassFrequency, 0.0f);
}

std::vector<float> delayed (const std::vector<float>& x, int samples)
{
    std::vector<float> y (x.size(), 0.0f);
    for (std::size_t i = static_cast<std::size_t> (samples); i < x.size(); ++i)
        y[i] = x[i - static_cast<std::size_t> (samples)];
    return y;
}
} // namespace

// A fresh processor passes the signal through its 10 Hz high-pass and 22000 Hz low-pass alone.
TEST (IRCabinetProcessor, FreshProcessorIsItsTwoFilters)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        SCOPED_TRACE (rate);
        IRCabinetProcessor processor (rate);
        processor.setBlockSize (256);
        EXPECT_EQ (processor.getInputGain(), 1.0f);
        EXPECT_EQ (processor.getLevel(), 1.0f);
        EXPECT_EQ (processor.getResonanceAmount(), 0.0f);
        EXPECT_FALSE (processor.isPolarityInverted());
        EXPECT_EQ (processor.getDelay().getCurrentCopy().getMix(), 0.0f);
        EXPECT_FLOAT_EQ (processor.getDelay().getCurrentCopy().getDelayInMillis(), 10.0f);
        EXPECT_EQ (processor.getDelay().getLength(), static_cast<int> (std::ceil (rate * 0.01f)));

        Vantor::VicanekFilter<float> highPass, lowPass;
        for (auto* filter : { &highPass, &lowPass })
        {
            filter->sampleRate = rate;
            filter->q = 0.70710677f;
        }
        highPass.kind = Vantor::VicanekFilter<float>::highPass;
        highPass.frequency = 10.0f;
        lowPass.kind = Vantor::VicanekFilter<float>::lowPass;
        lowPass.frequency = 22000.0f;
        highPass.updateCoefficients();
        lowPass.updateCoefficients();

        const auto input = tessivar::test::noise (3000, 3);
        std::vector<double> expected (input.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            expected[i] = lowPass.processSample (highPass.processSample (input[i]));

        EXPECT_LE (largestDifference (run (processor, input, 256), expected), 1e-6 * peakOf (expected));
    }
}

// A cut-filter setter only stores the setting: the filters the audio thread runs take it at the start of the next
// block (the whole block through the new design), or at once when the rate changes.
TEST (IRCabinetProcessor, CutFilterSettingsTakeEffectAtTheNextBlock)
{
    IRCabinetProcessor processor (44100.0f);
    processor.setBlockSize (256);
    processor.setHighPass (300.0f, 1.0f);
    processor.setLowPass (5000.0f, 0.0f);
    EXPECT_EQ (processor.getHighPassSetting(), (IRCabinetProcessor::CutFilterSetting{ 300.0f, 1.0f }));
    EXPECT_EQ (processor.getLowPassSetting(), (IRCabinetProcessor::CutFilterSetting{ 5000.0f, 0.0f }));
    EXPECT_EQ (processor.getHighPass().frequency, IRCabinetProcessor::initialHighPassFrequency);
    EXPECT_EQ (processor.getLowPass().wet, 1.0f);

    Vantor::VicanekFilter<float> highPass;
    highPass.sampleRate = 44100.0f;
    highPass.q = IRCabinetProcessor::filterQ;
    highPass.kind = Vantor::VicanekFilter<float>::highPass;
    highPass.frequency = 300.0f;
    highPass.updateCoefficients();
    const auto input = tessivar::test::noise (256, 5);
    std::vector<double> expected (input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        expected[i] = highPass.processSample (input[i]); // the low-pass at wet 0 passes it

    EXPECT_LE (largestDifference (run (processor, input, 256), expected), 1e-6 * peakOf (expected));
    EXPECT_EQ (processor.getHighPass().frequency, 300.0f);
    EXPECT_EQ (processor.getLowPass().frequency, 5000.0f);
    EXPECT_EQ (processor.getLowPass().wet, 0.0f);

    processor.setLowPass (8000.0f, 1.0f);
    processor.setSampleRate (48000.0f);
    EXPECT_EQ (processor.getLowPass().frequency, 8000.0f);
    EXPECT_EQ (processor.getLowPass().sampleRate, 48000.0f);
    EXPECT_EQ (processor.getLowPass().wet, 1.0f);
}

// Resonance 0, delay off, both filters at wet 0: level x gain x the kernel trimmed at 1e-6, however
// the input is split into calls (also into calls longer than the announced block size).
TEST (IRCabinetProcessor, ConvolutionEqualsNumpyForAnySplit)
{
    tessivar::test::TemporaryFolder folder;
    const auto input = tessivar::test::noise (6000, 5);
    const auto kernel = cabinetKernel (3000, 6);
    tessivar::test::writeFloats (folder.file ("input.f32"), input);
    tessivar::test::writeFloats (folder.file ("kernel.f32"), kernel);
    const float gain = -1.5f;
    const float level = 0.7f;
    ASSERT_TRUE (tessivar::test::runReferenceScript (
        "cabinet_reference.py", { "convolve", folder.file ("kernel.f32"), folder.file ("input.f32"),
                                  folder.file ("out.f64"), "1e-6", std::to_string (gain * level) }));
    const auto expected = tessivar::test::readDoubles (folder.file ("out.f64"));
    ASSERT_EQ (expected.size(), input.size());

    const std::vector<std::vector<int>> splits = { { 128 }, { 1 }, { 7, 513, 64 }, { 2000 }, { 6000 } };
    for (int blockSize : { 64, 128, 500 })
    {
        for (const auto& calls : splits)
        {
            SCOPED_TRACE (testing::Message() << "block size " << blockSize << ", first call " << calls[0]);
            IRCabinetProcessor processor (44100.0f);
            processor.setBlockSize (blockSize);
            ASSERT_TRUE (processor.setKernel (kernel.data(), static_cast<int> (kernel.size())));
            processor.setInputGain (gain);
            processor.setLevel (level);
            switchFiltersOff (processor);

            const auto output = runInCalls (processor, input, calls);
            EXPECT_LE (largestDifference (output, expected), 1e-5 * peakOf (expected));
            EXPECT_EQ (processor.getCurrentConvolver().getBlockSize(), FFTConvolver::getPartitionSize (blockSize));
            EXPECT_LT (processor.getCurrentConvolver().getKernelLength(), 3000);
        }
    }
}

// Resonance amount a mixes the resonance filter's output (rounded to float) with the dry input.
TEST (IRCabinetProcessor, ResonanceMixesFilteredAndDry)
{
    const auto input = tessivar::test::noise (2000, 8);
    for (float amount : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (amount);
        IRCabinetProcessor processor (48000.0f);
        processor.setBlockSize (128);
        switchFiltersOff (processor);
        processor.setResonanceAmount (amount);

        Vantor::SpeakerResonanceFilter<double> filter (48000.0f);
        std::vector<float> expected (input.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            expected[i] = static_cast<float> (filter.process (input[i])) * amount + input[i] * (1.0f - amount);

        const auto output = run (processor, input);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], expected[i], 1e-6f) << i; // through the dirac's float spectra
    }
}

// 1.0 ms at 48000 Hz: once the 10 ms fade from the initial 10 ms has run (480 samples), the output
// is the input 48 samples late; a delay of 0 brings the undelayed signal back at once and keeps
// the time. (The dirac passes the signal through float spectra: equal within float rounding.)
TEST (IRCabinetProcessor, DelayOfOneMillisecondIsFortyEightSamples)
{
    IRCabinetProcessor processor (48000.0f);
    processor.setBlockSize (64);
    switchFiltersOff (processor);
    processor.setDelayInMillis (1.0f);
    EXPECT_EQ (processor.getDelay().getLength(), 480);

    const auto input = tessivar::test::noise (4000, 9);
    const auto output = run (processor, input, 64);
    const auto expected = delayed (input, 48);
    for (std::size_t i = 512; i < input.size(); ++i) // the fade ended with the block of sample 480
        ASSERT_NEAR (output[i], expected[i], 1e-6f) << i;
    EXPECT_EQ (processor.getDelay().getCurrentCopy().getDelay(), 48);

    processor.setDelayInMillis (0.0f);
    const auto straight = run (processor, input, 64);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (straight[i], input[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ (processor.getDelay().getCurrentCopy().getDelayInMillis(), 1.0f);
    EXPECT_FLOAT_EQ (processor.getDelay().getSpareCopy().getDelayInMillis(), 1.0f);
}

// A delay-time change fades linearly over ceil (0.01 fs) samples from the old line's output to the
// new line's, which starts from silence at the fade start: half-way the output is their mean.
TEST (IRCabinetProcessor, DelayChangeFadesLinearly)
{
    IRCabinetProcessor processor (48000.0f);
    processor.setBlockSize (100);
    switchFiltersOff (processor);
    processor.setDelayInMillis (10.0f); // the initial time: no fade, mix 1
    const auto input = tessivar::test::noise (3000, 10);
    const auto before = run (processor, input, 100);
    const auto late = delayed (input, 480);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (before[i], late[i], 1e-6f) << i;
    ASSERT_FALSE (processor.getDelay().isCrossfading());

    processor.setDelayInMillis (5.0f); // 240 samples
    const auto after = run (processor, input, 100);
    ASSERT_EQ (processor.getDelay().getLength(), 480);

    // Old line: the stream goes on 480 samples late; new line: 240 samples late, from silence.
    std::vector<float> whole (input);
    whole.insert (whole.end(), input.begin(), input.end());
    for (int k = 0; k < 480; ++k)
    {
        const auto n = static_cast<std::size_t> (k);
        const float oldLine = whole[3000 + n - 480];
        const float newLine = k >= 240 ? input[n - 240] : 0.0f;
        const float f = static_cast<float> (k) / 480.0f;
        ASSERT_NEAR (after[n], oldLine + (newLine - oldLine) * f, 1e-5f) << k;
        if (k == 240)
        {
            EXPECT_NEAR (after[n], 0.5f * (oldLine + newLine), 1e-5f);
        }
    }
    for (std::size_t n = 480; n < input.size(); ++n)
        ASSERT_NEAR (after[n], input[n - 240], 1e-6f) << n;
}

// 20 ms at 44100 Hz (882 samples, as long as the ring) doubles the ring to 1764 samples when the
// crossfader applies it at a block start, allocating nothing.
TEST (IRCabinetProcessor, TwentyMillisecondsDoubleTheRingWithoutAllocating)
{
    IRCabinetProcessor processor (44100.0f);
    processor.setBlockSize (64);
    std::vector<float> block (64, 0.5f);
    processor.processMono (block.data(), block.data(), 64);

    processor.setDelayInMillis (20.0f);
    {
        tessivar::test::AllocationScope scope;
        for (int i = 0; i < 20; ++i)
            processor.processMono (block.data(), block.data(), 64);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (processor.getDelay().getCurrentCopy().getDelay(), 882);
    EXPECT_EQ (processor.getDelay().getCurrentCopy().getCapacity(), 1764);
    EXPECT_EQ (processor.getDelay().getSpareCopy().getCapacity(), 1764);
}

// Two kernels before a block: the second one is in use from that block on.
TEST (IRCabinetProcessor, NewestKernelWins)
{
    IRCabinetProcessor processor (44100.0f);
    processor.setBlockSize (32);
    switchFiltersOff (processor);
    std::vector<float> first (100, 0.0f), second (100, 0.0f);
    first[0] = 2.0f;
    second[3] = 3.0f;
    processor.setKernel (first.data(), 100);
    processor.setKernel (second.data(), 100);

    std::vector<float> block (32, 0.0f);
    block[0] = 1.0f;
    processor.processMono (block.data(), block.data(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (block[static_cast<std::size_t> (i)], i == 3 ? 3.0f : 0.0f, 1e-6f) << i;

    processor.setDiracKernel();
    block.assign (32, 0.25f);
    processor.processMono (block.data(), block.data(), 32);
    EXPECT_EQ (processor.getCurrentConvolver().getKernelLength(), FFTConvolver::neutralLength);
    EXPECT_EQ (processor.getCurrentConvolver().getKernel()[0], 1.0f);

    EXPECT_FALSE (processor.setKernel (nullptr, 10));
    EXPECT_FALSE (processor.setKernel (first.data(), 0));
}

// After a NaN burst, a memory reset leaves nothing of the past: the output equals that of a freshly
// built processor with the same kernel and settings fed the same input.
TEST (IRCabinetProcessor, MemoryResetAfterNaNBurstEqualsFreshProcessor)
{
    const auto kernel = cabinetKernel (1500, 11); // several partitions: the history must be cleared
    auto configure = [&kernel] (IRCabinetProcessor& processor)
    {
        processor.setBlockSize (64);
        processor.setKernel (kernel.data(), static_cast<int> (kernel.size()));
        processor.setResonanceAmount (0.6f);
        processor.setInputGain (1.3f);
        processor.setLevel (0.8f);
        processor.setHighPass (80.0f, 1.0f);
        processor.setDelayInMillis (10.0f); // the lines' initial time: no fade in either processor
    };

    IRCabinetProcessor used (44100.0f);
    configure (used);
    auto burst = tessivar::test::noise (1000, 12);
    burst[500] = std::numeric_limits<float>::quiet_NaN();
    const auto poisoned = run (used, burst, 64);
    ASSERT_TRUE (std::isnan (poisoned.back()));

    used.resetMemory();
    IRCabinetProcessor fresh (44100.0f);
    configure (fresh);

    const auto input = tessivar::test::noise (3000, 13);
    EXPECT_EQ (run (used, input, 64), run (fresh, input, 64));
}

// The partition follows the block size; the scratch grows and never shrinks; the kernel and its
// taps stay over rate and block-size changes, while the filters follow the rate.
TEST (IRCabinetProcessor, RateAndBlockSizeHooks)
{
    IRCabinetProcessor processor (44100.0f);
    const auto kernel = cabinetKernel (700, 14);
    processor.setKernel (kernel.data(), 700);
    std::vector<float> block (2048, 0.0f);

    struct Step
    {
        int blockSize;
        int partition;
        int capacity;
        int delayScratch;
    };
    for (const Step& step : { Step{ 100, 128, 512, 512 }, Step{ 1000, 1024, 1000, 1024 }, Step{ 64, 64, 1000, 1024 } })
    {
        processor.setBlockSize (step.blockSize);
        processor.processMono (block.data(), block.data(), step.blockSize);
        EXPECT_EQ (processor.getCurrentConvolver().getBlockSize(), step.partition);
        EXPECT_EQ (processor.getScratch().getCapacity(), step.capacity);
        EXPECT_EQ (processor.getScratch().getBlockSize(), step.blockSize);
        EXPECT_EQ (processor.getDelay().getScratchCapacity(), step.delayScratch);
    }
    const int keptLength = processor.getCurrentConvolver().getKernelLength();

    const double a1 = processor.getResonanceFilter().getDigitalDenominator()[1];
    processor.setSampleRate (96000.0f);
    processor.processMono (block.data(), block.data(), 64);
    EXPECT_EQ (processor.getCurrentConvolver().getKernelLength(), keptLength);
    EXPECT_EQ (processor.getCurrentConvolver().getKernel()[1], kernel[1]);
    EXPECT_NE (processor.getResonanceFilter().getDigitalDenominator()[1], a1);
    EXPECT_EQ (processor.getResonanceFilter().getSampleRate(), 96000.0f);
    EXPECT_EQ (processor.getHighPass().sampleRate, 96000.0f);
    EXPECT_EQ (processor.getLowPass().sampleRate, 96000.0f);
    EXPECT_EQ (processor.getDelay().getCurrentCopy().getSampleRate(), 96000.0f);
    EXPECT_EQ (processor.getDelay().getLength(), 960);
}

// Below 100 Hz the delay lines start without a ring; a delay still works and nothing hangs.
TEST (IRCabinetProcessor, RateBelowOneHundredHertz)
{
    IRCabinetProcessor processor (50.0f);
    processor.setBlockSize (16);
    EXPECT_EQ (processor.getDelay().getCurrentCopy().getCapacity(), 0);
    processor.setDelayInMillis (40.0f); // 2 samples
    auto output = run (processor, tessivar::test::noise (200, 15), 16);
    EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_EQ (processor.getDelay().getCurrentCopy().getDelay(), 2);
}

// Processing allocates nothing: parameter sweeps, delay changes adopted at block starts, memory
// resets, and a block that adopts a kernel published by another thread.
TEST (IRCabinetProcessor, ProcessingAllocatesNothing)
{
    IRCabinetProcessor processor (48000.0f);
    processor.setBlockSize (128);
    const auto kernel = cabinetKernel (2230, 16);
    processor.setKernel (kernel.data(), 2230);
    std::vector<float> block = tessivar::test::noise (600, 17);

    tessivar::test::AllocationScope scope;
    for (int i = 0; i < 200; ++i)
    {
        processor.setResonanceAmount (static_cast<float> (i % 10) / 10.0f);
        processor.setInputGain (i % 2 == 0 ? 1.0f : -1.0f);
        processor.setLevel (0.5f + static_cast<float> (i % 3) * 0.1f);
        if (i % 7 == 0)
            processor.setDelayInMillis (static_cast<float> (i % 21)); // 0 .. 20 ms
        if (i == 100)
            processor.resetMemory();
        // Every fifth block is longer than the announced size: processed in pieces, still in place.
        processor.processMono (block.data(), block.data(), i % 5 == 0 ? 600 : 128);
        for (auto& v : block)
            v *= 0.5f;
    }
    EXPECT_EQ (scope.count(), 0u);

    std::thread writer ([&] { processor.setKernel (kernel.data(), 1000); });
    writer.join();
    tessivar::test::AllocationScope adoption;
    processor.processMono (block.data(), block.data(), 128);
    EXPECT_EQ (adoption.count(), 0u);
    EXPECT_EQ (processor.getCurrentConvolver().getKernelLength(), 1000);
}

} // namespace IRCabinetProcessorTestFile
