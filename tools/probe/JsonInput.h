#pragma once

#include "vantor_core/variant/Variant.h"

#include <string>
#include <vector>

namespace probe
{

/** A subcommand's single JSON argument, parsed; throws ProbeError when it is not a JSON object. */
Vantor::Variant parseJsonObject (const std::vector<std::string>& arguments, const std::string& what);

/** The member of that name, or a null variant. */
const Vantor::Variant& member (const Vantor::Variant& object, const char* name);

/** A number, or one of the texts "nan", "inf" and "-inf". */
double numberValue (const Vantor::Variant& value, const std::string& what);

/** The member's array of numbers; empty when the member is missing. */
std::vector<double> numberList (const Vantor::Variant& object, const char* name);

/** A number member; throws ProbeError when it is missing or not a number. */
double numberMember (const Vantor::Variant& object, const char* name);

/** A number member, or the fallback when it is missing. */
double numberMember (const Vantor::Variant& object, const char* name, double fallback);

/** A text member, or the fallback when it is missing; throws ProbeError when it is not a text. */
std::string textMember (const Vantor::Variant& object, const char* name, const std::string& fallback = {});

/** A boolean member (false when it is missing). */
bool flagMember (const Vantor::Variant& object, const char* name);

} // namespace probe
