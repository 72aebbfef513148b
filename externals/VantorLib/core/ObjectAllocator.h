#pragma once

namespace VantorLib
{

/** Release policy for whole objects made with new: releasing deletes the object, so its (virtual) destructor
    runs. Used for the elements an owning container or owning pointer holds. */
struct ObjectAllocator
{
    template <typename T>
    static void release (T* object) noexcept
    {
        delete object;
    }
};

} // namespace VantorLib
