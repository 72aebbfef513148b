#include "vantor_core/json/JSONSerializer.h"

#include "vantor_core/json/JSONUtils.h"
#include "vantor_core/text/StringBuilder.h"

#include <cmath>
#include <cstdio>

namespace Vantor
{
namespace
{

bool isAscii (const char* text) noexcept
{
    for (; *text != 0; ++text)
        if (static_cast<unsigned char> (*text) >= 0x80)
            return false;
    return true;
}

/** The text decoded and encoded again on its own. The whole document is normalised the same
    way when it becomes a String; doing it here first keeps a truncated or overlong sequence from
    reaching past the end of this text. Well-formed UTF-8 is unchanged, so ASCII text is taken
    as it is. */
String normalised (const String& text)
{
    return text.isNull() || isAscii (text.getCharPointer()) ? text : String (text.getCharPointer());
}

/** A string value: quotes around its escaped, normalised text. */
void appendQuoted (StringBuilder& builder, const String& text)
{
    builder.append ("\"").append (JSONUtils::escape (normalised (text))).append ("\"");
}

/** Appends the text that serialize() gives for a member or an element. Ints and strings, the
    values large documents are made of, go straight into the builder: their pieces are
    well-formed UTF-8 already, which making a String of them would leave unchanged. */
void appendValue (StringBuilder& builder, const Variant& value)
{
    if (value.getType() == Variant::Type::Integer)
    {
        char digits[16];
        std::snprintf (digits, sizeof (digits), "%i", value.intValue());
        builder.append (digits);
    }
    else if (value.getType() == Variant::Type::String && !value.stringValue().isNull())
    {
        appendQuoted (builder, value.stringValue());
    }
    else
    {
        builder.append (JSONSerializer::serialize (value));
    }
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
        if (!std::isfinite (value.doubleValue()))
            return String ("null");
        return String (value.doubleValue(), "%f");
    case Variant::Type::String:
    {
        const String& text = value.stringValue();
        if (text.isNull())
            return String ("null");
        StringBuilder builder;
        appendQuoted (builder, text);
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
        appendValue (builder, members.getVariantAt (i));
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
        appendValue (builder, elements[i]);
    }
    builder.append (" ]");
    return builder.toString();
}

} // namespace Vantor
