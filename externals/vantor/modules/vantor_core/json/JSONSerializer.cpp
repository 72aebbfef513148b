#include "vantor_core/json/JSONSerializer.h"

#include "vantor_core/json/JSONUtils.h"
#include "vantor_core/text/StringBuilder.h"

#include <cmath>

namespace Vantor
{
namespace
{

/** The text decoded and encoded again on its own. The whole document is normalised the same
    way when it becomes a String; doing it here first keeps a truncated or overlong sequence from
    reaching past the end of this text. Well-formed UTF-8 is unchanged. */
String normalised (const String& text)
{
    return String (text.getCharPointer());
}

} // namespace

String JSONSerializer::serialize (const Variant& value)
{
    switch (value.getType())
    {
        case Variant::Type::Boolean:
            return String (value.boolValue() ? "true" : "false");
        case Variant::Type::Integer:
            return String (value.intValue(), "%i");
        case Variant::Type::Double:
            if (! std::isfinite (value.doubleValue()))
                return String ("null");
            return String (value.doubleValue(), "%f");
        case Variant::Type::String:
        {
            const String& text = value.stringValue();
            if (text.isNull())
                return String ("null");
            StringBuilder builder;
            builder.append ("\"").append (JSONUtils::escape (normalised (text))).append ("\"");
            return builder.toString();
        }
        case Variant::Type::Object:
            return serializeJSONObject (value);
        case Variant::Type::Array:
            return serializeJSONArray (value);
        case Variant::Type::Null:
        default:
            return String ("null");
    }
}

String JSONSerializer::serializeJSONObject (const Variant& object)
{
    const NamedVariantSet& members = object.objectValue();
    StringBuilder builder;
    builder.append ("{ ");
    for (int i = 0; i < members.size(); ++i)
    {
        if (i > 0)
            builder.append (", ");
        builder.append ("\"").append (normalised (members.getNameAt (i))).append ("\" : ");
        builder.append (serialize (members.getVariantAt (i)));
    }
    builder.append (" }");
    return builder.toString();
}

String JSONSerializer::serializeJSONArray (const Variant& array)
{
    const Array<Variant>& elements = array.arrayValue();
    StringBuilder builder;
    builder.append ("[ ");
    for (int i = 0; i < elements.getSize(); ++i)
    {
        if (i > 0)
            builder.append (", ");
        builder.append (serialize (elements[i]));
    }
    builder.append (" ]");
    return builder.toString();
}

} // namespace Vantor
