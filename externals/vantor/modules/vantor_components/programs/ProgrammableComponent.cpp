/*
 * Keeps a component's parameters and metadata in two programs: the current one holds the live
 * values, while the prototype answers for parameter names, ranges, flags and defaults. A value
 * change normally passes a lock test and a request hook that can refuse it, is stored in the
 * current program, and then goes to the change hook and last to the listeners. Registration,
 * ranges and flags are written to both programs, so that an index or a metadata name means the
 * same in each. The listener list is never edited in place but replaced by a changed copy.
 */
#include "vantor_components/programs/ProgrammableComponent.h"

#include "vantor_components/programs/MetadataValue.h"

#include <cmath>

namespace Vantor
{

// Both programs get the same number of parameters, because one index is used on either of them
// throughout.
ProgrammableComponent::ProgrammableComponent (const String& componentName, int numParameters)
    : name (componentName), currentProgram ("Default", numParameters, componentName),
      prototypeProgram ("Default", numParameters, componentName)
{
}

ProgrammableComponent::~ProgrammableComponent() = default;

//==============================================================================
bool ProgrammableComponent::setParameterValue (int index, float value)
{
    return applyParameterValue (index, value, true, true);
}

bool ProgrammableComponent::refreshParameterValue (int index, bool force, bool notifyListeners)
{
    // Sends the present value through the hooks once more. With force, the lock test and the
    // request hook are skipped, so a locked parameter can be refreshed too.
    return applyParameterValue (index, getParameterValue (index), !force, notifyListeners);
}

bool ProgrammableComponent::applyParameterValue (int index, float value, bool checkAllowed, bool notifyListeners)
{
    // A value that is not finite would corrupt the signal path: refused before any hook, listener
    // or modified flag, even when the tests are skipped.
    if (!std::isfinite (value))
        return false;

    if (checkAllowed)
    {
        // The lock is read from the prototype and tested first, so the request hook is not asked
        // about a locked parameter.
        if ((prototypeProgram.getParameterDescriptor (index).flags & ParametricComponent::lockedFlag) != 0)
            return false;
        if (!onParameterValueChangeRequested (index, value))
            return false;
    }

    // The order matters to the hooks: during this call getParameterValue still returns the old
    // value, while onParameterValueChange runs after the new one is stored. Listeners come last,
    // when the component has already handled the change.
    onParameterValueAboutToChange (index, value);
    currentProgram.setParameterValue (index, value);
    onParameterValueChange (index, value);
    if (notifyListeners)
        forEachListener ([&] (ParameterChangeListener& listener)
                         { listener.onComponentParameterValueChanged (*this, index, value); });
    return true;
}

bool ProgrammableComponent::setParameterValueInRange (int index, float plainValue)
{
    // Parameter values are stored in the form 0 to 1, so the plain value is converted first. In a
    // range that maps linearly from 0 to 200, a plain 50 is stored as 0.25.
    return setParameterValue (index, prototypeProgram.getParameterRange (index).convertTo0to1 (plainValue));
}

bool ProgrammableComponent::setParameterDefaultValue (int index, float value)
{
    // Asked before either program is touched, so a refusal leaves both as they were.
    if (!onParameterValueChangeRequested (index, value))
        return false;

    // Both programs skip the default while read only; the prototype's value follows in any case.
    currentProgram.setParameterDefaultValue (index, value);
    prototypeProgram.setParameterDefaultValue (index, value);
    // resetToPrototypeProgram copies from the prototype, so its value has to follow the new
    // default for a reset to reach it. No value is set on the current program here.
    prototypeProgram.setParameterValue (index, value);
    onParameterDefaultValueChange (index, value);
    return true;
}

void ProgrammableComponent::setParameterFlags (int index, std::uint64_t flags)
{
    // The lock test and getParameterFlags read the prototype, so flags set on the current program
    // alone would not lock anything.
    currentProgram.setParameterFlags (index, flags);
    prototypeProgram.setParameterFlags (index, flags);
}

Result ProgrammableComponent::setMetadataValue (const String& metadataName, const Variant& value)
{
    // A name the prototype does not know has flags 0 and counts as not locked; the decision is
    // then left to the hook.
    if ((getMetadataFlags (metadataName) & ParametricComponent::lockedFlag) != 0)
        return Result::failure ("Metadata locked");

    // The hook's failure is returned unchanged, so the caller gets its reason for the refusal.
    // Nothing has been stored by then.
    Result result = onMetadataValueChangeRequested (metadataName, value);
    if (!result.isOk())
        return result;

    currentProgram.setMetadataValue (metadataName, value);
    onMetadataValueChange (metadataName, value);
    forEachListener ([&] (ParameterChangeListener& listener)
                     { listener.onComponentMetadataValueChanged (*this, metadataName, value); });
    return result;
}

void ProgrammableComponent::setMetadataFlags (const String& metadataName, std::uint64_t flags)
{
    currentProgram.setMetadataFlags (metadataName, flags);
    prototypeProgram.setMetadataFlags (metadataName, flags);
}

//==============================================================================
const String& ProgrammableComponent::getParameterName (int index) const
{
    return prototypeProgram.getParameter (index).getName();
}

float ProgrammableComponent::getParameterDefaultValue (int index) const
{
    return prototypeProgram.getParameter (index).getDefaultValue();
}

float ProgrammableComponent::getParameterValue (int index) const
{
    return currentProgram.getParameterValue (index);
}

float ProgrammableComponent::getParameterValueInRange (int index) const
{
    // The value comes from the current program and the range from the prototype, which works
    // because setParameterRange changes the range in both.
    return prototypeProgram.getParameterRange (index).convertFrom0to1 (getParameterValue (index));
}

std::uint64_t ProgrammableComponent::getParameterFlags (int index) const
{
    return prototypeProgram.getParameterDescriptor (index).flags;
}

const Range<float>& ProgrammableComponent::getParameterRange (int index) const
{
    return prototypeProgram.getParameterRange (index);
}

const ProgrammableComponent::MetadataMap& ProgrammableComponent::getMetadata() const
{
    return currentProgram.getMetadata();
}

const Variant& ProgrammableComponent::getMetadataValue (const String& metadataName) const
{
    return currentProgram.getMetadataValue (metadataName);
}

std::uint64_t ProgrammableComponent::getMetadataFlags (const String& metadataName) const
{
    // Flags are looked up in the prototype, although metadata values come from the current
    // program.
    const Metadata* const entry = prototypeProgram.getMetadata().find (metadataName);
    return entry != nullptr ? entry->flags : 0;
}

//==============================================================================
void ProgrammableComponent::setCurrentParametersAsDefaultValue()
{
    // Does nothing while the current program is read only.
    currentProgram.setCurrentParametersAsDefaultValue();

    if (!prototypeProgram.isReadOnly())
    {
        const int count = prototypeProgram.getNumParameters();
        // Bounded by both counts, so that the index is valid in each program. The live values
        // become the prototype's defaults.
        for (int i = 0; i < count && i < currentProgram.getNumParameters(); ++i)
            prototypeProgram.setParameterDefaultValue (i, currentProgram.getParameterValue (i));
        // Metadata is matched by name, so no common order is needed.
        for (const auto& entry : currentProgram.getMetadata())
            prototypeProgram.setMetadataDefaultValue (entry.getKey(), entry.getValue().value);
    }

    // Brings the prototype's values to its defaults, since a later resetToPrototypeProgram copies
    // the values. The call stands outside the read-only test above, which covers only the
    // defaults.
    prototypeProgram.resetParametersToDefaultValue (true);
    onCurrentParametersSetAsDefaultValue();
}

// Hands every stored value to the change hooks without asking the request hooks, writing to the
// program or calling a listener. It lets the component catch up after the program was replaced as
// a whole.
void ProgrammableComponent::reloadProgram()
{
    for (int i = 0; i < currentProgram.getNumParameters(); ++i)
        onParameterValueChange (i, currentProgram.getParameterValue (i));
    for (const auto& entry : currentProgram.getMetadata())
        onMetadataValueChange (entry.getKey(), entry.getValue().value);
}

void ProgrammableComponent::resetToPrototypeProgram()
{
    setProgram (prototypeProgram, false);
}

void ProgrammableComponent::setProgram (const Program& program, bool notify)
{
    // The silent path takes over the program's settings in one step, past locks and request hooks,
    // and then reloads. Listeners are not told.
    if (!notify)
    {
        currentProgram.copySettingsFrom (program);
        reloadProgram();
        return;
    }

    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        const Parameter& parameter = program.getParameter (i);
        // Parameters are matched by name, not by position: one named "Gain" at index 0 of the
        // given program sets index 3 here if that is where "Gain" stands. Names unknown to the
        // current program are skipped.
        const int index = currentProgram.getParameterIndex (parameter.getName());
        if (index >= 0)
            setParameterValue (index, parameter.getValue());
    }

