/*
 * Pins down how the array grows, removes, reorders, compares and owns its elements. Integer arrays
 * show contents, capacity and the zeroed slots behind the count; Strings add shared buffers with
 * reference counts and a null value that equals nothing; plain records show comparison by
 * identity. Several tests pass an array, or a reference to one of its own elements, back into its
 * own methods, where growth or shifting could disturb the argument during the call. The last test
 * checks that indices outside the valid range end the process.
 */
#include "VantorLib/core/Array.h"
#include "VantorLib/core/Set.h"
#include "VantorLib/core/String.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ArrayTestFile
{

using VantorLib::Array;
using VantorLib::String;

namespace
{
std::vector<int> contents (const Array<int>& a)
{
    return std::vector<int> (a.begin(), a.end());
}

std::vector<std::string> texts (const Array<String>& a)
{
    std::vector<std::string> out;
    // A null String gets its own marker, so it can't be mistaken for an empty text in the expected
    // lists.
    for (const auto& s : a)
        out.push_back (s.isNull() ? "<no buffer>" : s.toUTF8());
    return out;
}

/** A plain record without an equality operator: compared by identity. */
struct Record
{
    double a1 = 0, a2 = 0, b0 = 0;
};
} // namespace

TEST (VantorLibArray, GrowthByHalfAgainPlusOne)
{
    Array<int> a;
    EXPECT_EQ (a.getCapacity(), 16);

    const struct
    {
        int count;
        // The new capacity is n + n / 2 + 1 in integer arithmetic, where n is the count needed,
        // not the old capacity: 17 + 8 + 1 = 26, 27 + 13 + 1 = 41, 42 + 21 + 1 = 64.
        int64_t capacity;
    } steps[] = { { 16, 16 }, { 17, 26 }, { 26, 26 }, { 27, 41 }, { 41, 41 }, { 42, 64 } };

    // The same array keeps growing from step to step, so the counts must be in ascending order.
    for (const auto& step : steps)
    {
        while (a.size() < step.count)
            a.add (a.size());
        EXPECT_EQ (a.getCapacity(), step.capacity) << "after " << step.count << " elements";
    }

    // Slots beyond the count are zeroed by the growth, and removals never shrink the storage.
    for (int64_t i = a.size(); i < a.getCapacity(); ++i)
        EXPECT_EQ (a.getData()[i], 0);
    a.removeFrom (0);
    EXPECT_EQ (a.getCapacity(), 64);

    // Only clear releases it; the next insertion starts again from the growth rule.
    a.clear();
    EXPECT_EQ (a.getCapacity(), 0);
    EXPECT_EQ (a.getData(), nullptr);
    a.add (5);
    // The rule is applied to a count of one, 1 + 0 + 1 = 2; the initial 16 does not come back.
    EXPECT_EQ (a.getCapacity(), 2);
    EXPECT_EQ (contents (a), std::vector<int>{ 5 });

    // insertAll and addAll make room for the whole argument at once.
    Array<int> big;
    Array<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.add (i);
    big.addAll (twenty);
    // 20 + 10 + 1 = 31 shows a single growth for the whole argument. Adding the elements one at a
    // time would have stopped at 26.
    EXPECT_EQ (big.getCapacity(), 31);
}

TEST (VantorLibArray, Removals)
{
    struct Case
    {
        const char* name;
        // A plain function pointer suffices because the lambdas in the table capture nothing.
        void (*operation) (Array<int>&);
        std::vector<int> expected;
    };
    // Every operation starts from 0, 1, 2, 3, 4. The flag of removeRange says whether the second
    // index belongs to the range, so (1, 2, true) and (1, 3, false) remove the same two elements.
    // An index equal to the count is accepted by removeFrom and removes nothing.
    const Case cases[] = {
        { "removeRange 1..2 inclusive", [] (Array<int>& a) { a.removeRange (1, 2, true); }, { 0, 3, 4 } },
        { "removeRange 1..3 exclusive", [] (Array<int>& a) { a.removeRange (1, 3, false); }, { 0, 3, 4 } },
        { "removeRange empty span", [] (Array<int>& a) { a.removeRange (2, 2, false); }, { 0, 1, 2, 3, 4 } },
        { "removeRange everything", [] (Array<int>& a) { a.removeRange (0, 4, true); }, {} },
        { "removeFrom count", [] (Array<int>& a) { a.removeFrom (5); }, { 0, 1, 2, 3, 4 } },
        { "removeFrom 2", [] (Array<int>& a) { a.removeFrom (2); }, { 0, 1 } },
        { "remove 0", [] (Array<int>& a) { EXPECT_EQ (a.remove (0), 0); }, { 1, 2, 3, 4 } },
        { "removeFirst", [] (Array<int>& a) { EXPECT_EQ (a.removeFirst(), 0); }, { 1, 2, 3, 4 } },
        { "removeLast", [] (Array<int>& a) { EXPECT_EQ (a.removeLast(), 4); }, { 0, 1, 2, 3 } },
        { "removeFirstOccurence", [] (Array<int>& a) { EXPECT_TRUE (a.removeFirstOccurence (3)); }, { 0, 1, 2, 4 } },
        { "removeFirstOccurence missing",
          [] (Array<int>& a) { EXPECT_FALSE (a.removeFirstOccurence (9)); },
          { 0, 1, 2, 3, 4 } },
        { "removeLastOccurence examines index 0",
          [] (Array<int>& a) { EXPECT_TRUE (a.removeLastOccurence (0)); },
          { 1, 2, 3, 4 } },
        { "removeAll of 1, 3, 9",
          [] (Array<int>& a)
          {
              Array<int> other;
              other.add (1);
              other.add (3);
              // 9 is not in the array and must simply have no effect.
              other.add (9);
              a.removeAll (other);
          },
          { 0, 2, 4 } },
        { "retainAll of 4, 0",
          [] (Array<int>& a)
          {
              Array<int> other;
              // Listed in reverse to show that the survivors keep the array's order, not the
              // argument's.
              other.add (4);
              other.add (0);
              a.retainAll (other);
          },
          { 0, 4 } },
        { "retainAll of nothing", [] (Array<int>& a) { a.retainAll (Array<int>()); }, {} },
        { "removeAll of itself", [] (Array<int>& a) { a.removeAll (a); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Array<int> a;
        for (int i = 0; i < 5; ++i)
            a.add (i);
        c.operation (a);
        EXPECT_EQ (contents (a), c.expected);
        EXPECT_EQ (a.getCapacity(), 16);
        // Vacated slots must be zeroed, not left holding the old tail; for elements such as
        // String, a leftover would keep a buffer alive.
        for (int64_t i = a.size(); i < a.getCapacity(); ++i)
            EXPECT_EQ (a.getData()[i], 0) << "stale slot " << i;
    }
}

TEST (VantorLibArray, OccurrenceRemovals)
{
    Array<int> a;
    for (int v : { 7, 5, 5, 7, 5 })
        a.add (v);

    EXPECT_EQ (a.countOccurrences (5), 3);
    EXPECT_TRUE (a.removeLastOccurence (5));
    // The 5 at index 4 is gone, while those at 1 and 2 remain.
    EXPECT_EQ (contents (a), (std::vector<int>{ 7, 5, 5, 7 }));

    Array<int> twice;
    for (int v : { 1, 2, 2, 3 })
        twice.add (v);
    EXPECT_TRUE (twice.removeLastOccurence (2));
    EXPECT_EQ (contents (twice), (std::vector<int>{ 1, 2, 3 }));

    EXPECT_TRUE (a.removeAllOccurences (7));
    EXPECT_EQ (contents (a), (std::vector<int>{ 5, 5 }));
    // The result tells whether anything was removed, so a second pass returns false.
    EXPECT_FALSE (a.removeAllOccurences (7));
    EXPECT_FALSE (a.addIfMissing (5));
    EXPECT_TRUE (a.addIfMissing (6));
    EXPECT_EQ (contents (a), (std::vector<int>{ 5, 5, 6 }));
}

TEST (VantorLibArray, InsertionsAndReordering)
{
    Array<int> a;
    // Inserting at an index equal to the count is allowed and appends; here it fills an empty
    // array. The calls below build 0 2, then 0 2 4, 0 1 2 4 and finally 0 1 2 3 4.
    EXPECT_TRUE (a.insert (0, 2));
    EXPECT_TRUE (a.insertFirst (0));
    EXPECT_TRUE (a.insertLast (4));
    EXPECT_TRUE (a.insert (1, 1));
    EXPECT_TRUE (a.insert (3, 3));
    EXPECT_EQ (contents (a), (std::vector<int>{ 0, 1, 2, 3, 4 }));

    Array<int> other;
    EXPECT_TRUE (a.insertAll (2, other)); // empty: true, no change
    EXPECT_FALSE (a.addAll (other));      // empty: false, no change
    EXPECT_EQ (a.size(), 5);

    other.add (8);
    other.add (9);
    EXPECT_TRUE (a.insertAll (2, other));
    EXPECT_EQ (contents (a), (std::vector<int>{ 0, 1, 8, 9, 2, 3, 4 }));
    // The array is its own source, so the number of elements to copy must be the 7 from before the
    // call, not a count that rises while appending.
    EXPECT_TRUE (a.addAll (a));
    EXPECT_EQ (a.size(), 14);
    // Drops the appended second half, leaving the seven elements from before addAll.
    a.removeFrom (7);

    // The second index is where the element ends up after the move: 1 leaves index 1, the four
    // elements after it shift down, and it lands at 5. The reverse move restores the order.
    a.move (1, 5);
    EXPECT_EQ (contents (a), (std::vector<int>{ 0, 8, 9, 2, 3, 1, 4 }));
    a.move (5, 1);
    EXPECT_EQ (contents (a), (std::vector<int>{ 0, 1, 8, 9, 2, 3, 4 }));
    a.move (3, 3);
    a.swapElement (0, 6);
    EXPECT_EQ (contents (a), (std::vector<int>{ 4, 1, 8, 9, 2, 3, 0 }));

    EXPECT_TRUE (a.set (2, 5));
    // The argument refers to the very slot being overwritten, and its value must survive.
    EXPECT_TRUE (a.set (2, a[2]));
    EXPECT_EQ (a[2], 5);

    a.zeroFill();
    EXPECT_EQ (contents (a), std::vector<int> (7, 0));
}

TEST (VantorLibArray, Equality)
{
    Array<int> a, b;
    EXPECT_TRUE (a.equals (b));
    a.add (1);
    EXPECT_FALSE (a.equals (b));
    b.add (1);
    EXPECT_TRUE (a.equals (b));
    b.set (0, 2);
    EXPECT_FALSE (a.equals (b));

    Array<String> withNull;
    withNull.add (String::null);
    EXPECT_FALSE (withNull.equals (withNull)); // a null String equals nothing, not even itself
}

TEST (VantorLibArray, StringElementsShareAndReleaseBuffers)
{
    const String text ("Gain");
    {
        Array<String> a;
        a.add (text);
        a.add (text);
        // One reference is held by text and one by each of the two slots.
        EXPECT_EQ (text.getBuffer()->getReferenceCount(), 3);
        EXPECT_EQ (a[0].getBuffer(), text.getBuffer());

        const String removed = a.remove (0);
        EXPECT_EQ (text.getBuffer()->getReferenceCount(), 3); // the returned copy holds it
        a.set (0, String ("Bass"));
        // Replacing the slot released its share, which leaves text and removed.
        EXPECT_EQ (text.getBuffer()->getReferenceCount(), 2);

        a.add (text);
        a.zeroFill();
        EXPECT_TRUE (a[0].isNull());
        EXPECT_TRUE (a[1].isNull());
        // The added element raised the count to 3, and zeroFill must release that share rather
        // than just overwrite the slot.
        EXPECT_EQ (text.getBuffer()->getReferenceCount(), 2);
    }
    // Both the array and removed have gone out of scope, so text is the sole owner.
    EXPECT_EQ (text.getBuffer()->getReferenceCount(), 1);
}

TEST (VantorLibArray, InsertingOwnElementSurvivesGrowth)
{
    Array<String> a;
    // Sixteen elements fill the initial capacity exactly, so the next insertion has to reallocate.
    for (int i = 0; i < 16; ++i)
        a.add (String::valueOf (i, "%d"));
    ASSERT_EQ (a.getCapacity(), 16);

    a.insert (0, a[15]); // the insertion grows the storage under the reference
    EXPECT_EQ (a.getCapacity(), 26);
    a.insert (2, a[0]); // and moves the elements under it
    // Copies the "0" at index 1 to the end, where it becomes index 18.
    a.add (a[1]);

    const auto t = texts (a);
    EXPECT_EQ (t.size(), 19u);
    EXPECT_EQ (t[0], "15");
    EXPECT_EQ (t[1], "0");
    EXPECT_EQ (t[2], "15");
    EXPECT_EQ (t[3], "1");
    EXPECT_EQ (t[18], "0");

    EXPECT_TRUE (a.removeAllOccurences (a[0])); // removes every "15", not the elements moving under it
    EXPECT_EQ (a.countOccurrences (String ("15")), 0);
    // Three copies of "15" are removed, at indices 0, 2 and 17, so 19 becomes 16. The argument
    // refers to the first of them and has to keep its value until the pass ends.
    EXPECT_EQ (a.size(), 16);
    EXPECT_EQ (texts (a)[0], "0");
    EXPECT_EQ (texts (a)[1], "1");
}

TEST (VantorLibArray, RetainAllEndsOnElementsEqualToNothing)
{
    Array<String> a;
    a.add (String ("keep"));
    a.add (String::null);
    a.add (String ("drop"));
    a.add (String::null);

    Array<String> keep;
    keep.add (String ("keep"));
    // A null String can't be found by searching for an equal element, so retainAll must still be
    // able to take it out and finish.
    a.retainAll (keep);
    EXPECT_EQ (texts (a), std::vector<std::string>{ "keep" });

    a.add (String::null);
    a.retainAll (a); // the null String is not in any array
    EXPECT_EQ (texts (a), std::vector<std::string>{ "keep" });
}

TEST (VantorLibArray, RecordsCompareByIdentity)
{
    Array<Record> filters;
    filters.add (Record{ 1, 2, 3 });
    filters.add (Record{ 1, 2, 3 });
    filters.add (Record{ 4, 5, 6 });

    // Holds the same numbers but is a separate object, so no element matches it, whereas a
    // reference into the array matches exactly one.
    const Record copy = filters[1];
    EXPECT_EQ (filters.countOccurrences (copy), 0);
    EXPECT_EQ (filters.countOccurrences (filters[1]), 1);
    EXPECT_FALSE (filters.removeFirstOccurence (copy));

    EXPECT_TRUE (filters.removeAllOccurences (filters[0])); // only that very element
    // The second record has the same values as the removed one and must stay.
    ASSERT_EQ (filters.size(), 2);
    EXPECT_EQ (filters[1].b0, 6);

    filters.retainAll (filters); // every element is itself
    EXPECT_EQ (filters.size(), 2);
    Array<Record> others;
    others.add (filters[0]);
    filters.retainAll (others); // copies are other objects
    EXPECT_EQ (filters.size(), 0);
}

TEST (VantorLibArray, CopyKeepsCapacityAndCopiesElements)
{
    Array<int> a;
    for (int i = 0; i < 17; ++i)
        a.add (i);
    const Array<int> b (a);
    // The copy takes over the capacity of 26 rather than shrinking to its 17 elements, and has
    // storage of its own.
    EXPECT_EQ (b.getCapacity(), 26);
    EXPECT_TRUE (b.equals (a));
    EXPECT_NE (b.getData(), a.getData());
}

TEST (VantorLibArrayDeathTest, OutOfRangeIndicesAssert)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // bare fork, which is more reliable if other threads exist.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    Array<int> a;
    a.add (1);
    EXPECT_DEATH (a.remove (1), "");
    // With one element, index 1 would still be a valid place to append; 2 is the first that is
    // not.
    EXPECT_DEATH (a.insert (2, 0), "");
    // The end is inclusive, so index 1 itself would have to exist; as an exclusive end it would
    // equal the count.
    EXPECT_DEATH (a.removeRange (0, 1, true), "");
    EXPECT_DEATH (a.removeFrom (-1), "");
    EXPECT_DEATH ((void)a[1], "");
}

} // namespace ArrayTestFile
