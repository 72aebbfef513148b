/*
 * Checks which operations of an OwnedPointersArray delete the objects they take out and which hand
 * them back to the caller. Tracked logs the name of each deleted object in a static string and
 * counts those alive, so a test can compare both the remaining elements and the order of deletion.
 * The fixture resets these statics before each test and requires that nothing is alive afterwards,
 * which also covers objects left to the array's destructor.
 */
#include "vantor_core/containers/OwnedPointersArray.h"

#include "Tracked.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace OwnedPointersArrayTestFile
{

using tessivar::test::Tracked;
using Owned = Vantor::OwnedPointersArray<Tracked>;

namespace
{
std::string names (const Vantor::Array<Tracked*>& array)
{
    std::string text;
    // An empty slot is shown as 0, so a null element can be told from a removed one, which
    // shortens the string.
    for (Tracked* p : array)
        text += p == nullptr ? '0' : p->name;
    return text;
}

class OwnedPointersArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { Tracked::reset(); }
    void TearDown() override { EXPECT_EQ (Tracked::alive, 0) << "objects leaked"; }

    /** An owned array of new objects named by the letters. */
    static void fill (Owned& array, const std::string& letters)
    {
        for (char c : letters)
            array.add (new Tracked (c));
    }
};
} // namespace

TEST_F (OwnedPointersArrayTest, OperationsDeleteExactlyWhatTheyRemove)
{
    struct Case
    {
        const char* name;
        std::function<void (Owned&)> edit;
        std::string left;    // the elements afterwards
        std::string deleted; // the objects deleted by the edit, in order
    };
    // Each case starts from "ABCD". Emptied slots count as elements: destroyDataContent keeps four
    // nulls, where clear keeps none. In the last case the array is A0CD before the move; A fills
    // the empty slot, C stays, D goes to the front and its old slot becomes empty, giving DAC0,
    // where a plain shift would give DA0C.
    const std::vector<Case> cases{
        { "remove", [] (Owned& a) { EXPECT_EQ (a.remove (1), nullptr); }, "ACD", "B" },
        { "removeFirst and removeLast", [] (Owned& a) { a.removeFirst(), a.removeLast(); }, "BC", "AD" },
        { "removeFrom", [] (Owned& a) { a.removeFrom (1); }, "A", "BCD" },
        { "removeFrom at the end", [] (Owned& a) { a.removeFrom (4); }, "ABCD", "" },
        { "resize smaller", [] (Owned& a) { a.resize (1); }, "A", "BCD" },
        { "resize larger", [] (Owned& a) { a.resize (6); }, "ABCD00", "" },
        { "clear", [] (Owned& a) { a.clear(); }, "", "ABCD" },
        { "destroyDataContent", [] (Owned& a) { a.destroyDataContent(); }, "0000", "ABCD" },
        { "occurrence removals", [] (Owned& a) { EXPECT_TRUE (a.removeLastOccurence (a[2])); }, "ABD", "C" },
        { "retainAll empty", [] (Owned& a) { a.retainAll (Vantor::Array<Tracked*>()); }, "", "ABCD" },
        { "retainAll",
          [] (Owned& a)
          {
              Vantor::Array<Tracked*> keep;
              // The keep list names D before B, yet the survivors stay in array order as "BD".
              keep.add (a[3]), keep.add (a[1]);
              a.retainAll (keep);
          },
          "BD", "AC" },
        { "removeAll",
          [] (Owned& a)
          {
              Vantor::Array<Tracked*> drop;
              // The deletions follow the drop list, C then A, and not the array. The null in the
              // list matches no element and must do no harm.
              drop.add (a[2]), drop.add (nullptr), drop.add (a[0]);
              a.removeAll (drop);
          },
          "BD", "CA" },
        { "removeAll empty", [] (Owned& a) { a.removeAll (Vantor::Array<Tracked*>()); }, "ABCD", "" },
        { "removeAll of itself", [] (Owned& a) { a.removeAll (a); }, "", "ABCD" },
        { "addAll empty", [] (Owned& a) { EXPECT_TRUE (a.addAll (Vantor::Array<Tracked*>())); }, "ABCD", "" },
        { "set the held pointer", [] (Owned& a) { EXPECT_FALSE (a.set (1, a[1])); }, "ABCD", "" },
        { "set null", [] (Owned& a) { EXPECT_TRUE (a.set (1, nullptr)); }, "A0CD", "B" },
        { "set another", [] (Owned& a) { EXPECT_TRUE (a.set (2, new Tracked ('x'))); }, "ABxD", "C" },
        { "addIfMissing present", [] (Owned& a) { EXPECT_FALSE (a.addIfMissing (a[0])); }, "ABCD", "" },
        { "move with empty slot", [] (Owned& a) { a.set (1, nullptr), a.move (3, 0, true); }, "DAC0", "B" },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The array of the previous case was destroyed at the end of its iteration and logged its
        // remaining objects, so the log must be emptied before the next edit.
        Tracked::deleted.clear();
        Owned array;
        fill (array, "ABCD");
        c.edit (array);
        EXPECT_EQ (names (array), c.left);
        EXPECT_EQ (Tracked::deleted, c.deleted);
    }
}

TEST_F (OwnedPointersArrayTest, DroppingOperationsDeleteNothing)
{
    Owned array;
    fill (array, "ABCD");
    // The pointers are saved first, because after the calls below the array no longer knows the
    // objects and nothing else could delete them.
    const std::vector<Tracked*> objects (array.begin(), array.end());
    // Both ends of the range are included: 0 to 1 takes out A and B.
    array.removeRange (0, 1, true);
    EXPECT_EQ (names (array), "CD");
    // The slots are overwritten with null without a delete, and the size stays 2.
    array.zeroFill();
    EXPECT_EQ (names (array), "00");
    EXPECT_EQ (Tracked::deleted, "");

    // The dropped objects are the caller's again.
    for (Tracked* object : objects)
        delete object;
    EXPECT_EQ (Tracked::deleted, "ABCD");
}

TEST_F (OwnedPointersArrayTest, ClearKeepsStorageAndDestructorDeletesInOrder)
{
    {
        Owned array;
        fill (array, "ABC");
        const int capacity = array.getCapacity();
        Tracked* const* storage = array.getData();
        array.clear();
        EXPECT_EQ (array.getSize(), 0);
        EXPECT_EQ (array.getCapacity(), capacity);
        fill (array, "DEF");
        // The same address shows that clear kept the block: three new elements fit where three
        // were before, so no new allocation is needed.
        EXPECT_EQ (array.getData(), storage);

        array.insert (1, new Tracked ('G'));
        array.add (nullptr);
        // The log holds "ABC" from the clear above; emptying it leaves just what the destructor
        // deletes.
        Tracked::deleted.clear();
    }
    // The order is that of the positions, not of creation: G was made last but inserted at index
    // 1. The null at the end adds nothing to the log.
    EXPECT_EQ (Tracked::deleted, "DGEF");
}

} // namespace OwnedPointersArrayTestFile
