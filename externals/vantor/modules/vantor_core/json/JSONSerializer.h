#pragma once

#include "vantor_core/variant/Variant.h"

namespace Vantor
{

/** Writes a Variant tree as JSON text on one line, in the layout of every document of the
    system: "{ " and " }" around members, a quoted name followed by " : ", ", " between items,
    "[ " and " ]" around elements, and "{  }" or "[  ]" when empty.

    Numbers: ints with "%i", doubles with "%f" (six decimals; a zero gives "0", so it reads back
    as an int). NaN and infinite doubles are written as null, so that one bad value cannot make a
    whole document unreadable. Strings are written with JSONUtils::escape; a string holding the
    null String is written as null. Member names are written unescaped (a name holding a double
    quote breaks the document). Every string and name is first normalised to UTF-8 on its own,
    so that a malformed sequence inside it cannot swallow the quote that closes it. */
class JSONSerializer
{
public:
    JSONSerializer() = delete;

    /** The JSON text of the value. */
    static String serialize (const Variant& value);

    /** The text of an object Variant. */
    static String serializeJSONObject (const Variant& object);

    /** The text of an array Variant. */
    static String serializeJSONArray (const Variant& array);
};

} // namespace Vantor
