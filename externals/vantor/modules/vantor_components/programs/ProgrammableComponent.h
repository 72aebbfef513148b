#pragma once

#include "vantor_components/programs/Program.h"
#include "vantor_core/containers/PointersArray.h"
#include "vantor_core/memory/PublishedPointer.h"
#include "vantor_core/misc/Result.h"

#include <cstdint>

namespace Vantor
{

/** The side of a module (and of the whole application) that is driven by programs.

    It owns a current program, which receives every value change, and a prototype program, which
    fixes the parameter set, ranges, flags, external names and defaults. Every value change passes
    the lock flag of the prototype, then a veto hook (onParameterValueChangeRequested,
    onMetadataValueChangeRequested), then the change hooks, and is reported to the registered
    listeners in order. A refused change is not stored and runs no change hook.

    An owner registers parameters and metadata, sets ranges and defaults, and then calls
    setCurrentParametersAsDefaultValue so that prototype and current program agree.

    setParameterValue runs on the audio thread for MIDI-driven parameters: it allocates nothing
    and takes no lock, and neither may the hooks it calls (onParameterValueChangeRequested,
    onParameterValueAboutToChange, onParameterValueChange) nor the listeners. Everything else
    belongs to the message thread. Indices must be below the number of parameters and metadata
    names must be registered.

    The listener list is published like the MIDI binding tables: adding or removing a listener
    (message thread) builds a new list and publishes it with one pointer store, while a walk on
    the audio thread keeps the list it took, which is deleted only once no walk holds it. So
    listeners may come and go while audio runs; a walk that began before a removal may still reach
    the removed listener once, so a listener is destroyed only when no walk can be running. */
class ProgrammableComponent
{
public:
    using Parameter = ParametricComponent::Parameter;
    using Metadata = ParametricComponent::Metadata;
    using MetadataMap = ParametricComponent::MetadataMap;

    /** Told about every value change that went through. Not owned by the component. */
    class ParameterChangeListener
    {
    public:
        virtual ~ParameterChangeListener() = default;
        /** Called on the audio thread for MIDI-driven values
            (audio thread: must not allocate or lock). */
        virtual void onComponentParameterValueChanged (ProgrammableComponent& component, int index, float value) = 0;
        virtual void onComponentMetadataValueChanged (ProgrammableComponent& component, const String& name,
                                                      const Variant& value) = 0;
    };

    /** Current and prototype program are Program ("Default", numParameters, name); no listeners. */
    ProgrammableComponent (const String& name, int numParameters);
    virtual ~ProgrammableComponent();

    ProgrammableComponent (const ProgrammableComponent&) = delete;
    ProgrammableComponent& operator= (const ProgrammableComponent&) = delete;

    //==============================================================================
    /** Refused (false) when the value is not finite (before anything else), when the prototype
        locks the parameter or the veto hook refuses; otherwise onParameterValueAboutToChange, the
        store into the current program (marking it modified when the value changes),
        onParameterValueChange and the listeners; true. */
    virtual bool setParameterValue (int index, float value);

    /** Replays the current value: without force through the lock and veto tests, then the hooks;
        the listeners only with notifyListeners. A value that is not finite is refused always. */
    virtual bool refreshParameterValue (int index, bool force, bool notifyListeners);

    /** Converts a plain value through the prototype's range and sets it with setParameterValue. */
    virtual bool setParameterValueInRange (int index, float plainValue);

    /** Refused (false, nothing changed) when the veto hook refuses the value; otherwise the default
        of the current program (unless read only) and of the prototype (unless read only) and the
        prototype's value become the value, then onParameterDefaultValueChange; true. */
    virtual bool setParameterDefaultValue (int index, float value);

    /** Adds flag bits to the parameter in both programs. */
    virtual void setParameterFlags (int index, std::uint64_t flags);

    /** "Metadata locked" when the prototype locks the entry; otherwise the veto hook's result, a
        refusal returned unchanged with nothing stored; on success the value goes into the current
        program, then onMetadataValueChange and the listeners. */
    virtual Result setMetadataValue (const String& name, const Variant& value);

    /** Adds flag bits to the entry in both programs. */
    virtual void setMetadataFlags (const String& name, std::uint64_t flags);

    // Parameter set, names, defaults, flags and ranges come from the prototype; values and
    // metadata from the current program.
    virtual const String& getParameterName (int index) const;
    virtual float getParameterDefaultValue (int index) const;
    virtual float getParameterValue (int index) const;
    /** minimum + span * curve (value), with the prototype's range. */
    virtual float getParameterValueInRange (int index) const;
    virtual std::uint64_t getParameterFlags (int index) const;
    virtual const Range<float>& getParameterRange (int index) const;
    virtual const MetadataMap& getMetadata() const;
    virtual const Variant& getMetadataValue (const String& name) const;
    /** 0 for a name the prototype does not hold. */
    virtual std::uint64_t getMetadataFlags (const String& name) const;

