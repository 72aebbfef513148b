#pragma once

#include "VantorLib/core/PointersArray.h"
#include "VantorLib/core/Program.h"
#include "VantorLib/core/Result.h"

namespace VantorLib
{

/** A component with parameters and metadata kept in programs.

    The current program holds the values in force; the prototype program holds the definition (names, defaults,
    ranges, flags) and moves only through the default, range, flag and make-default operations. Every value
    change goes through veto hooks (onParameterValueChangeRequested, onMetadataValueChangeRequested) and change
    hooks that a subclass overrides, then to the registered listeners, all synchronously on the calling thread.

    A subclass registers its parameters by index and its metadata by name, then calls reloadProgram so that its
    change hooks see every initial value.

    Indices outside the parameters and unregistered metadata names are refused by the setters (false, or the
    failure Result::KO) and give neutral values from the getters (the null String, 0, the placeholder range, the
    null Variant, no flags). Parameter values and flags may be changed on one thread while another reads them;
    registrations, ranges, metadata and the listener list are configured on one thread. */
class ProgrammableComponent
{
public:
    /** Told of every accepted value change, after the component's own hooks. */
    class ParameterChangeListener
    {
    public:
        virtual ~ParameterChangeListener() = default;
        virtual void parameterValueChanged (ProgrammableComponent* component, int index, float value) = 0;
        virtual void metadataValueChanged (ProgrammableComponent* component, const String& name,
                                           const Variant& value) = 0;
    };

    /** Current and prototype program are both "Default" with numParameters placeholders, model = name. */
    ProgrammableComponent (const String& componentName, int numParameters);

    /** Frees the listener list without deleting the listeners. */
    virtual ~ProgrammableComponent() = default;

    ProgrammableComponent (const ProgrammableComponent&) = delete;
    ProgrammableComponent& operator= (const ProgrammableComponent&) = delete;

    //==============================================================================
    /** False and no hook when the parameter is locked or the veto refuses; else about-to-change hook, store in
        the current program (marking it modified when the value differs), change hook (also for an unchanged
        value), listeners; true. */
    virtual bool setParameterValue (int index, float value);

    /** Re-applies the current value through the hooks (and the listeners when asked). Unless forced, a locked
        parameter or a veto gives false. */
    virtual bool refreshParameterValue (int index, bool force, bool notifyListeners);

    /** A value in the parameter's own units, mapped to a position with the prototype's range, then
        setParameterValue. */
    virtual bool setParameterValueInRange (int index, float value);

    /** When the veto allows it: the default in both programs (unless read-only) and the prototype's value; then
        onParameterDefaultValueChange. Locking does not apply. */
    virtual bool setParameterDefaultValue (int index, float value);

    /** ORs the bits into the flags in both programs. */
    virtual void setParameterFlags (int index, uint64_t flags);

    /** "Metadata locked" (failure, code 0) for a locked entry; else the veto's Result, the value being stored and
        announced when it is a success. */
    virtual Result setMetadataValue (const String& name, const Variant& value);

    /** ORs the bits into the entry's flags in both programs. */
    virtual void setMetadataFlags (const String& name, uint64_t flags);

    virtual const String& getParameterName (int index) const;
    virtual float getParameterDefaultValue (int index) const;
    virtual float getParameterValue (int index) const;

    /** min + curve (value) × (max − min) with the prototype's range. */
    virtual float getParameterValueInRange (int index) const;

    virtual uint64_t getParameterFlags (int index) const;
    virtual const Range<float>& getParameterRange (int index) const;
    virtual ParametricComponent::MetadataMap& getMetadata();
    virtual const Variant& getMetadataValue (const String& name);
    virtual uint64_t getMetadataFlags (const String& name);

    /** The current values become the defaults of both programs; the prototype takes them as its values. */
    virtual void setCurrentParametersAsDefaultValue();

    /** Every parameter through onParameterValueChange in index order, then every metadata entry through
        onMetadataValueChange in map order; no veto, no listeners, nothing stored. */
    virtual void reloadProgram();

    /** setProgram (prototype, false). */
    virtual void resetToPrototypeProgram();

    /** Takes the values of the program's parameters and entries whose names the current program has. With
        notify, through setParameterValue and setMetadataValue (locks, vetoes, hooks, listeners); without,
        stored straight into the current program and then reloadProgram. */
    virtual void setProgram (const Program& program, bool notify);

    /** The range in both programs, then onParameterRangeChange. */
    virtual void setParameterRange (int index, const Range<float>& range);

    /** The registration applied to both programs. */
    virtual void registerParameter (int index, const String& name, float defaultValue, const Range<float>& range);
    virtual void registerMetadata (const String& name, const Variant& value);

    //==============================================================================
    const String& getName() const noexcept { return name; }
    int getNumParameters() const noexcept { return currentProgram.getNumParameters(); }
    Program& getProgram() noexcept { return currentProgram; }
    const Program& getProgram() const noexcept { return currentProgram; }
    Program& getPrototypeProgram() noexcept { return prototypeProgram; }
    const Program& getPrototypeProgram() const noexcept { return prototypeProgram; }

    /** Adds a listener (once); it is not owned and must outlive its registration. */
    void addParameterChangeListener (ParameterChangeListener* listener);
    void removeParameterChangeListener (ParameterChangeListener* listener);

protected:
    //==============================================================================
    virtual bool onParameterValueChangeRequested (int index, float value);
    virtual Result onMetadataValueChangeRequested (const String& name, const Variant& value);
    virtual void onParameterValueAboutToChange (int index, float value);
    virtual void onParameterValueChange (int index, float value);
    virtual void onParameterDefaultValueChange (int index, float value);
    virtual void onParameterRangeChange (int index, const Range<float>& range);
    virtual void onCurrentParametersSetAsDefaultValue();
    virtual void onMetadataValueChange (const String& name, const Variant& value);

private:
    void notifyParameterListeners (int index, float value);

    String name;
    Program currentProgram;
    Program prototypeProgram;
    PointersArray<ParameterChangeListener> listeners;
};

} // namespace VantorLib
