#pragma once

#include "VantorLib/core/Result.h"

#include <cstdint>

namespace VantorLib
{

/** A sample rate and a block size, and the request/notify protocol through which a change of either reaches a
    subclass: the request hook may veto the change (a Result that is not ok); an accepted change is stored and then
    announced twice, with the new value alone and with the old and the new value.

    Also the memory protocol: resetMemory clears a processor's signal memory, copyMemory takes over the memory of
    another instance of the same kind, copyMemoryForCrossfade does so for a crossfade (by default the same). */
class AudioComponent
{
public:
    explicit AudioComponent (float initialSampleRate) noexcept : sampleRate (initialSampleRate) {}
    virtual ~AudioComponent() = default;

    AudioComponent (const AudioComponent&) = delete;
    AudioComponent& operator= (const AudioComponent&) = delete;

    /** Nothing when unchanged or refused; else stores the rate and calls both onSampleRateChange hooks. */
    virtual void setSampleRate (float newSampleRate);

    /** Nothing when unchanged or refused; else stores the size and calls both onBlockSizeChange hooks. */
    virtual void setBlockSize (int newBlockSize);

    virtual void resetMemory();
    virtual void copyMemory (const AudioComponent& other);
    virtual void copyMemoryForCrossfade (const AudioComponent& other);

    float getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

protected:
    /** Both default to Result::OK. */
    virtual Result onSampleRateChangeRequested (float newSampleRate);
    virtual Result onBlockSizeChangeRequested (int newBlockSize);

    virtual void onSampleRateChange (float newSampleRate);
    virtual void onSampleRateChange (float oldSampleRate, float newSampleRate);
    virtual void onBlockSizeChange (int newBlockSize);
    virtual void onBlockSizeChange (int oldBlockSize, int newBlockSize);
    virtual void onMemoryReset();
    virtual void onMemoryCopy (const AudioComponent& other);

    /** Calls onMemoryCopy. */
    virtual void onMemoryCopyForCrossfade (const AudioComponent& other);

    float sampleRate;      ///< Hz
    int32_t blockSize = 0; ///< samples per block; 0 until the first accepted setBlockSize
};

} // namespace VantorLib
