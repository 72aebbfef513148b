/*
 * Drives whole blocks through the audio processor and checks what comes out: levels, path choice,
 * metering, mixing, recovery from bad samples and tempo forwarding. The tests share a few helpers:
 * one sets parameters as a host would, one prepares the processor, and one feeds a mono signal
 * through in blocks and gathers the result. The processor keeps its state from one rendering to
 * the next, so tests that compare runs call resetMemory() before each one. Exact comparisons are
 * used where two routes must compute identical samples, tolerances where filters or block
 * splitting may differ slightly.
 */
#include "ProcessorTestSupport.h"


#include <cmath>
#include <limits>
#include <vector>

namespace PluginProcessorChainTestFile
{
using namespace processor_test;
using P = TessivarParameter;

constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// The value is the normalised one a host sends, 0 to 1, not a gain or a mode number. The index
// must be a valid position in the parameter list, since the result is dereferenced unchecked.
void setHost (TessivarAudioProcessor& p, int index, float value)
{
    p.getParameters()[index]->setValueNotifyingHost (value);
}

/** Stomps, amp A, cab A and the equaliser off, the gates open: only gains and the oversampler's filters remain. */
void makeNearlyTransparent (TessivarAudioProcessor& p)
{
    setHost (p, P::stompsStatus, 0.0f);
    setHost (p, P::ampAStatus, 0.0f);
    setHost (p, P::cabAStatus, 0.0f);
    setHost (p, P::eqStatus, 0.0f);
    setHost (p, P::noiseGateThreshold, 0.0f);
}

void prepare (TessivarAudioProcessor& p, int inputs, int outputs, int blockSize)
{
    // Channel counts and rate are set first, so that prepareToPlay() already sees the layout the
    // test wants.
    p.setPlayConfigDetails (inputs, outputs, rate, blockSize);
    p.prepareToPlay (rate, blockSize);
}

std::vector<float> sine (double hz, int length, float amplitude)
{
    std::vector<float> samples (static_cast<size_t> (length));
    // The phase is computed from i each time rather than accumulated, so long signals gather no
    // rounding drift. The first sample is zero.
    for (int i = 0; i < length; ++i)
        samples[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * pi * hz * i / rate));
    return samples;
}

