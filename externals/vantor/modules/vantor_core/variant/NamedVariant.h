// Variant.h comes first whichever of the three variant headers is included: it defines the
// Variant and then includes this header and NamedVariantSet.h, hence guards instead of #pragma once.
#include "vantor_core/variant/Variant.h"

#ifndef VANTOR_CORE_VARIANT_NAMEDVARIANT_H
#define VANTOR_CORE_VARIANT_NAMEDVARIANT_H

namespace Vantor
{

/** One member of an object: a name and its value. Zero-filled, it is a null name with a null
    value, so members live in Arrays. */
class NamedVariant
{
public:
    /** A null name and a null value. */
    NamedVariant() noexcept = default;

    /** The name (sharing its buffer) and a deep copy of the value. */
    NamedVariant (const String& name, const Variant& value);

    /** The name shared, the value deep-copied. */
    NamedVariant (const NamedVariant& other);

    /** The name shared, the value deep-copied. */
    NamedVariant& operator= (const NamedVariant& other);

    /** The value is released first, then the name. */
    ~NamedVariant();

    /** Both names not null and byte-equal, and the values equal (Variant::operator==). */
    bool operator== (const NamedVariant& other) const;

    String& getName() noexcept { return name; }
    const String& getName() const noexcept { return name; }
    Variant& getVariant() noexcept { return value; }
    const Variant& getVariant() const noexcept { return value; }

private:
    String name;
    Variant value;
};

} // namespace Vantor

#endif
