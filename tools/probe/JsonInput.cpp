/*
 * Parses the one JSON argument of a subcommand into a variant and reads typed members out of it. A
 * command starts with parseJsonObject, which proves that the argument is an object, and then hands
 * that object to the member readers. These look their member up through member() and take a null
 * result as missing. A value of the wrong type ends in a ProbeError that names the member, except
 * in flagMember, which reads it as false.
 */
#include "JsonInput.h"

#include "Options.h"

#include "vantor_core/json/JSONParser.h"

namespace probe
{

Vantor::Variant parseJsonObject (const std::vector<std::string>& arguments, const std::string& what)
{
    if (arguments.size() != 1)
        throw ProbeError ("give the " + what + " as one JSON object");

    Vantor::Variant description;
    const auto parsed = Vantor::JSONParser::parse (Vantor::String (arguments[0].c_str()), description);
    if (!parsed.isOk())
        throw ProbeError ("bad JSON: " + parsed.getMessage().toStdString());
    if (!description.isObject())
        throw ProbeError ("the " + what + " must be a JSON object");
    return description;
}

const Vantor::Variant& member (const Vantor::Variant& object, const char* name)
{
    // The result is a reference, so the object has to outlive its use.
    return object.objectValue().get (Vantor::String (name));
}

double numberValue (const Vantor::Variant& value, const std::string& what)
{
    if (value.isNumeric())
        return value.isInteger() ? value.intValue() : value.doubleValue();
    if (value.isString())
        return parseNumber (value.stringValue().toStdString(), what);
    throw ProbeError (what + " must hold numbers");
}

std::vector<double> numberList (const Vantor::Variant& object, const char* name)
{
    const Vantor::Variant& value = member (object, name);
    if (value.isNull())
        return {};
    if (!value.isArray())
        throw ProbeError (std::string ("\"") + name + "\" must be an array");
    std::vector<double> numbers;
    // The items share the member's name as their label, so an error names the array and not the
    // index.
    for (const auto& item : value.arrayValue())
        numbers.push_back (numberValue (item, std::string ("\"") + name + "\""));
    return numbers;
}

double numberMember (const Vantor::Variant& object, const char* name)
{
    const Vantor::Variant& value = member (object, name);
    if (value.isNull())
        throw ProbeError (std::string ("\"") + name + "\" is missing");
    return numberValue (value, std::string ("\"") + name + "\"");
}

double numberMember (const Vantor::Variant& object, const char* name, double fallback)
{
    // The fallback covers a missing member only; one that is present but unreadable still throws
    // in numberMember.
    return member (object, name).isNull() ? fallback : numberMember (object, name);
}

std::string textMember (const Vantor::Variant& object, const char* name, const std::string& fallback)
{
    const Vantor::Variant& value = member (object, name);
    if (value.isNull())
        return fallback;
    if (!value.isString())
        throw ProbeError (std::string ("\"") + name + "\" must be a text");
    return value.stringValue().toStdString();
}

bool flagMember (const Vantor::Variant& object, const char* name)
{
    const Vantor::Variant& value = member (object, name);
    return value.isBoolean() && value.boolValue();
}

} // namespace probe