/** Channel 0 (and 1 when there are two) of the input rendered in blocks of blockSize; returns channel 0. */
std::vector<float> render (TessivarAudioProcessor& p, const std::vector<float>& input, int blockSize, int channels = 1,
                           std::vector<float>* second = nullptr)
{
    // The processor is not reset here, so tails of an earlier call run on into this one. Samples
    // are appended to second, so a caller that reuses the vector has to clear it first.
    std::vector<float> output;
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (blockSize))
    {
        // The last block may be shorter: 4096 samples in blocks of 17 give 240 full blocks and one
        // of 16.
        const int n = static_cast<int> (std::min (input.size() - start, static_cast<size_t> (blockSize)));
        juce::AudioBuffer<float> buffer (channels, n);
        buffer.clear();
        // Both channels get the same signal; channels beyond the second stay silent from the
        // clear() above.
        for (int c = 0; c < std::min (channels, 2); ++c)
            buffer.copyFrom (c, 0, input.data() + start, n);
        p.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        if (second != nullptr && channels > 1)
            second->insert (second->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return output;
}

// from must be less than the size: at the size itself the division is by zero, and beyond it the
// unsigned subtraction wraps round.
double rmsOf (const std::vector<float>& samples, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return std::sqrt (sum / static_cast<double> (samples.size() - from));
}

TEST_F (ConstructedProcessorTest, NearlyTransparentChainScalesByTheTwoGains)
{
    TessivarAudioProcessor& p = *processor;
    prepare (p, 1, 1, 256);
    makeNearlyTransparent (p);
    setHost (p, P::outputLevel, 0.3f);
    // An output level of 0.3 is expected to act as a factor of 0.6. The input gain is read back,
    // so the test does not depend on its default.
    const double gain = static_cast<double> (p.inputGain.load()) * 0.6;
    for (double hz : { 100.0, 440.0, 1000.0, 5000.0 })
    {
        const std::vector<float> input = sine (hz, 12000, 0.1f);
        const std::vector<float> output = render (p, input, 256);
        // Skipping 4000 of the 12000 samples leaves out the filters' settling and the tail of the
        // previous frequency. The tolerance of 0.1 dB allows a deviation of about 1.2 percent.
        const double db = 20.0 * std::log10 (rmsOf (output, 4000) / (gain * rmsOf (input, 4000)));
        EXPECT_NEAR (db, 0.0, 0.1) << hz << " Hz";
    }
}

TEST_F (ConstructedProcessorTest, BlockSizesGiveTheSameOutput)
{
    TessivarAudioProcessor& p = *processor;
    setHost (p, P::cabAStatus, 0.0f); // the amp stays in; the cabinet would render on its worker
    const std::vector<float> input = sine (220.0, 4096, 0.3f);

    prepare (p, 1, 1, 512);
    render (p, input, 512); // settles what construction left moving

    std::vector<std::vector<float>> outputs;
    // Each pair holds the size announced to prepareToPlay() and the size really sent. The last
    // pair sends 1024 samples after announcing 256, so oversized blocks must match too.
    for (auto [prepared, block] :
         { std::pair{ 512, 512 }, std::pair{ 1, 1 }, std::pair{ 17, 17 }, std::pair{ 64, 64 }, std::pair{ 256, 1024 } })
    {
        prepare (p, 1, 1, prepared);
        // Without this a run would start with the tails of the one before, and the outputs would
        // differ for reasons unrelated to block size.
        p.resetMemory();
        outputs.push_back (render (p, input, block));
    }
    for (size_t k = 1; k < outputs.size(); ++k)
    {
        double error = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            error = std::max (error, static_cast<double> (std::abs (outputs[k][i] - outputs[0][i])));
        // The first run, at 512, is the reference. The limit is an absolute 1e-5 and grows with
        // the reference's RMS only once that exceeds 1.
        EXPECT_LT (error, 1e-5 * std::max (1.0, rmsOf (outputs[0], 0))) << "run " << k;
    }
}

TEST_F (ConstructedProcessorTest, PathChoiceByOutputsAndRouting)
{
    TessivarAudioProcessor& p = *processor;
    const std::vector<float> input = sine (300.0, 1024, 0.2f);

    // One output with "Stereo": the mono path; a second buffer channel is not written.
    prepare (p, 1, 1, 256);
    p.routingMode.store (2);
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        buffer.copyFrom (0, 0, input.data(), 256);
        // A marker in the channel that must stay untouched: it has to survive at sample 7, and
        // samples 0 to 6 have to stay zero.
        buffer.setSample (1, 7, 0.5f);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getSample (1, 7), 0.5f);
        EXPECT_EQ (buffer.getMagnitude (1, 0, 7), 0.0f);
    }

    // Two outputs with "Mono": channel 1 is channel 0.
    prepare (p, 1, 2, 256);
    p.routingMode.store (0);
    std::vector<float> right;
    const std::vector<float> left = render (p, input, 256, 2, &right);
    EXPECT_EQ (left, right);

    // 1 in / 2 out, "Stereo": channel 1 enters as silence and gets its own modules.
    p.routingMode.store (2);
    makeNearlyTransparent (p);
    p.resetMemory();
    // render() appends, so the samples of the "Mono" run have to go first.
    right.clear();
    // render() writes the sine into channel 1 as well, so a silent right side shows that the
    // processor discards what the buffer holds beyond its single input.
    const std::vector<float> stereoLeft = render (p, input, 256, 2, &right);
    EXPECT_GT (rmsOf (stereoLeft, 0), 0.01);
    EXPECT_LT (rmsOf (right, 0), 1e-6);
}

