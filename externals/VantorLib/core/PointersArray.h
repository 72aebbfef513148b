#pragma once

#include "VantorLib/core/Array.h"

namespace VantorLib
{

/** An array of pointers that does not own what they point to. Null slots are allowed anywhere below the count. */
template <typename T>
class PointersArray : public Array<T*>
{
public:
    using Array<T*>::move;

    /** With useEmptySlot false, as Array::move. With it true, the slots from to (included) toward from
        (excluded) are searched for a null slot, starting at to; when one is found, only the elements between to
        and that slot shift by one toward it (filling it), the moved element is placed at to and its old slot
        becomes null. When there is none, as Array::move. */
    virtual void move (int from, int to, bool useEmptySlot)
    {
        assert (from >= 0 && from < this->count && to >= 0 && to < this->count);
        if (from == to)
            return;

        if (!useEmptySlot)
        {
            this->move (from, to);
            return;
        }

        T** d = this->getData();
        const int step = from > to ? 1 : -1;

        for (int k = to; k != from; k += step)
        {
            if (d[k] != nullptr)
                continue;

            T* moved = d[from];
            if (step > 0)
                this->moveSlots (to + 1, to, k - to); // [to, k) up by one, over the null at k
            else
                this->moveSlots (k, k + 1, to - k); // (k, to] down by one, over the null at k

            d[to] = moved;
            d[from] = nullptr;
            return;
        }

        this->move (from, to);
    }

    /** Sets the count to n, growing the storage by the growth rule when needed; slots brought into use hold
        null. */
    virtual void resize (int n)
    {
        assert (n >= 0);
        this->ensureCapacity (n);

        // Slots coming into use hold null; slots dropped by a smaller count keep no stale pointers.
        const int low = n < this->count ? n : this->count;
        const int high = n < this->count ? this->count : n;
        this->zeroSlots (low, high - low);

        this->count = n;
    }
};

} // namespace VantorLib
