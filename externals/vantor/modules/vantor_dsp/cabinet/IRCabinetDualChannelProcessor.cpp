/*
 * Routes audio through two mono cabinet chains and applies the pan afterwards, in place on the
 * outputs. Mono input runs through channel 1 alone, so channel 2's state stands still meanwhile;
 * stereo input gives each side its own chain. The pan is read once per block, so a change made
 * during a block is heard from the next one.
 */
#include "vantor_dsp/cabinet/IRCabinetDualChannelProcessor.h"

#include <algorithm>

namespace Vantor
{

namespace
{
constexpr float dualChannelConstructionRate = 44100.0f; // Hz

// Linear gains that add up to 1: pan 0.25 gives left 0.75 and right 0.25, and pan 0.5 halves both
// sides.
void applyPan (float* left, float* right, int numSamples, float pan) noexcept
{
    const float leftGain = 1.0f - pan;
    for (int i = 0; i < numSamples; ++i)
        left[i] *= leftGain;
    for (int i = 0; i < numSamples; ++i)
        right[i] *= pan;
}
} // namespace

IRCabinetDualChannelProcessor::IRCabinetDualChannelProcessor (float sampleRate)
    : SpecializedAudioProcessor<float> (2, 2, sampleRate), channel1 (dualChannelConstructionRate),
      channel2 (dualChannelConstructionRate)
{
    // The members start at the fixed construction rate; without these calls both chains would stay
    // at 44100 Hz.
    channel1.setSampleRate (sampleRate);
    channel2.setSampleRate (sampleRate);
}

IRCabinetDualChannelProcessor::~IRCabinetDualChannelProcessor() = default;

void IRCabinetDualChannelProcessor::onSampleRateChange (float newSampleRate)
{
    channel1.setSampleRate (newSampleRate);
    channel2.setSampleRate (newSampleRate);
}

void IRCabinetDualChannelProcessor::onBlockSizeChange (int newBlockSize)
{
    channel1.setBlockSize (newBlockSize);
    channel2.setBlockSize (newBlockSize);
}

void IRCabinetDualChannelProcessor::onMemoryReset()
{
    channel1.resetMemory();
    channel2.resetMemory();
}

void IRCabinetDualChannelProcessor::onProcessMono (float* input, float* output, int numSamples)
{
    channel1.processMono (input, output, numSamples);
}

void IRCabinetDualChannelProcessor::onProcessMonoToStereo (float* input, float* outputLeft, float* outputRight,
                                                           int numSamples)
{
    channel1.processMono (input, outputLeft, numSamples);
    // The copy must come before the pan, which scales outputLeft in place; afterwards the right
    // side would carry both gains.
    std::copy_n (outputLeft, numSamples, outputRight);
    applyPan (outputLeft, outputRight, numSamples, getPan());
}

void IRCabinetDualChannelProcessor::onProcessStereo (float* inputLeft, float* inputRight, float* outputLeft,
                                                     float* outputRight, int numSamples)
{
    // Channel 1 writes outputLeft before channel 2 reads inputRight, so those two buffers must not
    // overlap.
    channel1.processMono (inputLeft, outputLeft, numSamples);
    channel2.processMono (inputRight, outputRight, numSamples);
    applyPan (outputLeft, outputRight, numSamples, getPan());
}

void IRCabinetDualChannelProcessor::onProcessStereoToDualMono (float* inputLeft, float* inputRight, float* outputLeft,
                                                               float* outputRight, int numSamples)
{
    channel1.processMono (inputLeft, outputLeft, numSamples);
    channel2.processMono (inputRight, outputRight, numSamples);
}

} // namespace Vantor
