#pragma once

#include "Options.h"

#include "vantor_core/json/JSONParser.h"

#include <string>
#include <vector>

namespace probe
{

/** A subcommand's one argument parsed as a JSON object; throws ProbeError when it is not one. */
inline Vantor::Variant parseJsonObject (const std::string& text, const std::string& what)
{
    Vantor::Variant description;
    const auto parsed = Vantor::JSONParser::parse (Vantor::String (text.c_str()), description);
    if (!parsed.isOk())
        throw ProbeError ("bad JSON: " + parsed.getMessage().toStdString());
    if (!description.isObject())
        throw ProbeError (what + " must be a JSON object");
    return description;
}

/** A member of an object (null when it is missing). */
inline const Vantor::Variant& member (const Vantor::Variant& object, const char* name)
{
    return object.objectValue().get (Vantor::String (name));
}

/** A number, or one of the texts "nan", "inf" and "-inf". */
inline double numberValue (const Vantor::Variant& value, const std::string& what)
{
    if (value.isNumeric())
        return value.isInteger() ? value.intValue() : value.doubleValue();
    if (value.isString())
        return parseNumber (value.stringValue().toStdString(), what);
    throw ProbeError (what + " must hold numbers");
}

/** An array member of numbers (empty when the member is missing). */
inline std::vector<double> numberList (const Vantor::Variant& object, const char* name)
{
    const Vantor::Variant& value = member (object, name);
    if (value.isNull())
        return {};
    if (!value.isArray())
        throw ProbeError (std::string ("\"") + name + "\" must be an array");
    std::vector<double> numbers;
    for (const auto& item : value.arrayValue())
        numbers.push_back (numberValue (item, std::string ("\"") + name + "\""));
    return numbers;
}

/** A number member; throws ProbeError when it is missing or not a number. */
inline double numberMember (const Vantor::Variant& object, const char* name)
{
    const Vantor::Variant& value = member (object, name);
    if (value.isNull())
        throw ProbeError (std::string ("\"") + name + "\" is missing");
    return numberValue (value, std::string ("\"") + name + "\"");
}

/** A number member, or the fallback when it is missing. */
inline double numberMember (const Vantor::Variant& object, const char* name, double fallback)
{
    return member (object, name).isNull() ? fallback : numberMember (object, name);
}

/** A text member, or the fallback when it is missing; throws ProbeError when it is not a text. */
inline std::string textMember (const Vantor::Variant& object, const char* name, const std::string& fallback = {})
{
    const Vantor::Variant& value = member (object, name);
    if (value.isNull())
        return fallback;
    if (!value.isString())
        throw ProbeError (std::string ("\"") + name + "\" must be a text");
    return value.stringValue().toStdString();
}

/** A boolean member (false when it is missing). */
inline bool flagMember (const Vantor::Variant& object, const char* name)
{
    const Vantor::Variant& value = member (object, name);
    return value.isBoolean() && value.boolValue();
}

} // namespace probe
