/*
 * Pins the behaviour of HashMap to exact numbers: hashes, bucket indexes, growth points, walk
 * order, hook calls and the state left by a failed copy. RecordingMap turns hooks and resizes into
 * a text log, and walk turns a map's contents into text, so that order is compared along with
 * content. The ownership tests count live copies through the static state of Counted and Tracked,
 * which is why they reset it before they build a map. Many expected values depend on the default
 * table of 16 buckets with threshold 12, so a change to either shifts them throughout.
 */
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/Set.h"

#include "Counted.h"
#include "Tracked.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace HashMapTestFile
{

using tessivar::test::Counted;
using tessivar::test::CountedHash;
using tessivar::test::Tracked;
using Vantor::DefaultHashGenerator;
using Vantor::HashMap;
using Vantor::String;

namespace
{
/** An int map that writes every hook call and every growth into a log. */
class RecordingMap : public HashMap<int, int>
{
public:
    // The map keeps only a pointer to the log, so the string must outlive the map and every copy
    // of it, since a copy writes to the same log.
    explicit RecordingMap (std::string& logToUse) : log (&logToUse) {}
    RecordingMap (const RecordingMap&) = default;

    // Logs before calling the base, so the recorded size is the one at the moment growth was
    // requested. This is how a test can tell whether the new entry was already counted.
    void resize (int requestedCapacity) override
    {
        *log += "resize " + std::to_string (requestedCapacity) + " at " + std::to_string (size()) + "|";
        HashMap::resize (requestedCapacity);
    }

protected:
    void onEntryGet (Entry* entry) const override { record ("get", entry); }
    void onEntryAdd (Entry* entry) const override { record ("add", entry); }
    void onEntrySet (Entry* entry) const override { record ("set", entry); }
    void onEntryRemove (Entry* entry) const override { record ("remove", entry); }

private:
    void record (const char* event, const Entry* entry) const
    {
        *log += std::string (event) + " " + std::to_string (entry->getKey()) + "|";
    }

    std::string* log;
};

// Writes entries in iteration order, as "33=33 17=17 ", so comparing two walks checks bucket and
// chain order as well as content.
template <typename Map>
std::string walk (const Map& map)
{
    std::string text;
    for (const auto& entry : map)
        text += std::to_string (entry.getKey()) + "=" + std::to_string (entry.getValue()) + " ";
    return text;
}

// Takes a signed number so that tests can form addresses that hash to negative values.
const void* address (std::int64_t value)
{
    return reinterpret_cast<const void*> (static_cast<std::intptr_t> (value));
}
} // namespace

TEST (HashMap, HashesOfTheKeyTypes)
{
    EXPECT_EQ (DefaultHashGenerator::generateHash (String ("a")), 97);
    // Each byte is added to 31 times the hash so far: 97 * 31 + 98 = 3105.
    EXPECT_EQ (DefaultHashGenerator::generateHash (String ("ab")), 3105);
    EXPECT_EQ (DefaultHashGenerator::generateHash (String ("")), 0);
    // U+00E9 is C3 A9: the bytes count as -61 and -87.
    EXPECT_EQ (DefaultHashGenerator::generateHash (String ("\xC3\xA9")), -61 * 31 - 87);
    // An int hashes to its absolute value, so -5 and 5 collide. INT_MIN has no positive
    // counterpart in int and stays as it is.
    EXPECT_EQ (DefaultHashGenerator::generateHash (-5), 5);
    EXPECT_EQ (DefaultHashGenerator::generateHash (INT_MIN), INT_MIN);
    EXPECT_EQ (DefaultHashGenerator::generateHash (INT_MAX), INT_MAX);
    EXPECT_EQ (DefaultHashGenerator::generateHash (static_cast<unsigned char> (200)), 200);
    // Pointers keep their sign, unlike ints.
    EXPECT_EQ (DefaultHashGenerator::generateHash (address (-4096)), -4096);
}

TEST (HashMap, BucketIndexFromTheTruncatedRemainder)
{
    struct Case
    {
        // Wide enough for pointer hashes, which use all 64 bits.
        std::int64_t hash;
        int capacity;
        int bucket;
    };
    // C++ division truncates towards zero, so the remainder keeps the sign of the hash: -26 % 16
    // is -10, whose low four bits are 6. For small positive remainders the numbers agree with an
    // xor of the remainder and itself shifted right by 4: 20 ^ 1 = 21 and 16 ^ 1 = 17.
    const Case cases[] = {
        { 97, 16, 1 },   // the String "a"
        { -10, 16, 6 },  // remainder -10
        { -26, 16, 6 },  // at 16 only the low four bits of the remainder count
        { 20, 32, 21 },  // remainder 20
        { 52, 32, 21 },  // also remainder 20
        { -26, 64, 39 }, // remainder -26: shifts fill in one bits
        { -90, 64, 39 }, // also remainder -26
        { 16, 32, 17 },  // unsigned char keys at capacity 32
        { 17, 32, 16 },
        { 31, 32, 30 },
        { -(std::int64_t (1) << 40) - 3, 16, 13 }, // a 64-bit address: remainder -3
        { -1, 1 << 13, 8191 },                     // large tables draw on the shifted-in one bits
        { -123456, 1 << 20, 917560 },
    };
    for (const Case& c : cases)
        EXPECT_EQ ((HashMap<int, int>::indexFor (c.hash, c.capacity)), c.bucket)
            << "hash " << c.hash << ", capacity " << c.capacity;

    // INT_MIN is a multiple of each of these powers of two, so its remainder is 0 and the negative
    // hash still gives a valid index. The loop runs from the default capacity to 2^30, the largest
    // power of two an int can hold.
    for (int shift = 4; shift <= 30; ++shift)
        EXPECT_EQ ((HashMap<int, int>::indexFor (DefaultHashGenerator::generateHash (INT_MIN), 1 << shift)), 0);

    HashMap<String, int> strings;
    // indexOfKey uses the map's current capacity, here the default 16: 97 % 16 = 1.
    EXPECT_EQ (strings.indexOfKey ("a"), 1);
    HashMap<const void*, int> pointers;
    EXPECT_EQ (pointers.indexOfKey (address (-(std::int64_t (1) << 40) - 3)), 13);
}

TEST (HashMap, GrowsAfterTheNewEntryIsInPlace)
{
    std::string log;
    RecordingMap map (log);
    EXPECT_EQ (map.getCapacity(), 16);
    EXPECT_EQ (map.getThreshold(), 12);
    EXPECT_FLOAT_EQ (map.getLoadFactor(), 0.75f);

    // Twelve entries reach the threshold, 16 * 0.75, without passing it, so the table does not
    // grow yet.
    for (int key = 0; key < 12; ++key)
        map.put (key, key);
    EXPECT_EQ (map.getCapacity(), 16);
    EXPECT_EQ (log.find ("resize"), std::string::npos);

    log.clear();
    // The 13th entry passes the threshold. The log shows the add hook first and then a resize that
    // already sees 13 entries.
    map.put (12, 12);
    EXPECT_EQ (log, "add 12|resize 32 at 13|");
    EXPECT_EQ (map.getCapacity(), 32);
    EXPECT_EQ (map.getThreshold(), 24);

    struct Step
    {
        int entries;
        int capacity;
        int threshold;
    };
    // The steps come in pairs around each threshold: 24 entries still fit in 32 buckets and the
    // 25th doubles them to 64.
    const Step steps[] = { { 24, 32, 24 },  { 25, 64, 48 },   { 48, 64, 48 },   { 49, 128, 96 },
                           { 96, 128, 96 }, { 97, 256, 192 }, { 105, 256, 192 } };
    // Keys 0 to 12 are already in. The counter carries over from step to step, so each step adds
    // only the entries still needed.
    int key = 13;
    for (const Step& step : steps)
    {
        for (; key < step.entries; ++key)
            map.put (key, key);
        EXPECT_EQ (map.size(), step.entries);
        EXPECT_EQ (map.getCapacity(), step.capacity) << step.entries << " entries";
        EXPECT_EQ (map.getThreshold(), step.threshold) << step.entries << " entries";
    }
    for (int k = 0; k < 105; ++k)
        ASSERT_EQ (map.get (k), k);
}

TEST (HashMap, HooksFollowEntryEventsOnly)
{
    // Declared outside the inner scope because the map points to it and the text is read again
    // after the map is gone.
    std::string log;
    {
        RecordingMap map (log);
        map.put (1, 10);
        map.put (17, 170);
        EXPECT_EQ (log, "add 1|add 17|");

        log.clear();
        // A put on an existing key replaces the value and reports set, not add, and the size stays
        // 2.
        map.put (1, 11);
        EXPECT_EQ (log, "set 1|");
        EXPECT_EQ (map.size(), 2);
        EXPECT_EQ (map.get (1), 11);
        EXPECT_EQ (log, "set 1|get 1|");

        log.clear();
        // containsKey, find and a removal that finds nothing leave the log empty. Of the lookups
        // tried here, only get reports an entry.
        EXPECT_TRUE (map.containsKey (17));
        EXPECT_FALSE (map.containsKey (2));
        EXPECT_EQ (map.find (2), nullptr);
        EXPECT_FALSE (map.removeEntry (2));
        EXPECT_EQ (log, "");

        {
            const RecordingMap copy (map);
            EXPECT_EQ (walk (copy), walk (map));
            EXPECT_EQ (copy.getCapacity(), 16);
        }
        EXPECT_EQ (log, "");

        // An explicit resize takes the requested capacity even though two entries are far below
        // the threshold, and it reports no entry events for the entries it moves.
        map.resize (64);
        EXPECT_EQ (log, "resize 64 at 2|");
        EXPECT_EQ (map.getCapacity(), 64);
        EXPECT_EQ (map.size(), 2);

        log.clear();
        EXPECT_TRUE (map.removeEntry (17));
        EXPECT_EQ (map.size(), 1);
        EXPECT_EQ (log, "remove 17|");

        log.clear();
        map.put (65, 650);
        map.put (2, 20);
        // clear reports a removal for each entry but keeps the capacity of 64 and the threshold of
        // 48.
        map.clear();
        // Bucket order: 65 and 1 (bucket 1 at capacity 64, newest first), then 2.
        EXPECT_EQ (log, "add 65|add 2|remove 65|remove 1|remove 2|");
        EXPECT_EQ (map.size(), 0);
        EXPECT_EQ (map.getCapacity(), 64);
        EXPECT_EQ (map.getThreshold(), 48);

        log.clear();
        map.clear();
        map.put (5, 50);
        map.put (6, 60);
        log.clear();
    }
    EXPECT_EQ (log, "") << "destruction calls no hook";
}

TEST (HashMap, WalksBucketsInOrderAndChainsNewestFirst)
{
    HashMap<unsigned char, int> map;
    // 1, 17 and 33 all leave remainder 1 at 16 buckets. A new entry goes to the head of its chain,
    // so the walk shows them in reverse order of insertion.
    for (int key : { 1, 17, 33, 2 })
        map.put (static_cast<unsigned char> (key), key);
    EXPECT_EQ (walk (map), "33=33 17=17 1=1 2=2 ");

    // At 32 buckets keys 1 and 33 still share a chain (17 moves to bucket 16): the rehash
    // copies the chain 33, 17, 1 head first, so 1 now comes before 33.
    for (int key = 3; key <= 12; ++key)
        map.put (static_cast<unsigned char> (key), key);
    // The four keys above and 3 to 11 make 13 entries, so the put of key 11 triggers the growth.
    EXPECT_EQ (map.getCapacity(), 32);
    EXPECT_EQ (walk (map).substr (0, 12), "1=1 33=33 2=");
    EXPECT_EQ (map.indexOfKey (17), 16);
}

TEST (HashMap, CopyClearAndAssignment)
{
    HashMap<int, int> big;
    // Twenty entries pass the threshold of 12 once, which gives 32 buckets and threshold 24.
    for (int key = -20; key < 0; ++key)
        big.put (key, -key);
    EXPECT_EQ (big.getCapacity(), 32);

    const HashMap<int, int> copy (big);
    EXPECT_EQ (copy.getCapacity(), 32);
    EXPECT_EQ (copy.getThreshold(), 24);
    EXPECT_EQ (walk (copy), walk (big));

    HashMap<int, int> small;
    small.put (7, 7);
    // Equal hashes put both keys in one chain, where only comparing the keys tells them apart.
    small.put (-7, 70); // the same hash as 7, a different key
    EXPECT_EQ (small.size(), 2);
    big = small;
    EXPECT_EQ (big.getCapacity(), 32) << "assignment keeps the capacity";
    EXPECT_EQ (big.getThreshold(), 12) << "and takes the other map's threshold";
    EXPECT_EQ (big.size(), 2);
    EXPECT_EQ (big.get (-7), 70);

    const std::string before = walk (big);
    // Assigning a map to itself must keep its entries. An assignment that emptied the target
    // before reading the source would lose them.
    const HashMap<int, int>& itself = big;
    big = itself;
    EXPECT_EQ (walk (big), before);

    // The threshold taken from the other map governs growth: 20 entries stay in 16 buckets.
    small = copy;
    EXPECT_EQ (small.getCapacity(), 16);
    EXPECT_EQ (small.getThreshold(), 24);
    EXPECT_EQ (small.size(), 20);

    big.clear();
    EXPECT_EQ (big.size(), 0);
    EXPECT_EQ (big.getCapacity(), 32);
    EXPECT_EQ (walk (big), "");
    big.putAll (copy);
    EXPECT_EQ (big.size(), 20);
    // The source still holds its entries after being assigned from and passed to putAll.
    EXPECT_EQ (copy.get (-20), 20);
}

TEST (HashMap, AbsentKeysGiveAValueOfNoEntry)
{
    HashMap<String, String> map;
    map.put ("key", "value");
    const HashMap<String, String>& view = map;
    // The const reference selects the const overloads of get and find, which must treat absent
    // keys the same way.
    EXPECT_TRUE (view.get ("missing").isNull());
    EXPECT_TRUE (map.get ("missing").isNull());
    // For an absent key, get returns a value that belongs to no entry. Writing to it neither
    // inserts the key nor shows up in the next get, so callers must use put to add one.
    map.get ("missing") = "written";
    EXPECT_TRUE (map.get ("missing").isNull());
    EXPECT_FALSE (map.containsKey ("missing"));
    EXPECT_EQ (map.size(), 1);

    // find returns a pointer to the stored value, or null for an absent key. Writing through it
    // changes the map itself.
    ASSERT_NE (map.find ("key"), nullptr);
    *map.find ("key") = "changed";
    EXPECT_EQ (view.get ("key"), String ("changed"));
    EXPECT_EQ (view.find ("missing"), nullptr);
}

TEST (HashMap, DestroysEveryCopyOnceAndNeverWhatValuesPointTo)
{
    Counted::reset();
    {
        HashMap<Counted, Counted, CountedHash> map;
        for (int i = 0; i < 60; ++i)
            map.put (Counted (i), Counted (i * 10));
        map.put (Counted (5), Counted (-1));
        // Removes the 20 multiples of 3 and leaves 40 entries. Key 5 is not among them, so its
        // replaced value can be checked below.
        for (int i = 0; i < 60; i += 3)
            map.removeEntry (Counted (i));
        HashMap<Counted, Counted, CountedHash> copy (map);
        HashMap<Counted, Counted, CountedHash> assigned;
        assigned.put (Counted (1000), Counted (1));
        assigned = copy;
        copy.clear();
        EXPECT_EQ (map.size(), 40);
        EXPECT_EQ (assigned.size(), 40);
        EXPECT_EQ (map.get (Counted (5)).id, -1);
        // map and assigned hold 40 keys and 40 values each, 160 copies in total. The cleared copy,
        // the replaced entry 1000 and the temporaries must no longer count.
        EXPECT_EQ (Counted::live.size(), 2u * 40 + 2u * 40);
    }
    EXPECT_TRUE (Counted::live.empty()) << Counted::live.size() << " copies leaked";
    EXPECT_EQ (Counted::destroyedTwice, 0);

    Tracked::reset();
    Tracked a ('a');
    Tracked b ('b');
    {
        // Pointer values are stored as plain values: removing, overwriting and destroying the map
        // must not delete the objects. Both live on the stack until after the check, so their own
        // destructors do not disturb it.
        HashMap<int, Tracked*> pointers;
        pointers.put (1, &a);
        pointers.put (2, &b);
        pointers.removeEntry (1);
        pointers.put (2, &a);
    }
    EXPECT_EQ (Tracked::deleted, "");
}

TEST (HashMap, FailedCopiesLeaveTheMapUnchanged)
{
    Counted::reset();
    {
        HashMap<Counted, Counted, CountedHash> map;
        // Fills the map exactly to its threshold of 12, so the next new entry is the one that
        // triggers growth.
        for (int i = 0; i < 12; ++i)
            map.put (Counted (i), Counted (i));
        const std::size_t liveBefore = Counted::live.size();

        // The key is copied, then the value copy fails.
        Counted::copiesBeforeFailure = 1;
        EXPECT_THROW (map.put (Counted (100), Counted (100)), std::runtime_error);
        EXPECT_EQ (map.size(), 12);
        EXPECT_FALSE (map.containsKey (Counted (100)));

        // The 13th entry is added, then growth fails half way through copying the table.
        Counted::copiesBeforeFailure = 2 + 10;
        EXPECT_THROW (map.put (Counted (12), Counted (12)), std::runtime_error);
        // Switches the failure off, so the later put can copy freely.
        Counted::copiesBeforeFailure = -1;
        EXPECT_EQ (map.size(), 13);
        EXPECT_EQ (map.getCapacity(), 16);
        // The 13th entry stays although its put threw. Its key and value account for the two extra
        // copies, and those made for the unfinished larger table are gone.
        EXPECT_EQ (Counted::live.size(), liveBefore + 2);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (map.get (Counted (i)).id, i);

        // The size was already past the threshold, so the next put tries the growth again and this
        // time completes it.
        map.put (Counted (13), Counted (13));
        EXPECT_EQ (map.getCapacity(), 32);
        EXPECT_EQ (map.size(), 14);
    }
    EXPECT_TRUE (Counted::live.empty());
    EXPECT_EQ (Counted::destroyedTwice, 0);
}

TEST (HashMap, HoldsSetsAsValues)
{
    // The shape of the MIDI binding tables: a number mapped to a set.
    HashMap<unsigned char, Vantor::Set<String>> table;
    Vantor::Set<String> names;
    names.add ("x");
    // Each entry stores its own copy of the set, so later changes to one entry reach neither names
    // nor the others.
    for (int key = 0; key < 20; ++key)
        table.put (static_cast<unsigned char> (key), names);
    // get returns a reference to the stored set, so the additions change entry 3 in place. "x" is
    // already there, and the set ends with two elements.
    table.get (3).add ("y");
    table.get (3).add ("x");
    table.put (4, table.get (3));
    // table.get (4) refers to a value inside the same map. Key 24 is the 25th entry and makes the
    // table grow, so put must have copied the value before the old entries go away.
    for (int key = 20; key < 40; ++key)
        table.put (static_cast<unsigned char> (key), table.get (4));

    // Forty entries lie between the thresholds 24 and 48, which gives 64 buckets.
    EXPECT_EQ (table.getCapacity(), 64);
    EXPECT_EQ (table.get (3).getSize(), 2);
    EXPECT_EQ (table.get (39).getSize(), 2);
    EXPECT_EQ (table.get (0).getSize(), 1);
    EXPECT_EQ (names.getSize(), 1);
}

} // namespace HashMapTestFile
