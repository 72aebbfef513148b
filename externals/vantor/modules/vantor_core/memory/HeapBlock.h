#pragma once

#include "vantor_core/memory/StandardAllocator.h"
#include "vantor_core/memory/Uncopyable.h"

#include <cstdint>
#include <cstring>

namespace Vantor
{

/** Owned raw storage for a number of elements of T.

    A heap block never runs a constructor or destructor of T: it is the storage beneath the
    arrays and, as HeapBlock<unsigned char>, the byte buffer of the system. Fresh storage is
    zero-filled, and so is storage added by resize() unless the caller asks otherwise. */
template <typename T, typename Allocator = StandardAllocator>
class HeapBlock : public Uncopyable
{
public:
    /** No storage, size 0. */
    HeapBlock() noexcept = default;

    /** Zero-filled storage for a number of elements; none for 0 or less. The size is set to the
        argument in both cases. */
    explicit HeapBlock (std::int64_t numElements)
        : data (Allocator::template allocate<T> (numElements)), size (numElements)
    {
    }

    virtual ~HeapBlock() { Allocator::release (data); }

    /** The storage (null when there is none). */
    T* getData() noexcept { return data; }
    const T* getData() const noexcept { return data; }

    /** The number of elements the storage holds. */
    std::int64_t getSize() const noexcept { return size; }

    /** Resizes the storage to a number of elements, keeping the leading ones.

        Nothing happens when the size is unchanged; 0 (or less) releases the storage. Elements
        added by growing are zero-filled unless zeroFillAddedElements is false (for callers
        that overwrite them at once). */
    void resize (std::int64_t numElements, bool zeroFillAddedElements = true)
    {
        if (numElements < 0)
            numElements = 0;
        if (numElements == size)
            return;

        if (numElements == 0)
        {
            Allocator::release (data);
            data = nullptr;
            size = 0;
            return;
        }

        const std::int64_t kept = size > 0 && data != nullptr ? size : 0;
        data = Allocator::reallocate (data, numElements);
        if (zeroFillAddedElements && numElements > kept)
            std::memset (static_cast<void*> (data + kept), 0,
                         static_cast<std::size_t> (numElements - kept) * sizeof (T));
        size = numElements;
    }

private:
    T* data = nullptr;
    std::int64_t size = 0;
};

} // namespace Vantor
