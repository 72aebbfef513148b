/*
 * Holds a component's parameters, addressed by index or by name, and its named metadata entries.
 * The constructor fills every index with a placeholder, registration then swaps in the real
 * parameter, and the setters change what is there. Values and defaults are stored normalised, with
 * the range in each parameter's descriptor converting to and from plain values. Setters ignore
 * unknown indexes and names, whereas the reading methods assert that the index or name exists, so
 * callers must check first.
 */
#include "vantor_components/parameters/ParametricComponent.h"

#include <cassert>
#include <cmath>

namespace Vantor
{

//==============================================================================
ParametricComponent::Parameter::Parameter (const String& parameterName, float initialValue, float initialDefault,
                                           const Descriptor& parameterDescriptor)
    : name (parameterName), value (initialValue), defaultValue (initialDefault), descriptor (parameterDescriptor)
{
}

// The descriptor is copied too, so a later change of range or flags on one parameter does not
// reach the other.
ParametricComponent::Parameter::Parameter (const Parameter& other)
    : name (other.name), value (other.getValue()), defaultValue (other.getDefaultValue()), descriptor (other.descriptor)
{
}

//==============================================================================
ParametricComponent::ParametricComponent (int count, float initialValue) : parameters (count > 0 ? count : 16)
{
    // A count of 0 or less hands the array 16 instead and adds no parameters here.
    for (int i = 0; i < count; ++i)
    {
        Parameter::Descriptor descriptor;
        // Numbering starts at 0: a count of 3 gives "Parameter 0" to "Parameter 2".
        const String name = String ("Parameter ") + String (i, "%d");
        descriptor.externalName = name;
        parameters.add (new Parameter (name, initialValue, initialValue, descriptor));
    }
}

ParametricComponent::ParametricComponent (const ParametricComponent& other)
    : parameters (other.parameters.getSize() > 0 ? other.parameters.getSize() : 16), metadata (other.metadata)
{
    copyParametersFrom (other);
}

ParametricComponent& ParametricComponent::operator= (const ParametricComponent& other)
{
    // Without this check, self-assignment would clear the very parameters it is about to copy.
    if (&other == this)
        return *this;
    parameters.clear();
    copyParametersFrom (other);
    metadata = other.metadata;
    return *this;
}

ParametricComponent::~ParametricComponent() = default;

// Appends a clone of each parameter, keeping the order and so the indexes. It removes nothing,
// which is why assignment clears the array first.
void ParametricComponent::copyParametersFrom (const ParametricComponent& other)
{
    for (int i = 0; i < other.parameters.getSize(); ++i)
        parameters.add (new Parameter (*other.parameters[i]));
}

//==============================================================================
void ParametricComponent::registerParameter (int index, const String& name, float defaultValue,
                                             const Parameter::Descriptor& descriptor, const String& externalName,
                                             bool metaParameter, int versionHint)
{
    // Registration only replaces an existing parameter and never grows the array, so the count
    // given to the constructor limits the usable indexes.
    if (!isValidIndex (index))
        return;

    // Works on a copy because the external name, meta flag and version hint arguments override
    // whatever the caller's descriptor holds in those fields.
    Parameter::Descriptor installed (descriptor);
    installed.externalName = externalName.isEmpty() ? name : externalName;
    installed.metaParameter = metaParameter;
    installed.versionHint = versionHint;
    // The current value starts equal to the default. This is a new object, so a reference obtained
    // earlier from getParameter does not refer to it.
    parameters.set (index, new Parameter (name, defaultValue, defaultValue, installed));
}

void ParametricComponent::registerParameter (int index, const String& name, float defaultValue,
                                             const Range<float>& range, const String& externalName, bool metaParameter,
                                             int versionHint)
{
    // Apart from the range, the descriptor keeps its class defaults: continuous kind, 2 decimals,
    // no unit and no flags.
    Parameter::Descriptor descriptor;
    descriptor.range = range;
    registerParameter (index, name, defaultValue, descriptor, externalName, metaParameter, versionHint);
}

void ParametricComponent::registerMetadata (const String& name, const Variant& value)
{
    // Value and default both start as the given value, with no flags set.
    metadata.put (name, Metadata{ name, value, value, 0 });
}

//==============================================================================
void ParametricComponent::setParameterValue (int index, float value)
{
    // NaN and infinity are dropped and the previous value stays. No clamping to 0..1 happens here.
    if (isValidIndex (index) && std::isfinite (value))
        parameters[index]->setValue (value);
}

void ParametricComponent::setParameterValue (const String& name, float value)
{
    // Writes to the parameter directly, so an override of the index overload does not run for a
    // change made by name.
    const int index = getParameterIndex (name);
    if (index >= 0 && std::isfinite (value))
        parameters[index]->setValue (value);
}

void ParametricComponent::setParameterDefaultValue (int index, float value)
{
    if (isValidIndex (index) && std::isfinite (value))
        parameters[index]->setDefaultValue (value);
}

void ParametricComponent::setParameterDefaultValue (const String& name, float value)
{
    const int index = getParameterIndex (name);
    if (index >= 0 && std::isfinite (value))
        parameters[index]->setDefaultValue (value);
}

void ParametricComponent::setParameterRange (int index, const Range<float>& range)
{
    if (isValidIndex (index))
        parameters[index]->getDescriptor().range = range;
}

void ParametricComponent::setParameterRange (const String& name, const Range<float>& range)
{
    const int index = getParameterIndex (name);
    if (index >= 0)
        parameters[index]->getDescriptor().range = range;
}

void ParametricComponent::setParameterValueInRange (int index, float plainValue)
{
    if (!isValidIndex (index))
        return;
    // With a linear range from 0 to 10, a plain 2.5 is stored as 0.25. The finite check is on the
    // result, so it covers a bad input as well as a range that cannot convert it.
    const float normalised = parameters[index]->getDescriptor().range.convertTo0to1 (plainValue);
    if (std::isfinite (normalised))
        parameters[index]->setValue (normalised);
}

void ParametricComponent::setParameterValueInRange (const String& name, float plainValue)
{
    const int index = getParameterIndex (name);
    if (index >= 0)
        setParameterValueInRange (index, plainValue);
}

void ParametricComponent::setParameterFlags (int index, std::uint64_t flags)
{
    // Flags accumulate: setting 1 and then 2 leaves 3, and passing 0 clears nothing.
    if (isValidIndex (index))
        parameters[index]->getDescriptor().flags |= flags;
}

void ParametricComponent::setParameterFlags (const String& name, std::uint64_t flags)
{
    const int index = getParameterIndex (name);
    if (index >= 0)
        parameters[index]->getDescriptor().flags |= flags;
}

void ParametricComponent::setMetadataValue (const String& name, const Variant& value)
{
    // Only registered entries can be changed; an unknown name creates nothing.
    if (Metadata* entry = findMetadata (name))
        entry->value = value;
}

void ParametricComponent::setMetadataDefaultValue (const String& name, const Variant& value)
{
    if (Metadata* entry = findMetadata (name))
        entry->defaultValue = value;
}

void ParametricComponent::setMetadataFlags (const String& name, std::uint64_t flags)
{
    if (Metadata* entry = findMetadata (name))
        entry->flags |= flags;
}

void ParametricComponent::resetParametersToDefaultValue (bool notify)
{
    // The first pass writes values directly, bypassing this class's setters.
    for (int i = 0; i < parameters.getSize(); ++i)
        parameters[i]->setValue (parameters[i]->getDefaultValue());
    for (auto& entry : metadata)
        entry.getValue().value = entry.getValue().defaultValue;

    if (!notify)
        return;
    // The second pass sends the same values through the setters. Everything already holds its
    // default by now, so an override that looks at other parameters or metadata sees the finished
    // state, not a half-reset one.
    for (int i = 0; i < parameters.getSize(); ++i)
        setParameterValue (i, parameters[i]->getValue());
    for (auto& entry : metadata)
        setMetadataValue (entry.getKey(), entry.getValue().value);
}

void ParametricComponent::setCurrentParametersAsDefaultValue()
{
    // The reverse of a reset: current values become the defaults, so a later reset returns to this
    // state.
    for (int i = 0; i < parameters.getSize(); ++i)
        parameters[i]->setDefaultValue (parameters[i]->getValue());
    for (auto& entry : metadata)
        entry.getValue().defaultValue = entry.getValue().value;
}

//==============================================================================
const ParametricComponent::Parameter& ParametricComponent::getParameter (int index) const
{
    // The assert disappears when NDEBUG is defined, so the caller must guarantee a valid index.
    assert (isValidIndex (index));
    return *parameters[index];
}

ParametricComponent::Parameter& ParametricComponent::getParameter (int index)
{
    assert (isValidIndex (index));
    return *parameters[index];
}

int ParametricComponent::getParameterIndex (const String& name) const
{
    // A linear search; when two parameters share a name, the lowest index wins.
    for (int i = 0; i < parameters.getSize(); ++i)
        if (parameters[i]->getName() == name)
            return i;
    return -1;
}

float ParametricComponent::getParameterValue (int index) const
{
    return getParameter (index).getValue();
}

const Range<float>& ParametricComponent::getParameterRange (int index) const
{
    return getParameter (index).getDescriptor().range;
}

const ParametricComponent::Parameter::Descriptor& ParametricComponent::getParameterDescriptor (int index) const
{
    return getParameter (index).getDescriptor();
}

const String& ParametricComponent::getParameterExternalName (int index) const
{
    return getParameter (index).getDescriptor().externalName;
}

float ParametricComponent::getParameterDefaultValueInRange (int index) const
{
    // The default is stored normalised: 0.5 in a linear range from 0 to 200 comes back as 100.
    const Parameter& parameter = getParameter (index);
    return parameter.getDescriptor().range.convertFrom0to1 (parameter.getDefaultValue());
}

const ParametricComponent::Metadata& ParametricComponent::getMetadata (const String& name) const
{
    // The name must be registered; test it with containsMetadata when in doubt.
    assert (containsMetadata (name));
    return metadata.get (name);
}

const Variant& ParametricComponent::getMetadataValue (const String& name) const
{
    return getMetadata (name).value;
}

bool ParametricComponent::containsMetadata (const String& name) const
{
    return metadata.containsKey (name);
}

ParametricComponent::Metadata* ParametricComponent::findMetadata (const String& name)
{
    // Yields a pointer to the stored entry, so the metadata setters edit it in place, and they
    // treat null as an unknown name.
    return metadata.find (name);
}

} // namespace Vantor
