#pragma once

#include "VantorLib/core/String.h"

#include <cstdint>

namespace VantorLib
{

template <typename T>
class Array;
class NamedVariant;

/** A JSON-like value: null, bool, int, double, string, object (named values in insertion order) or array.

    Copies are deep: a string payload gets a new String sharing the source's buffer; an object or array payload
    gets a new array with the source's capacity holding copies of the elements (names shared, values copied by
    this same rule). Two Variants are equal only when their types agree and neither is null. */
class Variant
{
public:
    /** The type codes. */
    enum Type : int32_t
    {
        typeNull = 0,
        typeBool = 1,
        typeInt = 2,
        typeDouble = 3,
        typeString = 4,
        typeObject = 5,
        typeArray = 6
    };

    Variant() noexcept { payload.pointer = nullptr; }
    Variant (bool value) noexcept;
    Variant (int value) noexcept;
    Variant (double value) noexcept;
    Variant (const String& value);
    Variant (const char* value);
    Variant (const Array<NamedVariant>& object);
    Variant (const Array<Variant>& array);

    Variant (const Variant& other);
    Variant (Variant&& other) noexcept;

    /** Nothing when assigning to itself; else the old payload is released and a copy of the source's taken. */
    Variant& operator= (const Variant& other);
    Variant& operator= (Variant&& other) noexcept;

    ~Variant();

    /** False when the types differ or either is null; bool, int and double by value, strings by String
        equality, objects pair by pair in order (or the same array), arrays by Array::equals. */
    bool operator== (const Variant& other) const;

    //==============================================================================
    int32_t getType() const noexcept { return type; }
    bool isNull() const noexcept { return type == typeNull; }

    /** The payload when the type matches, else false, 0, 0.0, the null String or null. */
    bool getBool() const noexcept { return type == typeBool && payload.boolValue; }
    int getInt() const noexcept { return type == typeInt ? payload.intValue : 0; }
    double getDouble() const noexcept { return type == typeDouble ? payload.doubleValue : 0.0; }
    const String& getString() const noexcept { return type == typeString ? *payload.string : String::null; }
    Array<NamedVariant>* getObject() const noexcept { return type == typeObject ? payload.object : nullptr; }
    Array<Variant>* getArray() const noexcept { return type == typeArray ? payload.array : nullptr; }

    /** The null Variant (type 0). */
    static const Variant null;

private:
    /** Releases the payload of a string, object or array. The type and payload are left as they were, so every
        call is followed by an overwrite or by the end of the Variant. */
    void deleteData() noexcept;

    /** Takes the other's type and a copy of its payload. */
    void copyFrom (const Variant& other);

    int32_t type = typeNull;
    union
    {
        bool boolValue;
        int32_t intValue;
        double doubleValue;
        String* string;
        Array<NamedVariant>* object;
        Array<Variant>* array;
        void* pointer;
    } payload;
};

} // namespace VantorLib
