/*
 * Implements a tagged value whose type code decides which member of the payload union is live.
 * String, object and array payloads are heap blocks owned by one Variant, while the other types
 * sit in the union itself. Copying goes through copyFrom, which clones the block. Moving takes the
 * pointer and turns the source into a null value, so deleteData frees each block once.
 */
#include "VantorLib/core/Variant.h"

#include "VantorLib/core/Array.h"
#include "VantorLib/core/NamedVariant.h"

namespace VantorLib
{

Variant::Variant (bool value) noexcept : type (typeBool)
{
    // Sets the pointer-wide part of the union before the narrower bool, because copies and moves
    // later transfer the union as a whole.
    payload.pointer = nullptr;
    payload.boolValue = value;
}

Variant::Variant (int value) noexcept : type (typeInt)
{
    payload.pointer = nullptr;
    payload.intValue = value;
}

Variant::Variant (double value) noexcept : type (typeDouble)
{
    payload.doubleValue = value;
}

Variant::Variant (const String& value) : type (typeString)
{
    payload.string = new String (value);
}

Variant::Variant (const char* value) : Variant (String (value)) {}

Variant::Variant (const Array<NamedVariant>& object) : type (typeObject)
{
    payload.object = new Array<NamedVariant> (object);
}

Variant::Variant (const Array<Variant>& array) : type (typeArray)
{
    payload.array = new Array<Variant> (array);
}

Variant::Variant (const Variant& other)
{
    payload.pointer = nullptr;
    copyFrom (other);
}

Variant::Variant (Variant&& other) noexcept : type (other.type), payload (other.payload)
{
    // The source must stop owning the block, or both destructors would delete it.
    other.type = typeNull;
    other.payload.pointer = nullptr;
}

Variant& Variant::operator= (const Variant& other)
{
    if (this != &other)
    {
        // The source may live inside our own payload (an element of our array): copy it before releasing.
        Variant copy (other);
        // The clone is already complete here, so an allocation that throws leaves this value as it
        // was.
        deleteData();
        type = copy.type;
        payload = copy.payload;
        // The block now belongs to this Variant; with a null type the temporary's destructor
        // leaves it alone.
        copy.type = typeNull;
    }
    return *this;
}

Variant& Variant::operator= (Variant&& other) noexcept
{
    if (this != &other)
    {
        deleteData();
        type = other.type;
        payload = other.payload;
        other.type = typeNull;
        other.payload.pointer = nullptr;
    }
    return *this;
}

Variant::~Variant()
{
    deleteData();
}

void Variant::deleteData() noexcept
{
    switch (type)
    {
    case typeString:
        delete payload.string;
        break;
    case typeObject:
        delete payload.object;
        break;
    case typeArray:
        delete payload.array;
        break;
    default:
        break;
    }
}

// Overwrites the payload without releasing it, so the target must own nothing yet, as in the copy
// constructor.
void Variant::copyFrom (const Variant& other)
{
    type = other.type;
    switch (type)
    {
    case typeString:
        payload.string = new String (*other.payload.string);
        break;
    case typeObject:
        payload.object = new Array<NamedVariant> (*other.payload.object);
        break;
    case typeArray:
        payload.array = new Array<Variant> (*other.payload.array);
        break;
    default:
        payload = other.payload;
        break;
    }
}

bool Variant::operator== (const Variant& other) const
{
    // There is no numeric conversion: int 1 and double 1.0 compare unequal.
    if (type != other.type || type == typeNull)
        return false;

    switch (type)
    {
    case typeBool:
        return payload.boolValue == other.payload.boolValue;
    case typeInt:
        return payload.intValue == other.payload.intValue;
    case typeDouble:
        return payload.doubleValue == other.payload.doubleValue;
    case typeString:
        return *payload.string == *other.payload.string;
    case typeObject:
    {
        // Without this shortcut an object holding a null value would not equal itself, since null
        // never equals null in the pairwise test below.
        if (payload.object == other.payload.object)
            return true;

        const Array<NamedVariant>& a = *payload.object;
        const Array<NamedVariant>& b = *other.payload.object;
        if (a.size() != b.size())
            return false;

        // Position matters: the pairs (a, 1), (b, 2) differ from (b, 2), (a, 1).
        for (int i = 0; i < a.size(); ++i)
            if (!(a[i].name == b[i].name) || !(a[i].value == b[i].value))
                return false;
        return true;
    }
    case typeArray:
        return payload.array->equals (*other.payload.array);
    default:
        return false;
    }
}

} // namespace VantorLib
