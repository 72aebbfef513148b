// Runs long random scripts of puts, removals, lookups and clears against the maps and against
// an independent Python model (hash_map_model.py), and compares capacity, threshold, size,
// the bucket walk and the order list after every stretch of operations.

#include "vantor_core/containers/LinkedHashMap.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace HashMapModelTestFile
{

using tessivar::test::pythonExecutable;
using tessivar::test::runCommand;
using tessivar::test::TemporaryFolder;
using Vantor::HashMap;
using Vantor::LinkedHashMap;
using Vantor::String;

namespace
{
// A 64-bit linear congruential generator. The state is the whole of it, so the same seed gives the
// same keys and scripts on each run, and a failing dump can be reproduced.
struct Random
{
    std::uint64_t state;

    std::uint64_t next()
    {
        // The multiplication and addition wrap modulo 2^64, which is well defined for unsigned
        // numbers. The low bits of such a generator repeat with short periods, so the lowest 11
        // are dropped and 53 bits are returned.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    }

    // Gives 0 to n - 1. n must be positive: zero would divide by zero.
    int below (int n) { return static_cast<int> (next() % static_cast<std::uint64_t> (n)); }
};

//==============================================================================
// Key kinds: how a key is drawn, written into the script and read back from a map.

std::string hexOf (const String& text)
{
    static const char digits[] = "0123456789abcdef";
    // The leading "s" keeps the token of the empty string from vanishing between the spaces of a
    // script line: "" becomes "s" and "a" becomes "s61".
    std::string hex = "s";
    for (const char c : text.toStdString())
    {
        // Without the cast, a byte such as C3 could be a negative char and index outside the
        // digits.
        const auto byte = static_cast<unsigned char> (c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string tokenOf (const String& key)
{
    return hexOf (key);
}
std::string tokenOf (int key)
{
    return std::to_string (key);
}
std::string tokenOf (unsigned char key)
{
    return std::to_string (static_cast<int> (key));
}
std::string tokenOf (const void* key)
{
    // Written as a signed number, so an address with its top bit set appears as a negative
    // decimal.
    return std::to_string (reinterpret_cast<std::intptr_t> (key));
}

std::vector<String> stringKeys (Random& random)
{
    // Multi-byte characters give bytes that count as negative, and so negative hashes.
    const char* const fragments[] = {
        "a", "b", "c", "x", "Y", "Z", "0", "7", " ", "Cab ", "\xC3\xA9", "\xC3\x9F", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"
    };
    // The set keeps the keys distinct, since different fragment sequences can join to the same
    // text. The empty string goes in first because the loop, which joins at least one fragment,
    // cannot produce it.
    std::vector<String> keys;
    std::set<std::string> seen;
    keys.push_back (String (""));
    seen.insert ("");
    while (keys.size() < 420)
    {
        std::string text;
        for (int n = 1 + random.below (5); n > 0; --n)
            text += fragments[random.below (static_cast<int> (std::size (fragments)))];
        if (seen.insert (text).second)
            keys.push_back (String (text));
    }
    return keys;
}

std::vector<int> intKeys (Random& random)
{
    // The fixed keys cover the ends of the int range and pairs such as 16 and -16, which share a
    // hash because an int hashes to its absolute value.
    std::vector<int> keys = { 0, INT_MIN, INT_MAX, -INT_MAX, 1, -1, 16, -16 };
    std::set<int> seen (keys.begin(), keys.end());
    while (keys.size() < 420)
    {
        // About a third of the draws span all 32 bits. The rest fall in -350 to 349, where many
        // keys meet their own negative and so collide on the whole hash, not just on the bucket.
        const int key = random.below (3) == 0 ? static_cast<int> (static_cast<std::uint32_t> (random.next()))
                                              : random.below (700) - 350;
        if (seen.insert (key).second)
            keys.push_back (key);
    }
    return keys;
}

std::vector<unsigned char> ucharKeys (Random&)
{
    std::vector<unsigned char> keys;
    for (int value = 0; value < 256; ++value)
        keys.push_back (static_cast<unsigned char> (value));
    return keys;
}

std::vector<const void*> pointerKeys (Random& random)
{
    // These addresses point at no objects. They serve as numbers to hash, compare and print, and
    // must not be dereferenced.
    std::vector<const void*> keys;
    std::set<std::uint64_t> seen;
    while (keys.size() < 420)
    {
        // Heap-like aligned addresses, and full 64-bit patterns whose top bit makes them negative.
        const std::uint64_t value = random.below (2) == 0
                                        ? 0x7f0000000000ull + 16 * static_cast<std::uint64_t> (random.below (1 << 20))
                                        : random.next() * 2654435761ull;
        if (seen.insert (value).second)
            keys.push_back (reinterpret_cast<const void*> (static_cast<std::uintptr_t> (value)));
    }
    return keys;
}

//==============================================================================
template <typename K>
std::string dumpOf (const HashMap<K, int>& map)
{
    // The walk of a HashMap reference: buckets in index order, each chain from its head.
    std::string text = std::to_string (map.getCapacity()) + " " + std::to_string (map.getThreshold()) + " " +
                       std::to_string (map.size()) + " |";
    for (const auto& entry : map)
        text += " " + tokenOf (entry.getKey()) + "=" + std::to_string (entry.getValue());
    return text;
}

template <typename K>
std::string dumpOf (const LinkedHashMap<K, int>& map)
{
    // The cast selects the HashMap overload and with it the bucket walk. Without it this function
    // would call itself without end. The result looks like "16 12 1 | s61=5 | s61": capacity,
    // threshold, size, buckets, then order list.
    std::string text = dumpOf (static_cast<const HashMap<K, int>&> (map)) + " |";
    std::vector<std::string> walked;
    for (const auto& entry : map)
        walked.push_back (tokenOf (entry.getKey()));
    for (const std::string& token : walked)
        text += " " + token;
    // Positional reads see the same order as the walk.
    for (int position = 0; position < map.size(); position += 37)
        if (tokenOf (map.getKeyAt (position)) != walked[static_cast<size_t> (position)])
            text += " (position " + std::to_string (position) + " differs)";
    return text;
}

/** Runs one random script on a map and writes it, with the map's dumps, into the outputs. */
template <typename Map, typename K>
void runScenario (Map& map, const std::vector<K>& keys, const char* kind, const char* mode, Random& random,
                  std::string& script, std::string& dumps)
{
    // The header line starts a new map in the script, matching the empty map that each caller
    // passes in.
    script += std::string ("map ") + kind + " " + mode + "\n";
    const int pool = static_cast<int> (keys.size());
    for (int step = 1; step <= 2400; ++step)
    {
        const K& key = keys[static_cast<size_t> (random.below (pool))];
        const int choice = random.below (100);
        if (step == 1500)
        {
            // Step 1500 is also a multiple of 100, so the dump below records the map directly
            // after the clear. Nine more dumps then follow the refilling.
            map.clear();
            script += "clear\n";
        }
        else if (choice < 60)
        {
            // The value is the step number. It starts at 1, so no stored value is 0, and it tells
            // which put wrote the entry last.
            map.put (key, step);
            script += "put " + tokenOf (key) + " " + std::to_string (step) + "\n";
        }
        else if (choice < 82)
        {
            map.removeEntry (key);
            script += "remove " + tokenOf (key) + "\n";
        }
        else
        {
            // The script receives the get line whether or not the key is present, while the map is
            // asked only when it is. The two sides agree only if a get of an absent key changes
            // nothing in the model.
            if (map.containsKey (key))
            {
                EXPECT_NE (map.get (key), 0);
            }
            script += "get " + tokenOf (key) + "\n";
        }

        // The script's dump command and the line added to dumps must stay paired, because the
        // outputs are later compared line by line. 2400 steps give 24 dumps.
        if (step % 100 == 0)
        {
            script += "dump\n";
            dumps += dumpOf (map) + "\n";
        }
    }
}

template <typename K>
void runAllModes (const std::vector<K>& keys, const char* kind, Random& random, std::string& script, std::string& dumps)
{
    // The three maps share one generator that keeps advancing, so each mode runs its own sequence
    // of operations over the same keys.
    HashMap<K, int> plain;
    runScenario (plain, keys, kind, "plain", random, script, dumps);
    LinkedHashMap<K, int> insertion;
    runScenario (insertion, keys, kind, "insertion", random, script, dumps);
    LinkedHashMap<K, int> access (LinkedHashMap<K, int>::accessOrder);
    runScenario (access, keys, kind, "access", random, script, dumps);
}
} // namespace

TEST (HashMapModel, MatchesTheReferenceModelForEveryKeyTypeAndOrder)
{
    Random random{ 20240601 };
    std::string script;
    std::string dumps;
    runAllModes (stringKeys (random), "string", random, script, dumps);
    runAllModes (intKeys (random), "int", random, script, dumps);
    runAllModes (ucharKeys (random), "uchar", random, script, dumps);
    runAllModes (pointerKeys (random), "pointer", random, script, dumps);

    TemporaryFolder folder;
    const std::string scriptFile = folder.file ("script.txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the model opens it.
    std::ofstream (scriptFile, std::ios::binary) << script;
    const auto result =
        runCommand (pythonExecutable() + " '" TESSIVAR_TEST_DATA_DIR "/hash_map_model.py' '" + scriptFile + "'");
    ASSERT_EQ (result.exitCode, 0) << "the reference model did not run";

    std::istringstream expected (result.output);
    std::istringstream actual (dumps);
    std::string expectedLine;
    std::string actualLine;
    int line = 0;
    int largestCapacity = 0;
    while (std::getline (expected, expectedLine))
    {
        ASSERT_TRUE (std::getline (actual, actualLine)) << "fewer dumps than the model";
        ++line;
        // Stops at the first difference, since later dumps build on the state that already
        // diverged.
        ASSERT_EQ (actualLine, expectedLine) << "dump " << line;
        // std::stoi stops at the first space, so it reads only the capacity, the first field of a
        // dump.
        largestCapacity = std::max (largestCapacity, std::stoi (actualLine));
    }
    EXPECT_FALSE (std::getline (actual, actualLine)) << "more dumps than the model";
    // Four key kinds, three modes and 24 dumps each make 288 lines. The count also catches a model
    // that prints nothing, for which the loop above would compare nothing.
    EXPECT_EQ (line, 4 * 3 * 24);
    // Of 420 keys, about 60 in 82 (puts against puts plus removals) are present once a script
    // settles, roughly 307. That exceeds 192, the threshold at 256 buckets, so the table reaches
    // 512.
    EXPECT_GE (largestCapacity, 512) << "the scripts should grow the maps several times";
}

} // namespace HashMapModelTestFile
