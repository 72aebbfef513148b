#pragma once

#include "vantor_core/memory/ObjectAllocator.h"

namespace Vantor
{

/** Owns one object (or nothing) and deletes it through the allocator when it goes out of
    scope. ObjectAllocator deletes an object; StandardAllocator frees a raw block. */
template <typename T, typename Allocator = ObjectAllocator>
class ScopedPointer
{
public:
    ScopedPointer() noexcept = default;

    /** Takes over the object (null is allowed). */
    ScopedPointer (T* objectToOwn) noexcept : object (objectToOwn) {}

    ScopedPointer (const ScopedPointer&) = delete;
    ScopedPointer& operator= (const ScopedPointer&) = delete;

    ~ScopedPointer() { Allocator::release (object); }

    /** Takes over another object: the new pointer is stored first, then the previously held
        object is deleted. Assigning the held pointer again does nothing. */
    ScopedPointer& operator= (T* newObject)
    {
        if (newObject != object)
        {
            T* const previous = object;
            object = newObject;
            Allocator::release (previous);
        }
        return *this;
    }

    /** The held pointer; the holder stays the owner. */
    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    /** Gives the object up without deleting it: the caller becomes its owner. */
    T* release() noexcept
    {
        T* const released = object;
        object = nullptr;
        return released;
    }

private:
    T* object = nullptr;
};

} // namespace Vantor
