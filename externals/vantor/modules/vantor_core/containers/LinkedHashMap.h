#pragma once

#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/LinkedList.h"

#include <utility>

namespace Vantor
{

/** A hash map that also keeps its entries in an order list, maintained entirely through the
    entry hooks.

    In insertion order (the mode every map of the system uses) the position of an entry is the
    order in which its key was first put: putting a present key again keeps its position,
    removing a key and putting it again moves it to the end, growth keeps the order, clear()
    empties the list, and lookups change nothing. In access order, additions go to position 0
    and every lookup or replacement moves its entry to position 0.

    Positional reads (getEntryAt and friends) walk the order list from its end, and the
    iterators of this class walk it from position 0; the bucket walk of HashMap stays
    available through a HashMap reference. */
template <typename K, typename V, typename G = DefaultHashGenerator>
class LinkedHashMap : public HashMap<K, V, G>
{
public:
    using Base = HashMap<K, V, G>;
    using Entry = typename Base::Entry;

    enum OrderMode : unsigned char
    {
        insertionOrder = 0,
        accessOrder = 1
    };

    explicit LinkedHashMap (OrderMode mode = insertionOrder) : orderMode (mode) {}

    /** A copy with the same table (as HashMap's copy) and an order list in the same order;
        no hook is called. */
    LinkedHashMap (const LinkedHashMap& other) : Base (other), orderMode (other.orderMode)
    {
        for (const Entry* sourceEntry : other.orderList)
            orderList.add (this->findEntry (sourceEntry->getKey()));
    }

    /** Assigning a map to itself changes nothing. Otherwise clear(), then the load factor and
        the threshold are taken from the other map, then every entry of the other map is put in
        its order-list order. The order mode stays. */
    LinkedHashMap& operator= (const LinkedHashMap& other)
    {
        if (&other != this)
        {
            this->clear();
            this->takeLoadFactorAndThreshold (other);
            putAll (other);
        }
        return *this;
    }

    /** Frees the order list's nodes, then the entries as HashMap does; no hook is called. */
    ~LinkedHashMap() override = default;

    //==============================================================================
    using Base::putAll;

    /** put() of every entry of the other map, in its order-list order. */
    void putAll (const LinkedHashMap& other)
    {
        for (const Entry* entry : other.orderList)
            this->put (entry->getKey(), entry->getValue());
    }

    /** The entry at a position of the order list (0 <= position < size()). */
    const Entry& getEntryAt (int position) const { return *orderList.get (position); }
    Entry& getEntryAt (int position) { return *orderList.get (position); }

    const K& getKeyAt (int position) const { return getEntryAt (position).getKey(); }
    const V& getValueAt (int position) const { return getEntryAt (position).getValue(); }
    V& getValueAt (int position) { return getEntryAt (position).getValue(); }

    /** The order list itself, one entry pointer per entry. */
    const LinkedList<Entry*>& getOrderList() const noexcept { return orderList; }

    OrderMode getOrderMode() const noexcept { return orderMode; }

    /** Rebuilds the table as HashMap does, with the same capacity and threshold, but fills it
        by putting the entries in order-list order into a fresh insertion-ordered map whose
        order list then replaces this one. The order and the order mode stay. */
    void resize (int requestedCapacity) override
    {
        LinkedHashMap rebuilt;
        rebuilt.prepareEmptyTable (this->targetCapacityFor (requestedCapacity), this->getLoadFactor());
        for (const Entry* entry : std::as_const (orderList))
            rebuilt.orderList.add (rebuilt.insertCopy (entry->getKey(), entry->getValue()));
        this->adoptTableOf (rebuilt);
        orderList.swapWith (rebuilt.orderList);
    }

    //==============================================================================
    /** Walks the entries from position 0 of the order list to its end. The map must not gain or
        lose entries during a walk. */
    template <bool isConst>
    class Walker
    {
        using ListWalker = typename LinkedList<Entry*>::ConstIterator;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<isConst, const Entry&, Entry&>;
        using pointer = std::conditional_t<isConst, const Entry*, Entry*>;

        Walker() noexcept = default;
        explicit Walker (ListWalker position) noexcept : node (position) {}

        reference operator*() const noexcept { return **node; }
        pointer operator->() const noexcept { return *node; }

        Walker& operator++() noexcept
        {
            ++node;
            return *this;
        }

        Walker operator++ (int) noexcept
        {
            Walker before (*this);
            ++node;
            return before;
        }

        bool operator== (const Walker& other) const noexcept { return node == other.node; }
        bool operator!= (const Walker& other) const noexcept { return node != other.node; }

    private:
        ListWalker node;
    };

    using Iterator = Walker<false>;
    using ConstIterator = Walker<true>;

    Iterator begin() noexcept { return Iterator (std::as_const (orderList).begin()); }
    Iterator end() noexcept { return Iterator (std::as_const (orderList).end()); }
    ConstIterator begin() const noexcept { return ConstIterator (std::as_const (orderList).begin()); }
    ConstIterator end() const noexcept { return ConstIterator (std::as_const (orderList).end()); }

protected:
    /** Access order: the entry's node moves to position 0 (nothing when it has none).
        Insertion order: nothing. */
    void onEntryGet (Entry* entry) const override
    {
        if (orderMode != accessOrder)
            return;
        const int position = orderList.indexOf (entry);
        if (position >= 0)
            orderList.move (position, 0);
    }

    /** A node for the entry is appended (insertion order) or placed at position 0 (access
        order). */
    void onEntryAdd (Entry* entry) const override
    {
        orderList.add (entry);
        if (orderMode == accessOrder)
            orderList.move (orderList.size() - 1, 0);
    }

    void onEntrySet (Entry* entry) const override { onEntryGet (entry); }

    /** The node holding the entry is unlinked and freed (nothing when there is none). */
    void onEntryRemove (Entry* entry) const override
    {
        const int position = orderList.indexOf (entry);
        if (position >= 0)
            orderList.remove (position);
    }

private:
    mutable LinkedList<Entry*> orderList;
    OrderMode orderMode;
};

} // namespace Vantor
