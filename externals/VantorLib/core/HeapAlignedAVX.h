#pragma once

#include <cstddef>
#include <new>

namespace VantorLib
{

/** An empty base whose class-level allocation gives every heap instance of a derived class zero-filled storage
    aligned to 32 bytes (or to the class's own alignment when that is larger), and whose release function frees it.

    `new Derived (…)` thus builds the object on zeroed, aligned storage; when the constructor throws, the
    new-expression releases the storage through the matching release function, and deleting the object through a
    base with a virtual destructor releases it through the same function. Allocation failure throws std::bad_alloc. */
class HeapAlignedAVX
{
public:
    static constexpr std::size_t alignment = 32;

    static void* operator new (std::size_t size) { return allocate (size, alignment); }
    static void* operator new (std::size_t size, std::align_val_t classAlignment)
    {
        return allocate (size, alignmentFor (classAlignment));
    }

    static void operator delete (void* storage) noexcept { release (storage, alignment); }
    static void operator delete (void* storage, std::align_val_t classAlignment) noexcept
    {
        release (storage, alignmentFor (classAlignment));
    }

protected:
    HeapAlignedAVX() = default;
    ~HeapAlignedAVX() = default;

private:
    static std::size_t alignmentFor (std::align_val_t classAlignment) noexcept
    {
        const auto requested = static_cast<std::size_t> (classAlignment);
        return requested > alignment ? requested : alignment;
    }

    static void* allocate (std::size_t size, std::size_t bytesAlignment);
    static void release (void* storage, std::size_t bytesAlignment) noexcept;
};

} // namespace VantorLib
