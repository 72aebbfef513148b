#pragma once

#include "vantor_core/misc/Result.h"

namespace Vantor
{

/** The part of a processor that knows its sample rate and block size, with the request and change
    hooks around them and the hooks that reset or copy its signal memory.

    A component is only ever the base of an AudioProcessor. Sample rate and block size change only
    while the component is not processing (from the owner's prepare step). */
class AudioComponent
{
public:
    virtual ~AudioComponent() = default;

    AudioComponent (const AudioComponent&) = delete;
    AudioComponent& operator= (const AudioComponent&) = delete;

    /** Stores a new rate after onSampleRateChangeRequested agreed, then calls both
        onSampleRateChange hooks. The current rate changes nothing. */
    virtual void setSampleRate (float rate);

    /** Stores a new size after onBlockSizeChangeRequested agreed, then calls both
        onBlockSizeChange hooks. The current size changes nothing; sizes are not validated here. */
    virtual void setBlockSize (int size);

    /** Clears the signal memory (filter states, delay lines): calls onMemoryReset. */
    virtual void resetMemory();

    /** Takes over the signal memory of another instance of the same kind: calls onMemoryCopy. */
    virtual void copyMemory (const AudioComponent& other);

    /** Asked before a rate is stored; a failure refuses it. Succeeds by default. */
    virtual Result onSampleRateChangeRequested (float newRate);

    /** Asked before a block size is stored; a failure refuses it. Succeeds by default. */
    virtual Result onBlockSizeChangeRequested (int newSize);

    virtual void onSampleRateChange (float newRate);
    virtual void onSampleRateChange (float oldRate, float newRate);
    virtual void onBlockSizeChange (int newSize);
    virtual void onBlockSizeChange (int oldSize, int newSize);
    /** Also called from block processing after a block that went infinite or not a number
        (audio thread: must not allocate or lock). */
    virtual void onMemoryReset();
    virtual void onMemoryCopy (const AudioComponent& other);

    /** Hz. */
    float getSampleRate() const noexcept { return sampleRate; }

    /** Samples; 0 until the first accepted block size. */
    int getBlockSize() const noexcept { return blockSize; }

protected:
    explicit AudioComponent (float initialSampleRate) noexcept : sampleRate (initialSampleRate) {}

    /** The store and the two hooks of an accepted rate, once the rate is known to differ and the
        request hook agreed. */
    void changeSampleRate (float newRate);

    float sampleRate;
    int blockSize = 0;
};

} // namespace Vantor
