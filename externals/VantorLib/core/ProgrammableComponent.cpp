/*
 * Runs two programs side by side: the current one holds the live values, and the prototype
 * supplies the names, ranges, defaults and flags used for checks and queries. A parameter change
 * passes the lock test and the veto hook, then the about-to-change hook, the store, the change
 * hook and the listeners. Metadata takes the same path without an about-to-change step.
 * Registration, ranges and flags go to both programs, so that an index or key means the same in
 * each. Loading a whole program can either use this path or store directly and call just the
 * change hooks.
 */
#include "VantorLib/core/ProgrammableComponent.h"

#include "VantorLib/core/Curves.h"

namespace VantorLib
{

namespace
{
// Needs static storage, since getParameterRange returns a reference to it for an unknown index.
constexpr Range<float> placeholderRange;
} // namespace

ProgrammableComponent::ProgrammableComponent (const String& componentName, int numParameters)
    : name (componentName), currentProgram (String ("Default"), numParameters, componentName),
      prototypeProgram (String ("Default"), numParameters, componentName)
{
}

//==============================================================================
bool ProgrammableComponent::setParameterValue (int index, float value)
{
    const ParametricComponent::Parameter* prototype = prototypeProgram.getParameter (index);
    if (prototype == nullptr || prototype->isLocked())
        return false;

    if (!onParameterValueChangeRequested (index, value))
        return false;

    // A hook called here can still read the old value with getParameterValue; the change hook
    // after the store reads the new one. Hooks and listeners run even when the value equals the
    // stored one.
    onParameterValueAboutToChange (index, value);
    currentProgram.setParameterValue (index, value);
    onParameterValueChange (index, value);
    notifyParameterListeners (index, value);
    return true;
}

bool ProgrammableComponent::refreshParameterValue (int index, bool force, bool notifyListeners)
{
    const ParametricComponent::Parameter* prototype = prototypeProgram.getParameter (index);
    if (prototype == nullptr)
        return false;

    const float value = getParameterValue (index);
    // force skips both the lock and the veto hook. Without it, a locked parameter is refused
    // before the hook is asked.
    if (!force && (prototype->isLocked() || !onParameterValueChangeRequested (index, value)))
        return false;

    onParameterValueAboutToChange (index, value);
    // Writes back the value read above, so a change made to it by the about-to-change hook is
    // overwritten. An ordinary value that is still the same leaves the modified flag alone.
    currentProgram.setParameterValue (index, value);
    onParameterValueChange (index, value);

    if (notifyListeners)
        notifyParameterListeners (index, value);
    return true;
}

bool ProgrammableComponent::setParameterValueInRange (int index, float value)
{
    const ParametricComponent::Parameter* prototype = prototypeProgram.getParameter (index);
    if (prototype == nullptr)
        return false;

    const Range<float>& r = prototype->range;
    float position;
    // For a range of −60 to 0, a value of −15 gives 45 / 60 = 0.75 before the reverse curve, and 6
    // gives position 1. The tests at the ends also keep an empty range from causing a division by
    // zero.
    if (value >= r.max)
        position = 1.0f;
    else if (value <= r.min)
        position = 0.0f;
    else
        position = Math::Curves::applyReverseCurve ((value - r.min) / (r.max - r.min), r.scaleType, r.curveFactor,
                                                    r.breakValue);
    // Going through setParameterValue applies the lock, the veto, the hooks and the listeners to
    // the converted position.
    return setParameterValue (index, position);
}

bool ProgrammableComponent::setParameterDefaultValue (int index, float value)
{
    // The veto hook for values judges defaults too, but the lock is not consulted.
    if (prototypeProgram.getParameter (index) == nullptr || !onParameterValueChangeRequested (index, value))
        return false;

    currentProgram.setParameterDefaultValue (index, value);
    prototypeProgram.setParameterDefaultValue (index, value);
    // The prototype's value must follow its default, because resetToPrototypeProgram copies values
    // and not defaults. The current program's value is left as it is.
    prototypeProgram.setParameterValue (index, value);
    onParameterDefaultValueChange (index, value);
    return true;
}

void ProgrammableComponent::setParameterFlags (int index, uint64_t flags)
{
    currentProgram.setParameterFlags (index, flags);
    prototypeProgram.setParameterFlags (index, flags);
}

Result ProgrammableComponent::setMetadataValue (const String& key, const Variant& value)
{
    const ParametricComponent::Metadata* prototype = prototypeProgram.getMetadataEntry (key);
    if (prototype == nullptr)
        return Result::KO;

    // Tested before the hook, so a locked entry is refused without asking it.
    if (prototype->isLocked())
        return Result (false, 0, String ("Metadata locked"));

    Result result = onMetadataValueChangeRequested (key, value);
    if (result.isOk())
    {
        currentProgram.setMetadataValue (key, value);
        onMetadataValueChange (key, value);
        for (int i = 0; i < listeners.size(); ++i)
            listeners[i]->metadataValueChanged (this, key, value);
    }
    // A refusal from the hook reaches the caller unchanged, with nothing stored and nobody
    // notified.
    return result;
}

void ProgrammableComponent::setMetadataFlags (const String& key, uint64_t flags)
{
    currentProgram.setMetadataFlags (key, flags);
    prototypeProgram.setMetadataFlags (key, flags);
}

//==============================================================================
const String& ProgrammableComponent::getParameterName (int index) const
{
    const ParametricComponent::Parameter* p = prototypeProgram.getParameter (index);
    return p != nullptr ? p->name : String::null;
}

float ProgrammableComponent::getParameterDefaultValue (int index) const
{
    const ParametricComponent::Parameter* p = prototypeProgram.getParameter (index);
    return p != nullptr ? p->defaultValue : 0.0f;
}

float ProgrammableComponent::getParameterValue (int index) const
{
    // The live value comes from the current program, whereas the name, default, flags and range
    // come from the prototype.
    const ParametricComponent::Parameter* p = currentProgram.getParameter (index);
    return p != nullptr ? p->getValue() : 0.0f;
}

float ProgrammableComponent::getParameterValueInRange (int index) const
{
    const Range<float>& r = getParameterRange (index);
    // Undoes the mapping of setParameterValueInRange: with a range of 20 to 120, a curve result of
    // 0.5 gives 20 + 0.5 × 100 = 70.
    const float y = Math::Curves::applyCurve (getParameterValue (index), r.scaleType, r.curveFactor, r.breakValue);
    return r.min + y * (r.max - r.min);
}

uint64_t ProgrammableComponent::getParameterFlags (int index) const
{
    const ParametricComponent::Parameter* p = prototypeProgram.getParameter (index);
    return p != nullptr ? p->getFlags() : 0;
}

const Range<float>& ProgrammableComponent::getParameterRange (int index) const
{
    const ParametricComponent::Parameter* p = prototypeProgram.getParameter (index);
    return p != nullptr ? p->range : placeholderRange;
}

ParametricComponent::MetadataMap& ProgrammableComponent::getMetadata()
{
    // Writes made through this map bypass the lock, the hooks, the listeners and the modified
    // flag.
    return currentProgram.getMetadata();
}

const Variant& ProgrammableComponent::getMetadataValue (const String& key)
{
    const ParametricComponent::Metadata* m = currentProgram.getMetadataEntry (key);
    return m != nullptr ? m->value : Variant::null;
}

uint64_t ProgrammableComponent::getMetadataFlags (const String& key)
{
    const ParametricComponent::Metadata* m = prototypeProgram.getMetadataEntry (key);
    return m != nullptr ? m->flags : 0;
}

//==============================================================================
void ProgrammableComponent::setCurrentParametersAsDefaultValue()
{
    if (!currentProgram.isReadOnly())
        currentProgram.setCurrentParametersAsDefaultValue();

    if (!prototypeProgram.isReadOnly())
    {
        const int n = currentProgram.getNumParameters();
        // Copying by index relies on both programs having the same parameters in the same order,
        // which registerParameter keeps by writing to both.
        for (int i = 0; i < n; ++i)
            prototypeProgram.setParameterDefaultValue (i, currentProgram.getParameter (i)->getValue());

        for (auto& entry : currentProgram.getMetadata())
            prototypeProgram.setMetadataDefaultValue (entry.key, entry.value.value);
    }

    // Brings the prototype's values in line with its defaults, so a later resetToPrototypeProgram
    // restores what was just adopted. A read-only prototype is reset as well, to the defaults it
    // already had.
    prototypeProgram.resetParametersToDefaultValue (true);
    prototypeProgram.setModified (false);
    onCurrentParametersSetAsDefaultValue();
}

void ProgrammableComponent::reloadProgram()
{
    const int n = currentProgram.getNumParameters();
    // Announces stored values to the change hooks only: there is no veto, no about-to-change call
    // and no listener call.
    for (int i = 0; i < n; ++i)
        onParameterValueChange (i, currentProgram.getParameter (i)->getValue());

    for (auto& entry : currentProgram.getMetadata())
        onMetadataValueChange (entry.key, entry.value.value);
}

void ProgrammableComponent::resetToPrototypeProgram()
{
    // Passing false restores locked parameters and entries too, as that path tests no locks.
    setProgram (prototypeProgram, false);
}

void ProgrammableComponent::setProgram (const Program& program, bool notify)
{
    const int n = program.getNumParameters();

    if (notify)
    {
        for (int i = 0; i < n; ++i)
        {
            const ParametricComponent::Parameter* p = program.getParameter (i);
            // Matching is by name, so the two programs may order their parameters differently: a
            // parameter at index 3 there is written to index 1 here if that is where its name is
            // found.
            const int index = currentProgram.indexOfParameter (p->name);
            if (index >= 0)
                setParameterValue (index, p->getValue());
        }

        // A refused entry keeps its old value and its Result is dropped, while the remaining
        // entries are still tried.
        for (const auto& entry : program.getMetadata())
            if (currentProgram.getMetadataEntry (entry.key) != nullptr)
                setMetadataValue (entry.key, entry.value.value);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const ParametricComponent::Parameter* p = program.getParameter (i);
        // Stores directly in the current program, past lock and veto; a name it does not have
        // changes nothing.
        currentProgram.setParameterValue (p->name, p->getValue());
    }

    for (const auto& entry : program.getMetadata())
        currentProgram.setMetadataValue (entry.key, entry.value.value);

    // Called once everything is stored, so each hook sees the complete new state. It also covers
    // parameters and entries that the given program did not contain.
    reloadProgram();
}

void ProgrammableComponent::setParameterRange (int index, const Range<float>& range)
{
    if (prototypeProgram.getParameter (index) == nullptr)
        return;

    // The stored position is not rescaled, so the value in the parameter's units moves with the
    // range: where the curve gives 0.5, a range of 0 to 10 reads 5, and 0 to 100 then reads 50.
    currentProgram.setParameterRange (index, range);
    prototypeProgram.setParameterRange (index, range);
    onParameterRangeChange (index, range);
}

void ProgrammableComponent::registerParameter (int index, const String& parameterName, float defaultValue,
                                               const Range<float>& range)
{
    // Each program gets its own record, so the live value can move while the prototype's stays. No
    // hook or listener is told.
    currentProgram.registerParameter (index, parameterName, defaultValue, range);
    prototypeProgram.registerParameter (index, parameterName, defaultValue, range);
}

void ProgrammableComponent::registerMetadata (const String& key, const Variant& value)
{
    currentProgram.registerMetadata (key, value);
    prototypeProgram.registerMetadata (key, value);
}

//==============================================================================
void ProgrammableComponent::addParameterChangeListener (ParameterChangeListener* listener)
{
    // Refusing duplicates keeps a listener added twice from being called twice per change.
    if (listener != nullptr && !listeners.contains (listener))
        listeners.add (listener);
}

void ProgrammableComponent::removeParameterChangeListener (ParameterChangeListener* listener)
{
    listeners.removeAllOccurences (listener);
}

void ProgrammableComponent::notifyParameterListeners (int index, float value)
{
    // The size is read again on each pass, so the index stays in bounds if a callback removes a
    // listener.
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->parameterValueChanged (this, index, value);
}

//==============================================================================
bool ProgrammableComponent::onParameterValueChangeRequested (int, float)
{
    // Accepts values outside 0 to 1 as well, since nothing on the way to the store clamps them.
    return true;
}

Result ProgrammableComponent::onMetadataValueChangeRequested (const String&, const Variant&)
{
    return Result::OK;
}

void ProgrammableComponent::onParameterValueAboutToChange (int, float) {}
// Also called by reloadProgram for each parameter, without an about-to-change call before it.
void ProgrammableComponent::onParameterValueChange (int, float) {}
void ProgrammableComponent::onParameterDefaultValueChange (int, float) {}
void ProgrammableComponent::onParameterRangeChange (int, const Range<float>&) {}
void ProgrammableComponent::onCurrentParametersSetAsDefaultValue() {}
void ProgrammableComponent::onMetadataValueChange (const String&, const Variant&) {}

} // namespace VantorLib
