#pragma once

#include "vantor_core/containers/DefaultHashGenerator.h"
#include "vantor_core/containers/PointersArray.h"
#include "vantor_core/memory/ScopedPointer.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

namespace Vantor
{

/** A chained hash table from keys to values.

    Every map starts with 16 buckets, threshold 12 and load factor 0.75; the number of buckets
    is a power of two from 16 to 2^30 and never shrinks. An addition made while the entry count
    is at or above the threshold doubles the table after the new entry is in place. Each entry
    is a heap object holding copies of its key and value; the map owns the entries and nothing
    else (a map of pointers never deletes what they point to).

    Every entry event goes through a virtual hook (onEntryGet, onEntryAdd, onEntrySet,
    onEntryRemove), and growth is the virtual resize(); copying, growing and destroying a map
    call no hook. Iteration walks the buckets in index order, each chain from its first entry
    to its last; the bucket of a key is given by indexFor(), so that order is fully determined
    by the keys and the history of additions, removals and growth.

    G is the hash policy (DefaultHashGenerator); keys are compared with ==. The map takes no
    lock: its owner orders accesses from different threads. */
template <typename K, typename V, typename G = DefaultHashGenerator>
class HashMap
{
public:
    static constexpr int initialCapacity = 16;
    static constexpr int maximumCapacity = 1 << 30;
    static constexpr float defaultLoadFactor = 0.75f;

    /** One key and value of a map. Entries are recreated by every growth of the table, so
        nothing may keep an entry pointer across an addition. */
    class Entry
    {
    public:
        Entry (const Entry&) = delete;
        Entry& operator= (const Entry&) = delete;

        const K& getKey() const noexcept { return key; }
        V& getValue() noexcept { return value; }
        const V& getValue() const noexcept { return value; }

    private:
        friend class HashMap;

        Entry (const K& keyToUse, const V& valueToUse, Entry* nextInChain)
            : key (keyToUse), value (valueToUse), next (nextInChain)
        {
        }

        K key;
        V value;
        Entry* next;
    };

    /** An empty map: 16 buckets, threshold 12, load factor 0.75. */
    HashMap() : buckets (initialCapacity) { prepareEmptyTable (initialCapacity, defaultLoadFactor); }

    /** A copy with the same capacity, entry count, threshold and load factor, each chain copied
        entry by entry in order, so bucket layout and iteration order are identical. No hook is
        called. */
    HashMap (const HashMap& other) : buckets (other.getCapacity())
    {
        const int capacity = other.getCapacity();
        buckets.resize (capacity);
        threshold = other.threshold;
        loadFactor = other.loadFactor;
        try
        {
            for (int i = 0; i < capacity; ++i)
            {
                Entry** tail = &buckets[i];
                for (const Entry* source = other.buckets[i]; source != nullptr; source = source->next)
                {
                    *tail = new Entry (source->key, source->value, nullptr);
                    tail = &(*tail)->next;
                    ++entryCount;
                }
            }
        }
        catch (...)
        {
            deleteAllEntries();
            throw;
        }
    }

    /** Assigning a map to itself changes nothing. Otherwise clear(), then the load factor and
        the threshold are taken from the other map while the capacity stays, then putAll(). */
    HashMap& operator= (const HashMap& other)
    {
        if (&other != this)
        {
            clear();
            takeLoadFactorAndThreshold (other);
            putAll (other);
        }
        return *this;
    }

    /** Destroys every entry and frees the table; no hook is called. */
    virtual ~HashMap() { deleteAllEntries(); }

    //==============================================================================
    /** Replaces the value of an equal key (then onEntrySet) or adds a new entry (addEntry). */
    void put (const K& key, const V& value)
    {
        const int index = indexOfKey (key);
        for (Entry* entry = buckets[index]; entry != nullptr; entry = entry->next)
        {
            if (entry->key == key)
            {
                entry->value = value;
                onEntrySet (entry);
                return;
            }
        }
        addEntry (key, value, index);
    }

    /** Adds an entry for a key known to be absent, at the head of the chain of its own bucket
        index; then onEntryAdd; then the count grows and, when the count before was at or above
        the threshold, the table doubles through the virtual resize(). The map is unchanged when
        copying the key or the value, or the hook, fails. */
    void addEntry (const K& key, const V& value, int bucketIndex)
    {
        // A key that does not equal itself (the null String) could never be found again.
        assert (key == key);
        assert (bucketIndex == indexOfKey (key) && findEntry (key) == nullptr);

        Entry* const entry = new Entry (key, value, buckets[bucketIndex]);
        buckets[bucketIndex] = entry;
        try
        {
            onEntryAdd (entry);
        }
        catch (...)
        {
            buckets[bucketIndex] = entry->next;
            delete entry;
            throw;
        }

        const int countBefore = entryCount++;
        if (countBefore >= threshold)
        {
            const int capacity = getCapacity();
            resize (capacity >= maximumCapacity ? maximumCapacity : capacity * 2);
        }
    }

