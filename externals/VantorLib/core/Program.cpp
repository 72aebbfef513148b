/*
 * Adds change tracking and a read-only guard to the base storage. Value writes go ahead even when
 * read-only and raise the modified flag if the value differs, while writes of defaults are then
 * dropped. Resetting values, or adopting them as defaults, clears the flag as its last step.
 */
#include "VantorLib/core/Program.h"

namespace VantorLib
{

Program::Program (const String& programName, int numParameters, const String& modelName)
    : ParametricComponent (numParameters), model (modelName), name (programName)
{
}

void Program::setParameterValue (int index, float value)
{
    Parameter* p = getParameter (index);
    if (p == nullptr)
        return;

    // 0.0 and −0.0 compare equal, so replacing one by the other stores nothing and leaves the flag
    // alone.
    if (!(value == p->getValue()))
    {
        p->setValue (value);
        setModified (true);
    }
}

void Program::setParameterValue (const String& parameterName, float value)
{
    const int index = indexOfParameter (parameterName);
    if (index >= 0)
        setParameterValue (index, value);
}

void Program::setParameterDefaultValue (int index, float value)
{
    if (!readOnly)
        ParametricComponent::setParameterDefaultValue (index, value);
}

void Program::setParameterDefaultValue (const String& parameterName, float value)
{
    if (!readOnly)
        ParametricComponent::setParameterDefaultValue (parameterName, value);
}

void Program::setMetadataValue (const String& entryName, const Variant& value)
{
    Metadata* m = getMetadataEntry (entryName);
    if (m == nullptr)
        return;

    if (!(m->value == value))
    {
        m->value = value;
        setModified (true);
    }
}

void Program::setMetadataDefaultValue (const String& entryName, const Variant& value)
{
    if (!readOnly)
        ParametricComponent::setMetadataDefaultValue (entryName, value);
}

void Program::resetParametersToDefaultValue (bool setAgain)
{
    ParametricComponent::resetParametersToDefaultValue (setAgain);
    // Cleared after the base call, because its second pass goes through the overridden setters,
    // which can raise the flag.
    setModified (false);
}

void Program::setCurrentParametersAsDefaultValue()
{
    if (readOnly)
        return;

    ParametricComponent::setCurrentParametersAsDefaultValue();
    setModified (false);
}

} // namespace VantorLib
