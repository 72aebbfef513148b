#pragma once

#include "vantor_components/parameters/ParametricComponent.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

/** A preset: a parametric component with a name, the name of the model it is for, a reference to
    the bank that holds it and four state flags, and with the JSON form that is the unit of every
    preset file, bank file and saved processor state.

    Written as an object with the members, in this order:
      "Model"      : the model name, or null
      "Name"       : the program name
      "Attributes" : { "Read Only" : bool, "Copyable" : bool, "Bank" : bank name or null,
                       "Version" : bank version }
      "Parameters" : [ { name : normalised value }, ... ] in index order, without the parameters
                     flagged notStoredFlag
      "Metadata"   : { name : value, ... } in map order, without the entries flagged
                     notStoredFlag; present only when the program has metadata entries
    Parameters are identified by name in files, never by position. Defaults, ranges, flags and
    the modified and temporary flags are not stored.

    The modified flag is set by every value change that alters a stored value (a value that is
    not finite is refused and changes nothing) and by markAsModified; it is cleared by construction, copying, a
   successful read, setCurrentParametersAsDefaultValue and resetParametersToDefaultValue. Default changes never set it.
   It is a single atomic store, since MIDI moves values from the audio thread.

    The class holds nothing that points into itself: programs are relocated with a byte copy
    inside the containers of banks. */
class Program : public ParametricComponent
{
public:
    /** Lets an application take over stored values that no longer have a home in the program
        being read. The records carry the stored name and the stored value as value and default
        (metadata: flags 0). */
    class BackwardCompatibilityHandler
    {
    public:
        virtual ~BackwardCompatibilityHandler() = default;

        /** A stored parameter whose name the program does not have. */
        virtual void onUnknownParameter (Program& program, const Parameter& parameter) const = 0;

        /** A stored metadata entry that the program does not have. */
        virtual void onUnknownMetadata (Program& program, const Metadata& metadata) const = 0;
    };

    /** numParameters placeholder parameters with value 0.5; not modified, not read only, not
        temporary, copyable, in no bank (bank name null, version 0). */
    Program (const String& name, int numParameters, const String& model);

    /** A deep copy of everything; the copy is not modified. */
    Program (const Program& other);

    /** A deep copy of everything, as the copy constructor; the target ends not modified. */
    Program& operator= (const Program& other);

    ~Program() override;

    /** A copy of the prototype, made not read only, not temporary and copyable, given the name,
        whose current values then become its defaults; not modified. */
    static Program buildFromPrototype (const String& name, const Program& prototype);

    /** The same, then stamped with the bank's name and version. */
    static Program buildFromPrototypeForBank (const String& name, const Program& prototype, const String& bankName,
                                              int bankVersion);

    //==============================================================================
    const String& getName() const noexcept { return name; }

    /** Ignored while the program is read only. */
    void setName (const String& newName);

    /** The component the program is for; null for the application's own programs. */
    const String& getModel() const noexcept { return model; }
    void setModel (const String& newModel) { model = newModel; }

    bool isModified() const noexcept { return modified.load (std::memory_order_relaxed); }
    void markAsModified() noexcept { modified.store (true, std::memory_order_relaxed); }

    /** A read-only program keeps its name and its defaults; its values still change. */
    bool isReadOnly() const noexcept { return readOnly; }
    void setReadOnly (bool shouldBeReadOnly) noexcept { readOnly = shouldBeReadOnly; }

    /** A program that lives in a bank without belonging to its file. */
    bool isTemporary() const noexcept { return temporary; }
    void setTemporary (bool shouldBeTemporary) noexcept { temporary = shouldBeTemporary; }

    bool isCopyable() const noexcept { return copyable; }
    void setCopyable (bool shouldBeCopyable) noexcept { copyable = shouldBeCopyable; }

    /** The bank holding the program; null when it is in no bank. */
    const String& getBankName() const noexcept { return bankName; }
    void setBankName (const String& newBankName) { bankName = newBankName; }

    /** The version of the bank holding the program; 0 when it is in no bank. */
    int getBankVersion() const noexcept { return bankVersion; }

    /** Sets the bank name and version together. */
    void setBankReference (const String& newBankName, int newBankVersion);

    //==============================================================================
    /** Stores the value; the program becomes modified when it differs from the stored one or
        either is not a number. */
    void setParameterValue (int index, float value) override;

    /** The same for the first parameter of exactly that name; no match changes nothing. */
    void setParameterValue (const String& parameterName, float value) override;

    /** Stores the default unless the program is read only; never marks it modified. */
    void setParameterDefaultValue (int index, float value) override;
    void setParameterDefaultValue (const String& parameterName, float value) override;

    /** Stores the value when it differs (Variant inequality) and then marks the program modified. */
    void setMetadataValue (const String& metadataName, const Variant& value) override;

    /** Stores the default unless the program is read only. */
    void setMetadataDefaultValue (const String& metadataName, const Variant& value) override;

    /** Every value becomes its default (with notify through the virtual setters), then the
        modified flag is cleared. */
    void resetParametersToDefaultValue (bool notify) override;

    /** Nothing while read only; otherwise every default becomes its value and the modified flag is
        cleared. */
    void setCurrentParametersAsDefaultValue() override;

    /** Takes over the other program's values: every parameter of the other, in its index order,
        whose name this program has, through the virtual setParameterValue by name; then every
        metadata entry of the other, in its map order, whose name this program has, through the
        virtual setMetadataValue. Defaults, ranges, flags, name and bank data stay. */
    void copySettingsFrom (const Program& other);

    //==============================================================================
    /** Sets the members of the JSON form on the object (which becomes an object when it is not
        one); other members already in it stay. */
    void toJSON (Variant& object) const;

    /** Reads the JSON form. Failures, each with code 0: "JSON root is not an Object." and
        "Program Name not valid." (nothing changed), "Parameters array not valid." ("Model" and
        "Attributes" already taken), "Metadata object not valid." (the parameters already taken,
        the modified flag unchanged). Stored values become values and defaults; entries missing
        from the file keep what the program had; stored names that the program lacks go to the
        handler, or are dropped without one. A stored parameter value is clamped to 0..1 and a
        non-finite one is skipped. Success ("OK") leaves the program not modified. */
    Result fromJSON (const Variant& json, const BackwardCompatibilityHandler* handler = nullptr);

    //==============================================================================
    // The member names of the JSON form.
    static const char* const modelKey;
    static const char* const nameKey;
    static const char* const attributesKey;
    static const char* const readOnlyKey;
    static const char* const copyableKey;
    static const char* const bankKey;
    static const char* const versionKey;
    static const char* const parametersKey;
    static const char* const metadataKey;

private:
    void clearModified() noexcept { modified.store (false, std::memory_order_relaxed); }
    void copyStateFrom (const Program& other);

    String model;
    String name;
    std::atomic<bool> modified{ false };
    bool readOnly = false;
    bool temporary = false;
    bool copyable = true;
    String bankName;
    int32_t bankVersion = 0;
};

} // namespace Vantor