    /** The current values become the defaults of both programs (each unless read only), the
        prototype is reset to them with notification and left not modified; then
        onCurrentParametersSetAsDefaultValue. */
    virtual void setCurrentParametersAsDefaultValue();

    /** Re-applies the current program to the module: onParameterValueChange for every parameter in
        index order, then onMetadataValueChange for every entry in map order. No tests, no
        listeners, no stores. */
    virtual void reloadProgram();

    /** setProgram (prototype, false). */
    virtual void resetToPrototypeProgram();

    /** Without notify: the current program copies the program's values (copySettingsFrom), then
        reloadProgram. With notify: every parameter of the program whose name the current program
        has goes through setParameterValue (lock, veto, hooks, listeners), then every such metadata
        entry through setMetadataValue, results ignored. */
    virtual void setProgram (const Program& program, bool notify);

    /** Stores the range in both programs, then onParameterRangeChange. */
    virtual void setParameterRange (int index, const Range<float>& range);

    /** Registers the parameter in both programs with the name as external name, no meta flag and
        version hint 1. */
    virtual void registerParameter (int index, const String& name, float defaultValue, const Range<float>& range);

    /** Registers the entry in both programs. */
    virtual void registerMetadata (const String& name, const Variant& value);

    //==============================================================================
    // Hooks. The requests answer true / success by default; the change hooks do nothing.

    /** Called on the audio thread for MIDI-driven values (audio thread: must not allocate or lock). */
    virtual bool onParameterValueChangeRequested (int index, float value);
    virtual Result onMetadataValueChangeRequested (const String& name, const Variant& value);
    /** Called on the audio thread for MIDI-driven values (audio thread: must not allocate or lock). */
    virtual void onParameterValueAboutToChange (int index, float value);
    /** Called on the audio thread for MIDI-driven values (audio thread: must not allocate or lock). */
    virtual void onParameterValueChange (int index, float value);
    virtual void onParameterDefaultValueChange (int index, float value);
    virtual void onParameterRangeChange (int index, const Range<float>& range);
    virtual void onCurrentParametersSetAsDefaultValue();
    virtual void onMetadataValueChange (const String& name, const Variant& value);

    //==============================================================================
    /** The same as registerParameter with a range, for a parameter with a whole descriptor (kind,
        texts, unit, decimals): registered in both programs with the name as external name, no
        meta flag and version hint 1. */
    void registerParameter (int index, const String& name, float defaultValue, const Parameter::Descriptor& descriptor);

    const String& getName() const noexcept { return name; }

    /** The current program itself, writable. */
    Program& getProgram() noexcept { return currentProgram; }
    const Program& getProgram() const noexcept { return currentProgram; }

    /** The prototype program: parameter set, ranges, flags and defaults. */
    const Program& getPrototypeProgram() const noexcept { return prototypeProgram; }

    int getNumParameters() const noexcept { return prototypeProgram.getNumParameters(); }

    /** Only asks onParameterValueChangeRequested. */
    bool isParameterValueChangeAllowed (int index, float value);

    /** Only asks onMetadataValueChangeRequested and returns its result. */
    Result isMetadataValueChangeAllowed (const String& metadataName, const Variant& value);

    // Typed reading of the current metadata values: the fallback when the name is not
    // registered or the stored value has another type (files may hold any JSON type).
    bool getMetadataBoolValue (const String& metadataName, bool fallback) const;
    int getMetadataIntValue (const String& metadataName, int fallback) const;
    /** An integer or a double. */
    double getMetadataDoubleValue (const String& metadataName, double fallback) const;
    String getMetadataStringValue (const String& metadataName, const String& fallback) const;

    /** Listeners are walked in the order they were added; a listener is held once. Message
        thread; safe while the audio thread walks the list. */
    void addParameterChangeListener (ParameterChangeListener* listener);
    void removeParameterChangeListener (ParameterChangeListener* listener);
    int getNumParameterChangeListeners() const noexcept;

private:
    using ListenerList = PointersArray<ParameterChangeListener>;

    /** The lock and veto tests (when asked), the hooks, the store and the listeners (when asked). */
    bool applyParameterValue (int index, float value, bool checkAllowed, bool notifyListeners);

    /** Calls the function with every listener of the published list, in order. */
    template <typename Function>
    void forEachListener (Function&& call);

    String name;
    Program currentProgram;
    Program prototypeProgram;
    /** Null while there is no listener, so that a walk of nobody costs one load. */
    PublishedPointer<const ListenerList> listeners;
};

} // namespace Vantor
