/*
 * Tests the variant value type, the ordered set of named values it can hold, and the name and
 * value pair. Ownership is checked through addresses: equal character pointers show that two
 * strings share one buffer, while the addresses of held sets and arrays show whether an assignment
 * made a new container or refilled the old one. Several tests assign a value from inside its own
 * target, where the order of copying and releasing matters. Each test builds its own values, so
 * they can run in any order.
 */
#include "vantor_core/variant/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// Everything below is local to this file (the test executables are built in batches).
namespace VariantTestFile
{

using Vantor::Array;
using Vantor::NamedVariant;
using Vantor::NamedVariantSet;
using Vantor::String;
using Vantor::Variant;

namespace
{

/** {a: 1, b: 2} or {b: 2, a: 1}. */
NamedVariantSet pair (bool aFirst)
{
    // Only the order of insertion differs between the two results, and that is enough to make them
    // unequal in EqualityTable.
    NamedVariantSet set;
    if (aFirst)
        set.set ("a", 1);
    set.set ("b", 2);
    if (!aFirst)
        set.set ("a", 1);
    return set;
}

// Gives the null String a visible marker, so a comparison cannot confuse it with an empty string.
std::string text (const String& s)
{
    return s.isNull() ? std::string ("<null>") : std::string (s.getCharPointer());
}

} // namespace

TEST (Variant, ConstructorsSetTypeAndPayload)
{
    EXPECT_TRUE (Variant().isNull());
    EXPECT_TRUE (Variant::null.isNull());
    // Pins the size of the value: a new member that enlarges it fails here.
    EXPECT_EQ (sizeof (Variant), 16u);

    const Variant yes (true);
    EXPECT_TRUE (yes.isBoolean());
    EXPECT_TRUE (yes.boolValue());
    EXPECT_TRUE (static_cast<bool> (yes));
    EXPECT_FALSE (Variant (false).boolValue());

    EXPECT_TRUE (Variant (-7).isInteger());
    EXPECT_EQ (Variant (-7).intValue(), -7);
    // 0.25, like 0.5 and 2.5 further down, is exact in binary, so comparing with == needs no
    // tolerance.
    EXPECT_EQ (Variant (0.25).getType(), Variant::Type::Double);
    EXPECT_EQ (Variant (0.25).doubleValue(), 0.25);
    EXPECT_TRUE (Variant (3).isNumeric());
    EXPECT_TRUE (Variant (3.5).isNumeric());
    // A string of digits stays a string; its type decides, not its content.
    EXPECT_FALSE (Variant ("3").isNumeric());

    EXPECT_TRUE (Variant ("abc").isString());
    EXPECT_EQ (text (Variant ("abc").stringValue()), "abc");
    const String shared ("shared");
    const Variant fromString (shared);
    EXPECT_EQ (fromString.stringValue().getCharPointer(), shared.getCharPointer()); // buffer shared
    // A variant made from the null String has the type String and is not the null variant;
    // EmptyValueOfEachType checks both halves of this.
    EXPECT_TRUE (Variant (String()).stringValue().isNull());
    EXPECT_EQ (text (static_cast<String> (fromString)), "shared");

    const Variant object (pair (true));
    EXPECT_TRUE (object.isObject());
    EXPECT_EQ (object.objectValue().size(), 2);
    EXPECT_EQ (static_cast<NamedVariantSet> (object).size(), 2);
}

TEST (Variant, EmptyValueOfEachType)
{
    EXPECT_TRUE (Variant (Variant::Type::Null).isNull());
    EXPECT_FALSE (Variant (Variant::Type::Boolean).boolValue());
    EXPECT_EQ (Variant (Variant::Type::Integer).intValue(), 0);
    EXPECT_EQ (Variant (Variant::Type::Double).doubleValue(), 0.0);
    EXPECT_EQ (Variant (Variant::Type::Double).getType(), Variant::Type::Double);

    // The empty value of the string type holds the null String, not "". Under the equality rules
    // below, such a variant is not even equal to itself.
    const Variant string (Variant::Type::String);
    EXPECT_TRUE (string.isString());
    EXPECT_TRUE (string.stringValue().isNull());

    const Variant object (Variant::Type::Object);
    EXPECT_TRUE (object.isObject());
    EXPECT_EQ (object.objectValue().size(), 0);
    // The two containers start differently: an empty object has capacity 0, while an empty array
    // already has room for 16 elements.
    EXPECT_EQ (object.objectValue().getProperties().getCapacity(), 0);

    const Variant array (Variant::Type::Array);
    EXPECT_TRUE (array.isArray());
    EXPECT_EQ (array.arrayValue().getSize(), 0);
    EXPECT_EQ (array.arrayValue().getCapacity(), 16);
}

TEST (Variant, EqualityTable)
{
    const Variant nan (std::numeric_limits<double>::quiet_NaN());
    // The braces matter: with String() in their place, this line would declare a function instead
    // of a variable.
    const Variant nullString (String{});
    // The array holds a single null variant. As null never equals null, the array must differ from
    // its own copy.
    Variant withNullElement (Variant::Type::Array);
    withNullElement.arrayValue().add (Variant());
    const Variant object (pair (true));

    struct Case
    {
        const char* what;
        Variant left;
        Variant right;
        bool equal;
    };
    // Types must match before values count, so 1 and 1.0 differ, and so do true and 1. Null and
    // the null String equal nothing, themselves included. Objects compare member by member in
    // order, which is why {a,b} differs from {b,a}.
    const Case cases[] = {
        { "null vs null", Variant(), Variant(), false },
        { "int 1 vs double 1.0", Variant (1), Variant (1.0), false },
        { "double 1.0 vs double 1.0", Variant (1.0), Variant (1.0), true },
        { "0.0 vs -0.0", Variant (0.0), Variant (-0.0), true },
        { "NaN vs NaN", nan, nan, false },
        { "true vs true", Variant (true), Variant (true), true },
        { "true vs false", Variant (true), Variant (false), false },
        { "bool true vs int 1", Variant (true), Variant (1), false },
        { "int 5 vs int 5", Variant (5), Variant (5), true },
        { "equal strings", Variant ("x"), Variant (String ("x")), true },
        { "different strings", Variant ("x"), Variant ("y"), false },
        { "null string vs null string", nullString, nullString, false },
        { "null string vs empty string", nullString, Variant (""), false },
        { "{a,b} vs {b,a}", Variant (pair (true)), Variant (pair (false)), false },
        { "{a,b} vs copy", object, Variant (object), true },
        { "array with null vs its copy", withNullElement, Variant (withNullElement), false },
        { "empty arrays", Variant (Variant::Type::Array), Variant (Variant::Type::Array), true },
        { "empty objects", Variant (Variant::Type::Object), Variant (Variant::Type::Object), true },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (c.left == c.right, c.equal) << c.what;
        // Inequality must be the exact opposite even where a value is unequal to itself: for NaN
        // against NaN, == is false and != is true.
        EXPECT_EQ (c.left != c.right, !c.equal) << c.what;
    }

    // The same objects: a string holding the null String is unequal to itself; an object with a
    // null member equals itself (same set) but not a copy.
    EXPECT_FALSE (nullString == nullString);
    NamedVariantSet withNull;
    withNull.set ("n", Variant());
    const Variant objectWithNull (withNull);
    EXPECT_TRUE (objectWithNull == objectWithNull);
    EXPECT_FALSE (objectWithNull == Variant (objectWithNull));
}

TEST (Variant, CopiesAreDeep)
{
    NamedVariantSet inner;
    inner.set ("x", 1);
    NamedVariantSet outer;
    outer.set ("inner", inner);
    outer.set ("list", Variant (Variant::Type::Array));
    Variant source (outer);
    // Members keep their order of insertion, so index 0 is "inner" and index 1 is "list". The
    // element is added through the reference, directly into the tree held by source.
    source.objectValue().getVariantAt (1).arrayValue().add (Variant ("element"));

    Variant copy (source);
    ASSERT_TRUE (copy == source);
    // Changes the copy at three places: inside the nested object, inside the nested array and in
    // the top-level set. The checks on source below look at the same three, so a copy that shared
    // any of these levels would show.
    copy.objectValue().getVariantAt (0).objectValue().set ("x", 2);
    copy.objectValue().getVariantAt (1).arrayValue().add (Variant (3));
    copy.objectValue().set ("added", true);

    EXPECT_EQ (source.objectValue().get ("inner").objectValue().get ("x").intValue(), 1);
    EXPECT_EQ (source.objectValue().get ("list").arrayValue().getSize(), 1);
    EXPECT_FALSE (source.objectValue().contains ("added"));
    EXPECT_FALSE (copy == source);

    // Assignment copies deeply too; an array copy keeps the source's capacity.
    Variant assigned (5);
    // The target holds an integer here, so the assignment has to change the type and build a whole
    // new tree.
    assigned = source;
    EXPECT_TRUE (assigned == source);
    EXPECT_NE (&assigned.objectValue(), &source.objectValue());
    EXPECT_EQ (assigned.objectValue().get ("list").arrayValue().getCapacity(),
               source.objectValue().get ("list").arrayValue().getCapacity());
}

TEST (Variant, AssignmentChangesTypeAndReleasesPayload)
{
    Variant v ("text");
    v = 42;
    EXPECT_TRUE (v.isInteger());
    EXPECT_EQ (v.intValue(), 42);
    v = 2.5;
    EXPECT_EQ (v.getType(), Variant::Type::Double);
    v = true;
    EXPECT_TRUE (v.isBoolean());
    EXPECT_EQ (v.intValue(), 1); // the payload was cleared when the type changed

    v = String ("first");
    const String second ("second");
    // Assigning a string over a string drops the buffer of "first" and shares the one of second,
    // as the equal pointers show.
    v = second;
    EXPECT_EQ (v.stringValue().getCharPointer(), second.getCharPointer());

    v = pair (true);
    // This reference is used again after the next assignment. It stays valid only because an
    // object assigned to an object keeps its set; replacing the set would leave it dangling.
    NamedVariantSet& held = v.objectValue();
    v = pair (false); // an object is refilled in place
    EXPECT_EQ (&v.objectValue(), &held);
    // pair (false) puts b first, so this shows that the kept set received the new members and
    // their order.
    EXPECT_EQ (text (held.getNameAt (0)), "b");

    Array<Variant> elements;
    elements.add (Variant (1));
    elements.add (Variant (2));
    // The type changes from object to array here, so a new array is made, and it takes over the
    // capacity of its source as well as the elements.
    v = elements;
    ASSERT_TRUE (v.isArray());
    EXPECT_EQ (v.arrayValue().getCapacity(), elements.getCapacity());
    Array<Variant>& heldArray = v.arrayValue();
    Array<Variant> three;
    three.add (Variant (3));
    v = three; // an array is assigned in place
    EXPECT_EQ (&v.arrayValue(), &heldArray);
    ASSERT_EQ (v.arrayValue().getSize(), 1);
    EXPECT_EQ (v.arrayValue()[0].intValue(), 3);

    Variant& self = v;
    // An in-place refill that cleared the target before reading the source would lose the element
    // here.
    v = self; // self-assignment keeps everything
    EXPECT_EQ (v.arrayValue()[0].intValue(), 3);
}

TEST (Variant, AssigningAPartOfItsOwnTree)
{
    // The source lives inside the target: it is copied before the old payload goes.
    Variant root (Variant::Type::Object);
    NamedVariantSet child;
    child.set ("leaf", "kept");
    root.objectValue().set ("child", child);
    // get returns a reference into the set that root owns. Releasing that set first would leave
    // the source dangling.
    root = root.objectValue().get ("child");
    ASSERT_TRUE (root.isObject());
    EXPECT_EQ (text (root.objectValue().get ("leaf").stringValue()), "kept");

    Variant object (Variant::Type::Object);
    object.objectValue().set ("child", child);
    // The same nesting, but the source is now the set itself and not a variant, so the assignment
    // from a NamedVariantSet is covered. Target and source are both objects, which is the case
    // that refills in place.
    object = object.objectValue().get ("child").objectValue();
    EXPECT_EQ (text (object.objectValue().get ("leaf").stringValue()), "kept");

    Variant list (Variant::Type::Array);
    Variant inner (Variant::Type::Array);
    inner.arrayValue().add (Variant ("deep"));
    list.arrayValue().add (inner);
    // [["deep"]] becomes ["deep"]. Both have size 1, so only the check of the element's text tells
    // them apart.
    list = list.arrayValue()[0].arrayValue();
    ASSERT_EQ (list.arrayValue().getSize(), 1);
    EXPECT_EQ (text (list.arrayValue()[0].stringValue()), "deep");

    Variant moved (Variant::Type::Array);
    moved.arrayValue().add (Variant ("x"));
    // The element lives in the array that this assignment releases, so its string must be taken
    // out before the array goes.
    moved = std::move (moved.arrayValue()[0]);
    EXPECT_EQ (text (moved.stringValue()), "x");
}

TEST (Variant, NumericValue)
{
    EXPECT_EQ (Variant (3).numericValue<double>(), 3.0);
    EXPECT_EQ (Variant (0.5).numericValue<float>(), 0.5f);
    // Types other than integer and double give 0 without any conversion: "3" is not parsed, and
    // true gives 0.0 although its intValue is 1.
    EXPECT_EQ (Variant ("3").numericValue<double>(), 0.0);
    EXPECT_EQ (Variant (true).numericValue<double>(), 0.0);
    EXPECT_EQ (Variant().numericValue<float>(), 0.0f);
}

TEST (NamedVariantSet, SetGetContains)
{
    NamedVariantSet set;
    EXPECT_EQ (set.getProperties().getCapacity(), 0);
    set.set ("a", 1);
    set.set ("b", 2);
    // Replacing a value may change its type, here from integer to string. The size stays at 2
    // until "c" is added.
    set.set ("a", "replaced"); // keeps its position
    set.set ("c", 3);          // appended last

    ASSERT_EQ (set.size(), 3);
    EXPECT_EQ (text (set.getNameAt (0)), "a");
    EXPECT_EQ (text (set.getVariantAt (0).stringValue()), "replaced");
    EXPECT_EQ (text (set.getNameAt (1)), "b");
    EXPECT_EQ (text (set.getNameAt (2)), "c");

    EXPECT_TRUE (set.contains ("b"));
    EXPECT_FALSE (set.contains ("B"));
    EXPECT_TRUE (set.get ("missing").isNull());
    // A failed lookup returns the shared null variant itself, not a copy, and adds nothing to the
    // set: the size is still 3 before the null names are added.
    EXPECT_EQ (&set.get ("missing"), &Variant::null);
    EXPECT_EQ (set.get ("c").intValue(), 3);

    // A null name never matches: it is appended each time and cannot be found.
    set.set (String(), 1);
    set.set (String(), 2);
    EXPECT_EQ (set.size(), 5);
    EXPECT_FALSE (set.contains (String()));
    EXPECT_EQ (&set.get (String()), &Variant::null);

    // Names compare by bytes: a composed and a decomposed é are different members.
    set.set ("\xC3\xA9", 1);
    set.set ("e\xCC\x81", 2);
    EXPECT_EQ (set.size(), 7);
}

TEST (NamedVariantSet, CopyAndRefill)
{
    NamedVariantSet source;
    for (int i = 0; i < 5; ++i)
        source.set (String ("m") + i, i);

    const NamedVariantSet copy (source);
    // The copy takes the capacity of its source too, not just the five members.
    EXPECT_EQ (copy.getProperties().getCapacity(), source.getProperties().getCapacity());
    EXPECT_TRUE (copy.getProperties().equals (source.getProperties()));

    NamedVariantSet small;
    small.set ("old", 1);
    small = source; // capacity below 5 grows to 5 * 3 / 2 + 1
    // In whole numbers, 5 * 3 / 2 is 7, and 1 more gives 8.
    EXPECT_EQ (small.getProperties().getCapacity(), 8);
    EXPECT_EQ (small.size(), 5);
    EXPECT_FALSE (small.contains ("old"));

    NamedVariantSet large;
    for (int i = 0; i < 20; ++i)
        large.set (String ("x") + i, i);
    // At least 20, as the set holds 20 members, so the five from source fit without growing.
    const int capacity = large.getProperties().getCapacity();
    large = source; // enough room: the capacity stays
    EXPECT_EQ (large.getProperties().getCapacity(), capacity);
    EXPECT_EQ (large.size(), 5);
    EXPECT_EQ (large.get ("m4").intValue(), 4);

    // Refilling from a set that is part of one of the target's own values.
    NamedVariantSet nested;
    NamedVariantSet inner;
    inner.set ("k", "v");
    nested.set ("inner", inner);
    // {inner: {k: v}} becomes {k: v}. The source set belongs to a member that the refill removes,
    // so its contents must be copied before the old members go.
    nested = nested.get ("inner").objectValue();
    EXPECT_EQ (text (nested.get ("k").stringValue()), "v");
}

TEST (NamedVariant, EqualityNeedsNamesAndValues)
{
    EXPECT_TRUE (NamedVariant ("a", Variant (1)) == NamedVariant ("a", Variant (1)));
    EXPECT_FALSE (NamedVariant ("a", Variant (1)) == NamedVariant ("b", Variant (1)));
    EXPECT_FALSE (NamedVariant ("a", Variant (1)) == NamedVariant ("a", Variant (2)));
    // Null names are unequal here as well, even with equal values, which matches the set, where a
    // null name is never found.
    EXPECT_FALSE (NamedVariant (String(), Variant (1)) == NamedVariant (String(), Variant (1)));

    NamedVariant original ("name", Variant ("value"));
    NamedVariant assigned;
    assigned = original;
    EXPECT_EQ (assigned.getName().getCharPointer(), original.getName().getCharPointer());
    // Compares the addresses of the two String objects, not of their characters: the assigned pair
    // has a variant payload of its own, while the name above shares its buffer.
    EXPECT_NE (&assigned.getVariant().stringValue(), &original.getVariant().stringValue());
}

} // namespace VariantTestFile
