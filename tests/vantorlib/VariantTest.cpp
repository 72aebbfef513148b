/*
 * Checks how a Variant holds, compares, copies and releases its payload. The cases build scalars,
 * strings, arrays and objects by hand, wrap them in Variants and read them back through the typed
 * getters. Arrays and objects nest further Variants, so comparing or copying the outer value works
 * down through the inner ones. The cases share no state and can run in any order.
 */
#include "VantorLib/core/Variant.h"
#include "VantorLib/core/Array.h"
#include "VantorLib/core/NamedVariant.h"

#include <gtest/gtest.h>

// Everything below is local to this file (the test executables are built in batches).
namespace VariantTestFile
{

using VantorLib::Array;
using VantorLib::NamedVariant;
using VantorLib::String;
using VantorLib::Variant;

TEST (VantorLibVariant, TypesAndPayloads)
{
    EXPECT_EQ (Variant().getType(), Variant::typeNull);
    EXPECT_EQ (Variant (true).getType(), Variant::typeBool);
    EXPECT_EQ (Variant (3).getType(), Variant::typeInt);
    EXPECT_EQ (Variant (2.5).getType(), Variant::typeDouble);
    EXPECT_EQ (Variant ("text").getType(), Variant::typeString);
    // The element type decides the kind: an array of NamedVariant makes an object, an array of
    // Variant makes an array.
    EXPECT_EQ (Variant (Array<NamedVariant>()).getType(), Variant::typeObject);
    EXPECT_EQ (Variant (Array<Variant>()).getType(), Variant::typeArray);

    EXPECT_TRUE (Variant (true).getBool());
    EXPECT_EQ (Variant (-3).getInt(), -3);
    EXPECT_EQ (Variant (2.5).getDouble(), 2.5);
    EXPECT_TRUE (Variant ("text").getString() == String ("text"));
    // A getter of the wrong type does not convert: an int asked for its string gives a null
    // String, not "3", and asked for its array gives a null pointer.
    EXPECT_TRUE (Variant (3).getString().isNull());
    EXPECT_EQ (Variant (3).getArray(), nullptr);
    EXPECT_EQ (Variant::null.getType(), Variant::typeNull);
}

TEST (VantorLibVariant, Equality)
{
    Array<Variant> list;
    list.add (Variant (1));
    list.add (Variant ("x"));
    // Built separately from list, so the two can only be equal through their elements.
    Array<Variant> sameList;
    sameList.add (Variant (1));
    sameList.add (Variant ("x"));
    Array<Variant> withNull;
    withNull.add (Variant());

    struct Case
    {
        const char* name;
        Variant a, b;
        bool equal;
    };
    // Types must match before values count, so 1 and 1.0 differ. A null equals nothing, not even
    // another null, and this carries upward: one null element makes two otherwise matching arrays
    // unequal.
    const Case cases[] = {
        { "int 1 and int 1", Variant (1), Variant (1), true },
        { "int 1 and int 2", Variant (1), Variant (2), false },
        { "int 1 and double 1.0", Variant (1), Variant (1.0), false },
        { "two nulls", Variant(), Variant(), false },
        { "bools", Variant (false), Variant (false), true },
        { "doubles", Variant (0.25), Variant (0.25), true },
        { "strings", Variant ("abc"), Variant ("abc"), true },
        { "different strings", Variant ("abc"), Variant ("abd"), false },
        { "null string payloads", Variant (String::null), Variant (String::null), false },
        { "arrays", Variant (list), Variant (sameList), true },
        { "arrays with a null element", Variant (withNull), Variant (withNull), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.a == c.b, c.equal);
    }
}

TEST (VantorLibVariant, ObjectsComparePairByPair)
{
    Array<NamedVariant> pairs;
    pairs.add (NamedVariant ("Status", Variant (1)));
    pairs.add (NamedVariant ("Name", Variant ("Lead")));

    Array<NamedVariant> reordered;
    reordered.add (NamedVariant ("Name", Variant ("Lead")));
    reordered.add (NamedVariant ("Status", Variant (1)));

    const Variant object (pairs);
    EXPECT_TRUE (object == Variant (pairs));
    EXPECT_FALSE (object == Variant (reordered)); // pairs compare in order

    Array<NamedVariant> nullName;
    nullName.add (NamedVariant (String::null, Variant (1)));
    // Each side is its own Variant with its own array, so the pairs really are compared, and a
    // null name does not match a null name.
    EXPECT_FALSE (Variant (nullName) == Variant (nullName));

    // The same payload array is equal to itself even when its elements are not.
    const Variant& alias = object;
    EXPECT_TRUE (object == alias);
}

TEST (VantorLibVariant, DeepCopySharesNamesNotValues)
{
    Array<Variant> inner;
    inner.add (Variant (1));

    Array<NamedVariant> pairs;
    pairs.add (NamedVariant ("Gain", Variant (0.5)));
    pairs.add (NamedVariant ("Label", Variant ("Clean")));
    pairs.add (NamedVariant ("List", Variant (inner)));
    const Variant source (pairs);

    Variant copy (source);
    Array<NamedVariant>& copied = *copy.getObject();
    Array<NamedVariant>& original = *source.getObject();

    // If both were the same array, the changes below would reach the source too and the later
    // checks would mean nothing.
    ASSERT_NE (&copied, &original);
    // The copy keeps the reserved capacity, not just the number of elements.
    EXPECT_EQ (copied.getCapacity(), original.getCapacity());
    EXPECT_TRUE (copy == source);

    for (int i = 0; i < original.size(); ++i)
        EXPECT_EQ (copied[i].name.getBuffer(), original[i].name.getBuffer()); // names shared

    // String payloads are new String objects over the same buffer.
    EXPECT_NE (&copied[1].value.getString(), &original[1].value.getString());
    EXPECT_EQ (copied[1].value.getString().getBuffer(), original[1].value.getString().getBuffer());

    // Changes the copy in three ways: a scalar replaced, an element set inside the nested array,
    // and a string replaced. The nested one matters most, since it would show up in the source if
    // only the outer array had been copied.
    copied[0].value = Variant (0.75);
    copied[2].value.getArray()->set (0, Variant (2));
    copied[1].value = Variant ("Lead");

    EXPECT_EQ (original[0].value.getDouble(), 0.5);
    EXPECT_EQ ((*original[2].value.getArray())[0].getInt(), 1);
    EXPECT_TRUE (original[1].value.getString() == String ("Clean"));
    EXPECT_FALSE (copy == source);
}

TEST (VantorLibVariant, AssignmentReleasesAndCopies)
{
    Variant v ("first");
    // Releasing the old payload first would destroy the very string about to be copied.
    v = v; // nothing happens
    EXPECT_TRUE (v.getString() == String ("first"));

    Array<Variant> items;
    items.add (Variant ("inner"));
    v = Variant (items);
    EXPECT_EQ (v.getType(), Variant::typeArray);

    // Assigning an element of the Variant's own payload copies it before the payload is released.
    v = (*v.getArray())[0];
    EXPECT_TRUE (v.getString() == String ("inner"));

    v = Variant (4);
    EXPECT_EQ (v.getInt(), 4);
    // Assigning the shared null constant drops the int and leaves v null.
    v = Variant::null;
    EXPECT_TRUE (v.isNull());
}

} // namespace VariantTestFile
