/*
 * Follows one OwnedPointersSet through adopting, replacing, dropping and clearing objects, with
 * the log of Tracked showing each deletion in order. The steps build on each other, so the
 * expected log grows from check to check until it is emptied. The fixture requires that no object
 * is alive at the end.
 */
#include "vantor_core/containers/OwnedPointersSet.h"

#include "Tracked.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace OwnedPointersSetTestFile
{

using tessivar::test::Tracked;
using OwnedSet = Vantor::OwnedPointersSet<Tracked>;

namespace
{
std::string names (const OwnedSet& set)
{
    std::string text;
    for (Tracked* p : set)
        text += p == nullptr ? '0' : p->name;
    return text;
}

class OwnedPointersSetTest : public ::testing::Test
{
protected:
    void SetUp() override { Tracked::reset(); }
    void TearDown() override { EXPECT_EQ (Tracked::alive, 0) << "objects leaked"; }
};
} // namespace

TEST_F (OwnedPointersSetTest, AdoptsOnceAndDeletesWhatItRemoves)
{
    {
        OwnedSet set;
        Tracked* a = new Tracked ('A');
        EXPECT_TRUE (set.add (a));
        // A pointer already held is refused by each way of adding it; a second entry would lead to
        // a second delete of the same object.
        EXPECT_FALSE (set.add (a));
        EXPECT_FALSE (set.insert (0, a));
        EXPECT_FALSE (set.addIfMissing (a));
        for (char c : std::string ("BCDE"))
            set.add (new Tracked (c));
        EXPECT_EQ (names (set), "ABCDE");
        EXPECT_EQ (Tracked::deleted, "");

        EXPECT_EQ (set.remove (1), nullptr);
        // After B is gone the set is A, C, D, E, so index 2 is D.
        EXPECT_TRUE (set.removeFirstOccurence (set[2]));
        EXPECT_EQ (Tracked::deleted, "BD");
        EXPECT_EQ (names (set), "ACE");

        EXPECT_FALSE (set.set (0, a));
        // Replacing A deletes it, so the pointer a must not be used after this line.
        EXPECT_TRUE (set.set (0, new Tracked ('F')));
        EXPECT_EQ (Tracked::deleted, "BDA");

        // removeFrom only drops the pointers.
        Tracked* e = set[2];
        set.removeFrom (2);
        EXPECT_EQ (names (set), "FC");
        EXPECT_EQ (Tracked::deleted, "BDA");
        delete e;

        Vantor::Array<Tracked*> keep;
        keep.add (set[1]);
        set.retainAll (keep);
        // E comes from the explicit delete above and F from retainAll, which kept C alone.
        EXPECT_EQ (Tracked::deleted, "BDAEF");

        set.add (new Tracked ('G'));
        set.add (new Tracked ('H'));
        const int capacity = set.getCapacity();
        Tracked::deleted.clear();
        set.clear();
        EXPECT_EQ (Tracked::deleted, "CGH");
        EXPECT_EQ (set.getCapacity(), capacity);

        set.add (new Tracked ('I'));
        set.add (new Tracked ('J'));
        Tracked::deleted.clear();
    }
    // Leaving the scope runs the destructor, which deletes the two remaining objects in set order.
    EXPECT_EQ (Tracked::deleted, "IJ");
}

} // namespace OwnedPointersSetTestFile
