#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Vantor
{

/** A circular delay line: a ring of length samples with a read index that trails the write index
    by the delay, (write - read) mod length = delay.

    Built with a delay d: a ring of 2 d zeros (none for d < 1), read index 0, write index d.

    A delay change (setDelay) keeps the ring when the new delay fits; otherwise the length doubles
    until it exceeds the delay and the ring restarts from silence, the write index taking the old
    delay. The ring lives in a storage that may be larger than the ring: reserve() makes room ahead
    of time (in a rate or block-size hook), so that a later growth within the reserved storage only
    clears it and allocates nothing, which lets the audio thread apply a delay change.

    One thread at a time. */
template <typename T>
class DelayLine
{
public:
    /** The longest delay a line takes: its ring never exceeds 2^30 samples. */
    static constexpr int maximumDelay = (1 << 30) - 1;

    DelayLine (float initialSampleRate, int initialDelay) : sampleRate (initialSampleRate)
    {
        if (initialDelay >= 1)
        {
            const int d = std::min (initialDelay, maximumDelay / 2);
            allocateStorage (2 * d);
            length = 2 * d;
            delay = d;
            writeIndex = d;
        }
    }

    virtual ~DelayLine() = default;

    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    /** Clears the ring; read index 0, write index = delay. */
    virtual void resetMemory()
    {
        std::fill_n (storage.get(), length, T (0));
        readIndex = 0;
        writeIndex = length > 0 ? delay % length : 0;
    }

    /** Takes over the other line's indices and ring contents; both rings have the same length
        (otherwise the shorter length is copied and the indices are kept in range). */
    virtual void copyMemory (const DelayLine& other)
    {
        if (&other == this)
            return;
        const int n = std::min (length, other.length);
        std::copy_n (other.storage.get(), n, storage.get());
        readIndex = length > 0 ? other.readIndex % length : 0;
        writeIndex = length > 0 ? other.writeIndex % length : 0;
    }

    /** The delay-change rule for a delay of d samples (negative counts as 0, above maximumDelay
        as maximumDelay); nothing when d is the current delay. When d does not fit (d >= length)
        the length doubles, from at least 1, until it exceeds d, the ring is cleared and the write
        index becomes the old delay. Then read index = (write - d) mod length. Allocates only when
        the grown ring exceeds the storage. */
    void setDelay (int newDelay)
    {
        const int d = std::clamp (newDelay, 0, maximumDelay);
        if (d == delay)
            return;

        if (d >= length)
        {
            const int grown = grownLength (length, d);
            if (grown > storageSize)
                allocateStorage (grown);
            std::fill_n (storage.get(), grown, T (0));
            length = grown;
            writeIndex = delay % length;
        }
        readIndex = ((writeIndex - d) % length + length) % length;
        delay = d;
    }

    /** Makes room for the ring that a delay of d samples would grow to from the current length,
        so that setDelay up to d allocates nothing. Never shrinks; the ring is unchanged. */
    void reserve (int d)
    {
        const int wanted = grownLength (length, std::clamp (d, 0, maximumDelay));
        if (wanted > storageSize)
        {
            auto fresh = std::make_unique<T[]> (static_cast<std::size_t> (wanted));
            std::copy_n (storage.get(), length, fresh.get());
            storage = std::move (fresh);
            storageSize = wanted;
        }
    }

    /** The length the ring takes for a delay of d: the current one when d fits, else doubled
        from at least 1 until it exceeds d. */
    static int grownLength (int currentLength, int d) noexcept
    {
        if (d < currentLength)
            return currentLength;
        std::int64_t grown = std::max (currentLength, 1);
        while (grown <= d)
            grown *= 2;
        return static_cast<int> (grown);
    }

    float getSampleRate() const noexcept { return sampleRate; }
    int getLength() const noexcept { return length; }
    int getDelay() const noexcept { return delay; }
    int getReadIndex() const noexcept { return readIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }
    /** Samples the storage holds (at least the length). */
    int getStorageSize() const noexcept { return storageSize; }
    const T* getBuffer() const noexcept { return storage.get(); }

protected:
    void allocateStorage (int size)
    {
        storage = std::make_unique<T[]> (static_cast<std::size_t> (size));
        storageSize = size;
    }

    float sampleRate; // Hz
    std::unique_ptr<T[]> storage;
    int storageSize = 0;
    int length = 0;
    int readIndex = 0;
    int writeIndex = 0;
    int delay = 0;
};

} // namespace Vantor
