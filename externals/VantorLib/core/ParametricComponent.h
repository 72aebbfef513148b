#pragma once

#include "VantorLib/core/Array.h"
#include "VantorLib/core/DefaultHashGenerator.h"
#include "VantorLib/core/HashMap.h"
#include "VantorLib/core/NamedVariant.h"
#include "VantorLib/core/ObjectAllocator.h"
#include "VantorLib/core/OwnedPointersSet.h"
#include "VantorLib/core/Range.h"
#include "VantorLib/core/String.h"
#include "VantorLib/core/Uncopyable.h"
#include "VantorLib/core/Variant.h"

#include <atomic>
#include <cstdint>

namespace VantorLib
{

/** Indexed float parameters and named metadata values: the storage of a program.

    Parameters are stored normalised (0 … 1 by convention) and addressed by index (their position) or by name
    (the first parameter of that name); metadata entries live in a hash map keyed by name and are visited in the
    map's order. Nothing here vetoes, clamps or notifies: that is ProgrammableComponent's job.

    Indices outside 0 … getNumParameters() − 1 and names that no parameter or entry has change nothing. The
    value and the flags of a parameter may be set on one thread while another reads them. */
class ParametricComponent
{
public:
    /** Flag bit of a locked parameter or metadata entry: ProgrammableComponent refuses value changes. */
    static constexpr uint64_t lockedFlag = 4;

    /** One parameter record. */
    class Parameter : public Uncopyable
    {
    public:
        /** Value and default both the given default; flags 0. */
        Parameter (const String& parameterName, float defaultValueToUse, const Range<float>& rangeToUse);

        float getValue() const noexcept { return value.load (std::memory_order_relaxed); }
        void setValue (float newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

        uint64_t getFlags() const noexcept { return flags.load (std::memory_order_relaxed); }

        /** ORs the bits in; bits are never cleared. */
        void addFlags (uint64_t bits) noexcept { flags.fetch_or (bits, std::memory_order_relaxed); }

        bool isLocked() const noexcept { return (getFlags() & lockedFlag) != 0; }

        String name;
        float defaultValue;
        Parameter* owner; ///< this record
        Range<float> range;
        int32_t displayKind = 1;     ///< 1 = continuous; not read by the library
        int32_t displayDecimals = 2; ///< not read by the library
        String unit;                 ///< not read by the library
        Array<String> valueTexts;    ///< not read by the library

    private:
        std::atomic<float> value;
        std::atomic<uint64_t> flags{ 0 };
    };

    /** One metadata entry. */
    struct Metadata
    {
        String name;
        Variant value;
        Variant defaultValue;
        uint64_t flags = 0; ///< lockedFlag marks the entry locked

        bool isLocked() const noexcept { return (flags & lockedFlag) != 0; }
    };

    using MetadataMap = HashMap<String, Metadata, DefaultHashGenerator>;

    /** numParameters placeholders "Parameter 0" … "Parameter n−1", each 0.5 over the placeholder range, and no
        metadata. */
    explicit ParametricComponent (int numParameters);
    virtual ~ParametricComponent() = default;

    ParametricComponent (const ParametricComponent&) = delete;
    ParametricComponent& operator= (const ParametricComponent&) = delete;

    //==============================================================================
    virtual void setParameterValue (int index, float value);
    virtual void setParameterValue (const String& name, float value);
    virtual void setParameterDefaultValue (int index, float value);
    virtual void setParameterDefaultValue (const String& name, float value);
    virtual void setParameterRange (int index, const Range<float>& range);
    virtual void setParameterRange (const String& name, const Range<float>& range);

    /** A value in the parameter's own units, stored as a position: 1 at or above the maximum, 0 at or below the
        minimum, else the reverse curve of (v − min) / (max − min). Stored through the setParameterValue slot. */
    virtual void setParameterValueInRange (int index, float value);
    virtual void setParameterValueInRange (const String& name, float value);

    /** ORs the bits into the parameter's flags. */
    virtual void setParameterFlags (int index, uint64_t flags);
    virtual void setParameterFlags (const String& name, uint64_t flags);

    virtual void setMetadataValue (const String& name, const Variant& value);
    virtual void setMetadataDefaultValue (const String& name, const Variant& value);

    /** ORs the bits into the entry's flags. */
    virtual void setMetadataFlags (const String& name, uint64_t flags);

    /** Every value becomes its default; with setAgain, each parameter value is then set again through the
        setParameterValue slot in index order and each metadata value through setMetadataValue in map order. */
    virtual void resetParametersToDefaultValue (bool setAgain);

    /** Every default becomes the current value. */
    virtual void setCurrentParametersAsDefaultValue();

    //==============================================================================
    /** Replaces the parameter at index (0 … n − 1) by a new record; any other index changes nothing. */
    void registerParameter (int index, const String& name, float defaultValue, const Range<float>& range);

    /** Puts the entry (name, value, default = value, flags 0), replacing one of the same name. */
    void registerMetadata (const String& name, const Variant& value);

    //==============================================================================
    int getNumParameters() const noexcept { return parameters.size(); }

    /** The record at index, or null outside the parameters. */
    Parameter* getParameter (int index) const noexcept;

    /** Index of the first parameter with that name, or −1. */
    int indexOfParameter (const String& name) const noexcept;

    /** The entry of that name, or null. */
    Metadata* getMetadataEntry (const String& name);

    MetadataMap& getMetadata() noexcept { return metadata; }
    const MetadataMap& getMetadata() const noexcept { return metadata; }

private:
    OwnedPointersSet<Parameter, ObjectAllocator> parameters;
    MetadataMap metadata;
};

} // namespace VantorLib
