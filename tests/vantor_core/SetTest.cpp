#include "vantor_core/containers/Set.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace SetTestFile
{

using Vantor::Set;

namespace
{
Set<char> setOf (const std::string& letters)
{
    Set<char> set;
    for (char c : letters)
        set.add (c);
    return set;
}

std::string letters (const Vantor::Array<char>& array)
{
    return std::string (array.begin(), array.end());
}
} // namespace

TEST (Set, RefusesDuplicatesThroughEveryInsertion)
{
    Set<char> set = setOf ("abca");
    EXPECT_EQ (letters (set), "abc");
    EXPECT_FALSE (set.insert (1, 'c'));
    EXPECT_FALSE (set.insertFirst ('a'));
    EXPECT_FALSE (set.insertLast ('b'));
    EXPECT_FALSE (set.addIfMissing ('b'));
    EXPECT_FALSE (set.set (1, 'b'));
    EXPECT_FALSE (set.set (1, 'c'));
    EXPECT_EQ (letters (set), "abc");
    EXPECT_TRUE (set.set (1, 'x'));
    EXPECT_TRUE (set.insertFirst ('y'));
    EXPECT_EQ (letters (set), "yaxc");

    // On [a], insertAll at 0 of [a, b] refuses a, inserts b at 1 and reports the refusal.
    Set<char> single = setOf ("a");
    EXPECT_FALSE (single.insertAll (0, setOf ("ab")));
    EXPECT_EQ (letters (single), "ab");

    // Positions advance for refused elements too, but never beyond the end.
    Set<char> mixed = setOf ("ac");
    EXPECT_FALSE (mixed.insertAll (0, setOf ("ab")));
    EXPECT_EQ (letters (mixed), "abc");
    Vantor::Array<char> repeated;
    for (char c : std::string ("aaab"))
        repeated.add (c);
    Set<char> shortSet = setOf ("a");
    EXPECT_FALSE (shortSet.insertAll (0, repeated));
    EXPECT_EQ (letters (shortSet), "ab");

    EXPECT_TRUE (shortSet.insertAll (1, Vantor::Array<char>()));
    EXPECT_TRUE (shortSet.addAll (setOf ("xy")));
    EXPECT_FALSE (shortSet.addAll (setOf ("bz")));
    EXPECT_EQ (letters (shortSet), "abxyz");
    EXPECT_FALSE (shortSet.addAll (shortSet));
    EXPECT_EQ (letters (shortSet), "abxyz");
}

} // namespace SetTestFile
