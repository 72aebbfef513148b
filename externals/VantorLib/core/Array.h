#pragma once

#include "VantorLib/core/ElementTraits.h"
#include "VantorLib/core/HeapBlock.h"
#include "VantorLib/core/StandardAllocator.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace VantorLib
{

/** A growable array of values with virtual operations.

    Elements live contiguously in slots 0 … size() − 1 of a zeroed heap block; a new array has 16 slots. When an
    operation needs n slots and fewer are there, the capacity becomes n × 3 / 2 + 1; the storage never shrinks
    except through clear(). Elements are relocated inside the storage by raw memory moves, so an element type
    must be trivially relocatable (String, Variant, NamedVariant, pointers and plain records all are), and an
    all-zero slot must be a valid empty value of it (null String, null Variant, null pointer).

    The convenience operations (insertFirst, add, removeFirst, the occurrence removals, …) call insert and remove
    through their virtual slots, so a subclass overriding those changes every path.

    Indices are the caller's to keep in range (asserted): 0 ≤ index < size() for access and removal,
    0 ≤ position ≤ size() for insertion, from ≤ end ≤ size() for removeRange, index ≤ size() for removeFrom. */
template <typename T>
class Array
{
public:
    using ElementType = T;

    /** An empty array with 16 zeroed slots. */
    Array() noexcept : block (16) {}

    /** An array with the same capacity as the other, holding copies of its elements. */
    Array (const Array& other) : block (other.block.getCapacity())
    {
        T* d = getData();
        for (int i = 0; i < other.count; ++i)
            new (d + i) T (other.getData()[i]);
        count = other.count;
    }

    Array& operator= (const Array&) = delete;

    virtual ~Array() { destroyRange (0, count); }

    //==============================================================================
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int64_t getCapacity() const noexcept { return block.getCapacity(); }

    T* getData() const noexcept { return block.getData(); }
    T* begin() const noexcept { return getData(); }
    T* end() const noexcept { return getData() + count; }

    T& operator[] (int index) noexcept
    {
        assert (index >= 0 && index < count);
        return getData()[index];
    }

    const T& operator[] (int index) const noexcept
    {
        assert (index >= 0 && index < count);
        return getData()[index];
    }

    /** Index of the first element equal to the value, or −1. */
    int indexOf (const T& value) const noexcept
    {
        const T* d = getData();
        for (int i = 0; i < count; ++i)
            if (ElementTraits<T>::equal (d[i], value))
                return i;
        return -1;
    }

    bool contains (const T& value) const noexcept { return indexOf (value) >= 0; }

    //==============================================================================
    /** True when both hold the same number of elements and the elements at each index are equal. */
    virtual bool equals (const Array& other) const
    {
        if (count != other.count)
            return false;

        for (int i = 0; i < count; ++i)
            if (!ElementTraits<T>::equal (getData()[i], other.getData()[i]))
                return false;
        return true;
    }

    /** Assigns the value to the element at index (nothing when the value is that element itself). */
    virtual bool set (int index, const T& value)
    {
        assert (index >= 0 && index < count);
        T& slot = getData()[index];
        if (&slot != &value)
            slot = value;
        return true;
    }

    /** Removes every occurrence of each element of the other array, taken in order. */
    virtual void removeAll (const Array& other)
    {
        if (&other == this)
        {
            if constexpr (ElementTraits<T>::comparesByIdentity)
            {
                while (count > 0)
                    this->remove (0);
            }
            else
            {
                const Array copy (other);
                removeAll (copy);
            }
            return;
        }

        for (int i = 0; i < other.count; ++i)
            this->removeAllOccurences (other.getData()[i]);
    }

    /** Keeps only the elements equal to some element of the other array. An element that is found nowhere, not
        even by a removal of its own copy (a null String, a null Variant, a record compared by identity), is
        removed at its index so that the walk always ends. */
    virtual void retainAll (const Array& other)
    {
        int i = 0;
        while (i < count)
        {
            if (other.contains (getData()[i]))
            {
                ++i;
                continue;
            }

            if constexpr (ElementTraits<T>::comparesByIdentity)
            {
                this->remove (i);
            }
            else
            {
                const T copy (getData()[i]);
                if (!this->removeAllOccurences (copy))
                    this->remove (i);
            }
        }
    }

    /** Destroys every element and frees the storage: no slots remain. */
    virtual void clear()
    {
        destroyRange (0, count);
        count = 0;
        block.release();
    }

    /** Destroys every element and leaves a zero value in its slot; the count is unchanged. */
    virtual void zeroFill()
    {
        destroyRange (0, count);
        zeroSlots (0, count);
    }

    /** Inserts a copy of the value at position, moving the following elements up by one. */
    virtual bool insert (int position, const T& value)
    {
        assert (position >= 0 && position <= count);

        // The value may be one of our own elements: copy it before the storage moves or grows.
        alignas (T) unsigned char copy[sizeof (T)];
        new (copy) T (value);

        ensureCapacity (static_cast<int64_t> (count) + 1);
        moveSlots (position + 1, position, count - position);
        zeroSlots (position, 1);
        std::memcpy (static_cast<void*> (getData() + position), copy, sizeof (T));
        ++count;
        return true;
    }

    virtual bool insertFirst (const T& value) { return this->insert (0, value); }
    virtual bool insertLast (const T& value) { return this->insert (count, value); }

    /** Inserts copies of all the other array's elements at position, in order; true also when it is empty. */
    virtual bool insertAll (int position, const Array& other)
    {
        assert (position >= 0 && position <= count);

        if (&other == this)
        {
            const Array copy (other);
            return Array::insertAll (position, copy);
        }

        const int n = other.count;
        ensureCapacity (static_cast<int64_t> (count) + n);
        moveSlots (position + n, position, count - position);
        zeroSlots (position, n);

        T* d = getData();
        for (int i = 0; i < n; ++i)
            new (d + position + i) T (other.getData()[i]);

        count += n;
        return true;
    }

    /** Removes the element at index and returns it; the following elements move down by one. */
    virtual T remove (int index)
    {
        assert (index >= 0 && index < count);

        T* d = getData();
        T result (std::move (d[index]));
        d[index].~T();
        moveSlots (index, index + 1, count - index - 1);
        --count;
        zeroSlots (count, 1);
        return result;
    }

    /** Removes the elements from ≤ i < end, where end is to + 1 when inclusive, else to. */
    virtual void removeRange (int from, int to, bool inclusive)
    {
        const int endIndex = inclusive ? to + 1 : to;
        assert (from >= 0 && from <= endIndex && endIndex <= count);

        const int n = endIndex - from;
        destroyRange (from, endIndex);
        moveSlots (from, endIndex, count - endIndex);
        count -= n;
        zeroSlots (count, n);
    }

    /** Removes the elements from index to the end. */
    virtual void removeFrom (int index)
    {
        assert (index >= 0 && index <= count);

        destroyRange (index, count);
        zeroSlots (index, count - index);
        count = index;
    }

    virtual bool removeFirstOccurence (const T& value)
    {
        for (int i = 0; i < count; ++i)
        {
            if (ElementTraits<T>::equal (getData()[i], value))
            {
                this->remove (i);
                return true;
            }
        }
        return false;
    }

    /** Searches from the last element down to the first (index 0 included) and removes the first equal one. */
    virtual bool removeLastOccurence (const T& value)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            if (ElementTraits<T>::equal (getData()[i], value))
            {
                this->remove (i);
                return true;
            }
        }
        return false;
    }

    /** Removes the first equal element, then searches again from index 0, until none is left. */
    virtual bool removeAllOccurences (const T& value)
    {
        if (aliasesElement (value))
        {
            // An element compared by identity equals only itself: once it is gone, nothing else can match.
            if constexpr (ElementTraits<T>::comparesByIdentity)
                return this->removeFirstOccurence (value);
            else
            {
                // The removals move our elements under the reference: search for a copy instead.
                const T copy (value);
                return removeEveryOccurence (copy);
            }
        }

        return removeEveryOccurence (value);
    }

    virtual T removeFirst()
    {
        assert (count > 0);
        return this->remove (0);
    }

    virtual T removeLast()
    {
        assert (count > 0);
        return this->remove (count - 1);
    }

    virtual bool add (const T& value) { return this->insertLast (value); }

    /** False when an equal element is present, else add. */
    virtual bool addIfMissing (const T& value)
    {
        if (contains (value))
            return false;
        return this->add (value);
    }

    /** Appends copies of the other array's elements in order; false and no change when it is empty. */
    virtual bool addAll (const Array& other)
    {
        if (other.count == 0)
            return false;

        if (&other == this)
        {
            const Array copy (other);
            return Array::addAll (copy);
        }

        const int n = other.count;
        ensureCapacity (static_cast<int64_t> (count) + n);

        T* d = getData();
        for (int i = 0; i < n; ++i)
            new (d + count + i) T (other.getData()[i]);

        count += n;
        return true;
    }

    /** Places the element at from at index to; the elements between shift by one slot toward from. */
    virtual void move (int from, int to)
    {
        assert (from >= 0 && from < count && to >= 0 && to < count);
        if (from == to)
            return;

        T* d = getData();
        alignas (T) unsigned char moved[sizeof (T)];
        std::memcpy (moved, static_cast<const void*> (d + from), sizeof (T));

        if (from < to)
            moveSlots (from, from + 1, to - from);
        else
            moveSlots (to + 1, to, from - to);

        std::memcpy (static_cast<void*> (d + to), moved, sizeof (T));
    }

    virtual void swapElement (int a, int b)
    {
        assert (a >= 0 && a < count && b >= 0 && b < count);
        if (a == b)
            return;

        T* d = getData();
        alignas (T) unsigned char tmp[sizeof (T)];
        std::memcpy (tmp, static_cast<const void*> (d + a), sizeof (T));
        std::memmove (static_cast<void*> (d + a), static_cast<const void*> (d + b), sizeof (T));
        std::memcpy (static_cast<void*> (d + b), tmp, sizeof (T));
    }

    virtual int countOccurrences (const T& value) const
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (ElementTraits<T>::equal (getData()[i], value))
                ++n;
        return n;
    }

