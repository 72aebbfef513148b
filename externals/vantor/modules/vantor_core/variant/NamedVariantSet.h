// See NamedVariant.h for the order of the variant headers.
#include "vantor_core/variant/Variant.h"

#ifndef VANTOR_CORE_VARIANT_NAMEDVARIANTSET_H
#define VANTOR_CORE_VARIANT_NAMEDVARIANTSET_H

#include "vantor_core/containers/Array.h"
#include "vantor_core/variant/NamedVariant.h"

namespace Vantor
{

/** The members of an object, in insertion order.

    Names are matched by exact byte equality of their text with a linear scan from the first
    member; the first match wins. A name occurs at most once when members are added only through
    set(). There is no removal by name: members are removed through the member array. */
class NamedVariantSet
{
public:
    /** Empty, without storage. */
    NamedVariantSet();

    /** Copies of the members, with the source's capacity. */
    NamedVariantSet (const NamedVariantSet& other);

    /** Nothing happens when the other is this set. Otherwise every member is released, the
        capacity grows to n * 3 / 2 + 1 when it is below the other's member count n, and copies of
        the other's members (names shared, values deep-copied) take their places. The copies are
        taken first, so the other set may be a part of one of this set's own values. */
    NamedVariantSet& operator= (const NamedVariantSet& other);

    /** Every member's value released, then its name, then the storage. */
    ~NamedVariantSet();

    /** The first member with this name gets a deep copy of the value, in place; without one, a
        new member (name, copy of value) is appended. A null name never matches, so it appends. */
    void set (const String& name, const Variant& value);

    /** The same, taking the value over instead of copying it. */
    void set (const String& name, Variant&& value);

    /** The value of the first member with this name; Variant::null when there is none or the
        name is null. */
    const Variant& get (const String& name) const;

    /** True when a member has this name (a null name: false). */
    bool contains (const String& name) const;

    /** The name and value of the member at a position (0 <= position < size()). */
    String& getNameAt (int position) noexcept { return members[position].getName(); }
    const String& getNameAt (int position) const noexcept { return members[position].getName(); }
    Variant& getVariantAt (int position) noexcept { return members[position].getVariant(); }
    const Variant& getVariantAt (int position) const noexcept { return members[position].getVariant(); }

    /** The number of members. */
    int size() const noexcept { return members.getSize(); }

    /** The member array. */
    Array<NamedVariant>& getProperties() noexcept { return members; }
    const Array<NamedVariant>& getProperties() const noexcept { return members; }

private:
    /** The position of the first member with this name, or -1 (a null name: -1). */
    int indexOf (const String& name) const;

    Array<NamedVariant> members;
};

} // namespace Vantor

#endif
