#pragma once

#include "VantorLib/core/StandardAllocator.h"
#include "VantorLib/core/Uncopyable.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VantorLib
{

/** Raw storage for a number of T slots. It never constructs or destroys elements: the owning array does that,
    and relocates elements by raw memory moves. Slots added by a growth are zeroed. */
template <typename T, typename Allocator = StandardAllocator>
class HeapBlock : public Uncopyable
{
public:
    static_assert (alignof (T) <= alignof (std::max_align_t), "the C allocator cannot align this element type");

    HeapBlock() noexcept = default;

    /** A block of numSlots zeroed slots (none when numSlots is 0 or less). */
    explicit HeapBlock (int64_t numSlots) noexcept { setCapacity (numSlots); }

    /** Frees the storage; the elements must have been destroyed by the owner. */
    virtual ~HeapBlock() { Allocator::release (items); }

    T* getData() const noexcept { return items; }
    int64_t getCapacity() const noexcept { return capacity; }

    /** Reallocates to exactly newCapacity slots, zeroing the slots added; 0 or less frees the storage. */
    void setCapacity (int64_t newCapacity) noexcept
    {
        if (newCapacity <= 0)
        {
            release();
            return;
        }

        if (newCapacity == capacity)
            return;

        const auto newBytes = static_cast<std::size_t> (newCapacity) * sizeof (T);
        auto* newItems = static_cast<T*> (Allocator::reallocate (static_cast<void*> (items), newBytes));

        if (newCapacity > capacity)
            std::memset (static_cast<void*> (newItems + capacity), 0,
                         static_cast<std::size_t> (newCapacity - capacity) * sizeof (T));

        items = newItems;
        capacity = newCapacity;
    }

    /** Frees the storage: no slots remain. */
    void release() noexcept
    {
        Allocator::release (items);
        items = nullptr;
        capacity = 0;
    }

private:
    T* items = nullptr;
    int64_t capacity = 0;
};

} // namespace VantorLib
