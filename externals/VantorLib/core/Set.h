#pragma once

#include "VantorLib/core/Array.h"

namespace VantorLib
{

/** An array in which no two elements are equal: insertions of an element equal to one present are refused. */
template <typename T>
class Set : public Array<T>
{
public:
    /** False and no change when an equal element is present; else as Array::insert. */
    bool insert (int position, const T& value) override
    {
        if (this->contains (value))
            return false;
        return Array<T>::insert (position, value);
    }

    bool insertFirst (const T& value) override { return this->insert (0, value); }
    bool insertLast (const T& value) override { return this->insert (this->count, value); }

    /** Inserts the other array's element i through insert at position + i, whether or not the earlier ones were
        refused; a refusal leaves fewer elements than that, so the position is held to the count. True only when
        every element was inserted (so also when the other array is empty). */
    bool insertAll (int position, const Array<T>& other) override
    {
        assert (position >= 0 && position <= this->count);

        if (&other == this)
        {
            const Array<T> copy (other);
            return insertAll (position, copy);
        }

        bool insertedAll = true;
        for (int i = 0; i < other.size(); ++i)
        {
            int target = position + i;
            if (target > this->count)
                target = this->count;

            if (!this->insert (target, other[i]))
                insertedAll = false;
        }
        return insertedAll;
    }

    /** Adds each element through add; true only when every element was added (so also when it is empty). */
    bool addAll (const Array<T>& other) override
    {
        if (&other == this)
        {
            const Array<T> copy (other);
            return addAll (copy);
        }

        bool addedAll = true;
        for (int i = 0; i < other.size(); ++i)
            if (!this->add (other[i]))
                addedAll = false;
        return addedAll;
    }
};

} // namespace VantorLib
