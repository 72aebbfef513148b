#include "VantorLib/core/Set.h"
#include "VantorLib/core/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace SetTestFile
{

using VantorLib::Array;
using VantorLib::Set;
using VantorLib::String;

namespace
{
std::vector<std::string> texts (const Array<String>& a)
{
    std::vector<std::string> out;
    for (const auto& s : a)
        out.push_back (s.isNull() ? "<no buffer>" : s.toUTF8());
    return out;
}

Array<String> strings (std::initializer_list<const char*> items)
{
    Array<String> a;
    for (const char* s : items)
        a.add (String (s));
    return a;
}
} // namespace

TEST (VantorLibSet, RefusesDuplicates)
{
    Set<String> s;
    EXPECT_TRUE (s.add (String ("a")));
    EXPECT_FALSE (s.insert (0, String ("a")));
    EXPECT_FALSE (s.insertFirst (String ("a")));
    EXPECT_FALSE (s.insertLast (String ("a")));
    EXPECT_FALSE (s.add (String ("a")));
    EXPECT_FALSE (s.addIfMissing (String ("a")));
    EXPECT_EQ (s.size(), 1);

    EXPECT_TRUE (s.insertFirst (String ("b")));
    EXPECT_EQ (texts (s), (std::vector<std::string>{ "b", "a" }));

    // The null String equals nothing, so a set never finds it present.
    EXPECT_TRUE (s.add (String::null));
    EXPECT_TRUE (s.add (String::null));
    EXPECT_EQ (s.size(), 4);
}

TEST (VantorLibSet, InsertAllAndAddAll)
{
    struct Case
    {
        const char* name;
        int position;
        std::vector<const char*> argument;
        bool result;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        { "all new", 1, { "x", "y" }, true, { "a", "x", "y", "b", "c" } },
        { "empty argument", 1, {}, true, { "a", "b", "c" } },
        { "refusal keeps position + i", 1, { "b", "x", "y" }, false, { "a", "b", "x", "y", "c" } },
        // After a refusal position + i can pass the count: the position is held to the count.
        { "refusals at the end", 3, { "a", "x", "y" }, false, { "a", "b", "c", "x", "y" } },
        { "every element refused", 3, { "a", "b", "c" }, false, { "a", "b", "c" } },
        { "refusals then past the end", 2, { "a", "b", "c", "x", "y" }, false, { "a", "b", "c", "x", "y" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Set<String> s;
        s.addAll (strings ({ "a", "b", "c" }));

        Array<String> argument;
        for (const char* t : c.argument)
            argument.add (String (t));

        EXPECT_EQ (s.insertAll (c.position, argument), c.result);
        EXPECT_EQ (texts (s), c.after);
    }

    Set<String> s;
    EXPECT_TRUE (s.addAll (Array<String>())); // an empty argument: true
    EXPECT_TRUE (s.addAll (strings ({ "a", "b" })));
    EXPECT_FALSE (s.addAll (strings ({ "b", "c" })));
    EXPECT_EQ (texts (s), (std::vector<std::string>{ "a", "b", "c" }));
    EXPECT_FALSE (s.addAll (s));
    EXPECT_EQ (s.size(), 3);
}

} // namespace SetTestFile
