#pragma once

#include "VantorLib/core/ObjectAllocator.h"

namespace VantorLib
{

/** An owning pointer that hands its object on: copying one (which is what passing it by value does) moves the
    object to the new holder and leaves the source null. A receiver takes the object out with release() and owns
    it from then on; a holder that still owns an object when destroyed releases it through the allocator
    (ObjectAllocator deletes it, StandardAllocator frees a C block). */
template <typename T, typename Allocator = ObjectAllocator>
class AutoPointer
{
public:
    AutoPointer() noexcept = default;
    AutoPointer (T* objectToOwn) noexcept : object (objectToOwn) {}

    AutoPointer (AutoPointer& other) noexcept : object (other.release()) {}
    AutoPointer (AutoPointer&& other) noexcept : object (other.release()) {}

    AutoPointer& operator= (const AutoPointer&) = delete;

    ~AutoPointer()
    {
        if (object != nullptr)
            Allocator::release (object);
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    /** Gives the object up without deleting it; the holder becomes null. */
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
