/*
 * Holds one value of a changing type as a tag and a payload: plain values sit in the payload
 * itself, while a String, an object or an array is a heap object with this Variant as its single
 * owner. Copying clones that heap object, moving hands over the pointer and leaves the source
 * null, and deleteData() frees it according to the tag. Tag and payload must therefore always
 * agree. Assignments that replace a heap value get hold of the new one before they release the
 * old, since the source may be a part of it.
 */
#include "vantor_core/variant/Variant.h"

#include <cassert>
#include <utility>

namespace Vantor
{
namespace
{

// The null constant is constant-initialised and never destroyed, so it can be returned by
// NamedVariantSet::get() from any static initialiser or destructor.
union PermanentVariant
{
    constexpr PermanentVariant() : value() {}
    // A union does not destroy its members by itself, so this empty body is what leaves the value
    // alive at exit.
    ~PermanentVariant() {}
    Variant value;
};

constinit PermanentVariant nullVariant;

} // namespace

constinit const Variant& Variant::null = nullVariant.value;

//==============================================================================
Variant::Variant (bool value) noexcept : type (Type::Boolean)
{
    payload.byte = value ? 1 : 0;
}

Variant::Variant (int value) noexcept : type (Type::Integer)
{
    payload.integer = value;
}

Variant::Variant (double value) noexcept : type (Type::Double)
{
    payload.real = value;
}

// A null pointer still gives a Variant of type String, one that holds the null String, and not a
// null Variant.
Variant::Variant (const char* text)
{
    payload.text = new String (text);
    type = Type::String;
}

Variant::Variant (const String& text)
{
    payload.text = new String (text);
    type = Type::String;
}

Variant::Variant (const NamedVariantSet& object)
{
    payload.object = new NamedVariantSet (object);
    type = Type::Object;
}

Variant::Variant (Type emptyType)
{
    switch (emptyType)
    {
        case Type::Boolean:
        case Type::Integer:
        case Type::Double:
            break;
        case Type::String:
            // This is the null String, not the empty one, so two Variants made this way compare
            // unequal.
            payload.text = new String();
            break;
        case Type::Object:
            payload.object = new NamedVariantSet();
            break;
        case Type::Array:
            payload.array = new Array<Variant> (16);
            break;
        case Type::Null:
        default:
            return;
    }
    type = emptyType;
}

Variant::Variant (const Variant& other)
{
    switch (other.type)
    {
        case Type::Boolean:
        case Type::Integer:
        case Type::Double:
            // Copying the bits carries over whichever plain member is in use, so the three types
            // can share one case.
            payload.bits = other.payload.bits;
            break;
        case Type::String:
            payload.text = new String (*other.payload.text);
            break;
        case Type::Object:
            payload.object = new NamedVariantSet (*other.payload.object);
            break;
        case Type::Array:
            payload.array = new Array<Variant> (*other.payload.array);
            break;
        case Type::Null:
        default:
            return;
    }
    type = other.type;
}

Variant::Variant (Variant&& other) noexcept : type (other.type), payload (other.payload)
{
    // Without this the destructor of the source would free the heap object that now belongs here.
    other.type = Type::Null;
    other.payload.bits = 0;
}

Variant::~Variant()
{
    deleteData();
}

//==============================================================================
Variant& Variant::operator= (const Variant& other)
{
    if (this != &other)
    {
        // The clone stands on its own before the old tree is released, so a Variant can be
        // assigned one of its own elements; if cloning throws, this value is unchanged.
        Variant copy (other);
        *this = std::move (copy);
    }
    return *this;
}

Variant& Variant::operator= (Variant&& other) noexcept
{
    if (this != &other)
    {
        // Taken over before anything is released: the other may live inside this tree.
        const Type newType = other.type;
        const Payload newPayload = other.payload;
        // Cleared before deleteData(), so a source inside this tree is destroyed as a null Variant
        // and does not take the payload with it.
        other.type = Type::Null;
        other.payload.bits = 0;

        deleteData();
        type = newType;
        payload = newPayload;
    }
    return *this;
}

Variant& Variant::operator= (bool value)
{
    // A value of the same type is just overwritten. For any other type resetTo() has to come
    // first, because writing the payload would lose a pointer still held there.
    if (type != Type::Boolean)
        resetTo (Type::Boolean);
    payload.byte = value ? 1 : 0;
    return *this;
}

Variant& Variant::operator= (int value)
{
    if (type != Type::Integer)
        resetTo (Type::Integer);
    payload.integer = value;
    return *this;
}

Variant& Variant::operator= (double value)
{
    if (type != Type::Double)
        resetTo (Type::Double);
    payload.real = value;
    return *this;
}

Variant& Variant::operator= (String text)
{
    // The held String object is reused, so references from stringValue() stay valid; the parameter
    // is a separate String, so it may come from this very Variant.
    if (type == Type::String)
    {
        *payload.text = std::move (text);
        return *this;
    }

    auto* held = new String (std::move (text));
    deleteData();
    type = Type::String;
    payload.bits = 0;
    payload.text = held;
    return *this;
}

Variant& Variant::operator= (const NamedVariantSet& object)
{
    if (type == Type::Object)
    {
        *payload.object = object;
        return *this;
    }

    // Built before deleteData(), because the source may sit in the tree about to be freed, for
    // instance inside an element when this Variant is an array.
    auto* held = new NamedVariantSet (object);
    deleteData();
    type = Type::Object;
    payload.bits = 0;
    payload.object = held;
    return *this;
}

Variant& Variant::operator= (const Array<Variant>& array)
{
    if (type == Type::Array)
    {
        Array<Variant>& target = *payload.array;
        if (&target == &array)
            return *this;

        // The elements are copied before the target is emptied (the source may be a part of
        // one of its elements), then moved into place.
        Array<Variant> copy (array);
        target.clearAndEnsureCapacity (copy.getSize());
        for (int i = 0; i < copy.getSize(); ++i)
        {
            // Adding a null element clones nothing; the move then fills it, so the elements are
            // deep-copied just once, when the copy was made.
            target.add (Variant());
            target[i] = std::move (copy[i]);
        }
        return *this;
    }

    auto* held = new Array<Variant> (array);
    deleteData();
    type = Type::Array;
    payload.bits = 0;
    payload.array = held;
    return *this;
}

//==============================================================================
String& Variant::stringValue() noexcept
{
    // Callers must know the type beforehand: with NDEBUG defined the assert is gone, and another
    // type's payload would be read as a pointer.
    assert (type == Type::String);
    return *payload.text;
}

const String& Variant::stringValue() const noexcept
{
    assert (type == Type::String);
    return *payload.text;
}

NamedVariantSet& Variant::objectValue() noexcept
{
    assert (type == Type::Object);
    return *payload.object;
}

const NamedVariantSet& Variant::objectValue() const noexcept
{
    assert (type == Type::Object);
    return *payload.object;
}

Array<Variant>& Variant::arrayValue() noexcept
{
    assert (type == Type::Array);
    return *payload.array;
}

const Array<Variant>& Variant::arrayValue() const noexcept
{
    assert (type == Type::Array);
    return *payload.array;
}

Variant::operator String() const
{
    return stringValue();
}

Variant::operator NamedVariantSet() const
{
    // Returns a deep copy, so changes to the result do not reach this Variant; objectValue() gives
    // access without that cost.
    return objectValue();
}

//==============================================================================
bool Variant::operator== (const Variant& other) const
{
    // Types are not converted for the comparison: the integer 1 and the double 1.0 are unequal.
    if (type != other.type)
        return false;

    switch (type)
    {
        case Type::Boolean:
            return boolValue() == other.boolValue();
        case Type::Integer:
            return payload.integer == other.payload.integer;
        case Type::Double:
            // Plain floating-point comparison: NaN is unequal to itself, and 0.0 equals -0.0.
            return payload.real == other.payload.real;
        case Type::String:
            return payload.text->equals (*other.payload.text);
        case Type::Object:
        {
            // Settles a comparison of an object with itself whatever its members hold, as a member
            // with a null value is not equal even to itself.
            if (payload.object == other.payload.object)
                return true;
            return payload.object->getProperties().equals (other.payload.object->getProperties());
        }
        case Type::Array:
            return payload.array->equals (*other.payload.array);
        case Type::Null:
        default:
            // Two null Variants are unequal, so == cannot be used to test for null.
            return false;
    }
}

//==============================================================================
void Variant::deleteData() noexcept
{
    // Deleting an object or array also destroys the Variants inside it, and so the tree below. Tag
    // and pointer stay as they were, so a caller that lives on must overwrite both.
    switch (type)
    {
        case Type::String:
            delete payload.text;
            break;
        case Type::Object:
            delete payload.object;
            break;
        case Type::Array:
            delete payload.array;
            break;
        case Type::Null:
        case Type::Boolean:
        case Type::Integer:
        case Type::Double:
        default:
            break;
    }
}

void Variant::resetTo (Type newType) noexcept
{
    // Suits only types stored in the payload itself; for String, Object or Array it would leave a
    // null pointer behind a tag that promises a heap object.
    deleteData();
    type = newType;
    payload.bits = 0;
}

} // namespace Vantor
