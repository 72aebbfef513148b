/*
 * Exercises LinkedList through its positions: adding, removing, moving, searching and copying.
 * Small lists of letters are compared as strings, a long pseudo-random run is checked against a
 * std::vector that receives the same edits, and a list of Counted elements shows what happens to
 * object lifetimes and to a removal whose copy throws. The Counted totals are static, so they are
 * reset before the list exists and read again after its scope ends.
 */
#include "vantor_core/containers/LinkedList.h"

#include "Counted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace LinkedListTestFile
{

using tessivar::test::Counted;
using Vantor::LinkedList;

namespace
{
std::string text (const LinkedList<char>& list)
{
    // The iterators are handed to the std::string range constructor, so they have to meet the
    // standard input iterator requirements.
    return std::string (list.begin(), list.end());
}

LinkedList<char> listOf (const std::string& letters)
{
    LinkedList<char> list;
    for (char c : letters)
        list.add (c);
    return list;
}
} // namespace

TEST (LinkedList, AddsRemovesAndMovesByPosition)
{
    LinkedList<char> list;
    EXPECT_EQ (list.size(), 0);
    EXPECT_EQ (text (list), "");
    list.add ('x');
    list.add ('y');
    EXPECT_EQ (list.get (0), 'x');
    EXPECT_EQ (list.get (1), 'y');

    LinkedList<char> moved = listOf ("xy");
    moved.move (0, 1);
    EXPECT_EQ (text (moved), "yx");
    moved.move (1, 1);
    EXPECT_EQ (text (moved), "yx");

    EXPECT_EQ (list.remove (0), 'x');
    EXPECT_EQ (text (list), "y");
    EXPECT_EQ (list.remove (0), 'y');
    EXPECT_EQ (list.size(), 0);
    // Adding after the list has been emptied shows that removing the last element leaves no stale
    // end behind for the next add to link to.
    list.add ('z');
    EXPECT_EQ (text (list), "z");

    struct Move
    {
        int from;
        int to;
        const char* result;
    };
    // The target is the index the element has after the move, as if it were taken out first and
    // then inserted. For 1 to 3, "abcde" without b is "acde", and b at index 3 gives "acdbe".
    const Move moves[] = { { 0, 4, "bcdea" }, { 4, 0, "eabcd" }, { 1, 3, "acdbe" },
                           { 3, 1, "adbce" }, { 2, 2, "abcde" }, { 3, 4, "abced" } };
    for (const Move& m : moves)
    {
        LinkedList<char> five = listOf ("abcde");
        five.move (m.from, m.to);
        EXPECT_EQ (text (five), m.result) << m.from << " -> " << m.to;
        EXPECT_EQ (five.get (4), m.result[4]) << "the last entry is kept up to date";
    }

    const LinkedList<char> letters = listOf ("abcb");
    // With b at positions 1 and 3, the first match wins; a missing value gives -1.
    EXPECT_EQ (letters.indexOf ('b'), 1);
    EXPECT_EQ (letters.indexOf ('q'), -1);
}

TEST (LinkedList, AgreesWithAVectorUnderRandomEdits)
{
    LinkedList<int> list;
    std::vector<int> reference;
    // The fixed seed makes each run repeat the same edits, so a failure can be reproduced.
    std::uint32_t state = 12345;
    const auto next = [&state] (int n)
    {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the modulo. The argument must be positive; the callers ensure this by adding when
        // the list is empty.
        return static_cast<int> ((state >> 8) % static_cast<std::uint32_t> (n));
    };

    for (int step = 0; step < 4000; ++step)
    {
        const int size = static_cast<int> (reference.size());
        // Out of ten choices four add, two remove, three move and one reads, so the list tends to
        // grow and positions spread over longer chains.
        const int choice = next (10);
        if (size == 0 || choice < 4)
        {
            list.add (step);
            reference.push_back (step);
        }
        else if (choice < 6)
        {
            const int index = next (size);
            ASSERT_EQ (list.remove (index), reference[static_cast<size_t> (index)]);
            reference.erase (reference.begin() + index);
        }
        else if (choice < 9)
        {
            const int from = next (size);
            const int to = next (size);
            list.move (from, to);
            // The value is read before the erase shifts the elements. After the erase, inserting
            // at the old last index is inserting at the end, which the vector allows.
            const int value = reference[static_cast<size_t> (from)];
            reference.erase (reference.begin() + from);
            reference.insert (reference.begin() + to, value);
        }
        else
        {
            const int index = next (size);
            ASSERT_EQ (list.get (index), reference[static_cast<size_t> (index)]);
        }
        ASSERT_EQ (list.size(), static_cast<int> (reference.size()));
    }
    // The form with four iterators also fails when the lengths differ.
    EXPECT_TRUE (std::equal (list.begin(), list.end(), reference.begin(), reference.end()));
}

TEST (LinkedList, CopiesAreIndependentAndEveryElementIsDestroyedOnce)
{
    Counted::reset();
    {
        LinkedList<Counted> list;
        for (int i = 0; i < 10; ++i)
            list.add (Counted (i));
        EXPECT_EQ (list.remove (3).id, 3);
        // Without 3 the ids are 0, 1, 2, 4 to 9; moving the first to index 8, the last position,
        // puts 1 in front.
        list.move (0, 8);

        Counted::copiesBeforeFailure = 0;
        // The very next copy throws. Since remove returns its element by value, the copy must be
        // made before the element is unlinked, otherwise the failure would lose it.
        EXPECT_THROW (list.remove (0), std::runtime_error);
        Counted::copiesBeforeFailure = -1;
        EXPECT_EQ (list.size(), 9);
        EXPECT_EQ (list.get (0).id, 1);

        LinkedList<Counted> copy (list);
        copy.remove (0);
        copy.get (0).id = 42;
        EXPECT_EQ (list.get (1).id, 2);
        LinkedList<Counted> assigned;
        assigned.add (Counted (7));
        assigned = copy;
        EXPECT_EQ (assigned.size(), 8);
        EXPECT_EQ (assigned.get (0).id, 42);
        // The original holds 9 elements, the copy 8 after its removal, and the assigned list 8
        // after dropping the one it had.
        EXPECT_EQ (Counted::live.size(), 9u + 8u + 8u);
    }
    EXPECT_TRUE (Counted::live.empty()) << Counted::live.size() << " elements leaked";
    EXPECT_EQ (Counted::destroyedTwice, 0);
}

} // namespace LinkedListTestFile
