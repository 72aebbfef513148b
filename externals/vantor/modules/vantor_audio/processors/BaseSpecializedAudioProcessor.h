#pragma once

#include "vantor_audio/processors/AudioProcessor.h"
#include "vantor_core/memory/HeapBlock.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace Vantor
{

/** A processor written for one sample type T (float or double), with one conversion buffer of T
    per input and per output channel through which blocks of the other sample type pass.

    The buffers are 16-byte aligned and zero-filled when allocated, sized to the smallest power of
    two not below the block size, grown by setBlockSize (never on the processing path) and never
    shrunk. They must not be resized while a process call of this processor runs. */
template <typename T>
class BaseSpecializedAudioProcessor : public AudioProcessor
{
public:
    using SampleType = T;

    BaseSpecializedAudioProcessor (int numInputs, int numOutputs, float initialSampleRate)
        : AudioProcessor (numInputs, numOutputs, initialSampleRate), castedInputBuffers (numInputs > 0 ? numInputs : 0),
          castedOutputBuffers (numOutputs > 0 ? numOutputs : 0), numCastedInputBuffers (numInputs > 0 ? numInputs : 0),
          numCastedOutputBuffers (numOutputs > 0 ? numOutputs : 0)
    {
    }

    ~BaseSpecializedAudioProcessor() override
    {
        releaseBuffers (castedInputBuffers.getData(), numCastedInputBuffers);
        releaseBuffers (castedOutputBuffers.getData(), numCastedOutputBuffers);
    }

    /** Sizes below 1 are ignored. The buffers grow before the request hook is asked, so they grow
        also for a size that is then refused or unchanged. */
    void setBlockSize (int size) override
    {
        if (size < 1)
            return;
        ensureCastedBuffersSize (size);
        AudioComponent::setBlockSize (size);
    }

    /** Gives every slot a buffer of the smallest power of two not below numSamples, unless the
        buffers are that large already. Grown buffers start zeroed; their old contents are gone. */
    void ensureCastedBuffersSize (int numSamples)
    {
        if (numSamples < 1)
            return;

        // Smear the bits of n - 1 to the right and add one.
        std::uint32_t size = static_cast<std::uint32_t> (numSamples) - 1u;
        size |= size >> 1;
        size |= size >> 2;
        size |= size >> 4;
        size |= size >> 8;
        size |= size >> 16;
        size += 1u;
        if (size > maximumBufferSize)
            size = maximumBufferSize;

        if (static_cast<int> (size) <= castedBuffersSize)
            return;

        reallocate (castedInputBuffers.getData(), numCastedInputBuffers, static_cast<int> (size));
        reallocate (castedOutputBuffers.getData(), numCastedOutputBuffers, static_cast<int> (size));
        castedBuffersSize = static_cast<int> (size);
    }

    /** Grows the input slots to count, the new ones with zeroed buffers of the current size. */
    void onNumInputChannelsChange (int count) override { growSlots (castedInputBuffers, numCastedInputBuffers, count); }

    /** Grows the output slots to count, the new ones with zeroed buffers of the current size. */
    void onNumOutputChannelsChange (int count) override
    {
        growSlots (castedOutputBuffers, numCastedOutputBuffers, count);
    }

    /** Samples per conversion buffer: 0 before the first block size, else a power of two. */
    int getCastedBuffersSize() const noexcept { return castedBuffersSize; }
    int getNumCastedInputBuffers() const noexcept { return numCastedInputBuffers; }
    int getNumCastedOutputBuffers() const noexcept { return numCastedOutputBuffers; }

    /** The buffer of a slot; null for a slot that does not exist or has no buffer yet. */
    T* getCastedInputBuffer (int channel) const noexcept
    {
        return channel >= 0 && channel < numCastedInputBuffers ? castedInputBuffers.getData()[channel] : nullptr;
    }

    T* getCastedOutputBuffer (int channel) const noexcept
    {
        return channel >= 0 && channel < numCastedOutputBuffers ? castedOutputBuffers.getData()[channel] : nullptr;
    }

protected:
    // 2^30 samples: the largest power of two an int holds with room to spare.
    static constexpr std::uint32_t maximumBufferSize = 1u << 30;
    static constexpr std::align_val_t bufferAlignment{ 16 };

    static T* allocateBuffer (int numSamples)
    {
        const auto bytes = static_cast<std::size_t> (numSamples) * sizeof (T);
        auto* buffer = static_cast<T*> (::operator new (bytes, bufferAlignment));
        std::memset (buffer, 0, bytes);
        return buffer;
    }

    static void releaseBuffer (T* buffer) noexcept
    {
        if (buffer != nullptr)
            ::operator delete (buffer, bufferAlignment);
    }

    static void releaseBuffers (T** slots, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            releaseBuffer (slots[i]);
    }

    // Every slot is regrown, also slots added by the channel hooks, so that no slot holds a buffer
    // smaller than castedBuffersSize.
    static void reallocate (T** slots, int count, int numSamples)
    {
        for (int i = 0; i < count; ++i)
        {
            T* fresh = allocateBuffer (numSamples);
            releaseBuffer (slots[i]);
            slots[i] = fresh;
        }
    }

    void growSlots (HeapBlock<T*>& slots, int& numSlots, int count)
    {
        if (count <= numSlots)
            return;
        slots.resize (count);
        for (int i = numSlots; i < count; ++i)
            slots.getData()[i] = castedBuffersSize > 0 ? allocateBuffer (castedBuffersSize) : nullptr;
        numSlots = count;
    }

    HeapBlock<T*> castedInputBuffers;
    HeapBlock<T*> castedOutputBuffers;
    int castedBuffersSize = 0;
    int numCastedInputBuffers;
    int numCastedOutputBuffers;
};

} // namespace Vantor
