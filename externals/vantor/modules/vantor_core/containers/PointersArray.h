#pragma once

#include "vantor_core/containers/Array.h"

#include <cassert>
#include <cstring>

namespace Vantor
{

/** An array of pointers that never deletes what its slots point to. Null slots are legal
    anywhere below the count. Listener lists and the bucket tables of the hash maps are
    pointer arrays. */
template <typename T>
class PointersArray : public Array<T*>
{
public:
    /** An empty array with room for a number of pointers (16 by default). */
    explicit PointersArray (int initialCapacity = 16) : Array<T*> (initialCapacity) {}

    using Array<T*>::move;

    /** Moves the element at one position to another; the count never changes.

        Without useEmptySlot this is move (from, to). With it, only the run between the target
        and the nearest null slot on the way towards from is shifted, the element is stored at
        the target and its old position becomes null; with no null slot on the way, the whole
        stretch shifts as in move (from, to). */
    virtual void move (int from, int to, bool useEmptySlot)
    {
        assert (from >= 0 && from < this->getSize() && to >= 0 && to < this->getSize());
        if (from == to)
            return;
        if (!useEmptySlot)
        {
            move (from, to);
            return;
        }

        T** slots = this->getData();
        if (from > to)
        {
            for (int k = to; k < from; ++k)
            {
                if (slots[k] == nullptr)
                {
                    T* const element = slots[from];
                    std::memmove (slots + to + 1, slots + to, sizeof (T*) * static_cast<size_t> (k - to));
                    slots[to] = element;
                    slots[from] = nullptr;
                    return;
                }
            }
        }
        else
        {
            for (int k = to; k > from; --k)
            {
                if (slots[k] == nullptr)
                {
                    T* const element = slots[from];
                    std::memmove (slots + k, slots + k + 1, sizeof (T*) * static_cast<size_t> (to - k));
                    slots[to] = element;
                    slots[from] = nullptr;
                    return;
                }
            }
        }
        move (from, to);
    }

    /** Sets the count (0 or more). Growing beyond the capacity reallocates to (3 * n) / 2 + 1
        slots; positions from the old count up to n hold null afterwards. Shrinking drops the
        pointers beyond n; the storage never shrinks. */
    virtual void resize (int newCount)
    {
        assert (newCount >= 0);
        const int count = this->getSize();
        this->ensureCapacity (newCount);
        if (newCount < count)
            this->zeroSlots (newCount, count);
        else
            this->zeroSlots (count, newCount);
        this->setSizeInternal (newCount);
    }
};

} // namespace Vantor
