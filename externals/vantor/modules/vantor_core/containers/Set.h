#pragma once

#include "vantor_core/containers/Array.h"

#include <algorithm>

namespace Vantor
{

/** An array that refuses to hold two equal elements.

    Every insertion first searches the whole set with the element type's ==; add and
    addIfMissing reach insertLast through the virtual table and so refuse duplicates as well.
    The removals, move, swapElement, equals and countOccurrences are the array's. */
template <typename T>
class Set : public Array<T>
{
public:
    explicit Set (int initialCapacity = 16) : Array<T> (initialCapacity) {}

    /** Assigns the value to the element at an index, unless an equal element is anywhere in
        the set (at the index itself included): then false and nothing changes. */
    bool set (int index, const T& value) override
    {
        if (this->contains (value))
            return false;
        return Array<T>::set (index, value);
    }

    bool insert (int index, const T& value) override
    {
        if (this->contains (value))
            return false;
        return Array<T>::insert (index, value);
    }

    bool insertFirst (const T& value) override
    {
        if (this->contains (value))
            return false;
        insert (0, value);
        return true;
    }

    bool insertLast (const T& value) override
    {
        if (this->contains (value))
            return false;
        insert (this->getSize(), value);
        return true;
    }

    /** Inserts each element of the source at index + its position in the source, through the
        virtual insert; the position advances for refused elements too. True when every element
        was inserted (also for an empty source). */
    bool insertAll (int index, const Array<T>& source) override
    {
        bool all = true;
        const int count = source.getSize();
        for (int i = 0; i < count && i < source.getSize(); ++i)
        {
            // A refused element can leave the next position beyond the end: insert at the end.
            const int position = std::min (index + i, this->getSize());
            if (!insert (position, source[i]))
                all = false;
        }
        return all;
    }

    /** Adds each element of the source through the virtual add; true when every element was
        added (also for an empty source). */
    bool addAll (const Array<T>& source) override
    {
        bool all = true;
        const int count = source.getSize();
        for (int i = 0; i < count && i < source.getSize(); ++i)
            if (!this->add (source[i]))
                all = false;
        return all;
    }
};

} // namespace Vantor