protected:
    /** Grows the storage by the growth rule when fewer than needed slots are there. */
    void ensureCapacity (int64_t needed) noexcept
    {
        if (block.getCapacity() < needed)
            block.setCapacity (needed * 3 / 2 + 1);
    }

    /** Raw move of n slots from src to dest (overlap allowed). */
    void moveSlots (int dest, int src, int n) noexcept
    {
        if (n > 0)
            std::memmove (static_cast<void*> (getData() + dest), static_cast<const void*> (getData() + src),
                          static_cast<std::size_t> (n) * sizeof (T));
    }

    void zeroSlots (int start, int n) noexcept
    {
        if (n > 0)
            std::memset (static_cast<void*> (getData() + start), 0, static_cast<std::size_t> (n) * sizeof (T));
    }

    void destroyRange (int start, int endIndex) noexcept
    {
        T* d = getData();
        for (int i = start; i < endIndex; ++i)
            d[i].~T();
    }

    bool aliasesElement (const T& value) const noexcept
    {
        const T* d = getData();
        return count > 0 && !std::less<const T*>() (&value, d) && std::less<const T*>() (&value, d + count);
    }

    int count = 0;
    HeapBlock<T, StandardAllocator> block;

private:
    bool removeEveryOccurence (const T& value)
    {
        bool removedAny = false;
        for (int i = indexOf (value); i >= 0; i = indexOf (value))
        {
            this->remove (i);
            removedAny = true;
        }
        return removedAny;
    }
};

} // namespace VantorLib
