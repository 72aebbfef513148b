#pragma once

#include "VantorLib/core/ObjectAllocator.h"
#include "VantorLib/core/PointersSet.h"
#include "VantorLib/core/Uncopyable.h"

namespace VantorLib
{

/** A set of pointers that owns the pointed-to objects and deletes them through the allocator.

    Every removal that goes through the virtual remove deletes: remove, removeFirst, removeLast and the three
    occurrence removals, as well as set, removeAll, retainAll, clear and the destructor. removeRange, removeFrom
    and zeroFill are inherited unchanged and only drop the pointers: the objects then belong to the caller. */
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersSet : public PointersSet<T>, public Uncopyable
{
public:
    OwnedPointersSet() = default;

    /** Deletes every element, first to last, then frees the storage. */
    ~OwnedPointersSet() override
    {
        while (this->count > 0)
            remove (0);
    }

    /** False when the slot already holds the pointer; else stores it and deletes the previous object. */
    bool set (int index, T* const& pointer) override
    {
        assert (index >= 0 && index < this->count);

        T*& slot = this->getData()[index];
        if (slot == pointer)
            return false;

        T* previous = slot;
        slot = pointer;
        if (previous != nullptr)
            Allocator::release (previous);
        return true;
    }

    /** For each pointer of the other array in order, removes and deletes the first element holding it. */
    void removeAll (const Array<T*>& other) override
    {
        if (this->count == 0 || other.size() == 0)
            return;

        if (&other == this)
        {
            clear();
            return;
        }

        for (int i = 0; i < other.size(); ++i)
        {
            const int index = this->indexOf (other[i]);
            if (index >= 0)
                this->remove (index);
        }
    }

    /** Removes and deletes each element whose pointer is not in the other array. */
    void retainAll (const Array<T*>& other) override
    {
        int i = 0;
        while (i < this->count)
        {
            if (other.contains (this->getData()[i]))
                ++i;
            else
                this->remove (i);
        }
    }

    /** Removes and deletes the first element until the set is empty; the storage is kept. */
    void clear() override
    {
        while (this->count > 0)
            this->remove (0);
    }

    /** Removes the pointer at index, deletes its object and returns null. */
    T* remove (int index) override
    {
        T* removed = Array<T*>::remove (index);
        if (removed != nullptr)
            Allocator::release (removed);
        return nullptr;
    }
};

} // namespace VantorLib
