#pragma once

#include "vantor_core/memory/StandardAllocator.h"
#include "vantor_core/memory/Uncopyable.h"

#include <cstdint>

namespace Vantor
{

/** N owned scratch buffers of T for one block: a block size and a capacity (the samples each
    buffer holds) that only grows.

    Sized off the audio thread (construction, setBlockSize from a block-size hook); the processing
    path only reads getBuffer. Allocation failures throw std::bad_alloc from the allocator and
    leave the holder as it was before the buffer that failed. */
template <typename T, int N, typename Allocator = StandardAllocator>
class TemporaryBufferHolder : public Uncopyable
{
    static_assert (N > 0, "at least one buffer");

public:
    static constexpr int numBuffers = N;

    /** Block size and capacity initialSize, every buffer zero-filled. */
    explicit TemporaryBufferHolder (int initialSize = 512)
    {
        const int size = initialSize > 0 ? initialSize : 0;
        for (T*& buffer : buffers)
            buffer = Allocator::template allocate<T> (size);
        blockSize = initialSize;
        capacity = size;
    }

    virtual ~TemporaryBufferHolder()
    {
        for (T* buffer : buffers)
            Allocator::release (buffer);
    }

    /** Above the capacity every buffer grows to n samples (contents kept, the new tail not
        cleared) and the capacity becomes n; the block size becomes n in every case. */
    void setBlockSize (int n)
    {
        if (n > capacity)
        {
            for (T*& buffer : buffers)
                buffer = Allocator::reallocate (buffer, static_cast<std::int64_t> (n));
            capacity = n;
        }
        blockSize = n;
    }

    T* getBuffer (int index) const noexcept { return buffers[index]; }
    int getBlockSize() const noexcept { return blockSize; }
    int getCapacity() const noexcept { return capacity; }

private:
    int blockSize = 0;
    int capacity = 0;
    T* buffers[N]{};
};

} // namespace Vantor
