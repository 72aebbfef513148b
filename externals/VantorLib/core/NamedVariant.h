#pragma once

#include "VantorLib/core/String.h"
#include "VantorLib/core/Variant.h"

namespace VantorLib
{

/** One named value of an object Variant. Copying shares the name and copies the value. */
class NamedVariant
{
public:
    NamedVariant() = default;
    NamedVariant (const String& n, const Variant& v) : name (n), value (v) {}

    /** Names equal (both non-null) and values equal. */
    bool operator== (const NamedVariant& other) const { return name == other.name && value == other.value; }

    String name;
    Variant value;
};

} // namespace VantorLib