TEST_F (ConstructedProcessorTest, ZeroSampleBlockStillSetsTheMeters)
{
    TessivarAudioProcessor& p = *processor;
    prepare (p, 1, 1, 128);
    render (p, sine (200.0, 128, 0.5f), 128);
    // A value the empty block has to overwrite with zero, which shows that the meters are set even
    // when there is nothing to process.
    p.inputMeterRight.setMemory (0.3f);

    juce::AudioBuffer<float> empty (1, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);

    EXPECT_EQ (p.inputMeterRight.getMemory(), 0.0f);
    EXPECT_GT (p.outputMeterLeft.getMemory(), 0.0f);
    EXPECT_EQ (p.outputMeterRight.getMemory(), p.outputMeterLeft.getMemory());
}

TEST_F (ConstructedProcessorTest, PeakHolderFollowsChannelZeroBeforeTheGain)
{
    TessivarAudioProcessor& p = *processor;
    prepare (p, 2, 2, 64);
    p.routingMode.store (2);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // The larger peak of 0.9 sits in channel 1, so reading exactly 0.25 shows that the holder
    // takes the absolute value of channel 0 alone, with no gain applied.
    buffer.setSample (0, 10, -0.25f);
    buffer.setSample (1, 11, 0.9f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.inputPeakHolder.getValue(), 0.25f);
    EXPECT_GT (p.inputMeterRight.getMemory(), 0.0f);
}

TEST_F (ConstructedProcessorTest, MixerGainsAndSolos)
{
    TessivarAudioProcessor& p = *processor;
    prepare (p, 1, 1, 256);
    makeNearlyTransparent (p);
    const std::vector<float> input = sine (500.0, 2048, 0.2f);

    p.resetMemory();
    // Reference with the mixer off; the later renderings must equal it sample for sample, so each
    // starts from reset memory.
    const std::vector<float> single = render (p, input, 256);

    // Level 1 with chain A at 0.5 (gain 1): the same samples as without the mixer, chain B running beside.
    setHost (p, P::mixerMode, 1.0f);
    setHost (p, P::mixerLevel, 1.0f);
    setHost (p, P::mixerChainALevel, 0.5f);
    p.resetMemory();
    EXPECT_EQ (render (p, input, 256), single);

    // Level 0: chain B alone, whatever chain A does.
    setHost (p, P::mixerLevel, 0.0f);
    setHost (p, P::mixerChainBLevel, 0.5f);
    setHost (p, P::ampBStatus, 0.0f);
    setHost (p, P::cabBStatus, 0.0f);
    p.resetMemory();
    const std::vector<float> chainB = render (p, input, 256);
    EXPECT_EQ (chainB, single);
    // Switching amp A on would alter chain A's sound, so an unchanged output shows that chain A
    // adds nothing at level 0.
    setHost (p, P::ampAStatus, 1.0f);
    p.resetMemory();
    EXPECT_EQ (render (p, input, 256), chainB);

    // Both solos: silence.
    setHost (p, P::mixerLevel, 0.5f);
    setHost (p, P::mixerChainASolo, 1.0f);
    setHost (p, P::mixerChainBSolo, 1.0f);
    p.resetMemory();
    EXPECT_EQ (rmsOf (render (p, input, 256), 0), 0.0);
}

