#pragma once

#include "vantor_core/memory/ScopedPointer.h"

#include <cassert>
#include <cstddef>
#include <iterator>
#include <utility>

namespace Vantor
{

/** A doubly linked list addressed by position.

    Positions run from 0 (the first element appended) to size() - 1 (the last). The list keeps
    only its last entry, so positional access walks back from the end; a walk over every element
    (the iterators) costs one pass back to the first element and one forward. No operation
    validates a position: callers keep to 0 <= position < size(). */
template <typename T>
class LinkedList
{
    struct Entry;

public:
    LinkedList() noexcept = default;

    /** A list holding copies of the other list's elements in the same order. */
    LinkedList (const LinkedList& other)
    {
        try
        {
            for (const T& value : other)
                add (value);
        }
        catch (...)
        {
            deleteAll();
            throw;
        }
    }

    /** Replaces the elements with copies of the other list's; unchanged when a copy fails. */
    LinkedList& operator= (const LinkedList& other)
    {
        if (&other != this)
        {
            LinkedList copy (other);
            swapWith (copy);
        }
        return *this;
    }

    /** Destroys every element and frees every node. */
    virtual ~LinkedList() { deleteAll(); }

    //==============================================================================
    /** Appends a copy of the value at position size(); it becomes the last entry. */
    void add (const T& value)
    {
        Entry* const entry = new Entry (value, last);
        if (last != nullptr)
            last->later = entry;
        last = entry;
        ++count;
    }

    /** Removes the element at a position and returns it; later elements move down one place.
        The list is unchanged when copying the element out fails. */
    T remove (int index)
    {
        Entry* const entry = entryAt (index);
        T removed (entry->value);
        unlink (entry);
        ScopedPointer<Entry> holder (entry);
        return removed;
    }

    /** Takes the element at one position out and inserts it again so that it stands at the
        other position of the resulting list; the elements between shift by one place. Nothing
        happens when both positions are equal. No element is copied. */
    void move (int from, int to)
    {
        assert (from >= 0 && from < count && to >= 0 && to < count);
        if (from == to)
            return;

        Entry* const entry = entryAt (from);
        unlink (entry);
        if (to == count)
        {
            entry->earlier = last;
            entry->later = nullptr;
            if (last != nullptr)
                last->later = entry;
            last = entry;
        }
        else
        {
            Entry* const successor = entryAt (to);
            entry->later = successor;
            entry->earlier = successor->earlier;
            if (successor->earlier != nullptr)
                successor->earlier->later = entry;
            successor->earlier = entry;
        }
        ++count;
    }

    /** The element at a position, in place. */
    T& get (int index) { return entryAt (index)->value; }
    const T& get (int index) const { return entryAt (index)->value; }

    /** The number of elements. */
    int size() const noexcept { return count; }

    /** The lowest position whose element equals the value (searched from position 0 upward),
        or -1. */
    int indexOf (const T& value) const
    {
        int position = 0;
        for (const Entry* entry = firstEntry(); entry != nullptr; entry = entry->later, ++position)
            if (entry->value == value)
                return position;
        return -1;
    }

    /** Exchanges the elements of two lists without copying any. */
    void swapWith (LinkedList& other) noexcept
    {
        std::swap (count, other.count);
        std::swap (last, other.last);
    }

    //==============================================================================
    /** Walks the elements from position 0 to the last. The list must not change during a walk,
        except for the values of its elements. */
    template <bool isConst>
    class Walker
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<isConst, const T&, T&>;
        using pointer = std::conditional_t<isConst, const T*, T*>;

        Walker() noexcept = default;
        explicit Walker (Entry* start) noexcept : entry (start) {}

        reference operator*() const noexcept { return entry->value; }
        pointer operator->() const noexcept { return &entry->value; }

        Walker& operator++() noexcept
        {
            entry = entry->later;
            return *this;
        }

        Walker operator++ (int) noexcept
        {
            Walker before (*this);
            entry = entry->later;
            return before;
        }

        bool operator== (const Walker& other) const noexcept { return entry == other.entry; }
        bool operator!= (const Walker& other) const noexcept { return entry != other.entry; }

    private:
        Entry* entry = nullptr;
    };

    using Iterator = Walker<false>;
    using ConstIterator = Walker<true>;

    Iterator begin() noexcept { return Iterator (firstEntry()); }
    Iterator end() noexcept { return Iterator(); }
    ConstIterator begin() const noexcept { return ConstIterator (firstEntry()); }
    ConstIterator end() const noexcept { return ConstIterator(); }

private:
    struct Entry
    {
        Entry (const T& valueToUse, Entry* previous) : value (valueToUse), earlier (previous) {}

        T value;
        Entry* later = nullptr;
        Entry* earlier = nullptr;
    };

    /** Follows earlier from the last entry count - 1 - index times. */
    Entry* entryAt (int index) const noexcept
    {
        assert (index >= 0 && index < count);
        Entry* entry = last;
        for (int steps = count - 1 - index; steps > 0; --steps)
            entry = entry->earlier;
        return entry;
    }

    Entry* firstEntry() const noexcept
    {
        Entry* entry = last;
        if (entry != nullptr)
            while (entry->earlier != nullptr)
                entry = entry->earlier;
        return entry;
    }

    /** Takes an entry out of the chain and lowers the count; the entry itself is untouched. */
    void unlink (Entry* entry) noexcept
    {
        if (entry->earlier != nullptr)
            entry->earlier->later = entry->later;
        if (entry->later != nullptr)
            entry->later->earlier = entry->earlier;
        else
            last = entry->earlier;
        --count;
    }

    void deleteAll() noexcept
    {
        while (last != nullptr)
        {
            Entry* const earlier = last->earlier;
            delete last;
            last = earlier;
        }
        count = 0;
    }

    int count = 0;
    Entry* last = nullptr;
};

} // namespace Vantor
