#pragma once

#include "vantor_core/math/ScaleType.h"

namespace Vantor
{

/** Static element functions over a raw element pointer. */
class Arrays
{
public:
    Arrays() = delete;

    /** Moves the element at one index to another by assignment: the elements in between shift
        one place towards the from index. Nothing happens when the indices are equal. */
    template <typename T, typename IndexType>
    static void moveElementByAssignment (T* elements, IndexType from, IndexType to)
    {
        if (from == to)
            return;

        const T moved (elements[from]);
        if (to < from)
        {
            for (IndexType k = from; k > to; --k)
                elements[k] = elements[k - 1];
        }
        else
        {
            for (IndexType k = from; k < to; ++k)
                elements[k] = elements[k + 1];
        }
        elements[to] = moved;
    }

    /** Exchanges two elements by assignment; the indices may be equal. */
    template <typename T, typename IndexType>
    static void swapElement (T* elements, IndexType first, IndexType second)
    {
        const T copy (elements[first]);
        elements[first] = elements[second];
        elements[second] = copy;
    }

    /** Blends other into values in place, sample by sample: values[i] = f * other[i] + (1 - f) *
        values[i], with f the scale curve (curve factor 9, break value 0.1, evaluated in T) at a
        position x that starts at start, is held at 1 from above (never from below) and grows by
        step after every sample. f = 0 keeps values, f = 1 gives other. A count of 0 or less does
        nothing. Instances: float and double samples with int counts (ArraysCrossfade.cpp). */
    template <typename T, typename IndexType>
    static void crossfade (T* values, const T* other, IndexType count, T step, ScaleType curve, T start) noexcept;
};

} // namespace Vantor
