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

// Four samples per step through a local copy, so that the compiler turns each step into one
// vector operation whether or not the arrays overlap; then the remainder one by one.
template <typename Function>
inline void forEachFourSamples (int numSamples, Function&& function) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        function (i, 4);
    if (i < numSamples)
        function (i, numSamples - i);
}

void applyGain (float* samples, int numSamples, float gain) noexcept
{
    forEachFourSamples (numSamples,
                        [samples, gain] (int i, int count)
                        {
                            for (int k = 0; k < count; ++k)
                                samples[i + k] *= gain;
                        });
}

// out = filtered amount + in (1 - amount), sample by sample as the float expression reads.
void mixResonance (const float* filtered, const float* input, float* output, int numSamples, float amount) noexcept
{
    const float dryAmount = 1.0f - amount;
    forEachFourSamples (numSamples,
                        [=] (int i, int count)
                        {
                            float wet[4], dry[4];
                            for (int k = 0; k < count; ++k)
                            {
                                wet[k] = filtered[i + k];
                                dry[k] = input[i + k];
                            }
                            for (int k = 0; k < count; ++k)
                                output[i + k] = wet[k] * amount + dry[k] * dryAmount;
                        });
}

// The high-pass, the low-pass and the level in one pass over the block, each sample through the
// two sections in turn. The sections run on local copies, so that their states stay in registers
// (the samples are floats, like the wet amounts, and would otherwise force a reload of every field
// after each store). The low-pass trails the high-pass by a few samples: its input is then ready
// when its turn comes, and the two recursions, each bound by its own latency, advance side by side.
void filterAndLevel (VicanekFilter<float>& highPass, VicanekFilter<float>& lowPass, float* samples, int numSamples,
                     float level) noexcept
{
    constexpr int lag = 8;
    VicanekFilter<float> high = highPass;
    VicanekFilter<float> low = lowPass;
    const int lead = std::min (lag, numSamples);
    for (int i = 0; i < lead; ++i)
        samples[i] = high.processSample (samples[i]);
    for (int i = lead; i < numSamples; ++i)
    {
        samples[i] = high.processSample (samples[i]);
        samples[i - lag] = low.processSample (samples[i - lag]) * level;
    }
    for (int i = numSamples - lead; i < numSamples; ++i)
        samples[i] = low.processSample (samples[i]) * level;
    highPass.x1 = high.x1;
    highPass.x2 = high.x2;
    highPass.y1 = high.y1;
    highPass.y2 = high.y2;
    lowPass.x1 = low.x1;
    lowPass.x2 = low.x2;
    lowPass.y1 = low.y1;
    lowPass.y2 = low.y2;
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

void IRCabinetProcessor::setCutFilter (std::atomic<CutFilterSetting>& setting, float frequency, float wet) noexcept
{
    setting.store (CutFilterSetting{ frequency, wet }, std::memory_order_relaxed);
    cutFilterChanges.fetch_add (1, std::memory_order_release);
}

void IRCabinetProcessor::designCutFilters() noexcept
{
    designedCutFilterChanges = cutFilterChanges.load (std::memory_order_acquire);
    const CutFilterSetting settings[] = { highPassSetting.load (std::memory_order_relaxed),
                                          lowPassSetting.load (std::memory_order_relaxed) };
    VicanekFilter<float>* const filters[] = { &highPass, &lowPass };
    for (int i = 0; i < 2; ++i)
    {
        VicanekFilter<float>& filter = *filters[i];
        if (filter.frequency != settings[i].frequency)
        {
            filter.frequency = settings[i].frequency;
            filter.updateCoefficients();
        }
        filter.wet = settings[i].wet;
    }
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
    designCutFilters();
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
    if (cutFilterChanges.load (std::memory_order_acquire) != designedCutFilterChanges)
        designCutFilters();

    // The resonance filter runs in double; its output is rounded into the float scratch and mixed
    // with the dry input, in pieces of the scratch capacity.
    const float amount = getResonanceAmount();
    float* const filtered = scratch.getBuffer (0);
    const int piece = std::max (scratch.getCapacity(), 1);
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        const int count = std::min (piece, numSamples - offset);
        resonanceFilter.processBlock (input + offset, filtered, count);
        mixResonance (filtered, input + offset, output + offset, count, amount);
    }

    delay.process (output, output, numSamples);
    applyGain (output, numSamples, getInputGain());
    convolvers.getCurrent().process (output, output, numSamples);
    filterAndLevel (highPass, lowPass, output, numSamples, getLevel());
}

} // namespace Vantor
