#include "vantor_core/containers/Array.h"
#include "vantor_core/text/String.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace StringArrayTestFile
{

using Vantor::Array;
using Vantor::String;

namespace
{

std::string joined (const Array<String>& array)
{
    std::string text;
    for (int i = 0; i < array.getSize(); ++i)
        text += (array[i].isNull() ? std::string ("<null>") : array[i].toStdString()) + ";";
    return text;
}

} // namespace

// Strings relocate with the array's memory moves and keep their shared buffers alive.
TEST (StringArray, ShiftsSharesAndDestroys)
{
    Array<String> names (0);
    const String shared ("shared");
    for (int i = 0; i < 20; ++i)
        names.add (String (i, "%i"));
    names.insert (0, shared);
    names.insert (10, shared);
    names.remove (5);
    names.removeRange (1, 3, false);
    EXPECT_EQ (names.getSize(), 19);
    EXPECT_EQ (names[0].getCharPointer(), shared.getCharPointer());
    EXPECT_EQ (names.countOccurrences (shared), 2);

    Array<String> copy (names);
    EXPECT_TRUE (copy.equals (names));
    copy.removeAllOccurences (shared);
    EXPECT_EQ (copy.getSize(), 17);
    EXPECT_EQ (names.getSize(), 19);
}

// A null String equals nothing, not even its own copy: searches never find it, and retainAll
// still finishes, removing it.
TEST (StringArray, NullElementsAreNeverFound)
{
    Array<String> values (4);
    values.add ("a");
    values.add (String());
    values.add ("b");
    values.add (String());

    EXPECT_EQ (values.countOccurrences (String()), 0);
    EXPECT_FALSE (values.removeFirstOccurence (String()));
    EXPECT_TRUE (values.addIfMissing (String()));
    EXPECT_EQ (values.getSize(), 5);

    Array<String> keep (2);
    keep.add ("b");
    keep.add (String());
    values.retainAll (keep);
    EXPECT_EQ (joined (values), "b;");

    Array<String> nothing (0);
    values.add (String());
    values.retainAll (nothing);
    EXPECT_EQ (values.getSize(), 0);
}

} // namespace StringArrayTestFile
