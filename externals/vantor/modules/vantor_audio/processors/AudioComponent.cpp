/*
 * Stores the sample rate and the block size and takes each change through the same sequence:
 * compare, ask the request hook, store, notify. The default hooks agree to every request and do
 * nothing on a change, so a derived class overrides just those it needs. AudioProcessor makes the
 * first two steps for the rate itself and joins at changeSampleRate.
 */
#include "vantor_audio/processors/AudioComponent.h"

namespace Vantor
{

void AudioComponent::setSampleRate (float rate)
{
    if (rate == sampleRate)
        return;
    if (!onSampleRateChangeRequested (rate).isOk())
        return;
    changeSampleRate (rate);
}

void AudioComponent::changeSampleRate (float newRate)
{
    const float oldRate = sampleRate;
    // Stored before the hooks run, so getSampleRate already gives the new rate inside them; the
    // old one reaches them only as an argument.
    sampleRate = newRate;
    onSampleRateChange (newRate);
    onSampleRateChange (oldRate, newRate);
}

void AudioComponent::setBlockSize (int size)
{
    if (size == blockSize)
        return;
    if (!onBlockSizeChangeRequested (size).isOk())
        return;

    const int oldSize = blockSize;
    blockSize = size;
    onBlockSizeChange (size);
    onBlockSizeChange (oldSize, size);
}

void AudioComponent::resetMemory()
{
    onMemoryReset();
}

void AudioComponent::copyMemory (const AudioComponent& other)
{
    onMemoryCopy (other);
}

Result AudioComponent::onSampleRateChangeRequested (float)
{
    return Result::success();
}

Result AudioComponent::onBlockSizeChangeRequested (int)
{
    return Result::success();
}

void AudioComponent::onSampleRateChange (float) {}

void AudioComponent::onSampleRateChange (float, float) {}

void AudioComponent::onBlockSizeChange (int) {}

void AudioComponent::onBlockSizeChange (int, int) {}

void AudioComponent::onMemoryReset() {}

void AudioComponent::onMemoryCopy (const AudioComponent&) {}

} // namespace Vantor
