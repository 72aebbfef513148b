#pragma once

#include "VantorLib/core/ObjectAllocator.h"

namespace VantorLib
{

/** Sole owner of one object (or of none). The object is released through the allocator when the pointer is
    destroyed or given another object. */
template <typename T, typename Allocator = ObjectAllocator>
class ScopedPointer
{
public:
    ScopedPointer() noexcept = default;
    ScopedPointer (T* objectToOwn) noexcept : object (objectToOwn) {}

    ~ScopedPointer()
    {
        if (object != nullptr)
            Allocator::release (object);
    }

    ScopedPointer (const ScopedPointer&) = delete;
    ScopedPointer& operator= (const ScopedPointer&) = delete;

    /** Takes the new object; the previous one (when different) is deleted after the new one is stored. */
    ScopedPointer& operator= (T* newObject) noexcept
    {
        if (newObject != object)
        {
            T* previous = object;
            object = newObject;
            if (previous != nullptr)
                Allocator::release (previous);
        }
        return *this;
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    /** Gives the object up without deleting it; the pointer becomes null. */
    T* release() noexcept
    {
        T* o = object;
        object = nullptr;
        return o;
    }

private:
    T* object = nullptr;
};

} // namespace VantorLib
