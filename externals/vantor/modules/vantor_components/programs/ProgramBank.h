#pragma once

#include "vantor_components/descriptors/ApplicationDescriptor.h"
#include "vantor_components/programs/Program.h"
#include "vantor_core/containers/AbstractComparator.h"
#include "vantor_core/containers/HashMap.h"
#include "vantor_core/containers/OwnedPointersSet.h"
#include "vantor_core/memory/Singleton.h"
#include "vantor_core/misc/Result.h"
#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <cstdint>

namespace Vantor
{

/** A named, versioned, optionally read-only list of programs (one ".bank" file) with a default
    program, a prototype program from which programs are made, bank-level metadata and the
    descriptor of the application it belongs to.

    Every program held carries the bank's name and version as its bank reference: every operation
    that adds or copies programs, renames the bank or changes its version re-stamps them.

    Written as an object with the members, in this order:
      "Name"            : the bank name
      "Application"     : { "Name" : internal name, "Vendor" : vendor, "Version" : short version }
      "Attributes"      : { "Read Only" : bool, "Version" : bank version }
      "Metadata"        : { name : value, ... }, present only when the bank has metadata
      "Programs"        : [ program objects ] in bank order
      "Default Program" : the default program index
    Only the application name is compared on reading; vendor and version are for information.

    The default program index may designate no program (-1 after reading a file without
    programs, 0 in an emptied bank): every user checks 0 <= index < size() before using it.

    Banks live by value in the memory-moving containers of the bank list: nothing in a bank
    points into the bank itself. */
class ProgramBank
{
public:
    /** Orders program pointers by name without regard to letter case. */
    class ProgramComparator : public AbstractComparator<Program*>, public Singleton<ProgramComparator>
    {
    public:
        int compare (Program* const& first, Program* const& second) const override;
        bool equals (Program* const& first, Program* const& second) const override;

    private:
        friend class Singleton<ProgramComparator>;
        ProgramComparator() = default;
    };

    /** A bank of the descriptor's version whose prototype is Program ("Default", the descriptor's
        number of parameters, its internal name); no metadata, not read only, and one program: a
        copy of the prototype, which is the default. A null descriptor gives version 0, no
        parameters and a null model. */
    ProgramBank (const String& name, const ApplicationDescriptor* descriptor);

    /** The same with a copy of the given prototype. */
    ProgramBank (const String& name, const Program& prototype, const ApplicationDescriptor* descriptor);

    /** Deep copies; every program copy is stamped with the copy's name and version and starts not
        modified. */
    ProgramBank (const ProgramBank& other);
    ProgramBank& operator= (const ProgramBank& other);

    virtual ~ProgramBank();

    /** Names equal without regard to letter case. */
    bool operator== (const ProgramBank& other) const;
    bool operator!= (const ProgramBank& other) const { return !operator== (other); }

    //==============================================================================
    const String& getName() const noexcept { return name; }

    /** Ignored while read only; otherwise stores the name and re-stamps every program. */
    void setName (const String& newName);

    int getVersion() const noexcept { return version; }

    /** Ignored while read only; otherwise stores the version and re-stamps every program. */
    void setVersion (int newVersion);

    bool isReadOnly() const noexcept { return readOnly; }
    void setReadOnly (bool shouldBeReadOnly) noexcept { readOnly = shouldBeReadOnly; }

    const ApplicationDescriptor* getApplicationDescriptor() const noexcept { return descriptor; }

    Program& getPrototypeProgram() noexcept { return prototype; }
    const Program& getPrototypeProgram() const noexcept { return prototype; }

    /** Bank-level values; no defaults, no flags. */
    HashMap<String, Variant>& getMetadata() noexcept { return metadata; }
    const HashMap<String, Variant>& getMetadata() const noexcept { return metadata; }

    //==============================================================================
    /** The number of programs. */
    int size() const noexcept { return programs.getSize(); }

    /** 0 <= index < size(). */
    Program& getProgram (int index);
    const Program& getProgram (int index) const;

    /** A program of the same name (without regard to case) is replaced in its place by a stamped
        copy of the given one; otherwise a stamped copy is appended. With makeDefault the default
        index becomes the copy's index. Allowed on read-only banks. */
    void addProgram (const Program& program, bool makeDefault);

    /** Deletes the program at the index (0 <= index < size()). When it was the default, the
        default index moves down by one unless it is 0; when it was before the default, the
        default index moves down by one. Returns the default index. */
    int removeProgram (int index);

    /** Deletes the default program, when the default index designates one; the default index
        then moves down by one unless it is 0. */
    void removeDefaultProgram();

    int getDefaultProgramIndex() const noexcept { return defaultProgramIndex; }

    /** Stored without checks. */
    void setDefaultProgramIndex (int index) noexcept { defaultProgramIndex = index; }

    /** True when the default index designates a program. */
    bool hasDefaultProgram() const noexcept { return defaultProgramIndex >= 0 && defaultProgramIndex < size(); }

    /** The program at the default index; hasDefaultProgram() must be true. */
    Program& getDefaultProgram();
    const Program& getDefaultProgram() const;

    /** The index of the first program whose name equals without regard to case; -1 when none does
        or the name is null. */
    int getProgramIndex (const String& programName) const;
    bool containsProgram (const String& programName) const;

    /** Sorts the programs by name without regard to case (not stable); the default index follows
        the default program, or becomes -1 when it designated none. */
    void sortProgramsByName();

    //==============================================================================
    /** Sets the members of the JSON form on the object (which becomes an object when it is not
        one). */
    void toJSON (Variant& object) const;

    /** Reads the JSON form. Failures, each with code 0: "JSON root is not an Object.",
        "Program Bank Name not valid.", "Application object not present.", "Application name not
        valid.", "Application name doesn't match." (nothing changed so far), "Metadata object not
        valid." (the read-only flag already taken), "Error parsing programs array.". On success the
        bank takes the stored name and version and holds the programs read, each made from the
        prototype; a program element that fails to read is dropped. The default index is the
        stored one when it designates a program, else 0; -1 when the file holds no programs. */
    Result fromJSON (const Variant& json, const Program::BackwardCompatibilityHandler* handler = nullptr);

    //==============================================================================
    // The member names of the JSON form.
    static const char* const nameKey;
    static const char* const applicationKey;
    static const char* const applicationNameKey;
    static const char* const applicationVendorKey;
    static const char* const applicationVersionKey;
    static const char* const attributesKey;
    static const char* const readOnlyKey;
    static const char* const versionKey;
    static const char* const metadataKey;
    static const char* const programsKey;
    static const char* const defaultProgramKey;

private:
    /** A new copy of the program carrying this bank's name and version. */
    Program* makeStampedCopy (const Program& program) const;
    void appendStampedCopy (const Program& program);
    void stampPrograms();
    void copyProgramsFrom (const ProgramBank& other);

    String name;
    int32_t version = 0;
    OwnedPointersSet<Program> programs;
    Program prototype;
    int32_t defaultProgramIndex = 0;
    HashMap<String, Variant> metadata;
    const ApplicationDescriptor* descriptor = nullptr;
    bool readOnly = false;
};

} // namespace Vantor
