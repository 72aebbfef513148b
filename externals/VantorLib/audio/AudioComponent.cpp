/*
 * Changes the sample rate and block size through overridable hooks: a request hook may refuse,
 * then the value is stored and two change hooks run, the one-argument form first. The memory calls
 * just forward to their hooks.
 */
#include "VantorLib/audio/AudioComponent.h"

namespace VantorLib
{

void AudioComponent::setSampleRate (float newSampleRate)
{
    // An equal value returns before the request hook is asked; a refusal leaves the old rate in
    // place and runs no change hook.
    if (newSampleRate == sampleRate || !onSampleRateChangeRequested (newSampleRate).isOk())
        return;

    const float oldSampleRate = sampleRate;
    sampleRate = newSampleRate;
    onSampleRateChange (newSampleRate);
    onSampleRateChange (oldSampleRate, newSampleRate);
}

void AudioComponent::setBlockSize (int newBlockSize)
{
    if (newBlockSize == blockSize || !onBlockSizeChangeRequested (newBlockSize).isOk())
        return;

    const int oldBlockSize = blockSize;
    // Stored before the hooks, so overrides that read blockSize see the new size.
    blockSize = newBlockSize;
    onBlockSizeChange (newBlockSize);
    onBlockSizeChange (oldBlockSize, newBlockSize);
}

void AudioComponent::resetMemory()
{
    onMemoryReset();
}

void AudioComponent::copyMemory (const AudioComponent& other)
{
    onMemoryCopy (other);
}

void AudioComponent::copyMemoryForCrossfade (const AudioComponent& other)
{
    onMemoryCopyForCrossfade (other);
}

Result AudioComponent::onSampleRateChangeRequested (float)
{
    return Result::OK;
}

Result AudioComponent::onBlockSizeChangeRequested (int)
{
    return Result::OK;
}

void AudioComponent::onSampleRateChange (float) {}
void AudioComponent::onSampleRateChange (float, float) {}
void AudioComponent::onBlockSizeChange (int) {}
void AudioComponent::onBlockSizeChange (int, int) {}
void AudioComponent::onMemoryReset() {}
void AudioComponent::onMemoryCopy (const AudioComponent&) {}

void AudioComponent::onMemoryCopyForCrossfade (const AudioComponent& other)
{
    // A component that overrides only onMemoryCopy gets that same copy for crossfades.
    onMemoryCopy (other);
}

} // namespace VantorLib
