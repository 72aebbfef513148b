#pragma once

#include "vantor_core/memory/ObjectAllocator.h"

namespace Vantor
{

/** Owns one object on its way to a new owner. Copying an AutoPointer (which is what passing
    one by value does) moves the object into the copy and leaves the source empty; an emptied
    holder deletes nothing. Receivers take the object out with release(). */
template <typename T, typename Allocator = ObjectAllocator>
class AutoPointer
{
public:
    AutoPointer() noexcept = default;

    /** Takes over the object (null is allowed). */
    AutoPointer (T* objectToOwn) noexcept : object (objectToOwn) {}

    /** Takes the object from the source, which becomes empty. */
    AutoPointer (AutoPointer& source) noexcept : object (source.release()) {}
    AutoPointer (AutoPointer&& source) noexcept : object (source.release()) {}

    AutoPointer& operator= (const AutoPointer&) = delete;

    ~AutoPointer() { Allocator::release (object); }

    /** The held pointer; the holder stays the owner. */
    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    /** Gives the object up: the caller becomes its owner and this holder is empty. */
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
