/*
 * Checks a string-keyed hash map from the outside: its hash values, the insertions that make it
 * grow, null and empty keys, its entry hooks and its bucket layout. For the layout, one list of
 * puts goes into the map and, hex-encoded through a file, into a Python model, and the two printed
 * tables must be the same text. That text follows the order of the map's iterator, so a change to
 * the hash, the index mixing, the growth rule or the order within a bucket can show up there.
 */
#include "VantorLib/core/HashMap.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace HashMapTestFile
{

using VantorLib::DefaultHashGenerator;
using VantorLib::String;

using Map = VantorLib::HashMap<String, int>;

namespace
{
// Writes two hex digits per byte up to the terminating zero, so spaces and non-ASCII bytes survive
// both the text file and the comparison.
std::string hexOf (const char* bytes)
{
    std::string hex;
    char digits[3];
    for (const char* p = bytes; *p != 0; ++p)
    {
        // Where char is signed, a negative byte passed without the cast would widen to something
        // like ffffffc3, which the three-byte buffer cuts to ff, and different bytes would look
        // alike.
        std::snprintf (digits, sizeof (digits), "%02x", static_cast<unsigned char> (*p));
        hex += digits;
    }
    return hex;
}

/** The table in the form the Python model prints it. */
std::string dump (const Map& map)
{
    std::ostringstream out;
    out << "buckets " << map.getNumBuckets() << " threshold " << map.getThreshold() << " size " << map.size() << "\n";
    for (auto it = map.begin(); it != map.end(); ++it)
        out << it.getBucketIndex() << " " << hexOf (it->key.toUTF8()) << " " << it->value << "\n";
    return out.str();
}

/** Keys like the metadata names of a processor, with non-ASCII bytes (negative signed chars) among them. */
std::vector<std::pair<std::string, int>> putSequence (int numKeys)
{
    const char* names[] = {
        "Status",           "Routing Mode",     "Cab A IR", "Cab B IR", "Preset BPM", "Mic X", "Mic Y", "Amp \xC3\xA9",
        "\xE2\x82\xAC Out", "\xF0\x9F\x8E\xB8", "Gate",     "Tuner",    "Lock",       "",      "Bass",  "Mid",
        "Treble",           "Presence",         "Depth",    "Gain"
    };
    std::vector<std::pair<std::string, int>> puts;
    for (int i = 0; i < numKeys; ++i)
    {
        std::string key = names[i % 20];
        // Past the 20 names a number keeps the keys distinct: i = 20 gives "Status 1" and i = 45
        // gives "Mic X 2".
        if (i >= 20)
            key += " " + std::to_string (i / 20);
        puts.emplace_back (key, i);

        // At i = 3 this puts the key of puts[1], "Routing Mode", again with the value 1003. The
        // index i / 2 stays in range because the list already holds at least i + 1 puts, and the
        // map still ends up with numKeys entries.
        if (i % 7 == 3) // replace an earlier key now and then
            puts.emplace_back (puts[static_cast<size_t> (i / 2)].first, 1000 + i);
    }
    return puts;
}
} // namespace

TEST (VantorLibHashMap, StringHash)
{
    struct Case
    {
        const char* key;
        int32_t hash;
    };
    // The running value is multiplied by 31 before the next byte is added: "abc" gives (97 * 31 +
    // 98) * 31 + 99 = 96354.
    const Case cases[] = {
        { "", 0 },
        { "a", 97 },
        { "abc", 96354 },
        { "\xC3\xA9", -61 * 31 - 87 },                          // bytes taken as signed values
        { "Routing Mode", static_cast<int32_t> (0xe2971cfdu) }, // wraps in 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ (DefaultHashGenerator::hash (String (c.key)), c.hash) << c.key;

    EXPECT_EQ (DefaultHashGenerator::hash (String::null), 0);
}

// The threshold is buckets times load factor, 16 * 0.75 = 12, and the table doubles when a new
// entry takes the size past it.
TEST (VantorLibHashMap, GrowsOnThe13thEntry)
{
    Map map;
    EXPECT_EQ (map.getNumBuckets(), 16);
    EXPECT_EQ (map.getThreshold(), 12);
    EXPECT_EQ (map.getLoadFactor(), 0.75f);
    EXPECT_EQ (map.size(), 0);

    for (int i = 0; i < 12; ++i)
        map.put (String::valueOf (i, "%d"), i);
    // Twelve entries only reach the threshold, which is not yet enough to grow.
    EXPECT_EQ (map.getNumBuckets(), 16);

    // The size sits exactly at the threshold here, so a growth check made before the search for an
    // existing key would show up as 32 buckets.
    map.put (String ("5"), 50); // replacing never resizes
    EXPECT_EQ (map.getNumBuckets(), 16);
    EXPECT_EQ (map.size(), 12);

    map.put (String ("12"), 12);
    EXPECT_EQ (map.getNumBuckets(), 32);
    EXPECT_EQ (map.getThreshold(), 24);
    EXPECT_EQ (map.size(), 13);

    // These bring the size to the new threshold, 32 * 0.75 = 24, without passing it.
    for (int i = 13; i < 24; ++i)
        map.put (String::valueOf (i, "%d"), i);
    EXPECT_EQ (map.getNumBuckets(), 32);
    map.put (String ("24"), 24); // the 25th entry
    EXPECT_EQ (map.getNumBuckets(), 64);
    EXPECT_EQ (map.getThreshold(), 48);

    // After two growths each key must still be found, and key 5 must have kept its replaced value.
    for (int i = 0; i <= 24; ++i)
    {
        const int* value = map.get (String::valueOf (i, "%d"));
        ASSERT_NE (value, nullptr) << i;
        EXPECT_EQ (*value, i == 5 ? 50 : i);
    }
    EXPECT_EQ (map.get (String ("25")), nullptr);
}

TEST (VantorLibHashMap, NullKeysAreNeverFound)
{
    Map map;
    map.put (String::null, 1);
    map.put (String::null, 2); // not equal to the first: a second entry
    EXPECT_EQ (map.size(), 2);
    EXPECT_EQ (map.getEntry (String::null), nullptr);

    // Both spellings of the empty string are one key, distinct from null: the size rises from 2 to
    // 3 only, and the second put turns 3 into 4.
    map.put (String::empty, 3);
    map.put (String (""), 4);
    EXPECT_EQ (map.size(), 3);
    EXPECT_EQ (*map.get (String::empty), 4);
}

// A put reports either an add or a set and no get, while a failed getEntry still calls its hook,
// with a null entry. The set hook runs once the new value is stored, as it records 2 and not 1.
TEST (VantorLibHashMap, EntryHooks)
{
    struct Hooked : Map
    {
        void onEntryGet (Entry* e) override { events.push_back (e != nullptr ? "get" : "get-miss"); }
        void onEntryAdd (Entry* e) override { events.push_back ("add " + std::string (e->key.toUTF8())); }
        void onEntrySet (Entry* e) override { events.push_back ("set " + std::to_string (e->value)); }
        std::vector<std::string> events;
    };

    Hooked map;
    map.put (String ("a"), 1);
    map.put (String ("a"), 2);
    map.getEntry (String ("a"));
    map.getEntry (String ("b"));
    EXPECT_EQ (map.events, (std::vector<std::string>{ "add a", "set 2", "get", "get-miss" }));
}

TEST (VantorLibHashMap, LayoutMatchesIndependentModel)
{
    const std::string python = tessivar::test::pythonExecutable();
    const std::string script = std::string (TESSIVAR_TEST_DATA_DIR) + "/hash_map_model.py";

    // The pairs 12, 13 and 24, 25 lie on either side of the first two growths; 5 stays well inside
    // the initial table, and 60 and 200 go past the threshold of 48.
    for (const int numKeys : { 5, 12, 13, 24, 25, 60, 200 })
    {
        SCOPED_TRACE (numKeys);
        const auto puts = putSequence (numKeys);

        tessivar::test::TemporaryFolder folder;
        std::ofstream file (folder.file ("puts.txt"));
        Map map;
        for (const auto& [key, value] : puts)
        {
            // The key is written as hex so that one with spaces stays a single field on its line.
            file << value << " " << hexOf (key.c_str()) << "\n";
            map.put (String (key.c_str()), value);
        }
        // Closing flushes the puts to disk; the script runs as a separate process and could
        // otherwise read a shortened file.
        file.close();

        const auto result =
            tessivar::test::runCommand (python + " '" + script + "' '" + folder.file ("puts.txt") + "'");
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (dump (map), result.output);

        // Every entry sits in the bucket its hash selects.
        for (auto it = map.begin(); it != map.end(); ++it)
            EXPECT_EQ (it.getBucketIndex(), Map::indexFor (DefaultHashGenerator::hash (it->key), map.getNumBuckets()));
    }
}

TEST (VantorLibHashMap, BucketIndexKeepsTheSignOfTheRemainder)
{
    // m = h mod B keeps the sign of h before the mixing shifts.
    struct Case
    {
        int32_t hash;
        int buckets;
        int index;
    };
    // In C++ -17 % 16 is -1, which has to land in bucket 15, just as -2 in 32 buckets lands in
    // bucket 30; a negative index would reach outside the table.
    const Case cases[] = {
        { 0, 16, 0 }, { 1, 16, 1 }, { 17, 16, 1 }, { -1, 16, 15 }, { -17, 16, 15 }, { -2, 32, 30 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Map::indexFor (c.hash, c.buckets), c.index) << c.hash << " in " << c.buckets;
}

} // namespace HashMapTestFile
