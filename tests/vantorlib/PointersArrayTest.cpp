/*
 * Checks how a pointer array reorders, grows and shrinks when some of its slots are null. Layouts
 * are written as strings: fill turns letters into pointers to four shared items, the array is
 * changed, and layoutOf turns it back into a string to compare. The array holds bare pointers to
 * static objects, so nothing here may delete them.
 */
#include "VantorLib/core/PointersArray.h"

#include <gtest/gtest.h>

#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace PointersArrayTestFile
{

using VantorLib::PointersArray;

namespace
{
struct Item
{
    char name;
};

Item A{ 'A' }, B{ 'B' }, C{ 'C' }, D{ 'D' };

/** Builds a pointer array from letters, '.' standing for a null slot. */
void fill (PointersArray<Item>& a, const std::string& layout)
{
    // Any character other than A to D gives a null slot, not just the dot.
    for (char c : layout)
        a.add (c == 'A' ? &A : c == 'B' ? &B : c == 'C' ? &C : c == 'D' ? &D : nullptr);
}

std::string layoutOf (const PointersArray<Item>& a)
{
    std::string s;
    for (Item* p : a)
        s += p != nullptr ? p->name : '.';
    return s;
}
} // namespace

TEST (VantorLibPointersArray, MoveWithAndWithoutEmptySlots)
{
    struct Case
    {
        const char* before;
        int from, to;
        bool useEmptySlot;
        const char* after;
    };
    // With useEmptySlot, the shift stops at the first null it meets. Moving C from 3 to 0 in
    // "A.BC" pushes A into the gap and leaves B in place: "CAB.". Without it everything in between
    // shifts and the gap travels along: "CA.B".
    const Case cases[] = {
        { "A.BC", 3, 0, true, "CAB." },   { "A.BC", 3, 0, false, "CA.B" },   { "AB.CD", 4, 0, true, "DABC." },
        { "AB.CD", 0, 4, true, ".BCDA" }, { "AB.CD", 0, 4, false, "B.CDA" }, { "AB.CD", 3, 2, true, "ABC.D" },
        { "ABC", 2, 0, true, "CAB" },     { "ABC", 0, 2, true, "BCA" },      { "A.BC", 1, 1, true, "A.BC" },
        { "A.BC", 2, 2, false, "A.BC" },  { "A.B.C", 0, 4, true, "..BCA" },  { "A.B.C", 4, 0, true, "CAB.." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.before) + " move " + std::to_string (c.from) + " -> " + std::to_string (c.to) +
                      (c.useEmptySlot ? " using empty slots" : ""));
        PointersArray<Item> a;
        fill (a, c.before);
        a.move (c.from, c.to, c.useEmptySlot);
        EXPECT_EQ (layoutOf (a), c.after);
    }
}

TEST (VantorLibPointersArray, ResizeBringsNullSlots)
{
    PointersArray<Item> a;
    fill (a, "ABC");

    a.resize (5);
    EXPECT_EQ (layoutOf (a), "ABC..");
    EXPECT_EQ (a.getCapacity(), 16);

    a.resize (1);
    EXPECT_EQ (layoutOf (a), "A");
    a.resize (3);
    EXPECT_EQ (layoutOf (a), "A.."); // no stale pointers come back

    a.resize (20);
    EXPECT_EQ (a.getCapacity(), 31);
    EXPECT_EQ (a.size(), 20);
    EXPECT_EQ (a.countOccurrences (nullptr), 19);

    // Shrinking to nothing drops the entries but keeps the storage, so the capacity stays at 31.
    a.resize (0);
    EXPECT_TRUE (a.isEmpty());
    EXPECT_EQ (a.getCapacity(), 31);
}

} // namespace PointersArrayTestFile
