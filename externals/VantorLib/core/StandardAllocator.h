#pragma once

#include <cstddef>
#include <cstdlib>

namespace VantorLib
{

/** Allocation policy over the C allocator: raw, zeroed storage that is released without running destructors.

    It is the storage policy of every heap block, and the release policy of owning pointers to plain number
    blocks made with malloc or calloc. A request that the C allocator cannot satisfy ends the program: the
    containers have no failure path for growth. */
struct StandardAllocator
{
    /** Zeroed storage for numItems items of itemSize bytes; null only when nothing was asked for. */
    static void* allocateZeroed (std::size_t numItems, std::size_t itemSize) noexcept
    {
        if (numItems == 0 || itemSize == 0)
            return nullptr;

        void* p = std::calloc (numItems, itemSize);
        if (p == nullptr)
            std::abort();
        return p;
    }

    /** Resizes a block to newBytes; the bytes beyond the old size are left to the caller to initialise. */
    static void* reallocate (void* block, std::size_t newBytes) noexcept
    {
        if (newBytes == 0)
        {
            std::free (block);
            return nullptr;
        }

        void* p = std::realloc (block, newBytes);
        if (p == nullptr)
            std::abort();
        return p;
    }

    /** Frees a block (null is allowed). */
    template <typename T>
    static void release (T* block) noexcept
    {
        std::free (const_cast<void*> (static_cast<const void*> (block)));
    }
};

} // namespace VantorLib