    // Each entry goes through setMetadataValue, so a locked or refused one keeps its value and the
    // others are still applied.
    for (const auto& entry : program.getMetadata())
        if (currentProgram.containsMetadata (entry.getKey()))
            setMetadataValue (entry.getKey(), entry.getValue().value);
}

void ProgrammableComponent::setParameterRange (int index, const Range<float>& range)
{
    // Both programs have the new range before the hook runs, so a hook that asks getParameterRange
    // gets the new one.
    currentProgram.setParameterRange (index, range);
    prototypeProgram.setParameterRange (index, range);
    onParameterRangeChange (index, range);
}

// Registers the parameter at the same index in both programs. No hook or listener runs here;
// reloadProgram is what passes stored values to the hooks.
void ProgrammableComponent::registerParameter (int index, const String& parameterName, float defaultValue,
                                               const Range<float>& range)
{
    currentProgram.registerParameter (index, parameterName, defaultValue, range, String::empty, false, 1);
    prototypeProgram.registerParameter (index, parameterName, defaultValue, range, String::empty, false, 1);
}

void ProgrammableComponent::registerParameter (int index, const String& parameterName, float defaultValue,
                                               const Parameter::Descriptor& descriptor)
{
    currentProgram.registerParameter (index, parameterName, defaultValue, descriptor, String::empty, false, 1);
    prototypeProgram.registerParameter (index, parameterName, defaultValue, descriptor, String::empty, false, 1);
}

