/*
 * Moves and resizes a ring of samples inside a larger block of storage. Reserving and rate changes
 * may enlarge that block; a delay change only uses what is there, so room must be reserved before
 * a longer delay is set. The indices are kept so that the read index trails the write index by the
 * delay, wrapped at the capacity.
 */
#include "vantor_dsp/delay/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vantor
{

namespace
{
// The largest ring: doubling stops here, so no capacity overflows an int.
constexpr int largestCapacity = 1 << 30;

void clear (double* ring, int from, int count) noexcept
{
    std::memset (ring + from, 0, static_cast<std::size_t> (count) * sizeof (double));
}
} // namespace

DelayLine<double>::DelayLine (float rate, int initialDelay)
    : sampleRate (rate), storage (initialDelay >= 1 && initialDelay < largestCapacity / 2 ? 2 * initialDelay : 0)
{
    capacity = static_cast<std::int32_t> (storage.getSize());
    delay = capacity > 0 ? initialDelay : 0;
    writeIndex = delay;
}

DelayLine<double>::~DelayLine() = default;

int DelayLine<double>::toDelaySamples (double samples) noexcept
{
    const double rounded = std::ceil (samples);
    // The negated comparison also catches NaN. 22050.2 gives 22051, while 0 and 2^31 give 0.
    if (!(rounded >= 1.0) || rounded >= 2147483648.0)
        return 0;
    return static_cast<int> (rounded);
}

void DelayLine<double>::reserve (int maximumDelay)
{
    std::int64_t size = std::max (capacity, 1);
    while (size <= maximumDelay && size < largestCapacity)
        size *= 2;
    size = std::max<std::int64_t> (size, capacity);
    // Leading elements are kept (the ring), added ones zero-filled.
    storage.resize (size);
}

void DelayLine<double>::setDelay (int newDelay) noexcept
{
    const int limit = getStorageSize() - 1;
    if (limit < 1)
        return;
    newDelay = std::clamp (newDelay, 1, limit);
    if (newDelay == delay)
        return;

    if (newDelay >= capacity)
    {
        int grown = std::max (capacity, 1);
        while (grown <= newDelay)
            grown = grown > limit / 2 ? limit + 1 : grown * 2;
        capacity = grown;
        writeIndex = delay;

        // The loops read the d + 1 samples up to the write index before they write them: clear
        // those, so the enlarged ring reads as zeros.
        const int count = newDelay + 1;
        // With capacity 8, delay 4, storage 16 and a new delay of 10, the write index is 4 and
        // start is -7: slots 0 to 3 and 9 to 15 are cleared. Slots 4 to 8 keep old samples but are
        // overwritten before they are read.
        const int start = writeIndex - count;
        double* ring = storage.getData();
        if (start >= 0)
            clear (ring, start, count);
        else
        {
            clear (ring, 0, writeIndex);
            clear (ring, capacity + start, -start);
        }
    }

    readIndex = writeIndex - newDelay;
    if (readIndex < 0)
        readIndex += capacity;
    delay = newDelay;
}

void DelayLine<double>::setSampleRate (float newRate)
{
    if (newRate == sampleRate)
        return;

    const float milliseconds = std::max (static_cast<float> (delay) / sampleRate * 1000.0f, 0.0f);
    // Rounding up can lengthen the delay: 100 samples at 48000 Hz become 92 at 44100 Hz, and 101
    // when changed back.
    const int newDelay = toDelaySamples (static_cast<double> (std::ceil (newRate * milliseconds / 1000.0f)));
    if (newDelay >= 1 && newDelay >= getStorageSize())
        reserve (newDelay);
    setDelay (newDelay);
    sampleRate = newRate;
}

void DelayLine<double>::resetMemory() noexcept
{
    if (capacity > 0)
        clear (storage.getData(), 0, capacity);
    readIndex = 0;
    writeIndex = delay;
}

void DelayLine<double>::copyMemory (const DelayLine& other) noexcept
{
    // The storage sets the limit here, not the capacity, so a larger ring is accepted if it fits.
    // The sample rate is not copied.
    if (&other == this || other.capacity > getStorageSize())
        return;
    capacity = other.capacity;
    readIndex = other.readIndex;
    writeIndex = other.writeIndex;
    delay = other.delay;
    if (capacity > 0)
        std::memcpy (storage.getData(), other.storage.getData(), static_cast<std::size_t> (capacity) * sizeof (double));
}

} // namespace Vantor
