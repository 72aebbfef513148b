/*
 * Keeps named values in an array and finds them by the scan in indexOf(), on which both set()
 * overloads, get() and contains() rest. Setting a known name changes the value in place and so
 * keeps the order of the members.
 */
#include "vantor_core/variant/NamedVariantSet.h"

#include <utility>

namespace Vantor
{

NamedVariantSet::NamedVariantSet() : members (0) {}

NamedVariantSet::NamedVariantSet (const NamedVariantSet& other) : members (other.members) {}

NamedVariantSet& NamedVariantSet::operator= (const NamedVariantSet& other)
{
    if (this == &other)
        return *this;

    Array<NamedVariant> copy (other.members);
    const int count = copy.getSize();
    members.clearAndEnsureCapacity (count);
    for (int i = 0; i < count; ++i)
    {
        // A null member is added and then filled, so the value can be moved out of the copy and is
        // not deep-copied again.
        members.add (NamedVariant());
        members[i].getName() = copy[i].getName();
        members[i].getVariant() = std::move (copy[i].getVariant());
    }
    return *this;
}

NamedVariantSet::~NamedVariantSet() = default;

void NamedVariantSet::set (const String& name, const Variant& value)
{
    const int index = indexOf (name);
    if (index >= 0)
        members[index].getVariant() = value;
    else
        members.add (NamedVariant (name, value));
}

void NamedVariantSet::set (const String& name, Variant&& value)
{
    // Taken over first: the value may live in this set's storage, which add() may move.
    Variant taken (std::move (value));
    const int index = indexOf (name);
    if (index >= 0)
    {
        members[index].getVariant() = std::move (taken);
        return;
    }

    // NamedVariant declares its copy operations and so has no implicit move constructor; the
    // member therefore goes in with a null value, and the real one is moved into the last place.
    members.add (NamedVariant (name, Variant()));
    members[members.getSize() - 1].getVariant() = std::move (taken);
}

const Variant& NamedVariantSet::get (const String& name) const
{
    const int index = indexOf (name);
    return index >= 0 ? members[index].getVariant() : Variant::null;
}

bool NamedVariantSet::contains (const String& name) const
{
    return indexOf (name) >= 0;
}

int NamedVariantSet::indexOf (const String& name) const
{
    if (name.isNull())
        return -1;
    for (int i = 0; i < members.getSize(); ++i)
        if (members[i].getName().equals (name))
            return i;
    return -1;
}

} // namespace Vantor