void ProgrammableComponent::registerMetadata (const String& metadataName, const Variant& value)
{
    currentProgram.registerMetadata (metadataName, value);
    prototypeProgram.registerMetadata (metadataName, value);
}

//==============================================================================
bool ProgrammableComponent::onParameterValueChangeRequested (int, float)
{
    // Without an override every change is allowed, and the empty hooks below do nothing.
    return true;
}

Result ProgrammableComponent::onMetadataValueChangeRequested (const String&, const Variant&)
{
    return Result::success();
}

void ProgrammableComponent::onParameterValueAboutToChange (int, float) {}
void ProgrammableComponent::onParameterValueChange (int, float) {}
void ProgrammableComponent::onParameterDefaultValueChange (int, float) {}
void ProgrammableComponent::onParameterRangeChange (int, const Range<float>&) {}
void ProgrammableComponent::onCurrentParametersSetAsDefaultValue() {}
void ProgrammableComponent::onMetadataValueChange (const String&, const Variant&) {}

//==============================================================================
bool ProgrammableComponent::isParameterValueChangeAllowed (int index, float value)
{
    // Asks the hook alone. The locked flag and the test for a finite value belong to
    // applyParameterValue.
    return onParameterValueChangeRequested (index, value);
}

Result ProgrammableComponent::isMetadataValueChangeAllowed (const String& metadataName, const Variant& value)
{
    return onMetadataValueChangeRequested (metadataName, value);
}

bool ProgrammableComponent::getMetadataBoolValue (const String& metadataName, bool fallback) const
{
    // Searching for the entry first tells a missing name, which gives the fallback, from a stored
    // value, which is converted with the same fallback at hand.
    const Metadata* const entry = getMetadata().find (metadataName);
    return entry != nullptr ? MetadataValue::getBool (entry->value, fallback) : fallback;
}

int ProgrammableComponent::getMetadataIntValue (const String& metadataName, int fallback) const
{
    const Metadata* const entry = getMetadata().find (metadataName);
    return entry != nullptr ? MetadataValue::getInt (entry->value, fallback) : fallback;
}

double ProgrammableComponent::getMetadataDoubleValue (const String& metadataName, double fallback) const
{
    const Metadata* const entry = getMetadata().find (metadataName);
    return entry != nullptr ? MetadataValue::getDouble (entry->value, fallback) : fallback;
}

String ProgrammableComponent::getMetadataStringValue (const String& metadataName, const String& fallback) const
{
    const Metadata* const entry = getMetadata().find (metadataName);
    return entry != nullptr ? MetadataValue::getString (entry->value, fallback) : fallback;
}

void ProgrammableComponent::addParameterChangeListener (ParameterChangeListener* listener)
{
    const ListenerList* const current = listeners.get();
    // Refusing a listener that is already listed keeps it from being called twice for one change.
    if (listener == nullptr || (current != nullptr && current->indexOf (listener) >= 0))
        return;

    // The published list may be in use by a notification, so the addition is made on a private
    // copy, which then takes its place.
    auto next = current != nullptr ? std::make_unique<ListenerList> (*current) : std::make_unique<ListenerList> (1);
    next->add (listener);
    listeners.publish (std::move (next));
}

void ProgrammableComponent::removeParameterChangeListener (ParameterChangeListener* listener)
{
    const ListenerList* const current = listeners.get();
    if (current == nullptr || current->indexOf (listener) < 0)
        return;

    auto next = std::make_unique<ListenerList> (*current);
    next->removeAllOccurences (listener);
    // Publishing null instead of an empty list when the last listener goes lets forEachListener
    // leave early.
    listeners.publish (next->getSize() > 0 ? std::move (next) : nullptr);
}

int ProgrammableComponent::getNumParameterChangeListeners() const noexcept
{
    const ListenerList* const current = listeners.get();
    return current != nullptr ? current->getSize() : 0;
}

template <typename Function>
void ProgrammableComponent::forEachListener (Function&& call)
{
    // A cheap way out for components nobody listens to, before a Reader is set up.
    if (listeners.isEmpty())
        return;

    const PublishedPointer<const ListenerList>::Reader list (listeners);
    // The list may have been withdrawn since the test above, so what the Reader obtained is tested
    // again.
    if (!list)
        return;
    for (int i = 0; i < list->getSize(); ++i)
        if (ParameterChangeListener* const listener = (*list)[i])
            call (*listener);
}

} // namespace Vantor
