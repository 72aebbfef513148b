#pragma once

#include "VantorLib/audio/AudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace VantorLib
{

/** A processor that computes in sample type T and owns one conversion buffer per input and per output channel
    for blocks of the other type.

    Every buffer holds the same capacity of samples: a power of two, at least the block size, 0 before the first
    block size. Buffers are 16-byte aligned and zeroed when made, are made only in setBlockSize and the
    channel-count hooks, and never shrink, so processing allocates nothing. */
template <typename T>
class BaseSpecializedAudioProcessor : public AudioProcessor
{
public:
    using SampleType = T;

    /** One empty slot per input and per output channel; capacity 0. */
    BaseSpecializedAudioProcessor (int numInputs, int numOutputs, float initialSampleRate)
        : AudioProcessor (numInputs, numOutputs, initialSampleRate)
    {
        growSlots (inputBuffers, inputSlots, numInputs);
        growSlots (outputBuffers, outputSlots, numOutputs);
    }

    ~BaseSpecializedAudioProcessor() override
    {
        releaseSlots (inputBuffers, inputSlots);
        releaseSlots (outputBuffers, outputSlots);
    }

    /** Sizes below 1 are ignored. Otherwise the buffers grow to the smallest power of two ≥ size when they hold
        less (also when the change is then refused), then the block-size protocol of AudioComponent. */
    void setBlockSize (int newBlockSize) override
    {
        if (newBlockSize < 1)
            return;

        int32_t p = 1;
        while (p < newBlockSize && p < maxCapacity)
            p <<= 1;

        if (p > capacity)
        {
            for (int32_t i = 0; i < inputSlots; ++i)
                replaceBuffer (inputBuffers[i], p);
            for (int32_t i = 0; i < outputSlots; ++i)
                replaceBuffer (outputBuffers[i], p);
            capacity = p;
        }

        AudioProcessor::setBlockSize (newBlockSize);
    }

    /** Samples each conversion buffer holds. */
    int getBufferCapacity() const noexcept { return capacity; }
    int getNumInputBufferSlots() const noexcept { return inputSlots; }
    int getNumOutputBufferSlots() const noexcept { return outputSlots; }

    /** The buffer of a slot, or null for a slot that does not exist or holds no buffer yet. */
    T* getInputBuffer (int slot) const noexcept
    {
        return slot >= 0 && slot < inputSlots ? inputBuffers[slot] : nullptr;
    }
    T* getOutputBuffer (int slot) const noexcept
    {
        return slot >= 0 && slot < outputSlots ? outputBuffers[slot] : nullptr;
    }

    /** The largest capacity: 2^30 samples. */
    static constexpr int32_t maxCapacity = int32_t (1) << 30;

protected:
    /** Grows the input slots to count, each new slot with a zeroed buffer of the current capacity; never shrinks. */
    void onNumInputChannelsChange (int count) override { growSlots (inputBuffers, inputSlots, count); }

    /** Grows the output slots to count, as for the inputs. */
    void onNumOutputChannelsChange (int count) override { growSlots (outputBuffers, outputSlots, count); }

    T** inputBuffers = nullptr;
    T** outputBuffers = nullptr;
    int32_t capacity = 0;
    int32_t inputSlots = 0;
    int32_t outputSlots = 0;

private:
    /** A zeroed, 16-byte aligned buffer of n samples whose byte size is a multiple of 16; null for n ≤ 0. */
    static T* allocateBuffer (int32_t n)
    {
        if (n <= 0)
            return nullptr;

        const std::size_t bytes = (static_cast<std::size_t> (n) * sizeof (T) + 15u) & ~std::size_t (15);
        void* p = std::aligned_alloc (16, bytes);
        if (p == nullptr)
            std::abort();
        std::memset (p, 0, bytes);
        return static_cast<T*> (p);
    }

    static void replaceBuffer (T*& slot, int32_t n)
    {
        T* previous = slot;
        slot = allocateBuffer (n);
        std::free (previous);
    }

    void growSlots (T**& slots, int32_t& numSlots, int count)
    {
        if (count <= numSlots)
            return;

        auto** grown = static_cast<T**> (std::calloc (static_cast<std::size_t> (count), sizeof (T*)));
        if (grown == nullptr)
            std::abort();
        for (int32_t i = 0; i < numSlots; ++i)
            grown[i] = slots[i];
        for (int32_t i = numSlots; i < count; ++i)
            grown[i] = allocateBuffer (capacity);

        std::free (slots);
        slots = grown;
        numSlots = count;
    }

    static void releaseSlots (T**& slots, int32_t& numSlots)
    {
        for (int32_t i = 0; i < numSlots; ++i)
            std::free (slots[i]);
        std::free (slots);
        slots = nullptr;
        numSlots = 0;
    }
};

extern template class BaseSpecializedAudioProcessor<double>;

} // namespace VantorLib
