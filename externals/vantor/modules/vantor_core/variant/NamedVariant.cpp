/*
 * Pairs a name with a value and compares members by both; since neither a null name nor a null
 * value equals anything, a member with either is unequal even to itself.
 */
#include "vantor_core/variant/NamedVariant.h"

namespace Vantor
{

NamedVariant::NamedVariant (const String& memberName, const Variant& memberValue) : name (memberName), value (memberValue)
{
}

NamedVariant::NamedVariant (const NamedVariant& other) = default;

NamedVariant& NamedVariant::operator= (const NamedVariant& other)
{
    if (this != &other)
    {
        name = other.name;
        value = other.value;
    }
    return *this;
}

NamedVariant::~NamedVariant() = default;

bool NamedVariant::operator== (const NamedVariant& other) const
{
    return name.equals (other.name) && value == other.value;
}

} // namespace Vantor
