#pragma once

#include "vantor_core/containers/PointersArray.h"
#include "vantor_core/memory/ObjectAllocator.h"
#include "vantor_core/memory/Uncopyable.h"

namespace Vantor
{

/** An array of pointers that owns the objects they point to.

    An object is owned from the moment its pointer is stored (insert, add, addIfMissing unless
    refused, insertAll, addAll, set) until an operation deletes it: every removal through
    remove (int), set, clear, removeAll, retainAll, removeFrom, a shrinking resize and the
    destructor. removeRange and zeroFill only drop pointers. Null slots are never deleted.

    No two slots may hold the same non-null pointer, and no stored pointer may be owned
    elsewhere: the array does not check this. */
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersArray : public PointersArray<T>, public Uncopyable
{
public:
    explicit OwnedPointersArray (int initialCapacity = 16) : PointersArray<T> (initialCapacity) {}

    /** Deletes every element, index 0 first, then frees the storage. */
    ~OwnedPointersArray() override { destroyDataContent(); }

    /** Stores a pointer and deletes the object it replaces. False, with nothing deleted, when
        the slot already holds that pointer. */
    bool set (int index, T* const& object) override
    {
        T** slots = this->getData();
        if (slots[index] == object)
            return false;
        T* const replaced = slots[index];
        slots[index] = object;
        Allocator::release (replaced);
        return true;
    }

    /** For each pointer of the other array in order, deletes it at its first position here.
        Nothing happens when either array is empty. */
    void removeAll (const Array<T*>& others) override
    {
        if (this->isEmpty() || others.isEmpty())
            return;
        if (&others == this)
        {
            const Array<T*> snapshot (*this);
            removeEach (snapshot);
            return;
        }
        removeEach (others);
    }

    /** Deletes every element that the other array does not hold (all of them when it is empty). */
    void retainAll (const Array<T*>& others) override
    {
        int i = 0;
        while (i < this->getSize())
        {
            if (others.isEmpty() || !others.contains (this->getData()[i]))
                remove (i);
            else
                ++i;
        }
    }

    /** Deletes every element and empties the array; the storage is kept for reuse. */
    void clear() override
    {
        destroyDataContent();
        this->setSizeInternal (0);
    }

    /** Removes the element at a position and deletes it; the result is always null. */
    T* remove (int index) override
    {
        Allocator::release (Array<T*>::remove (index));
        return nullptr;
    }

    /** Deletes the elements from a position on, first to last; nothing when it is at or
        beyond the count. */
    void removeFrom (int index) override
    {
        const int count = this->getSize();
        if (index >= count)
            return;
        releaseRange (index, count);
        this->setSizeInternal (index);
    }

    /** Adopts every pointer of the other array through add; always true. */
    bool addAll (const Array<T*>& others) override
    {
        const int count = others.getSize();
        for (int i = 0; i < count; ++i)
            this->add (others[i]);
        return true;
    }

    /** Sets the count; shrinking deletes the elements beyond it, first to last. */
    void resize (int newCount) override
    {
        if (newCount < this->getSize())
            releaseRange (newCount, this->getSize());
        PointersArray<T>::resize (newCount);
    }

    /** Deletes every non-null element and nulls its slot; the count is unchanged. */
    void destroyDataContent() { releaseRange (0, this->getSize()); }

private:
    void releaseRange (int first, int end)
    {
        T** slots = this->getData();
        for (int i = first; i < end; ++i)
        {
            T* const object = slots[i];
            slots[i] = nullptr;
            Allocator::release (object);
        }
    }

    void removeEach (const Array<T*>& others)
    {
        for (int i = 0; i < others.getSize(); ++i)
        {
            const int index = this->indexOf (others[i]);
            if (index >= 0)
                remove (index);
        }
    }
};

} // namespace Vantor
