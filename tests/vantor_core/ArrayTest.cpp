/*
 * Checks the growable array: its growth rule, its editing operations, sorting, and calls in which
 * an argument lives inside the array being changed. Most tests use Item, an element that owns heap
 * memory and counts it, and the ArrayTest fixture checks after each test that the count is back at
 * zero. The items and letters helpers translate between arrays and short strings, with '0' for a
 * null element, so an edit reads as one string turning into another. Other element types cover
 * equality by address, virtual calls, strings and nested variants.
 */
#include "vantor_core/containers/Array.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace ArrayTestFile
{

using Vantor::Array;

namespace
{
/** An element with a heap payload, like the system's string handle: zero bytes are the null
    value, which equals nothing (itself included). Every payload is counted, so a test can
    check that each element is destroyed exactly once; the sanitizer build sees double frees
    and reads of destroyed elements. */
struct Item
{
    // Goes up in make and down in release. A leak leaves it above zero at the end of a test, and
    // an element released twice can pull it below.
    static inline int payloads = 0;

    char* value = nullptr;

    Item() = default;
    // Not explicit on purpose of use: a call such as countOccurrences ('a') builds a temporary
    // Item, whose payload is counted too.
    Item (char c) : value (make (c)) {}
    Item (const Item& other) : value (other.value != nullptr ? make (*other.value) : nullptr) {}
    // The copy is made before the old payload is released, so assigning an element to itself does
    // not read freed memory.
    Item& operator= (const Item& other)
    {
        char* replacement = other.value != nullptr ? make (*other.value) : nullptr;
        release();
        value = replacement;
        return *this;
    }
    ~Item() { release(); }

    bool operator== (const Item& other) const
    {
        // The null checks come first, both to avoid dereferencing null and to make a null element
        // unequal even to itself.
        return value != nullptr && other.value != nullptr && *value == *other.value;
    }

private:
    static char* make (char c)
    {
        ++payloads;
        return new char (c);
    }
    // Leaves the pointer null, so a second call neither counts down nor deletes again.
    void release()
    {
        if (value != nullptr)
            --payloads;
        delete value;
        value = nullptr;
    }
};

using Items = Array<Item>;
} // namespace

} // namespace ArrayTestFile

// Every member of the template compiles for an element type with a non-trivial payload.
template class Vantor::Array<ArrayTestFile::Item>;