    /** The value stored under an equal key, after onEntryGet. Callers test for the key first;
        for an absent key the result is a value-initialised V that belongs to no entry. */
    const V& get (const K& key) const
    {
        if (Entry* const entry = findEntry (key))
        {
            onEntryGet (entry);
            return entry->value;
        }
        return absentValue();
    }

    V& get (const K& key)
    {
        if (Entry* const entry = findEntry (key))
        {
            onEntryGet (entry);
            return entry->value;
        }
        // Writes to it reach no entry; it is reset on every such call.
        static thread_local V scratch{};
        scratch = V{};
        return scratch;
    }

    /** The value stored under an equal key, after onEntryGet, or null when there is none (then
        no hook is called). The pointer is valid until the next addition or removal. */
    V* find (const K& key)
    {
        Entry* const entry = findEntry (key);
        if (entry == nullptr)
            return nullptr;
        onEntryGet (entry);
        return &entry->value;
    }

    const V* find (const K& key) const
    {
        Entry* const entry = findEntry (key);
        if (entry == nullptr)
            return nullptr;
        onEntryGet (entry);
        return &entry->value;
    }

    /** True when an entry with an equal key exists; calls no hook. */
    bool containsKey (const K& key) const { return findEntry (key) != nullptr; }

    /** Unlinks the entry with an equal key, lowers the count, calls onEntryRemove with it and
        destroys it: true. An absent key gives false and calls no hook. */
    bool removeEntry (const K& key)
    {
        Entry** link = &buckets[indexOfKey (key)];
        for (Entry* entry = *link; entry != nullptr; link = &entry->next, entry = *link)
        {
            if (entry->key == key)
            {
                *link = entry->next;
                --entryCount;
                ScopedPointer<Entry> holder (entry);
                onEntryRemove (entry);
                return true;
            }
        }
        return false;
    }

    /** Removes every entry, bucket by bucket in index order and each chain from its first entry:
        onEntryRemove, count lowered, entry destroyed. Capacity, threshold and load factor stay. */
    void clear()
    {
        const int capacity = getCapacity();
        for (int i = 0; i < capacity; ++i)
        {
            while (Entry* const entry = buckets[i])
            {
                buckets[i] = entry->next;
                ScopedPointer<Entry> holder (entry);
                onEntryRemove (entry);
                --entryCount;
            }
        }
    }

    /** put() of every entry of the other map, in its iteration order (buckets in index order). */
    void putAll (const HashMap& other)
    {
        const int capacity = other.getCapacity();
        for (int i = 0; i < capacity; ++i)
            for (const Entry* entry = other.buckets[i]; entry != nullptr; entry = entry->next)
                put (entry->key, entry->value);
    }

    /** Rebuilds the table with the smallest power of two at or above the requested capacity
        (limited to 2^30, and never fewer buckets than now) and threshold = capacity * load
        factor. Every entry is copied into the new table, old buckets in index order and each
        chain from first to last, each copy becoming the head of its new chain: entries that
        share a chain before and after appear in reverse order. No hook is called. The map is
        unchanged when a copy fails. */
    virtual void resize (int requestedCapacity)
    {
        HashMap rebuilt;
        rebuilt.prepareEmptyTable (targetCapacityFor (requestedCapacity), loadFactor);
        const int capacity = getCapacity();
        for (int i = 0; i < capacity; ++i)
            for (const Entry* entry = buckets[i]; entry != nullptr; entry = entry->next)
                rebuilt.insertCopy (entry->key, entry->value);
        adoptTableOf (rebuilt);
    }

    //==============================================================================
    /** The number of entries. */
    int size() const noexcept { return entryCount; }

    /** The number of buckets. */
    int getCapacity() const noexcept { return buckets.getSize(); }

    /** The entry count at or above which an addition grows the table. */
    int getThreshold() const noexcept { return threshold; }

    float getLoadFactor() const noexcept { return loadFactor; }

    /** The bucket of a hash in a table of a capacity (a power of two): the remainder of a
        truncating division (sign of the hash), held as a signed 32-bit value h, then
        h ^= (h >> 20) ^ (h >> 12), h ^= (h >> 7) ^ (h >> 4) with arithmetic shifts, and the low
        bits of the two's-complement result. */
    static int indexFor (std::int64_t hash, int capacity) noexcept
    {
        auto h = static_cast<std::int32_t> (hash % capacity);
        h ^= (h >> 20) ^ (h >> 12);
        h ^= (h >> 7) ^ (h >> 4);
        return h & (capacity - 1);
    }

    /** The bucket of a key in this map. */
    int indexOfKey (const K& key) const { return indexFor (G::generateHash (key), getCapacity()); }

    //==============================================================================
    /** Walks the entries in iteration order: buckets in index order, each chain from its first
        entry to its last. The map must not gain or lose entries during a walk. */
    template <bool isConst>
    class Walker
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<isConst, const Entry&, Entry&>;
        using pointer = std::conditional_t<isConst, const Entry*, Entry*>;

        Walker() noexcept = default;

        Walker (const HashMap* mapToWalk, int firstBucket) noexcept : map (mapToWalk), bucket (firstBucket)
        {
            skipEmptyBuckets();
        }

