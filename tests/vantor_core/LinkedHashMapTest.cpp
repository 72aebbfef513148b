/*
 * Checks that a LinkedHashMap keeps its order list in step with the hash table it inherits. Two
 * helpers turn the keys into a string, one walking the map in list order and the other walking it
 * as a HashMap in bucket order, so comparing strings shows which sequence changed. The tests go
 * through insertion order under growth, copying and merging, access order, and copies that throw
 * midway. The last one relies on static counters shared by all Counted and Tracked objects: it
 * resets them first and reads the final totals after the maps have gone out of scope.
 */
#include "vantor_core/containers/LinkedHashMap.h"

#include "CabinetNames.h"
#include "Counted.h"
#include "Tracked.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace LinkedHashMapTestFile
{

using tessivar::test::cab;
using tessivar::test::Counted;
using tessivar::test::CountedHash;
using tessivar::test::Tracked;
using Vantor::HashMap;
using Vantor::LinkedHashMap;
using Vantor::String;

namespace
{
/** The keys in order-list order, through the iterators. */
template <typename V>
std::string order (const LinkedHashMap<String, V>& map)
{
    std::string text;
    for (const auto& entry : map)
        text += entry.getKey().toStdString() + ",";
    return text;
}

/** The keys in bucket order, through the walk of a HashMap reference. */
template <typename V>
std::string buckets (const HashMap<String, V>& map)
{
    std::string text;
    for (const auto& entry : map)
        text += entry.getKey().toStdString() + ",";
    return text;
}
} // namespace

TEST (LinkedHashMap, KeepsPutOrderThroughGrowth)
{
    LinkedHashMap<String, int> map;
    EXPECT_EQ (map.getOrderMode(), (LinkedHashMap<String, int>::insertionOrder));
    for (int n = 1; n <= 105; ++n)
        map.put (cab (n), n);
    EXPECT_EQ (map.size(), 105);
    // The capacities expected in these tests fit a table that doubles from 16 when the entry count
    // passes three quarters of it: 13 entries need 32, 25 need 64, 49 need 128 and 97 need 256.
    // The 105 puts therefore go through several growths, and none may disturb the order list.
    EXPECT_EQ (map.getCapacity(), 256);
    EXPECT_EQ (map.getOrderList().size(), 105);

    std::string expected;
    for (int position = 0; position < 105; ++position)
    {
        ASSERT_EQ (map.getKeyAt (position), cab (position + 1));
        ASSERT_EQ (map.getValueAt (position), position + 1);
        expected += cab (position + 1).toStdString() + ",";
    }
    EXPECT_EQ (order (map), expected);
    EXPECT_NE (buckets (map), expected) << "the bucket walk of the base is a different order";

    // Lookups and replacements do not reorder.
    EXPECT_EQ (map.get (cab (50)), 50);
    EXPECT_NE (map.find (cab (70)), nullptr);
    map.put (cab (1), 1000);
    EXPECT_EQ (map.getKeyAt (0), cab (1));
    EXPECT_EQ (map.getValueAt (0), 1000);
    EXPECT_EQ (order (map), expected);

    // Removing a key and putting it again moves it to the end.
    EXPECT_TRUE (map.removeEntry (cab (1)));
    EXPECT_EQ (map.getOrderList().size(), 104);
    EXPECT_EQ (map.getKeyAt (0), cab (2));
    map.put (cab (1), 1);
    // The removal leaves 104 keys at positions 0 to 103, so the key put again lands at 104, not at
    // its old position 0.
    EXPECT_EQ (map.getKeyAt (104), cab (1));
    EXPECT_EQ (map.size(), 105);

    map.clear();
    EXPECT_EQ (map.getOrderList().size(), 0);
    EXPECT_EQ (order (map), "");
    EXPECT_EQ (map.getCapacity(), 256);
}

TEST (LinkedHashMap, CopiesAndAssignmentsKeepTheOrder)
{
    LinkedHashMap<String, int> source;
    for (int n = 30; n > 0; --n)
        source.put (cab (n), n);

    LinkedHashMap<String, int> copy (source);
    EXPECT_EQ (order (copy), order (source));
    EXPECT_EQ (buckets (copy), buckets (source));
    EXPECT_EQ (copy.getCapacity(), 64);
    copy.removeEntry (cab (30));
    copy.put (cab (99), 99);
    EXPECT_EQ (source.getKeyAt (0), cab (30)) << "the copy has an order list of its own";
    // The copy went from 30 entries to 29 and back to 30, so position 29 is its last and holds the
    // newest key.
    EXPECT_EQ (copy.getKeyAt (29), cab (99));

    LinkedHashMap<String, int> assigned;
    assigned.put ("old", 0);
    assigned = source;
    EXPECT_EQ (order (assigned), order (source));
    EXPECT_FALSE (assigned.containsKey ("old"));
    const LinkedHashMap<String, int>& itself = assigned;
    // Self-assignment must leave the entries intact; clearing the target before reading the source
    // would empty both, since they are one object.
    assigned = itself;
    EXPECT_EQ (order (assigned), order (source));

    LinkedHashMap<String, int> merged;
    merged.put (cab (5), -5);
    merged.put ("first", 0);
    // cab (5) is already present, so it takes the value 5 but keeps position 0. The other 29 keys
    // follow "first" in source order, which gives 2 + 29 = 31 entries with cab (30) at position 2
    // and cab (1) at position 30.
    merged.putAll (source);
    EXPECT_EQ (merged.size(), 31);
    EXPECT_EQ (merged.getKeyAt (0), cab (5));
    EXPECT_EQ (merged.getValueAt (0), 5);
    EXPECT_EQ (merged.getKeyAt (2), cab (30));
    EXPECT_EQ (merged.getKeyAt (30), cab (1));
}

TEST (LinkedHashMap, AccessOrderMovesTouchedEntriesToTheFront)
{
    LinkedHashMap<String, int> map (LinkedHashMap<String, int>::accessOrder);
    // In this mode a new entry goes to the front, so three puts read back in reverse. A get or a
    // replacing put also moves its entry to the front, while the untouched entries keep their
    // relative order.
    map.put ("a", 1);
    map.put ("b", 2);
    map.put ("c", 3);
    EXPECT_EQ (order (map), "c,b,a,");
    EXPECT_EQ (map.get ("a"), 1);
    EXPECT_EQ (order (map), "a,c,b,");
    map.put ("b", 20);
    EXPECT_EQ (order (map), "b,a,c,");
    EXPECT_TRUE (map.containsKey ("c"));
    EXPECT_EQ (order (map), "b,a,c,") << "containsKey calls no hook";
    EXPECT_FALSE (map.removeEntry ("x"));
    EXPECT_TRUE (map.removeEntry ("a"));
    EXPECT_EQ (order (map), "b,c,");

    for (int n = 1; n <= 20; ++n)
        map.put (cab (n), n);
    EXPECT_EQ (map.getCapacity(), 32);
    EXPECT_EQ (map.getKeyAt (0), cab (20));
    EXPECT_EQ (map.getKeyAt (19), cab (1));
    // The 20 newer keys fill positions 0 to 19 and push the two older entries, still in the order
    // b, c, to 20 and 21.
    EXPECT_EQ (map.getKeyAt (20), String ("b"));
    EXPECT_EQ (map.getKeyAt (21), String ("c"));
    EXPECT_EQ (map.getOrderMode(), (LinkedHashMap<String, int>::accessOrder)) << "growth keeps the mode";
    map.get (cab (1));
    EXPECT_EQ (map.getKeyAt (0), cab (1));
}

TEST (LinkedHashMap, DestroysEveryCopyOnceAndSurvivesFailedCopies)
{
    Counted::reset();
    {
        LinkedHashMap<Counted, Counted, CountedHash> map;
        for (int i = 0; i < 12; ++i)
            map.put (Counted (i), Counted (i));

        // One copy succeeds and the next throws, so the put fails before its entry is complete.
        // Neither the table nor the order list may keep a trace of it.
        Counted::copiesBeforeFailure = 1;
        EXPECT_THROW (map.put (Counted (100), Counted (100)), std::runtime_error);
        EXPECT_EQ (map.size(), 12);
        EXPECT_EQ (map.getOrderList().size(), 12);

        // The 13th entry is in place when the growth fails: it stays, last in order.
        Counted::copiesBeforeFailure = 2 + 7;
        // Two copies build the key and value of the new entry, seven more succeed during the
        // growth and the next one throws. The old table of 16 must remain usable with its 13
        // entries.
        EXPECT_THROW (map.put (Counted (12), Counted (12)), std::runtime_error);
        Counted::copiesBeforeFailure = -1;
        EXPECT_EQ (map.getCapacity(), 16);
        ASSERT_EQ (map.getOrderList().size(), 13);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (map.getKeyAt (i).id, i);

        for (int i = 13; i < 40; ++i)
            map.put (Counted (i), Counted (i));
        for (int i = 0; i < 40; i += 4)
            map.removeEntry (Counted (i));
        LinkedHashMap<Counted, Counted, CountedHash> copy (map);
        LinkedHashMap<Counted, Counted, CountedHash> assigned;
        assigned = copy;
        copy.clear();
        EXPECT_EQ (assigned.getKeyAt (0).id, 1);
        // Of 40 entries the loop removed 10, leaving 30. The map and the assigned map each hold 30
        // keys and 30 values, 120 objects in total; the cleared copy holds none, and the order
        // lists add no copies of their own.
        EXPECT_EQ (Counted::live.size(), 4u * 30);
    }
    EXPECT_TRUE (Counted::live.empty()) << Counted::live.size() << " copies leaked";
    EXPECT_EQ (Counted::destroyedTwice, 0);

    Tracked::reset();
    Tracked a ('a');
    {
        LinkedHashMap<String, Tracked*> pointers;
        pointers.put ("a", &a);
        pointers.put ("b", &a);
        pointers.removeEntry ("a");
    }
    // The map stores plain pointers and must not delete what they point to. Here the same stack
    // object sits under two keys, so deleting it would be an error.
    EXPECT_EQ (Tracked::deleted, "");
}

} // namespace LinkedHashMapTestFile
