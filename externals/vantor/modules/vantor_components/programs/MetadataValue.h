#pragma once

#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

namespace Vantor
{

/** Checked reading of metadata values.

    Metadata keeps whatever JSON type a file held, and the typed accessors of Variant read the
    payload without looking at the type. Code that needs a value of one type reads it through
    these functions, which return the fallback (normally the value the entry was registered with)
    when the stored value has another type. */
struct MetadataValue
{
    MetadataValue() = delete;

    /** The bool of a boolean, otherwise the fallback. */
    static bool getBool (const Variant& value, bool fallback) noexcept
    {
        return value.isBoolean() ? value.boolValue() : fallback;
    }

    /** The int of an integer, otherwise the fallback. */
    static int getInt (const Variant& value, int fallback) noexcept
    {
        return value.isInteger() ? value.intValue() : fallback;
    }

    /** The number of an integer or a double, otherwise the fallback. */
    static double getDouble (const Variant& value, double fallback) noexcept
    {
        return value.isNumeric() ? value.numericValue<double>() : fallback;
    }

    /** The text of a string, otherwise the fallback. */
    static String getString (const Variant& value, const String& fallback)
    {
        return value.isString() ? value.stringValue() : fallback;
    }
};

} // namespace Vantor