TEST_F (ConstructedProcessorTest, GuardCleansNonFiniteSamplesAndResetsOnce)
{
    TessivarAudioProcessor& p = *processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Plants 0.5 in the holder and the meters, so that a reset shows as 0 and its absence as 0.5.
    const auto dirty = [&p]
    {
        p.inputPeakHolder.hold (0.5f);
        for (auto* meter : { &p.inputMeterLeft, &p.inputMeterRight, &p.outputMeterLeft, &p.outputMeterRight })
            meter->setMemory (0.5f);
    };

    std::vector<float> left (32, 0.1f), right (32, 0.1f);
    left[5] = nan;
    dirty();
    EXPECT_TRUE (p.guardOutput (left.data(), right.data(), 32));
    EXPECT_EQ (left[5], 0.0f);
    EXPECT_EQ (left[4], 0.1f);
    EXPECT_EQ (right, std::vector<float> (32, 0.1f));
    EXPECT_EQ (p.inputPeakHolder.getValue(), 0.0f);
    EXPECT_EQ (p.outputMeterRight.getMemory(), 0.0f);

    // Finite samples whose sum overflows: nothing changed, memory reset.
    std::vector<float> huge (32, 3e38f);
    dirty();
    EXPECT_TRUE (p.guardOutput (huge.data(), nullptr, 32));
    EXPECT_EQ (huge, std::vector<float> (32, 3e38f));
    EXPECT_EQ (p.inputMeterLeft.getMemory(), 0.0f);

    // Both channels: both cleaned.
    left.assign (32, 0.1f);
    right.assign (32, 0.1f);
    // The bad values sit at the first and last index, so a cleaning loop that misses either end
    // would fail.
    left[0] = inf;
    right[31] = -inf;
    right[30] = nan;
    EXPECT_TRUE (p.guardOutput (left.data(), right.data(), 32));
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_EQ (right[30], 0.0f);
    EXPECT_EQ (right[31], 0.0f);

    std::vector<float> clean (32, 0.1f);
    dirty();
    // Finite input returns false and leaves the planted 0.5 in place, so ordinary blocks do not
    // disturb the meters.
    EXPECT_FALSE (p.guardOutput (clean.data(), clean.data(), 32));
    EXPECT_EQ (p.inputPeakHolder.getValue(), 0.5f);
}

TEST_F (ConstructedProcessorTest, NaNBurstInTheInputRecovers)
{
    TessivarAudioProcessor& p = *processor;
    prepare (p, 1, 1, 128);
    // Forty blocks; samples 1000 to 1009 all lie in block 7, which spans 896 to 1023. The level is
    // measured from block 30 on, 22 blocks after the burst's block has ended.
    std::vector<float> input = sine (330.0, 128 * 40, 0.2f);
    for (int i = 1000; i < 1010; ++i)
        input[static_cast<size_t> (i)] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> output = render (p, input, 128);
    for (float x : output)
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_GT (rmsOf (output, 128 * 30), 1e-3); // sound again a few blocks later
}

/** A play head at a settable tempo that counts how often it is asked. */
struct CountingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++calls;
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm = 90.0;
    // Mutable because getPosition() is const in the JUCE interface but has to count.
    mutable int calls = 0;
};

TEST_F (ConstructedProcessorTest, HostTempoReachesTheDelaysOnlyWithSyncAndWhenItChanges)
{
    TessivarAudioProcessor& p = *processor;
    CountingPlayHead head;
    p.setPlayHead (&head);
    prepare (p, 1, 1, 64);
    const std::vector<float> silence (64, 0.0f);

    // 0.4 has to read as off, and then the play head is not even asked.
    setHost (p, P::delayBPMSync, 0.4f);
    render (p, silence, 64);
    EXPECT_EQ (head.calls, 0);

    setHost (p, P::delayBPMSync, 1.0f);
    render (p, silence, 64);
    // One query per block serves all three delays.
    EXPECT_EQ (head.calls, 1);
    for (auto* delay : { &p.preDelayLeft, &p.preDelayRight, &p.postDelay })
        EXPECT_EQ (delay->getBpm(), 90.0f);

    // An unchanged play-head tempo is not sent again: a tempo set on a delay meanwhile stays.
    p.postDelay.setBpm (100.0f);
    render (p, silence, 64);
    EXPECT_EQ (p.postDelay.getBpm(), 100.0f);
    head.bpm = 140.0;
    render (p, silence, 64);
    EXPECT_EQ (p.postDelay.getBpm(), 140.0f);
    // The head is a local object and the processor belongs to the fixture, so the pointer must be
    // withdrawn before the head is destroyed.
    p.setPlayHead (nullptr);
}

} // namespace PluginProcessorChainTestFile
