#pragma once

#include "VantorLib/core/AutoPointer.h"
#include "VantorLib/core/StandardAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VantorLib
{

/** The base of the interpolators: the sample arrays x (ascending) and y and their length n. It owns both arrays
    (C blocks) and frees them when destroyed. */
template <typename T>
class Interpolator
{
public:
    using Samples = AutoPointer<T, StandardAllocator>;

    virtual ~Interpolator()
    {
        StandardAllocator::release (x);
        StandardAllocator::release (y);
    }

    Interpolator (const Interpolator&) = delete;
    Interpolator& operator= (const Interpolator&) = delete;

    /** A fresh C block holding a copy of n samples (empty when n <= 0), for an interpolator to own. */
    static Samples copyOf (const T* samples, std::int32_t n) noexcept
    {
        if (n <= 0)
            return Samples();
        T* copy = static_cast<T*> (StandardAllocator::allocateZeroed (static_cast<std::size_t> (n), sizeof (T)));
        std::memcpy (copy, samples, static_cast<std::size_t> (n) * sizeof (T));
        return Samples (copy);
    }

    const T* getX() const noexcept { return x; }
    const T* getY() const noexcept { return y; }
    std::int32_t getCount() const noexcept { return count; }

protected:
    /** Takes both arrays out of their owning pointers, which are left empty. */
    Interpolator (Samples& xToOwn, Samples& yToOwn, std::int32_t n) noexcept
        : x (xToOwn.release()), y (yToOwn.release()), count (n)
    {
    }

    T* x;
    T* y;
    std::int32_t count;
};

} // namespace VantorLib