namespace ArrayTestFile
{

namespace
{

// The default capacity leaves spare room for short strings; passing the string's length instead
// gives a full array whose next insertion must grow.
Items items (const std::string& letters, int capacity = 16)
{
    Items array (capacity);
    for (char c : letters)
        array.add (c == '0' ? Item() : Item (c));
    return array;
}

/** The elements as letters, '0' for a null element. */
std::string letters (const Items& array)
{
    std::string text;
    for (const Item& item : array)
        text += item.value != nullptr ? *item.value : '0';
    return text;
}

class IntComparator : public Vantor::AbstractComparator<int>
{
public:
    // Compares rather than subtracts, because a - b can overflow when the signs differ.
    int compare (const int& a, const int& b) const override { return a < b ? -1 : (a > b ? 1 : 0); }
};

/** Checks after each test that every payload made was destroyed exactly once. */
class ArrayTest : public ::testing::Test
{
protected:
    // The reset keeps a failure in one test from spreading to the next. TearDown runs after the
    // test body has ended, when its local arrays are already destroyed.
    void SetUp() override { Item::payloads = 0; }
    void TearDown() override { EXPECT_EQ (Item::payloads, 0) << "elements leaked or destroyed twice"; }
};
} // namespace

TEST_F (ArrayTest, EmptyArrayOperations)
{
    Items empty, other;
    EXPECT_TRUE (empty.equals (other));
    EXPECT_EQ (empty.countOccurrences ('a'), 0);
    EXPECT_FALSE (empty.removeFirstOccurence ('a'));
    EXPECT_FALSE (empty.removeLastOccurence ('a'));
    EXPECT_FALSE (empty.removeAllOccurences ('a'));

    Items source = items ("ab");
    // With nothing to remove or keep, these calls must leave the array empty and still usable,
    // which the addIfMissing below confirms.
    empty.removeAll (source);
    empty.retainAll (source);
    empty.zeroFill();
    EXPECT_EQ (empty.getSize(), 0);

    EXPECT_TRUE (empty.addIfMissing ('a'));
    EXPECT_EQ (letters (empty), "a");
    empty.clear();
    // Unlike the removal functions, clear gives the storage back, so both the capacity and the
    // data pointer return to their unallocated state.
    EXPECT_EQ (empty.getCapacity(), 0);
    EXPECT_EQ (empty.getData(), nullptr);
}

TEST_F (ArrayTest, GrowthFollowsThreeHalvesPlusOne)
{
    Array<int> array (0);
    EXPECT_EQ (array.getCapacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 239; ++i)
    {
        array.add (i);
        if (capacities.empty() || capacities.back() != array.getCapacity())
            capacities.push_back (array.getCapacity());
    }
    // The rule applies to the number of elements needed, not to the old capacity. A full array of
    // 10 needs 11, and 11 * 3 / 2 + 1 = 17 in integer arithmetic. The 159th insertion gives 239,
    // which the loop then fills exactly.
    EXPECT_EQ (capacities, (std::vector<int>{ 2, 5, 10, 17, 28, 44, 68, 104, 158, 239 }));

    // The first insertion gives 2; the 3rd grows to 5, the 6th to 10 and the 11th to 17.
    Array<int> counted (0);
    for (int insertion = 1; insertion <= 11; ++insertion)
    {
        const int before = counted.getCapacity();
        counted.insert (0, insertion);
        // These are the insertions that find the array full, at capacities 0, 2, 5 and 10.
        // Inserting at the front shifts the elements but must follow the same growth rule as add.
        const bool grows = insertion == 1 || insertion == 3 || insertion == 6 || insertion == 11;
        EXPECT_EQ (counted.getCapacity() != before, grows) << "insertion " << insertion;
    }
    EXPECT_EQ (counted.getCapacity(), 17);

    // Fresh slots are zero-filled.
    for (int i = counted.getSize(); i < counted.getCapacity(); ++i)
        EXPECT_EQ (counted.getData()[i], 0);
}

TEST_F (ArrayTest, StorageIsKeptUntilClear)
{
    Items array = items ("abc");
    // Read before the removals, since emptying the array must not shrink it.
    const int capacity = array.getCapacity();
    array.removeFrom (0);
    EXPECT_EQ (array.getSize(), 0);
    EXPECT_EQ (array.getCapacity(), capacity);

    array.add ('x');
    array.remove (0);
    EXPECT_EQ (array.getSize(), 0);
    EXPECT_EQ (array.getCapacity(), capacity);

    // Removals leave zero bytes behind the live elements.
    array = items ("abcde");
    // The end index is exclusive here, so "abcde" becomes "ade" and then "de". The slots from 2
    // upwards must hold null, because a pointer left there would also belong to an element that
    // was shifted down.
    array.removeRange (1, 3, false);
    array.remove (0);
    for (int i = array.getSize(); i < array.getCapacity(); ++i)
        EXPECT_EQ (array.getData()[i].value, nullptr) << "slot " << i;

    array.clear();
    EXPECT_EQ (array.getCapacity(), 0);
}

// Runs each edit on a fresh array and compares the letters afterwards. The cases in which an array
// is its own argument matter most: insertAll (1, a) on "abc" must insert the original three
// letters and give "aabcbc", although the source shifts and may be reallocated meanwhile.
TEST_F (ArrayTest, EditingOperations)
{
    struct Case
    {
        const char* name;
        std::string initial;
        // Works on the array by reference and may hold expectations of its own about return
        // values.
        std::function<void (Items&)> edit;
        std::string expected;
    };
    const std::vector<Case> cases{
        { "removeRange exclusive", "abcde", [] (Items& a) { a.removeRange (1, 3, false); }, "ade" },
        { "removeRange inclusive", "abcde", [] (Items& a) { a.removeRange (1, 3, true); }, "ae" },
        { "removeRange empty", "abcde", [] (Items& a) { a.removeRange (2, 2, false); }, "abcde" },
        { "removeRange to the end", "abcde", [] (Items& a) { a.removeRange (3, 4, true); }, "abc" },
        { "move up", "abcd", [] (Items& a) { a.move (0, 3); }, "bcda" },
        { "move down", "abcd", [] (Items& a) { a.move (3, 0); }, "dabc" },
        { "move in place", "abcd", [] (Items& a) { a.move (2, 2); }, "abcd" },
        { "removeLastOccurence at 0", "abc", [] (Items& a) { EXPECT_TRUE (a.removeLastOccurence ('a')); }, "bc" },
        { "removeLastOccurence", "abcbd", [] (Items& a) { EXPECT_TRUE (a.removeLastOccurence ('b')); }, "abcd" },
        { "removeFirstOccurence", "abcbd", [] (Items& a) { EXPECT_TRUE (a.removeFirstOccurence ('b')); }, "acbd" },
        { "removeAllOccurences", "bbabcbb", [] (Items& a) { EXPECT_TRUE (a.removeAllOccurences ('b')); }, "ac" },
        { "removeAllOccurences none", "abc", [] (Items& a) { EXPECT_FALSE (a.removeAllOccurences ('x')); }, "abc" },
        { "removeAll", "abcabd", [] (Items& a) { a.removeAll (items ("bx")); }, "acad" },
        { "retainAll", "abac", [] (Items& a) { a.retainAll (items ("b")); }, "b" },
        { "retainAll with empty", "abac", [] (Items& a) { a.retainAll (Items()); }, "" },
        { "removeAll of itself", "abc", [] (Items& a) { a.removeAll (a); }, "" },
        { "retainAll of itself", "abc", [] (Items& a) { a.retainAll (a); }, "abc" },
        { "insertAll of itself at 1", "abc", [] (Items& a) { EXPECT_TRUE (a.insertAll (1, a)); }, "aabcbc" },
        { "insertAll of itself at 3", "abc", [] (Items& a) { EXPECT_TRUE (a.insertAll (3, a)); }, "abcabc" },
        { "insertAll of itself at 0", "abc", [] (Items& a) { EXPECT_TRUE (a.insertAll (0, a)); }, "abcabc" },
        { "insertAll in the middle", "abc", [] (Items& a) { a.insertAll (2, items ("xyzw")); }, "abxyzwc" },
        { "addAll of itself", "abc", [] (Items& a) { EXPECT_TRUE (a.addAll (a)); }, "abcabc" },
        { "addAll empty", "abc", [] (Items& a) { EXPECT_FALSE (a.addAll (Items())); }, "abc" },
        { "insertAll empty", "abc", [] (Items& a) { EXPECT_TRUE (a.insertAll (1, Items())); }, "abc" },
        { "addIfMissing present", "abc", [] (Items& a) { EXPECT_FALSE (a.addIfMissing ('b')); }, "abc" },
        { "insertFirst and insertLast", "b", [] (Items& a) { a.insertFirst ('a'), a.insertLast ('c'); }, "abc" },
        { "remove returns the element", "abc",
          [] (Items& a)
          {
              // The indices refer to what is left after each removal: "abc", then "ac", then "c".
              // The returned element owns its payload until the end of the statement, so reading
              // through it is valid.
              EXPECT_EQ (*a.remove (1).value, 'b');
              EXPECT_EQ (*a.removeFirst().value, 'a');
              EXPECT_EQ (*a.removeLast().value, 'c');
          },
          "" },
        { "set", "abc", [] (Items& a) { EXPECT_TRUE (a.set (1, 'x')); }, "axc" },
        { "zeroFill", "abc", [] (Items& a) { a.zeroFill(); }, "000" },
        { "removeFrom", "abcd", [] (Items& a) { a.removeFrom (1); }, "a" },
        { "swapElement", "abcd", [] (Items& a) { a.swapElement (0, 3), a.swapElement (1, 1); }, "dbca" },
        // The value is one of the array's own elements; growth or the shift moves it.
        { "add own element at full capacity", "ab", [] (Items& a) { a.add (a[0]); }, "aba" },
        { "insert own element before it", "abc", [] (Items& a) { a.insert (0, a[2]); }, "cabc" },
        { "insertFirst own element", "ab", [] (Items& a) { a.insertFirst (a[1]); }, "bab" },
        { "removeAllOccurences of own element", "babcb", [] (Items& a) { a.removeAllOccurences (a[3]); }, "babb" },
        { "removeAllOccurences of own repeated element", "abbcb", [] (Items& a) { a.removeAllOccurences (a[1]); },
          "ac" },
        { "removeFirstOccurence of own element", "abcb", [] (Items& a) { a.removeFirstOccurence (a[3]); }, "acb" },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The capacity equals the number of letters, so the first insertion has to reallocate. A
        // reference such as a[0] would then point into the old storage unless the value is secured
        // first.
        Items array = items (c.initial, static_cast<int> (c.initial.size()));
        c.edit (array);
        EXPECT_EQ (letters (array), c.expected);
    }
}

TEST_F (ArrayTest, NullElementIsNeverFound)
{
    Items array = items ("a0b");
    EXPECT_EQ (array.countOccurrences (Item()), 0);
    // The argument is the null element's own slot, so matching by address would find it; the
    // comparison must go through operator==.
    EXPECT_FALSE (array.removeFirstOccurence (array[1]));
    EXPECT_FALSE (array.removeAllOccurences (Item()));
    // An array holding a null does not equal even itself, so equals may not take a shortcut for
    // identical objects.
    EXPECT_FALSE (array.equals (array));
    EXPECT_FALSE (array.equals (items ("a0b")));
    EXPECT_TRUE (items ("ab").equals (items ("ab")));
    // A shared beginning is not enough when the lengths differ.
    EXPECT_FALSE (items ("ab").equals (items ("abc")));

    // retainAll must not loop on an element that does not equal its own copy.
    Items all = items ("a0b0");
    // The null in the array goes although the other array contains nulls too, as no comparison
    // between them succeeds.
    array.retainAll (all);
    EXPECT_EQ (letters (array), "ab");

    // An array of nulls added to with addIfMissing accepts every null.
    Items nulls;
    EXPECT_TRUE (nulls.addIfMissing (Item()));
    // The argument is a reference into the array that is being extended, and it is added again
    // because it does not equal itself.
    EXPECT_TRUE (nulls.addIfMissing (nulls[0]));
    EXPECT_EQ (letters (nulls), "00");
}

// Equality here means the same address. This shows that searches compare the caller's object with
// the stored elements directly; a search that first copied the argument would find nothing.
TEST_F (ArrayTest, IdentityElementIsFoundOnlyByItself)
{
    struct Identity
    {
        int key = 0;
        bool operator== (const Identity& other) const { return this == &other; }
    };
    Array<Identity> array;
    array.add (Identity{ 1 });
    array.add (Identity{ 2 });
    // The copy has key 2 like its source but another address, so it counts as absent.
    const Identity copy = array[1];
    EXPECT_EQ (array.countOccurrences (copy), 0);
    EXPECT_EQ (array.countOccurrences (array[1]), 1);
    // The element found is the second, so key 1 must be the one left.
    EXPECT_TRUE (array.removeFirstOccurence (array[1]));
    EXPECT_EQ (array.getSize(), 1);
    EXPECT_EQ (array[0].key, 1);
}

TEST_F (ArrayTest, CopyAndAssignmentKeepCapacityRules)
{
    Items source (0);
    for (int i = 0; i < 11; ++i)
        source.add (static_cast<char> ('a' + i));
    // Eleven elements grown one at a time end at capacity 17, the starting point for the copy
    // below.
    ASSERT_EQ (source.getCapacity(), 17);
    Items copy (source);
    EXPECT_EQ (copy.getCapacity(), 17);
    EXPECT_EQ (letters (copy), "abcdefghijk");
    EXPECT_TRUE (copy.equals (source));

    Items big (0);
    for (int i = 0; i < 20; ++i)
        big.add (static_cast<char> ('a' + i));
    Items target = items ("xyz", 10);
    target = big;
    // Twenty elements do not fit in the 10 slots of the target, which therefore grows to 20 * 3 /
    // 2 + 1 = 31.
    EXPECT_EQ (target.getCapacity(), 31);
    EXPECT_EQ (letters (target), letters (big));

    target = items ("pq");
    // A smaller source leaves the larger storage in place, and the 18 surplus elements must be
    // destroyed, which the payload count checks.
    EXPECT_EQ (target.getCapacity(), 31);
    EXPECT_EQ (letters (target), "pq");

    const Items& alias = target;
    // Assigning an array to itself must not destroy its elements before they are copied.
    target = alias;
    EXPECT_EQ (letters (target), "pq");

    target.clearAndEnsureCapacity (40);
    EXPECT_EQ (target.getSize(), 0);
    // The growth rule applies to the requested 40 as well: 40 * 3 / 2 + 1 = 61.
    EXPECT_EQ (target.getCapacity(), 61);

    // A negative capacity counts as zero and allocates nothing.
    Items unallocated (-3);
    EXPECT_EQ (unallocated.getCapacity(), 0);
    EXPECT_EQ (unallocated.getData(), nullptr);
}

TEST_F (ArrayTest, SortOrdersBothWays)
{
    IntComparator comparator;
    // Takes the values by copy and returns a new vector, so the same input can be sorted in
    // several ways. The bounds first and last are both inclusive.
    auto sorted = [&] (std::vector<int> values, bool ascending, int first, int last)
    {
        Array<int> array;
        for (int v : values)
            array.add (v);
        array.sort (comparator, first, last, ascending);
        return std::vector<int> (array.begin(), array.end());
    };
    EXPECT_EQ (sorted ({ 3, 1, 2 }, true, 0, 2), (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ (sorted ({ 3, 1, 2 }, false, 0, 2), (std::vector<int>{ 3, 2, 1 }));
    // A range of one element changes nothing.
    EXPECT_EQ (sorted ({ 3, 1, 2 }, true, 1, 1), (std::vector<int>{ 3, 1, 2 }));
    // Only indices 1 to 3 are sorted, so the 5 and the 1 stay at the ends although they are out of
    // order.
    EXPECT_EQ (sorted ({ 5, 4, 3, 2, 1 }, true, 1, 3), (std::vector<int>{ 5, 2, 3, 4, 1 }));

    // Against the standard library, with many equal elements and runs.
    std::mt19937 random (7);
    for (int size : { 2, 3, 17, 100, 1000 })
    {
        // A range of 2 leaves hardly anything but equal values, while 1000000 makes repeats rare.
        // The fixed seed gives the same values on each run.
        for (int range : { 2, 10, 1000000 })
        {
            std::vector<int> values (static_cast<size_t> (size));
            for (int& v : values)
                v = static_cast<int> (random() % static_cast<unsigned> (range));
            std::vector<int> expected = values;
            std::sort (expected.begin(), expected.end());
            EXPECT_EQ (sorted (values, true, 0, size - 1), expected) << size << " / " << range;
            std::reverse (expected.begin(), expected.end());
            EXPECT_EQ (sorted (values, false, 0, size - 1), expected) << size << " / " << range;
            // The expected values are in descending order by now, so this sorts input that is
            // already in order.
            EXPECT_EQ (sorted (expected, false, 0, size - 1), expected) << "already sorted";
        }
    }
}

TEST_F (ArrayTest, PrimitivesAreCalledThroughTheVirtualTable)
{
    // A derived container that records which primitives the other operations reach.
    struct Recording : Array<int>
    {
        // One letter per call, in order, so the string shows which overrides ran and how they
        // nest. Each override logs before it calls the base version, which puts an outer call
        // ahead of the inner ones.
        std::string calls;
        bool insert (int index, const int& value) override
        {
            calls += "i";
            return Array<int>::insert (index, value);
        }
        int remove (int index) override
        {
            calls += "r";
            return Array<int>::remove (index);
        }
        bool removeAllOccurences (const int& value) override
        {
            calls += "o";
            return Array<int>::removeAllOccurences (value);
        }
        void swapElement (int a, int b) override
        {
            calls += "s";
            Array<int>::swapElement (a, b);
        }
    };

    Recording array;
    array.add (2);
    array.insertFirst (1);
    array.addIfMissing (3);
    // All three ways of adding end in one call of insert, so a derived class has to override only
    // that.
    EXPECT_EQ (array.calls, "iii");

    array.calls.clear();
    array.removeFirst();
    array.removeLastOccurence (3);
    // Both removals go through remove once each. The array is left with just the 2.
    EXPECT_EQ (array.calls, "rr");

    array.add (5);
    array.add (4);
    array.calls.clear();
    array.sort (IntComparator(), 0, 2, true);
    EXPECT_EQ (std::vector<int> (array.begin(), array.end()), (std::vector<int>{ 2, 4, 5 }));
    // Only the presence of a swap is checked, because the number of swaps depends on the sorting
    // method.
    EXPECT_NE (array.calls.find ('s'), std::string::npos);

    Array<int> others;
    others.add (4);
    array.calls.clear();
    array.removeAll (others);
    // The single value in others leads to one removeAllOccurences, which finds one 4 and calls
    // remove. This leaves 2 and 5.
    EXPECT_EQ (array.calls, "or");
    array.calls.clear();
    array.retainAll (others);
    // Neither 2 nor 5 is in others, so each is dropped by its own removeAllOccurences with one
    // remove inside.
    EXPECT_EQ (array.calls, "oror");
    EXPECT_EQ (array.getSize(), 0);
}

TEST_F (ArrayTest, HoldsStringsWithTheirNullRules)
{
    using Vantor::String;
    Array<String> array (0);
    for (const char* text : { "alpha", "beta", "gamma" })
        array.add (String (text));
    array.add (String());

    // Growth and the shift relocate the element that is being inserted.
    array.add (array[0]);
    // The five elements fill the capacity of 5, so this sixth insertion both reallocates and
    // shifts while its argument is the array's own "gamma".
    array.insert (0, array[2]);
    ASSERT_EQ (array.getSize(), 6);
    EXPECT_EQ (array[0].toStdString(), "gamma");
    EXPECT_EQ (array[5].toStdString(), "alpha");

    EXPECT_EQ (array.countOccurrences (String::null), 0);
    EXPECT_EQ (array.countOccurrences (String ("alpha")), 2);
    // The null string at index 4 makes the array unequal to itself.
    EXPECT_FALSE (array.equals (array));

    Array<String> keep;
    keep.add (String ("alpha"));
    keep.add (String());
    // Both copies of "alpha" stay, and the null goes although keep contains one.
    array.retainAll (keep);
    ASSERT_EQ (array.getSize(), 2);
    EXPECT_EQ (array[0].toStdString(), "alpha");
    // With the null gone, the array equals a copy of itself again.
    EXPECT_TRUE (array.equals (Array<String> (array)));
}

TEST (ArrayAliasing, AssignmentFromInsideAnOwnElement)
{
    using Vantor::String;
    using Vantor::Variant;

    // A nested array assigned over the array that owns it: the source is destroyed by the
    // assignment, so its elements must be copied first.
    Variant child (Variant::Type::Array);
    // The values differ in type, so a mix-up of the two elements would show in the checks at the
    // end.
    child.arrayValue().add (Variant ("first"));
    child.arrayValue().add (Variant (2));

    Variant tree (Variant::Type::Array);
    tree.arrayValue().add (child);
    tree.arrayValue().add (Variant (3.5));

    // A reference to the array inside tree, so the assignment below changes tree itself and not a
    // copy.
    Array<Variant>& outer = tree.arrayValue();
    // Replaces the nested array and the 3.5 with the two elements of the nested array, which moves
    // them up one level.
    outer = outer[0].arrayValue();

    ASSERT_EQ (outer.getSize(), 2);
    EXPECT_EQ (outer[0].stringValue(), String ("first"));
    EXPECT_EQ (outer[1].intValue(), 2);
}

} // namespace ArrayTestFile
