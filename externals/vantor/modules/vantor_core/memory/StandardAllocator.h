#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace Vantor
{

/** The stateless allocation policy of raw buffers over the C heap.

    Allocation is zero-filled (calloc), reallocation keeps the leading bytes (realloc) and
    release frees the block without running any destructor. A request that cannot be met, or
    whose byte count does not fit in memory, throws std::bad_alloc and leaves the caller's
    block untouched. */
struct StandardAllocator
{
    /** Zero-filled storage for a number of elements; null for a count of 0 or less. */
    template <typename T>
    static T* allocate (std::int64_t count)
    {
        if (count <= 0)
            return nullptr;
        checkCount<T> (count);
        void* data = std::calloc (static_cast<std::size_t> (count), sizeof (T));
        if (data == nullptr)
            throw std::bad_alloc();
        return static_cast<T*> (data);
    }

    /** Resizes a block to a number of elements, keeping the bytes of the leading ones.
        The added bytes are not initialised. A count of 0 or less frees the block. */
    template <typename T>
    static T* reallocate (T* data, std::int64_t count)
    {
        if (count <= 0)
        {
            release (data);
            return nullptr;
        }
        checkCount<T> (count);
        void* resized = std::realloc (static_cast<void*> (data), static_cast<std::size_t> (count) * sizeof (T));
        if (resized == nullptr)
            throw std::bad_alloc();
        return static_cast<T*> (resized);
    }

    /** Frees a block (null is allowed); no destructor runs. */
    template <typename T>
    static void release (T* data) noexcept
    {
        std::free (const_cast<void*> (static_cast<const void*> (data)));
    }

private:
    template <typename T>
    static void checkCount (std::int64_t count)
    {
        constexpr auto maxCount = static_cast<std::uint64_t> (std::numeric_limits<std::size_t>::max() / sizeof (T));
        if (static_cast<std::uint64_t> (count) > maxCount)
            throw std::bad_alloc();
    }
};

} // namespace Vantor
