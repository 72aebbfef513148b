/*
 * Keeps float parameters in an owning pointer set and metadata in a hash map, and applies writes
 * whose only test is whether the target exists. A call by parameter name finds the index and then
 * goes through the virtual overload by index, so a subclass that overrides the index form also
 * receives writes made by name. Writes in a parameter's own units end in setParameterValue in the
 * same way. Metadata has no index and is looked up by key on each call.
 */
#include "VantorLib/core/ParametricComponent.h"

#include "VantorLib/core/Curves.h"

namespace VantorLib
{

// owner points back at the record itself, which stays right only because the record cannot be
// copied.
ParametricComponent::Parameter::Parameter (const String& parameterName, float defaultValueToUse,
                                           const Range<float>& rangeToUse)
    : name (parameterName), defaultValue (defaultValueToUse), owner (this), range (rangeToUse), unit (String::empty),
      value (defaultValueToUse)
{
}

ParametricComponent::ParametricComponent (int numParameters)
{
    const String prefix ("Parameter ");
    // Each record is a fresh allocation, so the set, which compares addresses, takes one per
    // index. A count of 3 gives "Parameter 0" to "Parameter 2"; zero or less gives none.
    for (int i = 0; i < numParameters; ++i)
        parameters.add (new Parameter (prefix.concat (String::valueOf (i, "%d")), 0.5f, Range<float>()));
}

//==============================================================================
ParametricComponent::Parameter* ParametricComponent::getParameter (int index) const noexcept
{
    // The setters below rely on this null to ignore an index outside the parameters.
    if (index < 0 || index >= parameters.size())
        return nullptr;
    return parameters[index];
}

int ParametricComponent::indexOfParameter (const String& name) const noexcept
{
    // A linear scan from index 0, so a later parameter with a repeated name can be reached only by
    // its index.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->name == name)
            return i;
    return -1;
}

ParametricComponent::Metadata* ParametricComponent::getMetadataEntry (const String& name)
{
    return metadata.get (name);
}

//==============================================================================
void ParametricComponent::setParameterValue (int index, float value)
{
    if (Parameter* p = getParameter (index))
        p->setValue (value);
}

void ParametricComponent::setParameterValue (const String& name, float value)
{
    const int index = indexOfParameter (name);
    if (index >= 0)
        setParameterValue (index, value);
}

void ParametricComponent::setParameterDefaultValue (int index, float value)
{
    // The current value stays as it is; the new default takes effect at the next reset.
    if (Parameter* p = getParameter (index))
        p->defaultValue = value;
}

void ParametricComponent::setParameterDefaultValue (const String& name, float value)
{
    const int index = indexOfParameter (name);
    if (index >= 0)
        setParameterDefaultValue (index, value);
}

void ParametricComponent::setParameterRange (int index, const Range<float>& range)
{
    if (Parameter* p = getParameter (index))
        p->range = range;
}

void ParametricComponent::setParameterRange (const String& name, const Range<float>& range)
{
    const int index = indexOfParameter (name);
    if (index >= 0)
        setParameterRange (index, range);
}

void ParametricComponent::setParameterValueInRange (int index, float value)
{
    const Parameter* p = getParameter (index);
    if (p == nullptr)
        return;

    const Range<float>& r = p->range;
    float position;
    // Testing the ends first keeps the division away from an empty range: with min equal to max,
    // any value but NaN meets one of the two tests. For a range of 20 to 120, a value of 70 gives
    // (70 − 20) / 100 = 0.5, which the reverse curve turns into the position.
    if (value >= r.max)
        position = 1.0f;
    else if (value <= r.min)
        position = 0.0f;
    else
        position = Math::Curves::applyReverseCurve ((value - r.min) / (r.max - r.min), r.scaleType, r.curveFactor,
                                                    r.breakValue);
    setParameterValue (index, position);
}

void ParametricComponent::setParameterValueInRange (const String& name, float value)
{
    const int index = indexOfParameter (name);
    if (index >= 0)
        setParameterValueInRange (index, value);
}

void ParametricComponent::setParameterFlags (int index, uint64_t flags)
{
    if (Parameter* p = getParameter (index))
        p->addFlags (flags);
}

void ParametricComponent::setParameterFlags (const String& name, uint64_t flags)
{
    const int index = indexOfParameter (name);
    if (index >= 0)
        setParameterFlags (index, flags);
}

void ParametricComponent::setMetadataValue (const String& name, const Variant& value)
{
    if (Metadata* m = getMetadataEntry (name))
        m->value = value;
}

void ParametricComponent::setMetadataDefaultValue (const String& name, const Variant& value)
{
    if (Metadata* m = getMetadataEntry (name))
        m->defaultValue = value;
}

void ParametricComponent::setMetadataFlags (const String& name, uint64_t flags)
{
    // Unlike a parameter's flags these are a plain integer, so they must not change while another
    // thread reads them.
    if (Metadata* m = getMetadataEntry (name))
        m->flags |= flags;
}

void ParametricComponent::resetParametersToDefaultValue (bool setAgain)
{
    // This pass writes straight into the records and entries, so no overridden setter runs yet.
    for (Parameter* p : parameters)
        p->setValue (p->defaultValue);
    for (auto& entry : metadata)
        entry.value.value = entry.value.defaultValue;

    if (!setAgain)
        return;

    // The defaults are already stored by now, so an override that compares with the stored value,
    // as Program's does, normally finds no difference.
    for (int i = 0; i < parameters.size(); ++i)
        setParameterValue (i, parameters[i]->getValue());
    for (auto& entry : metadata)
        setMetadataValue (entry.key, entry.value.value);
}

void ParametricComponent::setCurrentParametersAsDefaultValue()
{
    for (Parameter* p : parameters)
        p->defaultValue = p->getValue();
    for (auto& entry : metadata)
        entry.value.defaultValue = entry.value.value;
}

//==============================================================================
void ParametricComponent::registerParameter (int index, const String& name, float defaultValue,
                                             const Range<float>& range)
{
    if (index < 0 || index >= parameters.size())
        return;
    // The set deletes the old record, so a pointer obtained from getParameter for this index must
    // not be kept across the call. The new record starts with no flags, which drops an earlier
    // lock.
    parameters.set (index, new Parameter (name, defaultValue, range));
}

void ParametricComponent::registerMetadata (const String& name, const Variant& value)
{
    metadata.put (name, Metadata{ name, value, value, 0 });
}

} // namespace VantorLib
