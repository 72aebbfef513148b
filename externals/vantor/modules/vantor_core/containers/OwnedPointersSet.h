#pragma once

#include "vantor_core/containers/PointersSet.h"
#include "vantor_core/memory/ObjectAllocator.h"
#include "vantor_core/memory/Uncopyable.h"

#include <cassert>

namespace Vantor
{

/** A set of pointers that owns the objects they point to.

    Insertions refuse a pointer the set already holds (a refused pointer stays the caller's).
    remove (int) and everything built on it, set, removeAll, retainAll, clear and the
    destructor delete; removeRange, removeFrom and zeroFill only drop pointers. */
template <typename T, typename Allocator = ObjectAllocator>
class OwnedPointersSet : public PointersSet<T>, public Uncopyable
{
public:
    explicit OwnedPointersSet (int initialCapacity = 16) : PointersSet<T> (initialCapacity) {}

    /** Removes and deletes the first element until the set is empty, then frees the storage. */
    ~OwnedPointersSet() override { removeEveryElement(); }

    /** Stores a pointer and deletes the object it replaces; false, with nothing deleted, when
        the slot already holds that pointer. The pointer must not stand elsewhere in the set. */
    bool set (int index, T* const& object) override
    {
        T** slots = this->getData();
        if (slots[index] == object)
            return false;
        assert (object == nullptr || !this->contains (object));
        T* const replaced = slots[index];
        slots[index] = object;
        Allocator::release (replaced);
        return true;
    }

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

    /** Removes and deletes the first element until the set is empty; the storage is kept. */
    void clear() override { removeEveryElement(); }

    /** Removes the element at a position and deletes it; the result is always null. */
    T* remove (int index) override
    {
        Allocator::release (Array<T*>::remove (index));
        return nullptr;
    }

private:
    void removeEveryElement()
    {
        while (!this->isEmpty())
            remove (0);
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
