#pragma once

#include "VantorLib/core/DefaultHashGenerator.h"
#include "VantorLib/core/ElementTraits.h"
#include "VantorLib/core/ObjectAllocator.h"
#include "VantorLib/core/PointersArray.h"

#include <cstdint>
#include <iterator>

namespace VantorLib
{

/** A chained hash map.

    The buckets are a pointer array whose count is the bucket count (a power of two, at most 2^30); each slot
    heads a chain. A new entry always becomes the head of its chain. A new map has 16 buckets, threshold 12 and
    load factor 0.75; adding an entry while the size before the addition is at or above the threshold doubles the
    bucket count after the entry is in place (a put that replaces a value never resizes). Iteration visits the
    buckets in index order and each chain from its head.

    The entry hooks are called with the entry concerned and do nothing here. */
template <typename K, typename V, typename HashGenerator = DefaultHashGenerator>
class HashMap
{
public:
    struct Entry
    {
        Entry (const K& k, const V& v, Entry* n) : key (k), value (v), next (n) {}

        K key;
        V value;
        Entry* next;
    };

    static constexpr int defaultNumBuckets = 16;
    static constexpr int maxNumBuckets = 1 << 30;

    HashMap()
    {
        buckets.resize (defaultNumBuckets);
        threshold = static_cast<int32_t> (static_cast<float> (defaultNumBuckets) * loadFactor);
    }

    HashMap (const HashMap&) = delete;
    HashMap& operator= (const HashMap&) = delete;

    /** Deletes every entry of every chain; the bucket storage is freed with the bucket array. */
    virtual ~HashMap()
    {
        for (int b = 0; b < buckets.size(); ++b)
        {
            for (Entry* e = buckets[b]; e != nullptr;)
            {
                Entry* next = e->next;
                ObjectAllocator::release (e);
                e = next;
            }
            buckets[b] = nullptr;
        }
    }

    //==============================================================================
    virtual void onEntryGet (Entry*) {}
    virtual void onEntryAdd (Entry*) {}
    virtual void onEntrySet (Entry*) {}
    virtual void onEntryRemove (Entry*) {}

    /** Rebuilds the table with the smallest power of two ≥ n buckets (2^30 for n ≥ 2^30) and threshold
        (int) (buckets × load factor). The entries are put again walking the old buckets in index order and each
        chain from head to tail, so a chain that stays together comes out reversed. */
    virtual void resize (int n)
    {
        int newNumBuckets = 1;
        while (newNumBuckets < n && newNumBuckets < maxNumBuckets)
            newNumBuckets <<= 1;

        // Unhook every entry into one list, in walk order.
        Entry* first = nullptr;
        Entry** tail = &first;
        for (int b = 0; b < buckets.size(); ++b)
        {
            for (Entry* e = buckets[b]; e != nullptr; e = e->next)
            {
                *tail = e;
                tail = &e->next;
            }
        }
        *tail = nullptr;

        buckets.resize (newNumBuckets);
        buckets.zeroFill();
        threshold = static_cast<int32_t> (static_cast<float> (newNumBuckets) * loadFactor);

        for (Entry* e = first; e != nullptr;)
        {
            Entry* next = e->next;
            Entry*& head = buckets[indexFor (HashGenerator::hash (e->key), newNumBuckets)];
            e->next = head;
            head = e;
            e = next;
        }
    }

    //==============================================================================
    /** Replaces the value of the key's entry (onEntrySet), or adds a new entry at the head of the key's chain
        (onEntryAdd), growing the table afterwards when the size before the addition was at or above the
        threshold. */
    void put (const K& key, const V& value)
    {
        const int index = indexFor (HashGenerator::hash (key), buckets.size());

        for (Entry* e = buckets[index]; e != nullptr; e = e->next)
        {
            if (ElementTraits<K>::equal (e->key, key))
            {
                e->value = value;
                onEntrySet (e);
                return;
            }
        }

        Entry* entry = new Entry (key, value, buckets[index]);
        buckets[index] = entry;
        onEntryAdd (entry);

        const int32_t sizeBefore = numEntries++;
        if (sizeBefore >= threshold)
            resize (buckets.size() < maxNumBuckets ? buckets.size() * 2 : maxNumBuckets);
    }

