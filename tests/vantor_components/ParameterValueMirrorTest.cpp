/*
 * Checks the mirror that holds parameter values apart from a program. Storage is allocated once,
 * refreshFrom() loads it from a program, write() changes and marks a value, and flushInto()
 * carries the marked values to a program and clears the marks. set() changes a value without
 * marking it, and a refresh discards marks not yet flushed.
 */
#include "vantor_components/parameters/ParameterValueMirror.h"

#include "AllocationCounter.h"
#include "MirroredPrograms.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace ParameterValueMirrorTestFile
{

using tessivar::test::makeProgram;
using Vantor::ParameterValueMirror;
using Vantor::Program;

TEST (ParameterValueMirror, StorageIsMadeOnce)
{
    ParameterValueMirror mirror;
    EXPECT_EQ (mirror.size(), 0);
    EXPECT_EQ (mirror.get (0), 0.0f);
    mirror.write (0, 1.0f); // nothing to write into
    EXPECT_FALSE (mirror.hasWrites());

    EXPECT_TRUE (mirror.allocate (3));
    // A second allocation is refused and the size stays 3, even though more was asked for.
    EXPECT_FALSE (mirror.allocate (8));
    EXPECT_EQ (mirror.size(), 3);
    // The indices just outside 0 to 2: both setters ignore them, and reading gives 0.
    for (int index : { -1, 3 })
    {
        mirror.set (index, 0.5f);
        mirror.write (index, 0.5f);
        EXPECT_EQ (mirror.get (index), 0.0f);
    }
    EXPECT_FALSE (mirror.hasWrites());
}

TEST (ParameterValueMirror, WritesReachTheProgramOnlyWhenFlushed)
{
    ParameterValueMirror mirror;
    mirror.allocate (3);
    Program program = makeProgram (0.2f);
    mirror.refreshFrom (&program);
    // makeProgram (0.2f) holds about 0.2, 0.3 and 0.4, so index 1 reads 0.3.
    EXPECT_FLOAT_EQ (mirror.get (1), 0.3f);

    mirror.write (1, 0.9f);
    EXPECT_FLOAT_EQ (mirror.get (1), 0.9f);
    EXPECT_FLOAT_EQ (program.getParameterValue (1), 0.3f);
    EXPECT_FALSE (program.isModified());

    // Only the written value travels: a value the program changed itself stays.
    program.setParameterValue (2, 0.05f);
    // The result is the number of values carried over. Only index 1 is marked, so the mirror's
    // older 0.4 does not overwrite the 0.05 at index 2.
    EXPECT_EQ (mirror.flushInto (&program), 1);
    EXPECT_FLOAT_EQ (program.getParameterValue (1), 0.9f);
    EXPECT_FLOAT_EQ (program.getParameterValue (2), 0.05f);
    EXPECT_TRUE (program.isModified());
    EXPECT_EQ (mirror.flushInto (&program), 0);

    // set() is for values the program already has: nothing is marked.
    mirror.set (0, 0.7f);
    EXPECT_FALSE (mirror.hasWrites());
    EXPECT_EQ (mirror.flushInto (&program), 0);
}

TEST (ParameterValueMirror, RefreshDropsUnflushedWritesAndFollowsTheNewProgram)
{
    ParameterValueMirror mirror;
    mirror.allocate (4);
    Program first = makeProgram (0.1f);
    Program second = makeProgram (0.6f);
    Program fallback ("Prototype", 4, Vantor::String());
    fallback.setParameterDefaultValue (3, 0.25f);

    // The mirror has four slots but the program only three, so slot 3 has to come from the
    // fallback.
    mirror.refreshFrom (&first, &fallback);
    EXPECT_FLOAT_EQ (mirror.get (3), 0.25f); // the program lacks it: the fallback's default
    mirror.write (0, 0.99f);
    mirror.refreshFrom (&second);
    EXPECT_FALSE (mirror.hasWrites());
    EXPECT_FLOAT_EQ (mirror.get (0), 0.6f);
    // The 0.99 was written for the first program; had its mark survived the refresh, it would land
    // in the second one.
    EXPECT_EQ (mirror.flushInto (&second), 0);
    EXPECT_FLOAT_EQ (second.getParameterValue (0), 0.6f);

    // Flushing into no program clears the marks.
    mirror.write (1, 0.4f);
    EXPECT_EQ (mirror.flushInto (nullptr), 0);
    EXPECT_FALSE (mirror.hasWrites());
}

TEST (ParameterValueMirror, ReadsAndWritesAllocateNothing)
{
    ParameterValueMirror mirror;
    mirror.allocate (16);
    float sum = 0.0f;
    // Opened after allocate(), so only write() and get() are counted.
    tessivar::test::AllocationScope scope;
    for (int i = 0; i < 1000; ++i)
    {
        mirror.write (i % 16, 0.001f * static_cast<float> (i));
        sum += mirror.get ((i + 3) % 16);
    }
    EXPECT_EQ (scope.count(), 0u);
    EXPECT_GT (sum, 0.0f);
}

} // namespace ParameterValueMirrorTestFile
