/*
 * Checks how an array of raw pointers treats null slots when an element moves and when the size
 * changes. Both tests state contents as short strings: fill turns letters into pointers into a
 * local pool and '0' into null, and layout turns the array back into text to compare.
 */
#include "vantor_core/containers/PointersArray.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace PointersArrayTestFile
{

using Vantor::PointersArray;

namespace
{
struct Letters
{
    char a = 'A', b = 'B', c = 'C', d = 'D', e = 'E';
};

/** Fills the array from letters: '0' is a null slot, other letters point into the pool. */
void fill (PointersArray<char>& array, Letters& pool, const std::string& layout)
{
    array.removeFrom (0);
    for (char c : layout)
        array.add (c == '0' ? nullptr : &pool.a + (c - 'A'));
}

std::string layout (const PointersArray<char>& array)
{
    std::string text;
    for (char* p : array)
        text += p == nullptr ? '0' : *p;
    return text;
}
} // namespace

TEST (PointersArray, MoveWithAndWithoutEmptySlots)
{
    struct Case
    {
        std::string before;
        int from, to;
        bool useEmptySlot;
        std::string after;
    };
    // With the flag set, the shift stops at the null slot nearest the target, and the moved
    // element leaves a null behind: "A0B0C" from 0 to 4 moves C into slot 3, puts A into 4 and
    // gives "00BCA". Without it everything in between shifts, so "AB0CD" becomes "B0CDA".
    const Case cases[]{
        { "AB0CD", 4, 0, true, "DABC0" }, { "AB0CD", 0, 4, true, "0BCDA" },  { "AB0CD", 0, 4, false, "B0CDA" },
        { "AB0CD", 3, 2, true, "ABC0D" }, { "ABC", 2, 0, true, "CAB" },      { "ABC", 0, 2, true, "BCA" },
        { "AB0CD", 2, 2, true, "AB0CD" }, { "AB0CD", 1, 1, false, "AB0CD" }, { "A0B0C", 4, 1, true, "ACB00" },
        { "0ABCD", 1, 4, true, "0BCDA" }, { "A0B0C", 0, 4, true, "00BCA" },
    };
    Letters pool;
    PointersArray<char> array;
    for (const Case& c : cases)
    {
        fill (array, pool, c.before);
        array.move (c.from, c.to, c.useEmptySlot);
        EXPECT_EQ (layout (array), c.after)
            << c.before << " move (" << c.from << ", " << c.to << ", " << c.useEmptySlot << ")";
    }
}

TEST (PointersArray, ResizeGrowsWithNullsAndNeverShrinksStorage)
{
    Letters pool;
    PointersArray<char> array (3);
    EXPECT_EQ (PointersArray<char>().getCapacity(), 16);
    fill (array, pool, "ABC");
    ASSERT_EQ (array.getCapacity(), 3);

    array.resize (5);
    // Asking for 5 slots on a capacity of 3 allocates 8, so growth leaves room to spare.
    EXPECT_EQ (array.getCapacity(), 8);
    EXPECT_EQ (layout (array), "ABC00");

    array.resize (1);
    EXPECT_EQ (layout (array), "A");
    EXPECT_EQ (array.getCapacity(), 8);

    // Slots given up by shrinking or removal come back as null.
    array.resize (4);
    EXPECT_EQ (layout (array), "A000");
    fill (array, pool, "ABCD");
    array.removeLast();
    array.resize (4);
    EXPECT_EQ (layout (array), "ABC0");
}

} // namespace PointersArrayTestFile