    /** The entry whose key equals the key (String keys: both non-null and the same bytes), or null; onEntryGet
        is called with the result. */
    Entry* getEntry (const K& key)
    {
        Entry* found = nullptr;
        for (Entry* e = buckets[indexFor (HashGenerator::hash (key), buckets.size())]; e != nullptr; e = e->next)
        {
            if (ElementTraits<K>::equal (e->key, key))
            {
                found = e;
                break;
            }
        }

        onEntryGet (found);
        return found;
    }

    /** The value stored under the key, or null. */
    V* get (const K& key)
    {
        Entry* e = getEntry (key);
        return e != nullptr ? &e->value : nullptr;
    }

    bool containsKey (const K& key) { return getEntry (key) != nullptr; }

    int size() const noexcept { return numEntries; }
    int getNumBuckets() const noexcept { return buckets.size(); }
    int32_t getThreshold() const noexcept { return threshold; }
    float getLoadFactor() const noexcept { return loadFactor; }

    /** Bucket index of a hash: m = h mod B (with the sign of h); m ^= (m >> 20) ^ (m >> 12);
        index = (m ^ (m >> 7) ^ (m >> 4)) & (B − 1), all shifts arithmetic on signed 32-bit values. */
    static int indexFor (int32_t hash, int numBuckets) noexcept
    {
        int32_t m = hash % numBuckets;
        m = m ^ (m >> 20) ^ (m >> 12);
        return static_cast<int> ((m ^ (m >> 7) ^ (m >> 4)) & (numBuckets - 1));
    }

    //==============================================================================
    /** Visits the entries in iteration order: buckets in index order, each chain from its head. */
    template <typename EntryType>
    class BasicIterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntryType;
        using difference_type = std::ptrdiff_t;
        using pointer = EntryType*;
        using reference = EntryType&;

        BasicIterator() = default;

        reference operator*() const noexcept { return *entry; }
        pointer operator->() const noexcept { return entry; }

        /** Index of the bucket whose chain holds the current entry. */
        int getBucketIndex() const noexcept { return bucket; }

        BasicIterator& operator++() noexcept
        {
            entry = entry->next;
            if (entry == nullptr)
                findFrom (bucket + 1);
            return *this;
        }

        BasicIterator operator++ (int) noexcept
        {
            BasicIterator old = *this;
            ++*this;
            return old;
        }

        bool operator== (const BasicIterator& other) const noexcept { return entry == other.entry; }

    private:
        friend class HashMap;

        BasicIterator (const PointersArray<Entry>* b, int startBucket) noexcept : table (b) { findFrom (startBucket); }

        void findFrom (int start) noexcept
        {
            for (bucket = start; bucket < table->size(); ++bucket)
            {
                if ((*table)[bucket] != nullptr)
                {
                    entry = (*table)[bucket];
                    return;
                }
            }
            entry = nullptr;
        }

        const PointersArray<Entry>* table = nullptr;
        int bucket = 0;
        EntryType* entry = nullptr;
    };

    using Iterator = BasicIterator<Entry>;
    using ConstIterator = BasicIterator<const Entry>;

    Iterator begin() noexcept { return Iterator (&buckets, 0); }
    Iterator end() noexcept { return Iterator(); }
    ConstIterator begin() const noexcept { return ConstIterator (&buckets, 0); }
    ConstIterator end() const noexcept { return ConstIterator(); }

private:
    PointersArray<Entry> buckets;
    int32_t numEntries = 0;
    int32_t threshold = 0;
    float loadFactor = 0.75f;
};

} // namespace VantorLib
