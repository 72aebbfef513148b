#include "vantor_dsp/cabinet/IRCabinetProcessor.h"

#include "vantor_dsp/convolution/FFTConvolverHandOver.h"

#include <algorithm>

namespace Vantor
{

namespace
{
// The delay lines start at 10 ms: a = (int) rate / 100 samples in a ring of 2 a.
DelayMixer<float>* makeDelayMixer (float sampleRate)
{
    return new DelayMixer<float> (sampleRate, static_cast<int> (sampleRate) / 100,
                                  IRCabinetProcessor::maximumDelayInMillis);
}

void clearState (VicanekFilter<float>& filter) noexcept
{
    filter.x1 = 0.0;
    filter.x2 = 0.0;
    filter.y1 = 0.0;
    filter.y2 = 0.0;
}

void processInPlace (VicanekFilter<float>& filter, float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = filter.processSample (samples[i]);
}

void applyGain (float* samples, int numSamples, float gain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] *= gain;
}
} // namespace

VicanekFilter<float> IRCabinetProcessor::makeFilter (VicanekFilter<float>::Kind kind, float frequency,
                                                     float sampleRate) noexcept
{
    VicanekFilter<float> filter;
    filter.sampleRate = sampleRate;
    filter.frequency = frequency;
    filter.q = filterQ;
    filter.gain = 1.0f;
    filter.outputGain = 1.0f;
    filter.wet = 1.0f;
    filter.kind = kind;
    filter.updateCoefficients();
    return filter;
}

IRCabinetProcessor::IRCabinetProcessor (float sampleRate)
    : SpecializedAudioProcessor<float> (1, 1, sampleRate), resonanceFilter (sampleRate),
      highPass (makeFilter (VicanekFilter<float>::highPass, initialHighPassFrequency, sampleRate)),
      lowPass (makeFilter (VicanekFilter<float>::lowPass, initialLowPassFrequency, sampleRate)),
      delay (makeDelayMixer (sampleRate), makeDelayMixer (sampleRate), delayCrossfadeMillis, linearScale)
{
    delay.addCrossfadedParameter (DelayMixer<float>::delayInMillisParameter);
    delay.addCrossfadedParameter (DelayMixer<float>::delayInSamplesParameter);
    // So that a delay change fades also before the owner announces a block size.
    delay.setBlockSize (initialScratchSize);
    delay.setParameter (DelayMixer<float>::mixParameter, 0.0f);
}

IRCabinetProcessor::~IRCabinetProcessor() = default;

//==================================================================================================
bool IRCabinetProcessor::setKernel (const float* kernel, int length)
{
    auto writer = convolvers.write();
    return FFTConvolverHandOver::publishKernel (writer, kernel, length, FFTConvolverHandOver::trimThreshold);
}

void IRCabinetProcessor::setDiracKernel()
{
    auto writer = convolvers.write();
    FFTConvolverHandOver::publishKernel (writer, FFTConvolver::dirac, FFTConvolver::neutralLength, 0.0f);
}

void IRCabinetProcessor::setDelayInMillis (float milliseconds)
{
    if (milliseconds == 0.0f)
    {
        delay.setParameter (DelayMixer<float>::mixParameter, 0.0f);
        return;
    }
    delay.setParameter (DelayMixer<float>::mixParameter, 1.0f);
    delay.setParameter (DelayMixer<float>::delayInMillisParameter, milliseconds);
}

//==================================================================================================
void IRCabinetProcessor::onSampleRateChange (float newSampleRate)
{
    for (VicanekFilter<float>* filter : { &highPass, &lowPass })
    {
        filter->sampleRate = newSampleRate;
        filter->updateCoefficients();
    }
    resonanceFilter.setSampleRate (newSampleRate);
    delay.setSampleRate (newSampleRate);
}

void IRCabinetProcessor::onBlockSizeChange (int newBlockSize)
{
    {
        auto writer = convolvers.write();
        FFTConvolverHandOver::publishBlockSize (writer, newBlockSize);
    }
    scratch.setBlockSize (newBlockSize);
    delay.setBlockSize (newBlockSize);
}

void IRCabinetProcessor::onMemoryReset()
{
    resonanceFilter.resetMemory();
    convolvers.getCurrent().reset();
    delay.resetMemory();
    clearState (highPass);
    clearState (lowPass);
}

void IRCabinetProcessor::onProcessMono (float* input, float* output, int numSamples)
{
    if (numSamples < 1)
        return;

    convolvers.adoptLatest();

    // The resonance filter runs in double; its output is rounded into the float scratch and mixed
    // with the dry input, in pieces of the scratch capacity.
    const float amount = getResonanceAmount();
    const float dryAmount = 1.0f - amount;
    float* const filtered = scratch.getBuffer (0);
    const int piece = std::max (scratch.getCapacity(), 1);
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        const int count = std::min (piece, numSamples - offset);
        for (int i = 0; i < count; ++i)
            filtered[i] = static_cast<float> (resonanceFilter.process (static_cast<double> (input[offset + i])));
        for (int i = 0; i < count; ++i)
            output[offset + i] = filtered[i] * amount + input[offset + i] * dryAmount;
    }

    delay.process (output, output, numSamples);
    applyGain (output, numSamples, getInputGain());
    convolvers.getCurrent().process (output, output, numSamples);
    processInPlace (highPass, output, numSamples);
    processInPlace (lowPass, output, numSamples);
    applyGain (output, numSamples, getLevel());
}

} // namespace Vantor
