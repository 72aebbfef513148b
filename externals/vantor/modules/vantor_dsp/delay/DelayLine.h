#pragma once

#include "vantor_core/memory/HeapBlock.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Vantor
{

/** The circular delay line of single-precision users (the cabinet's distance delay): a ring of
    length samples with a read index that trails the write index by the delay,
    (write - read) mod length = delay. The double-precision line of the echoes and the reverb is the
    specialisation below.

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

/** The circular delay line of the echo effects and the reverb tank: a ring of doubles written at
    the write index and read at the read index, which trails it by the delay.

    The ring lives inside a reserved storage. Its capacity (the ring's size) grows by the
    delay-change rule, doubling until it exceeds the requested delay, but only ever inside the
    storage, so a delay change never allocates and may run on the audio thread; the samples the
    loops will read before writing them are cleared, so the enlarged ring sounds as a fresh one.
    The storage itself is sized by reserve and by a rate change that needs more room, both off the
    audio thread (processing stopped).

    Invariants: 1 <= delay < capacity <= storage size, and delay == (write - read) mod capacity,
    for every line that holds storage. A line built with a delay below 1 holds none and ignores
    delay changes until it is given storage by reserve. */
template <>
class DelayLine<double>
{
public:
    /** A ring of twice the delay (none for a delay below 1), zero-filled, read index 0, write
        index at the delay; the storage is the ring. */
    DelayLine (float sampleRate, int delay);
    virtual ~DelayLine();

    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    /** ceil (samples) as a delay: 0 when that is below 1, not below 2^31 or not a number. */
    static int toDelaySamples (double samples) noexcept;

    /** Sizes the storage for delays up to maximumDelay: the capacity the doubling rule reaches
        from the ring's current capacity (never less than that capacity). The ring keeps its
        contents. Allocates: only while processing is stopped. */
    void reserve (int maximumDelay);

    /** The delay-change rule, inside the storage: the delay is clamped to 1 .. storage - 1;
        nothing happens when it equals the current one. A delay below the capacity keeps the ring
        and its contents (the echo jumps to the new time at once); a longer one doubles the
        capacity until it exceeds the delay, moves the write index to the old delay and clears
        what the ring holds between the new read index and the write index. Never allocates. */
    void setDelay (int newDelay) noexcept;

    /** Keeps the delay in milliseconds: ms = delay / old rate * 1000 and the new delay
        ceil (rate * ms / 1000), both in single precision, by the delay-change rule (the storage
        grows first when it cannot hold it). Nothing for the current rate. */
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
    double read() const noexcept { return storage.getData()[readIndex]; }

    /** Stores a sample at the write index. */
    void write (double sample) noexcept { storage.getData()[writeIndex] = sample; }

    /** Both indices one step on. */
    void advance() noexcept
    {
        if (++readIndex == capacity)
            readIndex = 0;
        if (++writeIndex == capacity)
            writeIndex = 0;
    }

    /** The ring read at a fractional distance behind the write index (0 <= distance <= capacity). */
    double readBehind (double distance) const noexcept
    {
        return readBehind (storage.getData(), capacity, writeIndex, distance);
    }

    /** A ring of the given capacity read at a fractional distance behind a write index:
        k = floor (distance), f = distance - k, a = ring[w - k], b = ring[w - k - 1] (indices mod
        the capacity), a + (b - a) f. The distance lies in 0 .. capacity. */
    static double readBehind (const double* ring, int ringCapacity, int write, double distance) noexcept
    {
        const int k = static_cast<int> (distance);
        const double f = distance - static_cast<double> (k);
        int i = write - k;
        if (i < 0)
            i += ringCapacity;
        int j = i - 1;
        if (j < 0)
            j += ringCapacity;
        const double a = ring[i];
        return a + (ring[j] - a) * f;
    }

    //==============================================================================
    /** The loops that keep the indices in locals store them back here. */
    void setIndices (int newReadIndex, int newWriteIndex) noexcept
    {
        readIndex = newReadIndex;
        writeIndex = newWriteIndex;
    }

    double* getBuffer() noexcept { return storage.getData(); }
    const double* getBuffer() const noexcept { return storage.getData(); }
    float getSampleRate() const noexcept { return sampleRate; }
    int getCapacity() const noexcept { return capacity; }
    int getStorageSize() const noexcept { return static_cast<int> (storage.getSize()); }
    int getReadIndex() const noexcept { return readIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }
    int getDelay() const noexcept { return delay; }

private:
    float sampleRate;
    HeapBlock<double> storage;
    std::int32_t capacity = 0;
    std::int32_t readIndex = 0;
    std::int32_t writeIndex = 0;
    std::int32_t delay = 0;
};

} // namespace Vantor
