#pragma once

namespace Vantor
{

/** The stateless policy of the owning containers and owning pointers of single objects:
    releasing an object deletes it, so its destructor runs. */
struct ObjectAllocator
{
    /** Deletes one heap object (null is allowed). */
    template <typename T>
    static void release (T* object) noexcept
    {
        delete object;
    }
};

} // namespace Vantor