        reference operator*() const noexcept { return *entry; }
        pointer operator->() const noexcept { return entry; }

        Walker& operator++() noexcept
        {
            entry = entry->next;
            if (entry == nullptr)
            {
                ++bucket;
                skipEmptyBuckets();
            }
            return *this;
        }

        Walker operator++ (int) noexcept
        {
            Walker before (*this);
            ++*this;
            return before;
        }

        bool operator== (const Walker& other) const noexcept { return entry == other.entry; }
        bool operator!= (const Walker& other) const noexcept { return entry != other.entry; }

    private:
        void skipEmptyBuckets() noexcept
        {
            const int capacity = map->getCapacity();
            for (; bucket < capacity; ++bucket)
                if ((entry = map->buckets[bucket]) != nullptr)
                    return;
            entry = nullptr;
        }

        const HashMap* map = nullptr;
        int bucket = 0;
        Entry* entry = nullptr;
    };

    using Iterator = Walker<false>;
    using ConstIterator = Walker<true>;

    /** Entries may have their values changed during a walk, never their keys. */
    Iterator begin() noexcept { return Iterator (this, 0); }
    Iterator end() noexcept { return Iterator(); }
    ConstIterator begin() const noexcept { return ConstIterator (this, 0); }
    ConstIterator end() const noexcept { return ConstIterator(); }

protected:
    /** Entry events. They are const operations of the map; here they do nothing. */
    virtual void onEntryGet (Entry*) const {}
    virtual void onEntryAdd (Entry*) const {}
    virtual void onEntrySet (Entry*) const {}
    virtual void onEntryRemove (Entry*) const {}

    /** The entry with an equal key, or null; calls no hook. */
    Entry* findEntry (const K& key) const
    {
        for (Entry* entry = buckets[indexOfKey (key)]; entry != nullptr; entry = entry->next)
            if (entry->key == key)
                return entry;
        return nullptr;
    }

    /** The capacity that resize() builds for a request: the smallest power of two at or above
        it, limited to 2^30 and to no fewer buckets than the map has. */
    int targetCapacityFor (int requestedCapacity) const noexcept
    {
        const int limited = std::min (requestedCapacity, maximumCapacity);
        int capacity = getCapacity();
        while (capacity < limited)
            capacity <<= 1;
        return capacity;
    }

    /** Gives an empty map a table of a capacity and the threshold that goes with the load
        factor (capacity * load factor in single precision, truncated). */
    void prepareEmptyTable (int capacity, float loadFactorToUse)
    {
        assert (entryCount == 0);
        buckets.resize (capacity);
        loadFactor = loadFactorToUse;
        threshold = static_cast<int> (static_cast<float> (capacity) * loadFactorToUse);
    }

    /** Adds a copy of a key and value at the head of its chain without a hook and without
        growth; the key must be absent. Used to fill a table being rebuilt. */
    Entry* insertCopy (const K& key, const V& value)
    {
        const int index = indexOfKey (key);
        Entry* const entry = new Entry (key, value, buckets[index]);
        buckets[index] = entry;
        ++entryCount;
        return entry;
    }

    /** Takes over the table, entry count and threshold of a rebuilt map of at least this map's
        capacity. The rebuilt map is left holding this map's old entries, in one chain, and may
        only be destroyed afterwards, which frees them. */
    void adoptTableOf (HashMap& rebuilt)
    {
        const int oldCapacity = getCapacity();
        const int newCapacity = rebuilt.getCapacity();
        assert (newCapacity >= oldCapacity);

        // The only step that can fail, and it changes nothing when it does.
        buckets.resize (newCapacity);

        Entry* oldEntries = nullptr;
        for (int i = 0; i < oldCapacity; ++i)
        {
            if (Entry* const head = buckets[i])
            {
                Entry* tail = head;
                while (tail->next != nullptr)
                    tail = tail->next;
                tail->next = oldEntries;
                oldEntries = head;
            }
        }

        for (int i = 0; i < newCapacity; ++i)
        {
            buckets[i] = rebuilt.buckets[i];
            rebuilt.buckets[i] = nullptr;
        }
        rebuilt.buckets[0] = oldEntries;
        std::swap (entryCount, rebuilt.entryCount);
        std::swap (threshold, rebuilt.threshold);
    }

    void takeLoadFactorAndThreshold (const HashMap& other) noexcept
    {
        loadFactor = other.loadFactor;
        threshold = other.threshold;
    }

private:
    static const V& absentValue()
    {
        static const V value{};
        return value;
    }

    void deleteAllEntries() noexcept
    {
        const int capacity = getCapacity();
        for (int i = 0; i < capacity; ++i)
        {
            Entry* entry = buckets[i];
            buckets[i] = nullptr;
            while (entry != nullptr)
            {
                Entry* const next = entry->next;
                delete entry;
                entry = next;
            }
        }
        entryCount = 0;
    }

    PointersArray<Entry> buckets;
    int entryCount = 0;
    int threshold = 0;
    float loadFactor = defaultLoadFactor;
};

} // namespace Vantor
