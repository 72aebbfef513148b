/*
 * Turns single values of the application's types into JSON text for the processor dumps, with
 * separate handling of non-finite numbers and null strings.
 */
#include "processor/ProcessorProbe.h"

#include "Json.h"

#include "vantor_core/json/JSONSerializer.h"

#include <cmath>
#include <cstdio>

namespace probe
{

std::string floatJson (double value)
{
    if (!std::isfinite (value))
        return JsonObject::number (value);
    char buffer[40];
    // Nine significant digits bring a float back exactly: 0.1f prints as 0.100000001.
    std::snprintf (buffer, sizeof (buffer), "%.9g", value);
    return buffer;
}

std::string textJson (const Vantor::String& text)
{
    return JsonObject::quote (text.getCharPointer() != nullptr ? text.getCharPointer() : "");
}

std::string variantJson (const Vantor::Variant& value)
{
    if (value.getType() == Vantor::Variant::Type::Double)
    {
        const double number = value.doubleValue();
        if (!std::isfinite (number))
            return "null";
        char buffer[40];
        std::snprintf (buffer, sizeof (buffer), "%.17g", number);
        std::string text = buffer;
        // Keeps a Double recognisable as one: 3.0 prints as 3 and becomes 3.0, while 1e+20 is left
        // alone.
        if (text.find_first_of (".eE") == std::string::npos)
            text += ".0";
        return text;
    }
    const Vantor::String text = Vantor::JSONSerializer::serialize (value);
    return text.getCharPointer() != nullptr ? text.getCharPointer() : "null";
}

} // namespace probe
