#pragma once

#include "vantor_components/parameters/ParameterDescriptor.h"
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/OwnedPointersSet.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

/** A store of indexed parameters and named metadata: the base of programs, of the prototype program
    of an audio module and of every preset.

    A parameter is addressed by its index at run time and by its name (its persistent identifier,
    compared exactly) in files; it holds a normalised value and default in 0..1 and a descriptor
    (plain range with its curve, print hints, flags, the name hosts show). Metadata entries are
    named Variants with a default and flags.

    The component validates nothing and notifies nobody: ProgrammableComponent does both. Values
    and defaults are single relaxed atomic stores, since MIDI moves parameters from the audio
    thread while the message thread reads them. Non-finite values and defaults (NaN, infinities)
    are refused (ignored).
    Index setters ignore indices outside the parameters and metadata setters names that are not
    registered; the getters require valid indices and registered names. */
class ParametricComponent
{
public:
    /** Flag bits of parameters and metadata entries. */
    static constexpr std::uint64_t notStoredFlag = 2; ///< left out when a program is written
    static constexpr std::uint64_t lockedFlag = 4;    ///< value changes through a programmable component are refused

    /** One parameter; owned by its component. References stay valid until the parameter is
        replaced by registerParameter or the component is destroyed. */
    class Parameter
    {
    public:
        using Descriptor = ParameterDescriptor;

        Parameter (const String& name, float value, float defaultValue, const Descriptor& descriptor);

        /** A deep copy: name, value, default and the whole descriptor. */
        Parameter (const Parameter& other);
        Parameter& operator= (const Parameter&) = delete;

        /** The persistent identifier, for example "Input Level". */
        const String& getName() const noexcept { return name; }

        /** Normalised, 0..1. */
        float getValue() const noexcept { return value.load (std::memory_order_relaxed); }
        float getDefaultValue() const noexcept { return defaultValue.load (std::memory_order_relaxed); }
        void setValue (float newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
        void setDefaultValue (float newDefault) noexcept { defaultValue.store (newDefault, std::memory_order_relaxed); }

        const Descriptor& getDescriptor() const noexcept { return descriptor; }
        Descriptor& getDescriptor() noexcept { return descriptor; }

    private:
        String name;
        std::atomic<float> value;
        std::atomic<float> defaultValue;
        Descriptor descriptor;
    };

    /** One metadata entry, held by value in the component's map. */
    struct Metadata
    {
        String name;
        Variant value;
        Variant defaultValue;
        std::uint64_t flags = 0;
    };

    using MetadataMap = HashMap<String, Metadata>;

    /** The host parameter of a parameter flagged as meta parameter: the JUCE parameter type T
        (juce::AudioParameterFloat or juce::AudioParameterChoice) answering true to
        isMetaParameter(). Defined with the JUCE glue, in vantor_audio/juce_ext/MetaParameter.h. */
    template <typename T>
    class MetaParameter;

    /** count placeholder parameters "Parameter 0", "Parameter 1", ... with the initial value as value
        and default, the plain unit range, kind 1, 2 decimals, external name = name, version hint 1;
        no metadata. */
    ParametricComponent (int count, float initialValue);

    /** Deep copies of every parameter and metadata entry. */
    ParametricComponent (const ParametricComponent& other);
    ParametricComponent& operator= (const ParametricComponent& other);

    virtual ~ParametricComponent();

    //==============================================================================
    virtual void setParameterValue (int index, float value);
    virtual void setParameterValue (const String& name, float value);
    virtual void setParameterDefaultValue (int index, float value);
    virtual void setParameterDefaultValue (const String& name, float value);
    /** All seven fields of the range. */
    virtual void setParameterRange (int index, const Range<float>& range);
    virtual void setParameterRange (const String& name, const Range<float>& range);
    /** Converts a plain value through the parameter's range and stores the normalised result. */
    virtual void setParameterValueInRange (int index, float plainValue);
    /** Calls the index overload (through the virtual table) for the first parameter of that name. */
    virtual void setParameterValueInRange (const String& name, float plainValue);
    /** Adds bits to the flags; no operation removes one. */
    virtual void setParameterFlags (int index, std::uint64_t flags);
    virtual void setParameterFlags (const String& name, std::uint64_t flags);
    virtual void setMetadataValue (const String& name, const Variant& value);
    virtual void setMetadataDefaultValue (const String& name, const Variant& value);
    virtual void setMetadataFlags (const String& name, std::uint64_t flags);

    /** Every value becomes its default: parameters in index order, then metadata in map order. With
        notify, the restored values then pass through the virtual setParameterValue and
        setMetadataValue, in the same orders, so that a subclass sees each as a change. */
    virtual void resetParametersToDefaultValue (bool notify);

    /** Every default, of parameters and of metadata, becomes the current value. */
    virtual void setCurrentParametersAsDefaultValue();

    //==============================================================================
    /** Replaces the parameter at an index (0 <= index < count; other indices change nothing) by a
        new one whose value and default are the given default and whose descriptor is a copy of the
        given one with the external name (the name when empty), meta flag and version hint given. */
    void registerParameter (int index, const String& name, float defaultValue, const Parameter::Descriptor& descriptor,
                            const String& externalName, bool metaParameter, int versionHint);

    /** The same with a continuous descriptor of that range, 2 decimals and no unit. */
    void registerParameter (int index, const String& name, float defaultValue, const Range<float>& range,
                            const String& externalName, bool metaParameter, int versionHint);

    /** Puts the entry {name, value, value, no flags}, replacing an entry of that name. */
    void registerMetadata (const String& name, const Variant& value);

    //==============================================================================
    int getNumParameters() const noexcept { return parameters.getSize(); }
    const Parameter& getParameter (int index) const;
    Parameter& getParameter (int index);

    /** The index of the first parameter whose name equals the given one exactly; -1 when none does. */
    int getParameterIndex (const String& name) const;

    float getParameterValue (int index) const;
    const Range<float>& getParameterRange (int index) const;
    const Parameter::Descriptor& getParameterDescriptor (int index) const;
    const String& getParameterExternalName (int index) const;

    /** The default as a plain value: minimum + span * curve (default). */
    float getParameterDefaultValueInRange (int index) const;

    const MetadataMap& getMetadata() const noexcept { return metadata; }
    const Metadata& getMetadata (const String& name) const;
    const Variant& getMetadataValue (const String& name) const;
    bool containsMetadata (const String& name) const;

protected:
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < parameters.getSize(); }

    /** The entry of a registered name, null for any other. */
    Metadata* findMetadata (const String& name);

    OwnedPointersSet<Parameter> parameters;
    MetadataMap metadata;

private:
    void copyParametersFrom (const ParametricComponent& other);
};

} // namespace Vantor
