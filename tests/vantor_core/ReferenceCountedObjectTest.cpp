/*
 * Follows reference-counted objects on one thread from a count of zero to their deletion. The
 * counters live outside the objects, so they can still be read after a release or repoint has
 * deleted one.
 */
#include "ReferenceCountedTestObject.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace ReferenceCountedObjectTestFile
{

using tessivar::test::ReleaseCounts;
using Tracked = tessivar::test::ReleaseTrackedObject;

TEST (ReferenceCountedObject, LastReleaseDeletesOnce)
{
    ReleaseCounts counters;
    auto* object = new Tracked (counters);
    EXPECT_EQ (object->getReferenceCount(), 0);

    Tracked::acquire (object);
    Tracked::acquire (object);
    EXPECT_EQ (object->getReferenceCount(), 2);

    Tracked::release (object);
    EXPECT_EQ (counters.zeroCalls, 0);
    EXPECT_EQ (counters.deletions, 0);
    EXPECT_EQ (object->getReferenceCount(), 1);

    Tracked::release (object);
    // The object is gone from here on, so just the counters are checked.
    EXPECT_EQ (counters.zeroCalls, 1);
    EXPECT_EQ (counters.deletions, 1);

    Tracked::acquire (nullptr);
    Tracked::release (nullptr);
}

TEST (ReferenceCountedObject, RepointAcquiresBeforeReleasing)
{
    ReleaseCounts counters;
    auto* first = new Tracked (counters);
    auto* second = new Tracked (counters);

    Tracked* holder = nullptr;
    // Takes the first reference, 0 to 1; from now on holder keeps the object alive.
    Tracked::repoint (holder, first);
    EXPECT_EQ (first->getReferenceCount(), 1);
    Tracked::repoint (holder, first); // the same object: nothing
    EXPECT_EQ (first->getReferenceCount(), 1);

    Tracked::repoint (holder, second);
    // first had its only reference in holder, so it must not be touched after this move.
    EXPECT_EQ (counters.deletions, 1);
    EXPECT_EQ (second->getReferenceCount(), 1);

    Tracked::repoint (holder, nullptr);
    EXPECT_EQ (counters.deletions, 2);
    EXPECT_EQ (holder, nullptr);
}

} // namespace ReferenceCountedObjectTestFile
