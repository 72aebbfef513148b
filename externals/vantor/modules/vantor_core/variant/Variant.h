#pragma once

#include "vantor_core/containers/Array.h"
#include "vantor_core/text/String.h"

#include <cstdint>

namespace Vantor
{

class NamedVariantSet;

/** The dynamically typed value of the system and the in-memory form of every JSON document:
    null, bool, int, double, string, object (an ordered NamedVariantSet) or array (an Array of
    Variants).

    A Variant exclusively owns the String, set or array its payload points to; copies are deep,
    so two Variants never share anything but String buffers. The typed accessors read the payload
    as their own type without looking at the type code: callers test the type first (isString(),
    isObject(), ...). numericValue() is the only reader that checks.

    The class is a type code and an 8-byte payload: it may be relocated with a byte copy, and a
    zero-filled Variant is null, so Variants live in Arrays. */
class Variant
{
public:
    /** The type codes, as stored. */
    enum class Type : int32_t
    {
        Null = 0,
        Boolean = 1,
        Integer = 2,
        Double = 3,
        String = 4,
        Object = 5,
        Array = 6
    };

    /** A null Variant that exists before any other code runs and until the very end of the
        process; the value get() returns for missing members. Never modified. */
    static const Variant& null;

    /** Null. */
    constexpr Variant() noexcept = default;

    Variant (bool value) noexcept;
    Variant (int value) noexcept;
    Variant (double value) noexcept;

    /** A string holding String (text). */
    Variant (const char* text);

    /** A string holding a copy of the String (sharing its buffer; a null String stays null). */
    Variant (const String& text);

    /** An object holding a copy of the set. */
    Variant (const NamedVariantSet& object);

    /** The empty value of the type: false, 0, 0.0, the null String, an empty set, or an empty
        array with room for 16 elements. */
    explicit Variant (Type type);

    /** A deep copy. */
    Variant (const Variant& other);

    /** Takes over the other's payload; the other becomes null. */
    Variant (Variant&& other) noexcept;

    ~Variant();

    /** The other's type and a deep copy of its payload. The copy is taken before the old payload
        is released, so the other may be a part of this Variant's own tree. */
    Variant& operator= (const Variant& other);

    /** Takes over the other's payload (releasing its own); the other becomes null. */
    Variant& operator= (Variant&& other) noexcept;

    Variant& operator= (bool value);
    Variant& operator= (int value);
    Variant& operator= (double value);

    /** An existing string takes the new text (sharing its buffer); any other type becomes a
        string holding a copy. */
    Variant& operator= (String text);

    /** An existing object is emptied and refilled with copies of the set's members (see
        NamedVariantSet::operator=); any other type becomes an object holding a copy. */
    Variant& operator= (const NamedVariantSet& object);

    /** An existing array is assigned copies of the other's elements (its storage never shrinks);
        any other type becomes an array holding a copy with the other's capacity. */
    Variant& operator= (const Array<Variant>& array);

    //==============================================================================
    Type getType() const noexcept { return type; }

    bool isNull() const noexcept { return type == Type::Null; }
    bool isBoolean() const noexcept { return type == Type::Boolean; }
    bool isInteger() const noexcept { return type == Type::Integer; }
    bool isString() const noexcept { return type == Type::String; }
    bool isObject() const noexcept { return type == Type::Object; }
    bool isArray() const noexcept { return type == Type::Array; }

    /** Integer or double. */
    bool isNumeric() const noexcept { return type == Type::Integer || type == Type::Double; }

    //==============================================================================
    // Unchecked accessors: each reads the payload as its own type.

    bool boolValue() const noexcept { return payload.byte != 0; }
    explicit operator bool() const noexcept { return boolValue(); }
    int intValue() const noexcept { return payload.integer; }
    double doubleValue() const noexcept { return payload.real; }

    /** The held String; the Variant must be a string. */
    String& stringValue() noexcept;
    const String& stringValue() const noexcept;

    /** The held set; the Variant must be an object. */
    NamedVariantSet& objectValue() noexcept;
    const NamedVariantSet& objectValue() const noexcept;

    /** The held array; the Variant must be an array. */
    Array<Variant>& arrayValue() noexcept;
    const Array<Variant>& arrayValue() const noexcept;

    /** A copy of the held String; the Variant must be a string. */
    operator String() const;

    /** A copy of the held set; the Variant must be an object. */
    operator NamedVariantSet() const;

    /** The int or double payload converted to float or double; 0 for every other type. */
    template <typename Number>
    Number numericValue() const noexcept
    {
        if (type == Type::Integer)
            return static_cast<Number> (payload.integer);
        if (type == Type::Double)
            return static_cast<Number> (payload.real);
        return Number (0);
    }

    //==============================================================================
    /** Equal types and equal values. A null Variant equals nothing, not even another null, and a
        string holding the null String equals nothing either; doubles compare numerically (NaN
        unequal to itself); objects compare member by member in order (the same set object is
        equal to itself); arrays element by element. */
    bool operator== (const Variant& other) const;
    bool operator!= (const Variant& other) const { return ! operator== (other); }

private:
    union Payload
    {
        uint64_t bits = 0;
        unsigned char byte;
        int32_t integer;
        double real;
        String* text;
        NamedVariantSet* object;
        Array<Variant>* array;
    };

    /** Releases whatever the payload owns. Type and payload are left stale: the caller stores a
        new type and payload or destroys the Variant. */
    void deleteData() noexcept;

    /** Releases the payload and becomes a zeroed value of the type. */
    void resetTo (Type newType) noexcept;

    Type type = Type::Null;
    Payload payload;
};

} // namespace Vantor

// The object types, so that one include gives the whole tree.
#include "vantor_core/variant/NamedVariant.h"
#include "vantor_core/variant/NamedVariantSet.h"
