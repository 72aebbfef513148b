#pragma once

#include "vantor_core/memory/HeapBlock.h"

#include <algorithm>
#include <cstring>

namespace Vantor
{

/** The latest `size` values of a stream, oldest first, readable as one contiguous array.

    Writing behaves as if the contents moved one place towards the start per value, with the new
    value stored last; underneath it is a ring kept twice over (every value is stored at its ring
    position and again one size further on), so a write costs two stores instead of a move of the
    whole contents, and getData() always points at `size` contiguous values. Only construction
    allocates. */
template <typename T>
class CircularBuffer
{
public:
    /** A buffer of a number of zeros (none for 0 or less). */
    explicit CircularBuffer (int numValues)
        : size (numValues > 0 ? numValues : 0), data (2 * static_cast<std::int64_t> (size))
    {
    }

    virtual ~CircularBuffer() = default;

    CircularBuffer (const CircularBuffer&) = delete;
    CircularBuffer& operator= (const CircularBuffer&) = delete;

    /** Drops the oldest value and appends one. */
    virtual void write (T value) noexcept
    {
        if (size == 0)
            return;
        T* values = data.getData();
        values[start] = value;
        values[start + size] = value;
        start = start + 1 == size ? 0 : start + 1;
    }

    /** Drops the oldest n values and appends n values in order; of more than `size` values only the
        last `size` are kept. Nothing for n below 1. */
    virtual void write (const T* values, int n) noexcept
    {
        if (n < 1 || size == 0)
            return;
        if (n > size)
        {
            values += n - size;
            n = size;
        }

        // The stretch up to the end of the ring, then the rest from its start; each into both copies.
        const int first = std::min (n, size - start);
        copy (values, start, first);
        copy (values + first, 0, n - first);
        start += n;
        if (start >= size)
            start -= size;
    }

    /** The `size` values, oldest first; valid until the next write. Null for an empty buffer. */
    const T* getData() const noexcept { return size > 0 ? data.getData() + start : nullptr; }

    int getSize() const noexcept { return size; }

    /** Every value becomes zero. */
    void clear() noexcept
    {
        if (size > 0)
            std::memset (static_cast<void*> (data.getData()), 0, 2 * static_cast<std::size_t> (size) * sizeof (T));
        start = 0;
    }

private:
    void copy (const T* values, int position, int n) noexcept
    {
        if (n < 1)
            return;
        T* ring = data.getData();
        std::memcpy (ring + position, values, static_cast<std::size_t> (n) * sizeof (T));
        std::memcpy (ring + position + size, values, static_cast<std::size_t> (n) * sizeof (T));
    }

    int size;
    HeapBlock<T> data;
    int start = 0; // ring position of the oldest value
};

} // namespace Vantor
