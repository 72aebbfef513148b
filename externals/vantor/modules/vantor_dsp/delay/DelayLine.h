#pragma once

#include "vantor_core/memory/HeapBlock.h"

#include <cstdint>

namespace Vantor
{

/** A circular delay line: a ring of capacity samples written at the write index and read at the
    read index, which trails it by the delay, delay == (write - read) mod capacity. Instantiated for
    float (the cabinet's distance delay, DelayMixer) and double (the echo effects and the reverb tank).

    The ring lives at the start of a storage that may be larger than the ring. A delay change
    (setDelay) keeps the ring when the new delay fits; otherwise the capacity doubles until it
    exceeds the delay (never beyond the storage), the ring restarts from silence and the write
    index takes the old delay. A delay change therefore never allocates and may run on the audio
    thread; the storage is sized ahead of time by reserve (in a rate or block-size hook), or by
    setDelayGrowingStorage for owners that accept a larger delay at any time.

    A delay of 0 is a valid state of the line (the owner writes before it reads, so the read
    returns the input); owners whose loops read before they write keep the delay at 1 or more.
    A line built with a delay below 1 holds no storage until it is given some.

    One thread at a time. */
template <typename T>
class DelayLine
{
public:
    /** A ring of twice the delay (none for a delay below 1 or one too long to double), zero-filled,
        read index 0, write index at the delay; the storage is the ring. */
    DelayLine (float sampleRate, int delay);
    virtual ~DelayLine();

    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    /** ceil (samples) as a delay: 0 when that is below 1, not below 2^31 or not a number. */
    static int toDelaySamples (double samples) noexcept;

    /** Sizes the storage for delays up to maximumDelay: the capacity the doubling rule reaches
        from the ring's current capacity (never less than that capacity, so the storage may also
        shrink to it). The ring keeps its contents. Allocates: not while processing. */
    void reserve (int maximumDelay);

    /** The delay-change rule, inside the storage: the delay is clamped to 0 .. storage - 1
        (nothing without storage); nothing happens when it equals the current one. A delay below
        the capacity keeps the ring and its contents (the echo jumps to the new time at once); a
        longer one doubles the capacity until it exceeds the delay, moves the write index to the
        old delay and zeroes the ring. Then read index = (write index - delay) mod capacity.
        Never allocates. */
    void setDelay (int newDelay) noexcept;

    /** The delay-change rule for a delay the storage may not hold yet: a delay of 1 or more that
        does not fit grows the storage first (reserve), then setDelay. Allocates in that case. */
    void setDelayGrowingStorage (int newDelay);

    /** Keeps the delay in milliseconds: ms = delay / old rate * 1000 and the new delay
        ceil (rate * ms / 1000), both in single precision, by the delay-change rule (the storage
        grows first when it cannot hold it); a line with a delay keeps at least 1 sample. Nothing
        for the current rate. */
    void setSampleRate (float newRate);

    /** The ring zeroed, read index 0, write index at the delay. */
    virtual void resetMemory() noexcept;

    /** Takes over the other line's ring: capacity, indices, delay and contents. Lines of equal
        capacity are what the owners copy between; a ring larger than this line's storage is not
        taken (the line stays as it is). */
    virtual void copyMemory (const DelayLine& other) noexcept;

    //==============================================================================
    // The per-sample steps of the loops that do not keep the indices in locals.

    /** The sample at the read index. */
    T read() const noexcept { return storage.getData()[readIndex]; }

    /** Stores a sample at the write index. */
    void write (T sample) noexcept { storage.getData()[writeIndex] = sample; }

    /** Both indices one step on. */
    void advance() noexcept
    {
        if (++readIndex == capacity)
            readIndex = 0;
        if (++writeIndex == capacity)
            writeIndex = 0;
    }

    /** The ring read at a fractional distance behind the write index (0 <= distance <= capacity). */
    T readBehind (double distance) const noexcept
    {
        return readBehind (storage.getData(), capacity, writeIndex, distance);
    }

    /** A ring of the given capacity read at a fractional distance behind a write index:
        k = floor (distance), f = distance - k, a = ring[w - k], b = ring[w - k - 1] (indices mod
        the capacity), a + (b - a) f. The distance lies in 0 .. capacity. */
    static T readBehind (const T* ring, int ringCapacity, int write, double distance) noexcept
    {
        const int k = static_cast<int> (distance);
        const T f = static_cast<T> (distance - static_cast<double> (k));
        int i = write - k;
        if (i < 0)
            i += ringCapacity;
        int j = i - 1;
        if (j < 0)
            j += ringCapacity;
        const T a = ring[i];
        return a + (ring[j] - a) * f;
    }

    //==============================================================================
    /** The loops that keep the indices in locals store them back here. */
    void setIndices (int newReadIndex, int newWriteIndex) noexcept
    {
        readIndex = newReadIndex;
        writeIndex = newWriteIndex;
    }

    T* getBuffer() noexcept { return storage.getData(); }
    const T* getBuffer() const noexcept { return storage.getData(); }
    float getSampleRate() const noexcept { return sampleRate; }
    /** The ring's size in samples. */
    int getCapacity() const noexcept { return capacity; }
    /** Samples the storage holds (at least the capacity). */
    int getStorageSize() const noexcept { return static_cast<int> (storage.getSize()); }
    int getReadIndex() const noexcept { return readIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }
    int getDelay() const noexcept { return delay; }

protected:
    float sampleRate; // Hz
    HeapBlock<T> storage;
    std::int32_t capacity = 0;
    std::int32_t readIndex = 0;
    std::int32_t writeIndex = 0;
    std::int32_t delay = 0;
};

extern template class DelayLine<float>;
extern template class DelayLine<double>;

} // namespace Vantor
