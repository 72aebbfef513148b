#pragma once

#include "vantor_core/containers/AbstractComparator.h"
#include "vantor_core/containers/Arrays.h"
#include "vantor_core/memory/HeapBlock.h"
#include "vantor_core/memory/StandardAllocator.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace Vantor
{

/** A growable, contiguous array of elements with a virtual editing interface.

    Element types must tolerate relocation by a byte copy (shifts are memory moves), accept
    zero bytes as a valid empty value (fresh and vacated slots are zero-filled), and provide
    copy construction, copy assignment, a destructor and ==. Slots from the size up to the
    capacity hold no live element.

    Derived containers change behaviour by overriding the primitives: add calls insertLast,
    which calls insert; insertFirst calls insert; the removals of first, last and occurrences
    call remove(int); removeAll and retainAll call removeAllOccurences; addIfMissing calls add;
    sort calls swapElement. All of these calls go through the virtual table.

    No operation validates an index; callers keep to the ranges each operation states. The
    storage grows to (3 * needed) / 2 + 1 elements and never shrinks, except through clear(). */
template <typename T>
class Array
{
public:
    using ElementType = T;

    /** An empty array with room for a number of elements (none for 0 or less). */
    explicit Array (int initialCapacity = 16) : block (initialCapacity > 0 ? initialCapacity : 0) {}

    /** A copy with the source's size and capacity. */
    Array (const Array& other) : block (other.block.getSize())
    {
        copyConstruct (0, other.getData(), other.size);
        size = other.size;
    }

    /** Replaces the content with copies of the other array's elements; the storage never shrinks. */
    Array& operator= (const Array& other)
    {
        if (&other == this)
            return *this;

        destroyAndZero (0, size);
        size = 0;
        ensureCapacity (other.size);
        copyConstruct (0, other.getData(), other.size);
        size = other.size;
        return *this;
    }

    /** Destroys the live elements in index order and releases the storage. */
    virtual ~Array() { destroyAndZero (0, size); }

    //==============================================================================
    /** True when both sizes are equal and every pair at the same index is equal. */
    virtual bool equals (const Array& other) const
    {
        if (size != other.size)
            return false;
        const T* mine = getData();
        const T* theirs = other.getData();
        for (int i = 0; i < size; ++i)
            if (!(mine[i] == theirs[i]))
                return false;
        return true;
    }

    /** Assigns a value to the element at an index (0 <= index < size). */
    virtual bool set (int index, const T& value)
    {
        assert (index >= 0 && index < size);
        getData()[index] = value;
        return true;
    }

    /** Removes every occurrence of each element of the other array. */
    virtual void removeAll (const Array& other)
    {
        if (&other == this)
        {
            // Every element of this array occurs in it: remove by a snapshot, so that each
            // search compares against a value that no removal can move or destroy.
            const Array snapshot (*this);
            removeAllOf (snapshot);
            return;
        }
        removeAllOf (other);
    }

    /** Keeps only the elements equal to an element of the other array, in their order. */
    virtual void retainAll (const Array& other)
    {
        int i = 0;
        while (i < size)
        {
            if (other.indexOf (getData()[i]) >= 0)
            {
                ++i;
                continue;
            }

            const T copy (getData()[i]);
            // An element that does not equal its own copy (a null string) cannot be found by
            // a search: it is removed at its index so that the walk always moves on.
            if (!removeAllOccurences (copy))
                remove (i);
        }
    }

    /** Destroys every element and releases the storage: size 0, capacity 0. */
    virtual void clear()
    {
        destroyAndZero (0, size);
        size = 0;
        block.resize (0);
    }

    /** Destroys every element and leaves zero-filled values in its place; the size stays. */
    virtual void zeroFill() { destroyAndZero (0, size); }

    /** Inserts a copy of a value at an index (0 <= index <= size). The value may be one of this
        array's own elements: it is copied before the storage moves. */
    virtual bool insert (int index, const T& value)
    {
        assert (index >= 0 && index <= size);
        if (isOwnElement (value))
        {
            const T copy (value);
            return insertValue (index, copy);
        }
        return insertValue (index, value);
    }

    virtual bool insertFirst (const T& value) { return insert (0, value); }

    virtual bool insertLast (const T& value) { return insert (size, value); }

    /** Inserts copies of the source's elements, as they were before the call, at an index
        (0 <= index <= size). The source may be this array. */
    virtual bool insertAll (int index, const Array& source)
    {
        assert (index >= 0 && index <= size);
        if (&source == this)
        {
            const Array snapshot (*this);
            return insertAllOf (index, snapshot);
        }
        return insertAllOf (index, source);
    }

    /** Removes the element at an index (0 <= index < size) and returns it. */
    virtual T remove (int index)
    {
        assert (index >= 0 && index < size);
        T* data = getData();
        T removed (data[index]);
        destroyAndZero (index, index + 1);
        shiftDown (index + 1, 1);
        --size;
        return removed;
    }

    /** Removes the elements from first up to second, which is included when the flag is true.
        Valid when 0 <= first <= end <= size, with end = second + (inclusive ? 1 : 0). */
    virtual void removeRange (int first, int second, bool inclusive)
    {
        const int end = inclusive ? second + 1 : second;
        assert (first >= 0 && end <= size);
        if (end <= first)
            return;
        destroyAndZero (first, end);
        shiftDown (end, end - first);
        size -= end - first;
    }

    /** Destroys the elements from an index on (0 <= index <= size); the capacity stays. */
    virtual void removeFrom (int index)
    {
        assert (index >= 0 && index <= size);
        destroyAndZero (index, size);
        size = index;
    }

    virtual bool removeFirstOccurence (const T& value)
    {
        const int index = indexOf (value);
        if (index < 0)
            return false;
        remove (index);
        return true;
    }

    virtual bool removeLastOccurence (const T& value)
    {
        const int index = lastIndexOf (value);
        if (index < 0)
            return false;
        remove (index);
        return true;
    }

    /** Removes every element equal to the value; true when at least one was removed. The value
        may be one of this array's own elements: the comparison then uses a copy of it. */
    virtual bool removeAllOccurences (const T& value)
    {
        if (isOwnElement (value))
        {
            const T copy (value);
            return removeEvery (copy);
        }
        return removeEvery (value);
    }

    /** Removes and returns the first element; the array must not be empty. */
    virtual T removeFirst() { return remove (0); }

    /** Removes and returns the last element; the array must not be empty. */
    virtual T removeLast() { return remove (size - 1); }

    virtual bool add (const T& value) { return insertLast (value); }

    /** Adds the value unless an equal element is present (then returns false). */
    virtual bool addIfMissing (const T& value)
    {
        if (indexOf (value) >= 0)
            return false;
        return add (value);
    }

    /** Appends copies of the source's elements; false, with nothing changed, for an empty
        source. The source may be this array. */
    virtual bool addAll (const Array& source)
    {
        const int count = source.size;
        if (count == 0)
            return false;

        ensureCapacity (size + count);
        // After the growth, the source's storage is valid even when it is this array: its
        // first count elements are copied and none of them is touched on the way.
        copyConstruct (size, source.getData(), count);
        size += count;
        return true;
    }

    /** Moves an element from one index to another; the elements between shift one place
        towards the from index. Both indices lie in 0 ... size - 1. */
    virtual void move (int from, int to)
    {
        assert (from >= 0 && from < size && to >= 0 && to < size);
        Arrays::moveElementByAssignment (getData(), from, to);
    }

    /** Exchanges two elements; the indices may be equal. */
    virtual void swapElement (int first, int second)
    {
        assert (first >= 0 && first < size && second >= 0 && second < size);
        Arrays::swapElement (getData(), first, second);
    }

    virtual int countOccurrences (const T& value) const
    {
        int count = 0;
        const T* data = getData();
        for (int i = 0; i < size; ++i)
            if (data[i] == value)
                ++count;
        return count;
    }

    //==============================================================================
    /** Destroys every element, grows the storage for a number of elements and empties the array. */
    void clearAndEnsureCapacity (int minimumCapacity)
    {
        destroyAndZero (0, size);
        size = 0;
        ensureCapacity (minimumCapacity);
    }

    /** Sorts the elements first ... last (both included, 0 <= first <= last < size) in place,
        ascending by the comparator when the flag is true, descending when it is false. A
        quicksort with Hoare partitioning around the middle element; not stable. */
    void sort (const AbstractComparator<T>& comparator, int first, int last, bool ascending)
    {
        assert (first >= 0 && first <= last && last < size);
        while (first < last)
        {
            const T pivot (getData()[(first + last) >> 1]);
            int i = first;
            int j = last;
            while (i <= j)
            {
                if (ascending)
                {
                    while (comparator.compare (getData()[i], pivot) < 0)
                        ++i;
                    while (comparator.compare (getData()[j], pivot) > 0)
                        --j;
                }
                else
                {
                    while (comparator.compare (getData()[i], pivot) > 0)
                        ++i;
                    while (comparator.compare (getData()[j], pivot) < 0)
                        --j;
                }
                if (i <= j)
                {
                    swapElement (i, j);
                    ++i;
                    --j;
                }
            }
            if (first < j)
                sort (comparator, first, j, ascending);
            // The second half is sorted by the loop rather than by a further call.
            first = i;
        }
    }

    //==============================================================================
    /** The number of live elements. */
    int getSize() const noexcept { return size; }

    /** True when there are no live elements. */
    bool isEmpty() const noexcept { return size == 0; }

    /** The number of elements the storage holds. */
    int getCapacity() const noexcept { return static_cast<int> (block.getSize()); }

    /** The storage (null when there is none). */
    T* getData() noexcept { return block.getData(); }
    const T* getData() const noexcept { return block.getData(); }

    /** Unchecked element access, in place. */
    T& operator[] (int index) noexcept { return getData()[index]; }
    const T& operator[] (int index) const noexcept { return getData()[index]; }

    T* begin() noexcept { return getData(); }
    T* end() noexcept { return getData() + size; }
    const T* begin() const noexcept { return getData(); }
    const T* end() const noexcept { return getData() + size; }

    /** The lowest index whose element equals the value, or -1. */
    int indexOf (const T& value) const
    {
        const T* data = getData();
        for (int i = 0; i < size; ++i)
            if (data[i] == value)
                return i;
        return -1;
    }

    /** The highest index whose element equals the value, or -1. */
    int lastIndexOf (const T& value) const
    {
        const T* data = getData();
        for (int i = size - 1; i >= 0; --i)
            if (data[i] == value)
                return i;
        return -1;
    }

    /** True when an element equals the value. */
    bool contains (const T& value) const { return indexOf (value) >= 0; }

protected:
    /** Applies the growth rule: when the capacity is below the needed count, it becomes
        (3 * needed) / 2 + 1 and the added slots are zero-filled. */
    void ensureCapacity (int needed)
    {
        if (getCapacity() >= needed)
            return;
        const std::int64_t grown = (3 * static_cast<std::int64_t> (needed)) / 2 + 1;
        block.resize (std::min<std::int64_t> (grown, std::numeric_limits<int>::max()));
    }

    /** Sets the number of live elements, for containers that manage slots themselves. */
    void setSizeInternal (int newSize) noexcept { size = newSize; }

    /** Zero-fills the slots first ... end - 1 without destroying anything. */
    void zeroSlots (int first, int end) noexcept
    {
        if (end > first)
            std::memset (static_cast<void*> (getData() + first), 0,
                         sizeof (T) * static_cast<std::size_t> (end - first));
    }

    /** Destroys the elements first ... end - 1 in order and zero-fills their slots. */
    void destroyAndZero (int first, int end) noexcept
    {
        T* data = getData();
        for (int i = first; i < end; ++i)
        {
            data[i].~T();
            std::memset (static_cast<void*> (data + i), 0, sizeof (T));
        }
    }

    /** Moves the live elements from an index to the end down by a number of slots and
        zero-fills the slots they vacate at the end. */
    void shiftDown (int from, int places) noexcept
    {
        const int moved = size - from;
        if (moved > 0 && places > 0)
        {
            T* data = getData();
            std::memmove (static_cast<void*> (data + from - places), static_cast<const void*> (data + from),
                          sizeof (T) * static_cast<std::size_t> (moved));
            zeroSlots (size - places, size);
        }
    }

    /** True when the value lives inside this array's storage. */
    bool isOwnElement (const T& value) const noexcept
    {
        const T* data = getData();
        if (data == nullptr)
            return false;
        const std::less<const T*> before;
        return !before (&value, data) && before (&value, data + getCapacity());
    }

private:
    bool insertValue (int index, const T& value)
    {
        ensureCapacity (size + 1);
        T* data = getData();
        const int moved = size - index;
        if (moved > 0)
        {
            std::memmove (static_cast<void*> (data + index + 1), static_cast<const void*> (data + index),
                          sizeof (T) * static_cast<std::size_t> (moved));
            zeroSlots (index, index + 1);
        }
        new (data + index) T (value);
        ++size;
        return true;
    }

    bool insertAllOf (int index, const Array& source)
    {
        const int count = source.size;
        ensureCapacity (size + count);
        T* data = getData();
        const int moved = size - index;
        if (moved > 0 && count > 0)
        {
            std::memmove (static_cast<void*> (data + index + count), static_cast<const void*> (data + index),
                          sizeof (T) * static_cast<std::size_t> (moved));
            zeroSlots (index, index + std::min (count, moved));
        }
        copyConstruct (index, source.getData(), count);
        size += count;
        return true;
    }

    void removeAllOf (const Array& other)
    {
        for (int i = 0; i < other.size; ++i)
            removeAllOccurences (other.getData()[i]);
    }

    bool removeEvery (const T& value)
    {
        bool removedAny = false;
        for (int index = indexOf (value); index >= 0; index = indexOf (value))
        {
            remove (index);
            removedAny = true;
        }
        return removedAny;
    }

    /** Copy-constructs count elements from a source into the slots from an index on. */
    void copyConstruct (int index, const T* source, int count)
    {
        T* data = getData();
        for (int k = 0; k < count; ++k)
            new (data + index + k) T (source[k]);
    }

    int size = 0;
    HeapBlock<T, StandardAllocator> block;
};

} // namespace Vantor
